// The real client at the demo table over loopback: the client's own start-up,
// socket, scheduler and dispatcher against the demo table's server, the client's
// timers on virtual time, the table's pauses at 0. The demo table checks every
// frame the client sends against what the protocol allows at that moment.
//
// The client plays by itself: the end of the ready countdown readies it, and with a
// turn of one second every prompt runs out into the time-out play (a pass, or the
// discard of the last concealed tile).
#include "client/client.h"
#include "servers/demo_table.h"
#include "support/loopback_client.h"

#include <gtest/gtest.h>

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

} // namespace
