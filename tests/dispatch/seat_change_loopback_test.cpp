// The seat change at a scripted table over loopback. From the player's ready until the
// new seating the client's seat bits are cleared; the frames that name seats meanwhile
// are read from the own seat held before the change, as outside it: "players left"
// names each leaver, and the player's own removal ends the stay; another seat's quick
// phrase shows its bubble and speaks its voice.
#include "client/client.h"
#include "protocol/command_catalogue.h"
#include "support/frame_builder.h"
#include "support/loopback_client.h"
#include "support/scripted_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <ostream>
#include <string>

namespace {

namespace server = protocol::server;

// The accounts of seat bits 1, 2, 4 and 8; each nickname is its account in capitals.
const std::array<QString, 4> kAccounts = {QStringLiteral("ann"), QStringLiteral("bob"), QStringLiteral("cat"),
                                          QStringLiteral("dan")};

class SeatChangeAtAScriptedTable : public support::LoopbackClient {
protected:
    SeatChangeAtAScriptedTable() : LoopbackClient({.realWindows = false}) {}

    // Seated at seat index `own`; with `change`, the table announces a seat change and
    // the player's ready starts it.
    void seatAt(int own, bool change) {
        ASSERT_NO_FATAL_FAILURE(start(kAccounts[static_cast<std::size_t>(own)], QStringLiteral("token"),
                                      QStringLiteral("演示桌$0$"), true));
        ASSERT_TRUE(tickUntil([&] { return server.frames().size() == 1; }, 200));
        ASSERT_TRUE(deliver(support::seatingFrames(kAccounts, own),
                            [&] { return client->table.Players[0].SeatBit == 1 << own; }));
        if (!change) return;
        server::ContinueFields fields;
        fields.byte11 = 1;
        ASSERT_TRUE(deliver({server::continueRequest(protocol::ContinueAsk, fields)}, [] { return true; }));
        client->MainForm.AnNiu_Click(2);
        ASSERT_EQ(client->dispatch.g_bShuffleOn, -1) << "the seat change did not start";
        ASSERT_EQ(client->table.Players[0].SeatBit, 0);
    }

    // Sends the frame and ticks until `done` holds or the program ended (true when it ended).
    bool sendUntilEnded(const protocol::CommandFrame& frame, const std::function<bool()>& done) {
        EXPECT_TRUE(server.send(frames::toBytes(frame)));
        try {
            tickUntil(done);
        } catch (const platform::ProgramEnded&) {}
        return platform.terminator.ended;
    }
};

struct LeaverCase {
    int own;    // the player's seat index
    int leaver; // the seat index that left
    bool duringTheChange;
};

std::string nameOf(const LeaverCase& c) {
    return "own_" + std::to_string(1 << c.own) + "_leaver_" + std::to_string(1 << c.leaver) +
           (c.duringTheChange ? "_during_the_change" : "_outside_it");
}

void PrintTo(const LeaverCase& c, std::ostream* os) { *os << nameOf(c); }

class PlayersLeftAtEverySeat : public SeatChangeAtAScriptedTable, public ::testing::TestWithParam<LeaverCase> {};

TEST_P(PlayersLeftAtEverySeat, NamesTheLeaverOrEndsTheStayOfThePlayerTakenOff) {
    const LeaverCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(seatAt(c.own, c.duringTheChange));

    server::ContinueFields fields;
    fields.seatBits = static_cast<rt::Byte>(15 - (1 << c.leaver));
    const bool ended = sendUntilEnded(server::continueRequest(protocol::ContinuePlayersLeft, fields),
                                      [&] { return client->frmOtherExit.peek() != nullptr; });

    const QString own = kAccounts[static_cast<std::size_t>(c.own)];
    if (c.leaver == c.own) {
        ASSERT_TRUE(ended) << "the player's removal did not end the stay";
        EXPECT_EQ(platform.terminator.reason,
                  QStringLiteral("the server took the player \"%1\" off the table").arg(own));
        return;
    }
    ASSERT_FALSE(ended) << "the client ended: " << platform.terminator.reason.toStdString();
    const QString leaver = kAccounts[static_cast<std::size_t>(c.leaver)].toUpper() + u',';
    ASSERT_NE(client->frmOtherExit.peek(), nullptr);
    EXPECT_EQ(client->frmOtherExit->Label1.Caption(),
              QStringLiteral("玩家") + leaver + QStringLiteral("退出了游戏！游戏结束！"));
    ASSERT_EQ(client->MainForm.Sysmsg[1].ListCount(), 1);
    EXPECT_EQ(client->MainForm.Sysmsg[1].List(0), leaver + QStringLiteral("请退出重新开始游戏."));
    EXPECT_TRUE(client->shell.TableLeft());
}

std::vector<LeaverCase> everySeat() {
    std::vector<LeaverCase> cases;
    for (const bool during : {false, true})
        for (int own = 0; own < 4; ++own)
            for (int leaver = 0; leaver < 4; ++leaver) cases.push_back({own, leaver, during});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(InAndOutsideTheSeatChange, PlayersLeftAtEverySeat, ::testing::ValuesIn(everySeat()),
                         [](const auto& info) { return nameOf(info.param); });

class QuickPhraseInTheSeatChange : public SeatChangeAtAScriptedTable, public ::testing::Test {};

TEST_F(QuickPhraseInTheSeatChange, ShowsItsBubbleAndPlaysItsVoice) {
    // The player at seat bit 4; bob (seat bit 2) at display position 1.
    ASSERT_NO_FATAL_FAILURE(seatAt(2, true));
    client->chat.huifu().List1.AddItem(QStringLiteral("大家好"));
    client->chat.huifu().List1.AddItem(QStringLiteral("快点吧"));
    platform.audio.played.clear();

    ASSERT_TRUE(deliver({frames::chatFrame(2, QStringLiteral("BOB说道: 快点吧"), 1, 2).frame()}, [&] {
        return !client->chat.openSpeakBoxes().empty();
    })) << "no bubble";
    const chat::SpeakBoxForm& bubble = *client->chat.openSpeakBoxes().front();
    EXPECT_EQ(bubble.labPhrase.Caption(), QStringLiteral("快点吧"));
    EXPECT_EQ(bubble.Tag(), QStringLiteral("speak1")) << "not over bob's seat";
    EXPECT_TRUE(std::any_of(platform.audio.played.begin(), platform.audio.played.end(), [](const QString& file) {
        return file.endsWith(QStringLiteral("00102.wav"));
    })) << platform.audio.played.join(u' ').toStdString();
    EXPECT_EQ(client->table.Players[0].SeatBit, 0) << "the seating came before the phrase";
}

} // namespace
