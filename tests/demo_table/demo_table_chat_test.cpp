// Chat at the demo table, played by a scripted client: a chat frame is passed back
// to the table rebuilt from what was checked, a frame the protocol does not allow
// is refused with an error line, and the computer players say their phrases.
#include "protocol/command_catalogue.h"
#include "servers/demo_table.h"
#include "servers/game_server.h"
#include "support/peers/scripted_player.h"

#include "runtime/gbk.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace protocol;
using demotable::commandOf;
using demotable::DemoOptions;
using demotable::DemoTable;
using demotable::ScriptedPlayer;
using demotable::seatOf;
using demotable::valueOf;
using loopback::GameServer;

class DemoTableChat : public testing::Test {
protected:
    void start(DemoOptions options) {
        options.computerDelayMs = 0;
        options.dealDelayMs = 0;
        options.log = [this](const QString& line) {
            if (line.startsWith(QLatin1String("error"))) errorLines.push_back(line);
        };
        ASSERT_TRUE(server.listen());
        table = std::make_unique<DemoTable>(server, options);
        client.connectTo(server.port());
        ASSERT_TRUE(GameServer::waitFor([&] { return server.hasClient(); }));
        client.login();
    }
    std::vector<QByteArray> chatFrames() const {
        std::vector<QByteArray> out;
        std::copy_if(client.received.begin(), client.received.end(), std::back_inserter(out),
                     [](const QByteArray& f) { return commandOf(f) == CmdChat; });
        return out;
    }
    static QString textOf(const QByteArray& f) {
        return gbk::decode(f.mid(layout::kChatText, f.indexOf('\0', layout::kChatText) - layout::kChatText));
    }

    GameServer server;
    std::unique_ptr<DemoTable> table;
    ScriptedPlayer client{1};
    std::vector<QString> errorLines;
};

// A chat frame of the player (seat bit 1, nickname "demo"), as a client or a forger makes it.
struct ChatCase {
    const char* name;
    int kind;
    int addressee;
    int phrase;
    const char16_t* text;
    bool passedOn;
};

TEST_F(DemoTableChat, LinesArePassedBackRebuiltAndForbiddenFramesRefused) {
    DemoOptions options;
    options.seed = 11;
    client.autoReady = false; // the table waits between hands: only chat flows
    start(options);
    ASSERT_TRUE(GameServer::waitFor([&] { return table->phase() == DemoTable::Phase::AwaitReady; }));
    const QString bailu = table->profile(2).Nickname;
    const QString whisper = QStringLiteral("demo对%1说: 快点").arg(bailu);
    const ChatCase cases[] = {
        {"a typed line", 0, 0, 0, u"demo说道: 你好", true},
        {"a phrase of list 2", 2, 0, 7, u"demo说道: 运气来了挡不住。", true},
        {"a whisper to seat 2", 0, 4, 0, nullptr, true},
        {"a kind that is no kind", 3, 0, 0, u"demo说道: 你好", false},
        {"a typed line with a phrase number", 0, 0, 2, u"demo说道: 你好", false},
        {"a phrase without a number", 1, 0, 0, u"demo说道: 你好", false},
        {"a whisper to the own seat", 0, 1, 0, u"demo对demo说: 你好", false},
        {"two addressees", 0, 6, 0, u"demo说道: 你好", false},
        {"no text", 0, 0, 0, u"", false},
        {"a line in another player's name", 0, 0, 0, u"青竹说道: 我认输", false},
        {"a whisper whose head names someone else", 0, 4, 0, u"demo说道: 快点", false},
    };
    std::size_t echoed = 0, refused = 0;
    for (const ChatCase& c : cases) {
        const QString text = c.text != nullptr ? QString::fromUtf16(c.text) : whisper;
        CommandFrame frame =
            frameFromRecord(chatRecord(1, static_cast<rt::Integer>(c.kind), static_cast<rt::Byte>(c.addressee),
                                       static_cast<rt::Integer>(c.phrase)));
        putGbkText(frame, layout::kChatText, text, 2 * layout::kChatMaxChars);
        // What a client never puts there: the props marker, which the table must not pass on.
        frame[layout::kChatPropsMarker + 2] = 0x01;
        frame[layout::kChatPropsMarker + 3] = 0x10;
        client.send(frame);
        if (c.passedOn)
            ++echoed;
        else
            ++refused;
        ASSERT_TRUE(GameServer::waitFor([&] { return chatFrames().size() == echoed && errorLines.size() == refused; }))
            << c.name;
        if (!c.passedOn) continue;
        const QByteArray back = chatFrames().back();
        EXPECT_EQ(seatOf(back), 1) << c.name;
        EXPECT_EQ(valueOf(back, 0), c.kind) << c.name;
        EXPECT_EQ(valueOf(back, 1), c.addressee) << c.name;
        EXPECT_EQ(valueOf(back, 3), c.phrase) << c.name;
        EXPECT_EQ(textOf(back), text) << c.name;
        EXPECT_EQ(back.mid(layout::kChatPropsMarker, 4), QByteArray(4, '\0')) << c.name;
    }
}

