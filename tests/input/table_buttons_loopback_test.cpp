// The table buttons after a played hand, a leave and the lobby's connect order, end
// to end: the real client at the demo table over loopback, its windows real under
// the offscreen platform, the player's keys and clicks as real events. The round
// setup of every hand must not leave the send and ready buttons dead.
#include "client/client.h"
#include "protocol/command_catalogue.h"
#include "servers/demo_table.h"
#include "support/loopback_client.h"
#include "support/peers/scripted_player.h"
#include "ui/qt/qt_view.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using Phase = demotable::DemoTable::Phase;

class TableButtonsLoopback : public ::testing::Test, public support::LoopbackClient {
protected:
    TableButtonsLoopback() : LoopbackClient({.realLimitMs = 60000}) {}

    int received(int command, int value3) const {
        int n = 0;
        for (const QByteArray& f : server.frames())
            n += demotable::commandOf(f) == command && demotable::valueOf(f, 3) == value3;
        return n;
    }

    // Esc on the table, then the dialog's leave button.
    void leaveByTheDialog() {
        QTest::keyClick(ui::qt::widgetOf(client->MainForm.Pic1), Qt::Key_Escape);
        ASSERT_TRUE(client->frmExit.isLoaded());
        shell::ExitForm& dialog = client->frmExit.get();
        QWidget* window = ui::qt::windowOf(dialog);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->isVisible());
        const QPoint leave(static_cast<int>((dialog.pbCloseMe.Left() + dialog.pbCloseMe.Width() / 2) / 15),
                           static_cast<int>((dialog.pbCloseMe.Top() + dialog.pbCloseMe.Height() / 2) / 15));
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, leave);
        // The goodbye and the close go over the real socket: under a loaded machine
        // they take more of the real time that each tick lets pass.
        ASSERT_TRUE(tickUntil([&] { return table->phase() == Phase::AwaitLogin && !server.hasClient(); }, 1000))
            << "table phase " << static_cast<int>(table->phase()) << ", client connected " << server.hasClient()
            << ", dialog loaded " << client->frmExit.isLoaded() << ", sent "
            << ::testing::PrintToString(sentCommands());
        EXPECT_EQ(client->MainForm.WindowState(), 1);
        EXPECT_TRUE(ui::qt::windowOf(client->MainForm)->isMinimized());
    }

    // The lobby's connect order and its restore of the table window; seated again.
    void connectOrder() {
        platform.lobby.deliver(shell::Shell::LobbyMsgConnect);
        platform.lobby.deliver(platform::kWmSysCommand, platform::kScRestore);
        ASSERT_TRUE(tickUntil([&] { return table->phase() == Phase::AwaitReady; }, 400));
        ASSERT_TRUE(tickUntil([&] { return client->shell.g_sSeatName[3] == QStringLiteral("laozhou"); }, 400));
        EXPECT_EQ(client->MainForm.WindowState(), 0);
        EXPECT_FALSE(ui::qt::windowOf(client->MainForm)->isMinimized());
    }

    // A chat line typed into the box and sent by 发送, then 继续: both frames reach the server.
    void chatAndReady(const QString& line) {
        shell::MainForm& form = client->MainForm;
        QWidget* pic1 = ui::qt::widgetOf(form.Pic1);
        const int chats = received(protocol::CmdChat, 0);
        const int readies = received(protocol::CmdContinue, protocol::ContinueReady);
        QTest::keyClicks(ui::qt::widgetOf(form.Chat), line);
        ASSERT_EQ(form.Chat.Text(), line);
        QTest::mouseClick(pic1, Qt::LeftButton, {}, form.AnNiu[0].pixelRect().center());
        ASSERT_TRUE(tickUntil([&] { return received(protocol::CmdChat, 0) == chats + 1; }, 40));
        EXPECT_TRUE(form.Chat.Text().isEmpty());
        QTest::mouseClick(pic1, Qt::LeftButton, {}, form.AnNiu[2].pixelRect().center());
        ASSERT_TRUE(
            tickUntil([&] { return received(protocol::CmdContinue, protocol::ContinueReady) == readies + 1; }, 40));
        ASSERT_TRUE(tickUntil([&] { return table->phase() != Phase::AwaitReady; }, 100))
            << (errorLines.empty() ? std::string() : errorLines.back().toStdString());
    }
};

TEST_F(TableButtonsLoopback, AfterAHandALeaveAndAConnectOrderSendAndReadyReachTheServer) {
    demotable::DemoOptions options;
    options.seed = 3;
    options.turnSeconds = 1;
    ASSERT_NO_FATAL_FAILURE(startDemo(options, true));
    platform.lobby.windows.insert(client->shell.g_sLobbyTitle);
    ASSERT_NO_FATAL_FAILURE(readyAtDemo());
    ASSERT_TRUE(tickUntil([&] { return table->handsPlayed() == 1; }, 20000));

    // Left between hands, and the second time in the middle of the hand that 继续 started.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_NO_FATAL_FAILURE(leaveByTheDialog());
        ASSERT_NO_FATAL_FAILURE(connectOrder());
        ASSERT_NO_FATAL_FAILURE(chatAndReady(QStringLiteral("one more hand")));
        ASSERT_TRUE(tickUntil([&] { return client->table.Players[0].ConcealedCount >= 13; }, 400));
    }
    save(QStringLiteral("table_buttons_after_connect_order.png"));
    EXPECT_TRUE(errorLines.empty()) << errorLines.front().toStdString();
    EXPECT_FALSE(platform.terminator.ended);
}

} // namespace
