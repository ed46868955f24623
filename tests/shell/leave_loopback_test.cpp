// Leaving through the exit dialog end to end: the client started by a lobby line
// over a real socket to the loopback game server and a real lobby window endpoint,
// its windows real under the offscreen platform. The player opens the exit dialog
// and clicks "leave": the server gets the goodbye frame, the connection closes and
// the lobby window is asked to come back.
#include "client/client.h"
#include "platform/lobby_link.h"
#include "support/frame_builder.h"
#include "support/loopback_client.h"
#include "ui/qt/qt_view.h"

#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <unistd.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

const QString kTitle = QStringLiteral("雀友大厅");

TEST(LeaveLoopback, TheExitDialogSaysGoodbyeToTheServerAndRestoresTheLobby) {
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/link");
    std::vector<platform::WindowMessage> toLobby;
    platform::LobbyEndpoint lobbyWindow(folder);
    lobbyWindow.handler = [&](const platform::WindowMessage& m, bool) {
        toLobby.push_back(m);
        return 0;
    };
    ASSERT_TRUE(lobbyWindow.open(platform::lobby::windowEndpointName(kTitle)));
    // The lobby answers from this thread's event loop, so a restore waits out its short limit.
    platform::QtLobbyLink link(folder, 300);

    support::LoopbackClient loop({.lobby = &link, .realLimitMs = 5000});
    loopback::GameServer& server = loop.server;
    fakes::FakePlatform& platform = loop.platform;
    Client& client = *loop.client;
    // A custom lobby: its title and the table's caption come on the line.
    ASSERT_NO_FATAL_FAILURE(loop.start(QStringLiteral("alice"), QStringLiteral("tok"),
                                       QStringLiteral("Room$0$0$0$0$0$1$%1$一号桌$").arg(kTitle)));

    ASSERT_TRUE(loop.tickUntil([&] { return server.frames().size() == 1; }, 200));
    EXPECT_EQ(server.frames()[0][3], 18);
    // Seated: the four seat names, alice on the seat of bit 2.
    const char* names[4] = {"bob", "alice", "carol", "dave"};
    for (int i = 0; i < 4; ++i)
        server.send(frames::FrameBuilder(3).seatBit(1 << i).text(16, QString::fromLatin1(names[i])).data());
    ASSERT_TRUE(loop.tickUntil([&] { return client.table.Players[0].SeatBit == 2; }, 100));
    // Start-up restored the lobby and the shown table minimised it again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return toLobby.size() >= 2; }, 3000));
    const std::vector<platform::WindowMessage> atStart{{platform::kWmSysCommand, platform::kScRestore, 0},
                                                       {platform::kWmSysCommand, platform::kScMinimize, 0}};
    EXPECT_EQ(std::vector<platform::WindowMessage>(toLobby.begin(), toLobby.begin() + 2), atStart);
    toLobby.clear();

    // The exit button (and Esc, and the title bar's close button) opens the dialog.
    client.shell.ShowExitDialog();
    shell::ExitForm& dialog = client.frmExit.get();
    QWidget* window = ui::qt::windowOf(dialog);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->isVisible());
    EXPECT_FALSE(dialog.Label2.Visible()); // between hands: no penalty warning
    const QPoint leave(static_cast<int>((dialog.pbCloseMe.Left() + dialog.pbCloseMe.Width() / 2) / 15),
                       static_cast<int>((dialog.pbCloseMe.Top() + dialog.pbCloseMe.Height() / 2) / 15));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, leave);

    ASSERT_FALSE(platform.terminator.ended);
    ASSERT_TRUE(loopback::GameServer::waitFor([&] { return server.frames().size() == 2; }));
    QByteArray goodbye(272, '\0');
    goodbye[3] = 16;
    goodbye[6] = 2;
    EXPECT_EQ(server.frames()[1].toHex(), goodbye.toHex());
    EXPECT_TRUE(loopback::GameServer::waitFor([&] { return !server.hasClient(); }));
    EXPECT_EQ(loop.socket.State(), platform::TcpSocket::Closed);
    EXPECT_FALSE(client.frmExit.isLoaded());
    EXPECT_EQ(client.MainForm.WindowState(), 1);
    EXPECT_FALSE(client.MainForm.TimerBong.Enabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !toLobby.empty(); }, 3000));
    EXPECT_EQ(toLobby.front(), (platform::WindowMessage{platform::kWmSysCommand, platform::kScRestore, 0}));

    // The lobby's next connect order frees the ready button for the next table.
    EXPECT_EQ(client.input.g_bAnNiuLocked[2], -1);
    ASSERT_EQ(platform::lobby::deliver(folder, platform::lobby::clientEndpointName(::getpid()),
                                       platform::lobby::Kind::Post, {shell::Shell::LobbyMsgConnect, 0, 0}),
              platform::lobby::Delivery::Delivered);
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.input.g_bAnNiuLocked[2] == 0; }, 3000));
    ASSERT_TRUE(loop.tickUntil([&] { return server.frames().size() == 3; }, 200));
    EXPECT_EQ(server.frames()[2][3], 18);
}

} // namespace
