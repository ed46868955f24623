// The real client at the demo table over loopback: the client's own start-up,
// socket, scheduler and dispatcher against the demo table's server, the client's
// timers on virtual time, the table's pauses at 0. The demo table checks every
// frame the client sends against what the protocol allows at that moment.
//
// The client plays by itself: the end of the ready countdown readies it, and with a
// turn of one second every prompt runs out into the time-out play (a pass, or the
// discard of the last concealed tile).
#include "client/client.h"
#include "protocol/command_catalogue.h"
#include "servers/demo_table.h"
#include "support/loopback_client.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class WholeHand : public ::testing::Test, public support::LoopbackClient {
protected:
    WholeHand() : LoopbackClient({.realLimitMs = 60000}) {}

    bool anyMeld() const {
        for (int seat = 0; seat < 4; ++seat) {
            if (!table->hand(seat).melds.empty()) return true;
        }
        return false;
    }
};

TEST_F(WholeHand, ClientLogsInAndIsSeatedWithThreeComputerPlayers) {
    demotable::DemoOptions options;
    options.seed = 3;
    startDemo(options);
    // Seated: the table waits for the player's ready once the computer players are.
    ASSERT_TRUE(tickUntil([&] { return table->phase() == demotable::DemoTable::Phase::AwaitReady; }, 200));
    ASSERT_TRUE(tickUntil([&] { return client->shell.g_sSeatName[3] == QStringLiteral("laozhou"); }, 200));
    EXPECT_EQ(client->shell.g_bInGame, -1);
    const char* accounts[4] = {"demo", "qingzhu", "bailu", "laozhou"};
    for (int s = 0; s < 4; ++s) EXPECT_EQ(client->shell.g_sSeatName[s], QString::fromLatin1(accounts[s])) << s;
    // The frames the client sent: its login, accepted, and nothing the protocol forbids.
    ASSERT_FALSE(server.frames().empty());
    EXPECT_EQ(static_cast<unsigned char>(server.frames()[0][3]), 18);
    EXPECT_TRUE(errorLines.empty()) << errorLines.front().toStdString();
    EXPECT_FALSE(platform.terminator.ended);
}

bool resultSheetShown(Client& client) {
    results::ScoreForm* sheet = client.results.Score.peek();
    return sheet != nullptr && sheet->Visible();
}

TEST_F(WholeHand, WonHandEndsWithTheResultSheet) {
    demotable::DemoOptions options;
    options.seed = 3;
    options.turnSeconds = 1;
    startDemo(options);
    readyAtDemo();
    // Three moments of the hand as the player sees them: the deal, a meld on the
    // table, the result sheet.
    ASSERT_TRUE(tickUntil([&] { return client->table.Players[0].ConcealedCount >= 13; }, 2000));
    tickUntil([&] { return false; }, 4);
    save(QStringLiteral("whole_hand_dealt.png"));
    if (tickUntil([&] { return anyMeld() || table->handsPlayed() == 1; }, 20000) && anyMeld()) {
        tickUntil([&] { return false; }, 4);
        save(QStringLiteral("whole_hand_meld.png"));
    }
    ASSERT_TRUE(tickUntil([&] { return table->handsPlayed() == 1; }, 20000)) << "phase " << int(table->phase());
    EXPECT_EQ(table->lastOutcome(), demotable::HandOutcome::Won);
    ASSERT_TRUE(tickUntil([&] { return resultSheetShown(*client); }, 400));
    save(QStringLiteral("whole_hand_end.png"));
    save(QStringLiteral("whole_hand_result_sheet.png"), client->results.Score.peek());
    EXPECT_EQ(client->dispatch.g_bHandRunning, 0);
    EXPECT_TRUE(errorLines.empty()) << errorLines.front().toStdString();
    EXPECT_FALSE(platform.terminator.ended);
}

TEST_F(WholeHand, DrawnHandEndsWithItsSheetAndTheNextHandStarts) {
    demotable::DemoOptions options;
    options.seed = 5;
    options.turnSeconds = 1;
    options.computersWin = false; // the time-out play never declares a win: the wall runs out
    startDemo(options);
    readyAtDemo();
    ASSERT_TRUE(tickUntil([&] { return table->handsPlayed() == 1; }, 20000)) << "phase " << int(table->phase());
    EXPECT_EQ(table->lastOutcome(), demotable::HandOutcome::Drawn);
    ASSERT_TRUE(tickUntil([&] { return resultSheetShown(*client); }, 400));
    // The ready countdown readies the client again and the second hand is dealt.
    ASSERT_TRUE(tickUntil([&] { return client->dispatch.g_bHandRunning == -1; }, 2000));
    EXPECT_EQ(table->handsPlayed(), 1);
    EXPECT_TRUE(errorLines.empty()) << errorLines.front().toStdString();
    EXPECT_FALSE(platform.terminator.ended);
}

