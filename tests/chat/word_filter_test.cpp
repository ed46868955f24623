// The chat word filter: listed words are deleted in the table's order, case by case,
// both called directly and on a line received from another seat (where control
// characters have become blanks before the filter runs).
#include "client/client.h"
#include "support/fakes.h"
#include "support/frame_builder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace {

struct FilterCase {
    const char* name;
    const char16_t* text;
    const char16_t* filtered;
};

// Entry 1 毛泽东, 2 李鹏, 6 他妈的, 9 王八羔子, 10 王八 (the start of 9), 11 屌,
// 14 fuck, 15 shit.
const FilterCase kCases[] = {
    {"empty text stays empty", u"", u""},
    {"a line of listed words only becomes empty", u"王八羔子fuck屌李鹏", u""},
    {"the text closes up without a gap or a mark", u"你这个王八羔子快出牌", u"你这个快出牌"},
    {"every occurrence goes", u"shit,shit and shit", u", and "},
    {"a capital letter passes", u"Fuck SHIT fuCk", u"Fuck SHIT fuCk"},
    {"the lower-case form goes inside a longer word", u"motherfucker", u"motherer"},
    {"a blank inside a word keeps it", u"他 妈的 王 八", u"他 妈的 王 八"},
    // Entry 9 before entry 10, its own beginning: no 羔子 remnant stays.
    {"the longer insult leaves no remnant", u"王八羔子和王八", u"和"},
    // One pass per word: what joins within a pass is not searched again.
    {"a word joined by its own removal stays", u"ffuckuck", u"fuck"},
    {"a removal joins a later word, which goes too", u"他妈李鹏的", u""},
    {"a removal joins an earlier word, which stays", u"毛泽李鹏东", u"毛泽东"},
    {"a removal of 9 joins entry 10, which goes too", u"王王八羔子八好", u"好"},
    {"an entry 10 removal joins entry 9, which stays", u"王八王八羔子羔子", u"羔子"},
};

class WordFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(WordFilter, DeletesTheListedWordsInOrder) {
    const FilterCase& c = GetParam();
    EXPECT_EQ(chat::Chat::FilterChat(QString::fromUtf16(c.text)), QString::fromUtf16(c.filtered));
}

INSTANTIATE_TEST_SUITE_P(Cases, WordFilter, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FilterCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p != '\0'; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// A received line: control characters become blanks first, so a word split by one
// passes as a split word; a line that filters to nothing adds no history line but
// still reaches the two-line box as an empty line.
TEST(WordFilterOnReceivedLines, RunsAfterControlCharactersBecomeBlanks) {
    const struct {
        const char16_t* sent;
        const char16_t* shown;
    } cases[] = {
        {u"他\n妈的快点", u"他 妈的快点"}, {u"f\tuck", u"f uck"},  {u"王八\x01羔子", u" 羔子"},
        {u"大家好fuck", u"大家好"},        {u"他妈的\r\n", u"  "}, {u"fuck屌", u""},
    };
    for (const auto& c : cases) {
        fakes::FakePlatform platform;
        Client client{platform.services()};
        shell::Shell& sh = client.shell;
        sh.g_bLinkReady = -1;
        client.table.Players[0].SeatBit = 1;
        platform.gameSocket.deliver(frames::chatFrame(2, QString::fromUtf16(c.sent)).data());
        sh.ReceiveFrame(sh.ReceiveRing);

        const QString shown = QString::fromUtf16(c.shown);
        const QStringList history = client.chat.Talk().Text1.items();
        EXPECT_EQ(history, shown.isEmpty() ? QStringList{} : QStringList{shown + u' '}) << shown.toStdString();
        ASSERT_EQ(client.MainForm.Sysmsg[0].ListCount(), 1) << shown.toStdString();
        EXPECT_EQ(client.MainForm.Sysmsg[0].List(0), shown);
    }
}

} // namespace