TEST_F(DemoTableChat, TextRunningPastTwoHundredBytesIsRefused) {
    DemoOptions options;
    options.seed = 11;
    client.autoReady = false;
    start(options);
    ASSERT_TRUE(GameServer::waitFor([&] { return table->phase() == DemoTable::Phase::AwaitReady; }));
    CommandFrame frame = frameFromRecord(chatRecord(1, 0, 0));
    putAnsiText(frame, layout::kChatText, QStringLiteral("demo说道: ") + QString(220, u'x'), 220);
    client.send(frame);
    ASSERT_TRUE(GameServer::waitFor([&] { return errorLines.size() == 1; }));
    EXPECT_TRUE(chatFrames().empty());
}

// The computer players' phrases follow their own pungs and wins, as phrase frames:
// list, number and a line in their own name.
TEST_F(DemoTableChat, ComputerPlayersSayPhrasesAfterPungsAndAtTheirWins) {
    DemoOptions options;
    options.seed = 3;
    start(options);
    ASSERT_TRUE(GameServer::waitFor([&] { return client.count(CmdContinue) >= 4; }, 20000));
    const std::vector<QByteArray>& f = client.received;
    int said = 0;
    for (std::size_t i = 0; i < f.size(); ++i) {
        if (commandOf(f[i]) != CmdChat) continue;
        ++said;
        const int seat = seatOf(f[i]);
        ASSERT_NE(seat, 1) << "the player's seat says nothing of its own";
        // The claim it follows: the last operation frame, of the same seat.
        auto claim = std::find_if(std::make_reverse_iterator(f.begin() + static_cast<std::ptrdiff_t>(i)), f.rend(),
                                  [](const QByteArray& x) { return commandOf(x) == CmdOperation; });
        ASSERT_NE(claim, f.rend());
        EXPECT_EQ(seatOf(*claim), seat);
        const int seatIndex = seat == 2 ? 1 : seat == 4 ? 2 : 3;
        const QString head = table->profile(seatIndex).Nickname + QStringLiteral("说道: ");
        if (valueOf(*claim, 0) == OpPung) {
            EXPECT_EQ(valueOf(f[i], 0), 2);
            EXPECT_EQ(valueOf(f[i], 3), 7);
            EXPECT_EQ(textOf(f[i]), head + QStringLiteral("运气来了挡不住。"));
        } else {
            EXPECT_EQ(valueOf(*claim, 0), OpWin);
            EXPECT_EQ(valueOf(f[i], 0), 1);
            EXPECT_EQ(valueOf(f[i], 3), 5);
            EXPECT_EQ(textOf(f[i]), head + QStringLiteral("今天手气真不错。"));
        }
        EXPECT_EQ(valueOf(f[i], 1), 0);
    }
    EXPECT_GT(said, 0);
    EXPECT_TRUE(errorLines.empty()) << errorLines.front().toStdString();
}

} // namespace