TEST_F(WholeHand, ASeatChangeBetweenHandsEndsWithTheNewSeating) {
    demotable::DemoOptions options;
    options.seed = 5;
    options.turnSeconds = 1;
    options.computersWin = false;
    options.adPage = QStringLiteral("http://127.0.0.1:9/advert");
    options.seatShuffle = true;
    startDemo(options);
    readyAtDemo();
    EXPECT_EQ(client->shell.g_sAdPage, QStringLiteral("http://127.0.0.1:9/advert.gamead"));
    ASSERT_TRUE(tickUntil([&] { return table->handsPlayed() == 1; }, 20000)) << "phase " << int(table->phase());
    // The ready countdown readies the client: the seat change shows until the seating comes again.
    ASSERT_TRUE(tickUntil([&] { return client->dispatch.g_bShuffleOn == -1; }, 2000));
    EXPECT_EQ(client->MainForm.WebBrowser2.LocationURL(), client->shell.g_sAdPage);
    ASSERT_TRUE(tickUntil([&] { return client->dispatch.g_bHandRunning == -1; }, 2000));
    EXPECT_EQ(client->dispatch.g_bShuffleOn, 0);
    EXPECT_FALSE(client->MainForm.ImgShuffle.Visible());
    EXPECT_NE(client->table.Players[0].SeatBit, 0) << "the own seat is known again";
    EXPECT_TRUE(errorLines.empty()) << errorLines.front().toStdString();
    EXPECT_FALSE(platform.terminator.ended);
}

// A claim the table cannot accept (a win it did not offer, sent while a pung is
// offered) is taken as a pass at once: the table does not wait for the prompt's
// countdown. No prompt of the hand offers a chow, which the client cannot show.
TEST_F(WholeHand, RefusedClaimIsTakenAsAPassAndPlayGoesOn) {
    demotable::DemoOptions options;
    options.seed = 7;
    options.turnSeconds = 15;
    options.computersWin = false;
    startDemo(options);
    readyAtDemo();
    input::Input& in = client->input;
    bool chowOffered = false;
    const auto pungOffered = [&] {
        chowOffered = chowOffered || in.g_iOperationState[0] == 2;
        return in.g_iOperationState[1] == 2 && in.g_iActionState == 0;
    };
    ASSERT_TRUE(tickUntil(pungOffered, 20000)) << "no pung offered with this seed";
    ASSERT_EQ(table->phase(), demotable::DemoTable::Phase::PlayerClaim);
    client->table.SendHu();
    // Well within the fifteen-second countdown (300 ticks) the next seat plays.
    ASSERT_TRUE(tickUntil([&] { return table->phase() != demotable::DemoTable::Phase::PlayerClaim; }, 20));
    ASSERT_EQ(errorLines.size(), 1u);
    EXPECT_TRUE(errorLines[0].endsWith(QLatin1String("taken as a pass"))) << errorLines[0].toStdString();
    tickUntil(
        [&] {
            pungOffered();
            return table->handsPlayed() == 1;
        },
        20000);
    EXPECT_FALSE(chowOffered);
    EXPECT_FALSE(platform.terminator.ended);
}

// The client started to watch seat 0 of a table of four computer players: it is
// seated around the watched player from the snapshot of the hand under way and
// follows hand after hand, through the seat change after the first, sending
// nothing but its login and keep-alives.
TEST_F(WholeHand, WatcherFollowsAComputerTableHandAfterHand) {
    demotable::DemoOptions options;
    options.seed = 3;
    options.watch = true;
    options.watchedSheetMs = 10;
    options.seatShuffle = true;
    options.seatChangeMs = 10;
    options.computerDelayMs = 10;
    options.dealDelayMs = 10;
    startDemo(options);
    const auto seatNames = [&] {
        std::vector<std::string> names;
        for (int p = 0; p <= 3; ++p) names.push_back(client->MainForm.Nid[p].Caption().toStdString());
        return names;
    };
    ASSERT_EQ(client->shell.g_bOnlooker, -1);
    ASSERT_TRUE(tickUntil([&] { return client->onlooker.g_bSnapshotLoaded == -1; }, 400));
    EXPECT_EQ(client->table.Players[0].SeatBit, 1);
    for (int p = 0; p <= 3; ++p) EXPECT_EQ(client->table.Players[p].ConcealedCount, 13) << p;
    EXPECT_EQ(client->MainForm.Cash[1].Caption(), QStringLiteral("12800金币")) << "the seat before the watched one";
    const std::vector<std::string> seated = seatNames();
    tickUntil([&] { return false; }, 20);
    save(QStringLiteral("whole_hand_watched.png"));
    ASSERT_TRUE(tickUntil([&] { return table->handsPlayed() == 2 && client->dispatch.g_bHandRunning == 0; }, 20000))
        << "phase " << int(table->phase());
    // Between hands the second hand's sheet stays over the table: a watcher has no ready
    // countdown and cannot ready.
    const results::ScoreForm* score = client->results.Score.peek();
    ASSERT_NE(score, nullptr);
    EXPECT_TRUE(score->Visible());
    saveWith(QStringLiteral("whole_hand_watched_between_hands.png"), {score});
    // The third hand is dealt to the watcher too, and the dealing takes the sheet away.
    ASSERT_TRUE(tickUntil(
        [&] { return client->dispatch.g_bHandRunning == -1 && client->table.Players[0].ConcealedCount >= 13; }, 2000));
    EXPECT_FALSE(score->Visible());
    tickUntil([&] { return false; }, 20);
    save(QStringLiteral("whole_hand_watched_third_hand.png"));
    // The seating after the first hand kept the seats: each panel names its own player.
    EXPECT_EQ(seatNames(), seated);
    EXPECT_TRUE(errorLines.empty()) << errorLines.front().toStdString();
    EXPECT_FALSE(platform.terminator.ended);
    for (int command : sentCommands())
        EXPECT_TRUE(command == protocol::CmdEnterTable || command == protocol::CmdKeepAlive) << command;
}

