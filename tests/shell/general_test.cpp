#include "shell/general.h"

#include "client/client.h"
#include "support/fakes.h"
#include "support/runtime_errors.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

using fakes::errorOf;

TEST(GeneralHelpers, SeatBitsAndPowersOfTwo) {
    struct Case {
        int bits, index;
    };
    const Case seats[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {8, 3}, {12, 3}, {16, 4}, {255, 7}};
    for (const Case& c : seats) {
        SCOPED_TRACE(c.bits);
        EXPECT_EQ(shell::SeatBitIndex(static_cast<rt::Byte>(c.bits)), c.index);
    }
    struct Power {
        int n, value;
    };
    const Power powers[] = {{-3, 1}, {0, 1}, {1, 2}, {3, 8}, {14, 16384}};
    for (const Power& p : powers) {
        SCOPED_TRACE(p.n);
        EXPECT_EQ(shell::PowerOfTwo(static_cast<rt::Integer>(p.n)), p.value);
    }
    for (rt::Integer i = 0; i <= 3; ++i) EXPECT_EQ(shell::SeatBitIndex(static_cast<rt::Byte>(shell::PowerOfTwo(i))), i);
    EXPECT_EQ(errorOf([] { shell::PowerOfTwo(15); }), rt::kOverflow);
}

TEST(GeneralHelpers, PadRightAndSingleByteCharacters) {
    EXPECT_EQ(shell::PadRight(u"ab"_s, 5), u"ab   "_s);
    EXPECT_EQ(shell::PadRight(u"abcdef"_s, 5), u"abcdef"_s);
    EXPECT_EQ(shell::PadRight(u"麻将"_s, 4), u"麻将  "_s); // counted in characters, not width
    EXPECT_EQ(shell::PadRight(u""_s, 0), u""_s);
    EXPECT_EQ(shell::PadRight(u"x"_s, -2), u"x"_s);

    EXPECT_TRUE(shell::IsSingleByteChar(u"a麻"_s));
    EXPECT_FALSE(shell::IsSingleByteChar(u"麻a"_s));
    EXPECT_TRUE(shell::IsSingleByteChar(u"\u0000"_s));
    EXPECT_EQ(errorOf([] { shell::IsSingleByteChar(QString()); }), rt::kInvalidCall);
}

// The smallest list a wrapped text can be added to.
struct Lines {
    QStringList items;
    void AddItem(const QString& item) { items.append(item); }
};

TEST(GeneralHelpers, TrimTakesOffSpacesOnly) {
    const std::pair<QString, QString> cases[] = {
        {"  a b  ", "a b"}, {"", ""}, {"   ", ""}, {"\ta\t", "\ta\t"}, {" \n x", "\n x"}};
    for (const auto& [text, trimmed] : cases) EXPECT_EQ(shell::Trim(text), trimmed) << text.toStdString();
}

TEST(GeneralHelpers, AddWrappedLinesCutsByDisplayWidth) {
    const QString ascii50(50, u'x');
    const QString chinese23(23, u'麻');
    struct Case {
        const char* name;
        QString text;
        int width;
        QStringList lines;
    };
    const Case cases[] = {
        {"50 single-byte at 46", ascii50, 46, {QString(46, u'x') + u' ', u"xxxx "_s}},
        {"23 double-byte at 44", chinese23, 44, {QString(22, u'麻') + u' ', u"麻 "_s}},
        {"exactly the width is one line", QString(46, u'y'), 46, {QString(46, u'y') + u' '}},
        {"a double-byte character crossing the limit stays", u"abc麻d"_s, 4, {u"abc麻 "_s, u"d "_s}},
        {"mixed text", u"ab麻将cd"_s, 4, {u"ab麻 "_s, u"将cd "_s}},
        {"stops at the first NUL", u"abc\u0000def"_s, 46, {u"abc "_s}},
        {"a leading NUL adds nothing", u"\u0000abc"_s, 46, {}},
        {"empty adds nothing", QString(), 46, {}},
        {"width 0 puts each character on a line", u"ab"_s, 0, {u"a "_s, u"b "_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lines list;
        list.items.append(u"earlier"_s);
        shell::AddWrappedLines(list, c.text, static_cast<rt::Integer>(c.width));
        EXPECT_EQ(list.items, QStringList{u"earlier"_s} + c.lines);
    }
}

class ShellHelpers : public testing::Test {
protected:
    fakes::FakePlatform platform;
    Client client{platform.services()};
};

TEST_F(ShellHelpers, MinPositiveWealth) {
    struct Case {
        rt::Long w0, w1, w2, w3, smallest;
    };
    const Case cases[] = {{0, 5, 3, 0, 3}, {-1, 0, 0, 0, 0}, {2, 4, 0, 1, 1}, {0, 0, 0, 0, 0}, {7, -9, 7, 8, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w0 << ' ' << c.w1 << ' ' << c.w2 << ' ' << c.w3);
        auto& wealth = client.shell.g_lSeatWealth;
        wealth[0] = c.w0;
        wealth[1] = c.w1;
        wealth[2] = c.w2;
        wealth[3] = c.w3;
        EXPECT_EQ(client.shell.MinPositiveWealth(), c.smallest);
    }
}

TEST_F(ShellHelpers, SleepSecondsBlocksForTheNearestWholeMillisecond) {
    // 62.5 ms and 187.5 ms round half to even; a negative duration does not sleep.
    for (float seconds : {1.5F, 0.0625F, 0.1875F, 0.0F, -2.0F}) client.shell.SleepSeconds(seconds);
    EXPECT_EQ(platform.pacer.sleeps, (std::vector<int>{1500, 62, 188, 0, 0}));
    EXPECT_EQ(platform.pacer.eventTurns, 0);
}

TEST_F(ShellHelpers, WaitSecondsRunsEventsUntilMoreThanTheTimeHasPassed) {
    struct Case {
        float seconds;
        int eventStepMs;
        int turns;
    };
    // With 10 ms per turn, 0.05 s is over after the sixth turn (60 ms > 50 ms, 50 ms is not enough).
    const Case cases[] = {{0.05F, 10, 6}, {0.0F, 10, 1}, {-1.0F, 10, 0}, {2.0F, 500, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        platform.pacer.eventTurns = 0;
        platform.pacer.eventStepMs = c.eventStepMs;
        const std::int64_t before = platform.clock.now;
        client.shell.WaitSeconds(c.seconds);
        EXPECT_EQ(platform.pacer.eventTurns, c.turns);
        EXPECT_EQ(platform.clock.now - before, static_cast<std::int64_t>(c.turns) * c.eventStepMs);
    }
    EXPECT_TRUE(platform.pacer.sleeps.empty());
}

TEST_F(ShellHelpers, WaitSecondsLetsHandlersChangeStateMeanwhile) {
    int handled = 0;
    platform.pacer.onProcessEvents = [&] { client.shell.g_lSeatWealth[handled++ % 4] = 3; };
    client.shell.WaitSeconds(0.02F);
    EXPECT_EQ(handled, 3);
    EXPECT_EQ(client.shell.MinPositiveWealth(), 3);
}

} // namespace
