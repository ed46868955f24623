// The real client watching the demo table at the table's own pace, the two on one
// virtual clock: the table's pauses come due on the clock that the client's timers
// move and that its waits hold up, as the table's time goes on while a client in its
// own process waits.
#include "client/client.h"
#include "servers/demo_table.h"
#include "support/loopback_client.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

using demotable::DemoOptions;
using demotable::DemoTable;

class WatchingClient : public ::testing::Test, public support::LoopbackClient {
protected:
    std::int64_t now() const { return platform.clock.now; }

    // A watched table at the demo's pace, its pauses on the client's clock.
    void startWatching(DemoOptions options) {
        options.watch = true;
        server.setLowDelay(true);
        options.after = [this](int ms, std::function<void()> work) { due.emplace(now() + ms, std::move(work)); };
        startDemo(options);
    }

    // The table's work that is due, then 50 ms of the client's timers and the
    // sockets' events, until pred() holds or maxSteps pass.
    bool runUntil(const std::function<bool()>& pred, int maxSteps) {
        for (int i = 0; i < maxSteps && !platform.terminator.ended; ++i) {
            while (!due.empty() && due.begin()->first <= now()) {
                std::function<void()> work = std::move(due.begin()->second);
                due.erase(due.begin());
                work();
            }
            if (pred()) return true;
            platform.timers.advance(50);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::usleep(200);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return pred();
    }

    bool sheetShown() const {
        const results::ScoreForm* sheet = client->results.Score.peek();
        return sheet != nullptr && sheet->Visible();
    }

    // The table's pauses by the time they come due (those due at one time in the order made).
    std::multimap<std::int64_t, std::function<void()>> due;
};

// The watcher's client shows the hand's end (the win's claim display, the reveal,
// the amounts and results) before its sheet, and has no ready prompt to read: the
// next deal, which takes the sheet away, comes ten seconds after the sheet at the
// earliest. The hands of seed 3 are won by seats the watcher does not sit at, whose
// win the client shows longest.
TEST_F(WatchingClient, TheSheetHasTenSecondsBeforeTheNextDeal) {
    DemoOptions options;
    options.seed = 3;
    options.seatShuffle = true;
    startWatching(options);
    for (int hand = 1; hand <= 2; ++hand) {
        SCOPED_TRACE(hand);
        ASSERT_TRUE(runUntil([&] { return table->handsPlayed() == hand; }, 6000));
        ASSERT_NE(table->lastWinner(), 0);
        ASSERT_TRUE(runUntil([&] { return sheetShown(); }, 200));
        const std::int64_t shown = now();
        EXPECT_FALSE(client->MainForm.Sysmsg[0].items().contains(QStringLiteral("请点击【继续】按钮继续游戏！")));
        ASSERT_TRUE(runUntil([&] { return table->phase() != DemoTable::Phase::AwaitReady; }, 600));
        EXPECT_GE(now() - shown, demotable::kWatcherSheetMs);
        EXPECT_TRUE(sheetShown());
    }
    EXPECT_TRUE(errorLines.empty()) << errorLines.front().toStdString();
}

} // namespace