// Gold at the demo table as the client shows it: the computer players can cover
// none of their losses, and after every hand each panel's gold is the table's
// account. A computer player left without gold gets its starting gold back before
// the next deal: its panel shows it, and the system box says so.
TEST_F(WholeHand, PanelsKeepToTheAccountsAndAComputerPlayerWithoutGoldGetsItBack) {
    demotable::DemoOptions options;
    options.seed = 3;
    options.turnSeconds = 1;
    options.keptGold = {{"qingzhu", 50}, {"bailu", 80}, {"laozhou", 120}};
    startDemo(options);
    readyAtDemo();
    bool toppedUp = false;
    for (int hand = 1; hand <= 3 && !toppedUp; ++hand) {
        SCOPED_TRACE(hand);
        ASSERT_TRUE(tickUntil([&] { return table->handsPlayed() == hand; }, 20000));
        ASSERT_TRUE(tickUntil([&] { return resultSheetShown(*client); }, 400));
        // The seat whose gold ran out, and where the client shows it.
        int emptied = -1, shownAt = -1;
        for (int seat = 0; seat < 4; ++seat) {
            const int p = client->table.viewOfSeat(static_cast<rt::Byte>(1 << seat));
            EXPECT_EQ(client->shell.Users[p].Gold, table->profile(seat).Gold) << seat;
            if (table->profile(seat).Gold == 0) emptied = seat, shownAt = p;
        }
        if (emptied < 0) continue;
        ASSERT_TRUE(tickUntil([&] { return client->dispatch.g_bHandRunning == -1; }, 2000));
        const protocol::UserInfo& user = client->shell.Users[shownAt];
        EXPECT_EQ(client->MainForm.Cash[shownAt].Caption(), QStringLiteral("%1金币").arg(user.Gold));
        EXPECT_EQ(user.Gold, table->profile(emptied).Gold);
        EXPECT_GT(user.Gold, 1000);
        const auto& box = client->MainForm.Sysmsg;
        const QString line =
            QStringLiteral("系统提示: %1的金币用完了，已补回初始金币%2。").arg(user.Nickname).arg(user.Gold);
        EXPECT_TRUE(box[0].items().contains(line) || box[1].items().contains(line));
        toppedUp = true;
    }
    EXPECT_TRUE(toppedUp) << "no computer player ran out of gold";
    EXPECT_TRUE(errorLines.empty()) << errorLines.front().toStdString();
}

// The player starts with 50 gold and lets every turn run out: the first hand it
// pays in takes all it has. The client shows that hand's sheet with the gold paid
// (its panel at 0, as the table's account), names itself short of gold and leaves
// the table with the notice, never to reconnect.
TEST_F(WholeHand, ThePlayerWhoseLossTakesItsLastGoldMeetsTheGoldShortEnd) {
    demotable::DemoOptions options;
    options.seed = 3;
    options.turnSeconds = 1;
    options.keptGold = {{"demo", 50}};
    startDemo(options);
    readyAtDemo();
    ASSERT_TRUE(tickUntil([&] { return table->phase() == demotable::DemoTable::Phase::SentAway; }, 20000));
    ASSERT_TRUE(tickUntil(
        [&] { return client->frmOtherExit.peek() != nullptr && client->frmOtherExit.peek()->Visible(); }, 400));
    EXPECT_EQ(client->frmOtherExit.peek()->Label1.Caption(),
              QStringLiteral("您的金币不够，请领取低保或充值后继续游戏！"));
    EXPECT_EQ(client->MainForm.Sysmsg[0].items(), QStringList{QStringLiteral("demo金币不够，退出游戏！")});
    EXPECT_TRUE(resultSheetShown(*client));
    EXPECT_EQ(client->shell.Users[0].Gold, 0);
    EXPECT_EQ(table->profile(0).Gold, 0);
    EXPECT_EQ(client->shell.g_bCanRecon, 0);
    EXPECT_EQ(client->shell.g_bGameOver, -1);
    EXPECT_TRUE(errorLines.empty()) << errorLines.front().toStdString();
}

} // namespace
