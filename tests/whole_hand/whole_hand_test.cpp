// The real client at the demo table over loopback: the client's own start-up,
// socket, scheduler and dispatcher against the demo table's server, the client's
// timers on virtual time, the table's pauses at 0. The demo table checks every
// frame the client sends against what the protocol allows at that moment.
//
// The client plays by itself: the end of the ready countdown readies it, and with a
// turn of one second every prompt runs out into the time-out play (a pass, or the
// discard of the last concealed tile).
#include "client/client.h"
#include "platform/qt_socket.h"
#include "servers/demo_table.h"
#include "servers/game_server.h"
#include "servers/small_port.h"
#include "support/fakes.h"
#include "support/virtual_ticks.h"
#include "ui/qt/qt_view.h"

#include <QDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

class WholeHand : public ::testing::Test {
protected:
    WholeHand() {
        platform::Services services = platform.services();
        services.gameSocket = &socket;
        services.views = &views;
        client = std::make_unique<Client>(services);
    }

    void start(demotable::DemoOptions options) {
        options.computerDelayMs = 0;
        options.dealDelayMs = 0;
        options.log = [this](const QString& line) {
            if (line.startsWith(QLatin1String("error"))) errorLines.push_back(line);
        };
        ASSERT_NE(loopback::listenOnSmallPort([&](quint16 port) { return server.listen(port); }), 0);
        table = std::make_unique<demotable::DemoTable>(server, options);
        client->shell.Command = QStringLiteral("demo$token$127.0.0.1$%1$演示桌$0$").arg(server.port());
        client->MainForm.Load();
        ASSERT_FALSE(platform.terminator.ended);
    }

    // Seated with the three computer players; the ready countdown (which a person
    // would cut short with the start button) runs out and readies the player.
    void seatAndStart() {
        ASSERT_TRUE(tickUntil([&] { return table->phase() == demotable::DemoTable::Phase::AwaitReady; }, 400));
        ASSERT_TRUE(tickUntil([&] { return client->shell.g_sSeatName[3] == QStringLiteral("laozhou"); }, 400));
        client->shell.g_iCountdown = 0;
        client->shell.g_vReadyCountOn = true;
        ASSERT_TRUE(tickUntil([&] { return table->phase() != demotable::DemoTable::Phase::AwaitReady; }, 100));
    }

    bool tickUntil(const std::function<bool()>& pred, int maxTicks) {
        return fakes::tickUntil(platform, pred, maxTicks, 50, 60000);
    }

    // Saves the table window as the player sees it, when screenshots are asked for.
    void save(const QString& name, const ui::Form* form = nullptr) {
        const QString folder = qEnvironmentVariable("ORVANE_SCREENSHOTS");
        if (folder.isEmpty()) return;
        QWidget* window = ui::qt::windowOf(form != nullptr ? *form : client->MainForm);
        ASSERT_NE(window, nullptr);
        QDir().mkpath(folder);
        ASSERT_TRUE(window->grab().toImage().save(folder + "/" + name));
    }

    bool anyMeld() const {
        for (int seat = 0; seat < 4; ++seat) {
            if (!table->hand(seat).melds.empty()) return true;
        }
        return false;
    }

    loopback::GameServer server;
    fakes::FakePlatform platform;
    ui::qt::QtViewFactory views;
    platform::QtTcpSocket socket;
    std::unique_ptr<Client> client;
    std::unique_ptr<demotable::DemoTable> table;
    std::vector<QString> errorLines;
};

TEST_F(WholeHand, ClientLogsInAndIsSeatedWithThreeComputerPlayers) {
    demotable::DemoOptions options;
    options.seed = 3;
    start(options);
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
    start(options);
    seatAndStart();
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
    start(options);
    seatAndStart();
    ASSERT_TRUE(tickUntil([&] { return table->handsPlayed() == 1; }, 20000)) << "phase " << int(table->phase());
    EXPECT_EQ(table->lastOutcome(), demotable::HandOutcome::Drawn);
    ASSERT_TRUE(tickUntil([&] { return resultSheetShown(*client); }, 400));
    // The ready countdown readies the client again and the second hand is dealt.
    ASSERT_TRUE(tickUntil([&] { return client->dispatch.g_bHandRunning == -1; }, 2000));
    EXPECT_EQ(table->handsPlayed(), 1);
    EXPECT_TRUE(errorLines.empty()) << errorLines.front().toStdString();
    EXPECT_FALSE(platform.terminator.ended);
}

} // namespace
