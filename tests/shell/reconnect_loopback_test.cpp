// Reconnection end to end with the scheduler running: the client logged in at the
// loopback game server loses its connection and comes back with the reconnect
// frame; and a connection lost while the login task talks to the lobby leads to
// a reconnection, not to the end. Timers run on virtual time; socket events run
// between the ticks.
#include "client/client.h"
#include "platform/lobby_link.h"
#include "platform/qt_socket.h"
#include "protocol/command_catalogue.h"
#include "servers/game_server.h"
#include "servers/small_port.h"
#include "support/fakes.h"
#include "support/frame_builder.h"
#include "support/laid_out_table.h"
#include "support/lobby_window.h"
#include "support/loopback_client.h"
#include "support/virtual_ticks.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <future>
#include <vector>

namespace {

constexpr int kTickMs = 50;
const QString kTitle = QStringLiteral("Wexo山庄");

// Ticks virtual time with the socket events between the ticks (10 s of real time at most).
bool tickFor(fakes::FakePlatform& platform, const std::function<bool()>& pred, int maxTicks) {
    return fakes::tickUntil(platform, pred, maxTicks, kTickMs, 10000);
}

// The client started from a lobby command line, logged in and accepted; the
// server drops it: the watchdog hands over to the retry window, whose first
// attempt reaches the server again and sends the reconnect frame.
TEST(ReconnectLoopback, ALostConnectionComesBackWithTheReconnectFrame) {
    support::LoopbackClient loop({.realWindows = false, .realLimitMs = 10000});
    loopback::GameServer& server = loop.server;
    fakes::FakePlatform& platform = loop.platform;
    Client& client = *loop.client;
    platform.lobby.windows.insert(kTitle);
    ASSERT_NO_FATAL_FAILURE(loop.start(QStringLiteral("alice"), QStringLiteral("tok123"), QStringLiteral("Room$0$")));

    ASSERT_TRUE(loop.tickUntil([&] { return server.frames().size() == 1; }, 200));
    EXPECT_EQ(server.connectionsAccepted(), 1);
    EXPECT_EQ(server.frames()[0][3], 18);
    // Accepted, with a reconnect id handed out by a command 16 of value(3) = 2
    // (taken straight into its place: that command's handler is the dispatcher's).
    server.send(frames::FrameBuilder(18).value(3, 1).data());
    ASSERT_TRUE(loop.tickUntil([&] { return client.shell.g_bCanRecon == -1; }, 40));
    client.shell.g_lReconnectId = 0x01020304;

    server.dropClient();
    ASSERT_TRUE(loop.tickUntil([&] { return client.frmReconnect.isLoaded(); }, 40));
    const std::int64_t lost = platform.timers.now();
    ASSERT_TRUE(loop.tickUntil([&] { return server.frames().size() == 2; }, 200));
    const QByteArray reconnect = server.frames()[1];
    EXPECT_EQ(reconnect[3], 28);
    EXPECT_EQ(reconnect.mid(16, 5), "alice");
    EXPECT_EQ(reconnect.mid(268, 4).toHex(), "04030201");
    // The first attempt comes 4 s after the loss was seen; its frame on the login task's next run.
    EXPECT_GE(platform.timers.now() - lost, 4000);
    EXPECT_LE(platform.timers.now() - lost, 4000 + 8 * kTickMs);
    EXPECT_EQ(server.connectionsAccepted(), 2);

    // Connected again: the retry window goes at its next tick and the client plays on.
    ASSERT_TRUE(loop.tickUntil([&] { return !client.frmReconnect.isLoaded(); }, 80));
    EXPECT_EQ(client.shell.g_iReconnectAttempts, 1);
    EXPECT_TRUE(client.shell.g_vWatchdogOn);
    EXPECT_FALSE(platform.terminator.ended);
}

// The lobby orders a connect while the reconnection dialog runs, and the new
// connection takes 2 s, in which a keep-alive falls due: the connection's first
// frame is the login frame all the same, and the keep-alive of the lost
// connection never goes out.
TEST(ReconnectLoopback, AConnectOrderDuringTheReconnectionLogsInBeforeAnyOtherFrame) {
    support::LoopbackClient loop({.realWindows = false, .realLimitMs = 10000});
    loopback::GameServer& server = loop.server;
    fakes::FakePlatform& platform = loop.platform;
    Client& client = *loop.client;
    platform.lobby.windows.insert(kTitle);
    ASSERT_NO_FATAL_FAILURE(loop.start(QStringLiteral("alice"), QStringLiteral("tok123"), QStringLiteral("Room$0$")));
    ASSERT_TRUE(loop.tickUntil([&] { return server.frames().size() == 1; }, 200));
    // Accepted: reconnection is allowed and the keep-alive runs.
    server.send(frames::FrameBuilder(18).value(3, 1).data());
    const ui::Timer& keepAlive = client.MainForm.TimerKeepAlive;
    ASSERT_TRUE(loop.tickUntil([&] { return client.shell.g_bCanRecon == -1 && keepAlive.Enabled(); }, 40));

    // Lost 1.5 s before the next keep-alive is due.
    ASSERT_TRUE(
        loop.tickUntil([&] { return platform.timers.dueTime(keepAlive) - platform.timers.now() <= 1500; }, 120));
    server.dropClient();
    ASSERT_TRUE(loop.tickUntil([&] { return client.frmReconnect.isLoaded(); }, 10));
    const std::size_t before = server.frames().size();

    platform.lobby.deliver(shell::Shell::LobbyMsgConnect);
    // No socket event for 2 s: the connection is not up yet when the keep-alive is due.
    platform.timers.advance(2000);
    ASSERT_TRUE(loop.tickUntil([&] { return server.frames().size() > before; }, 40));
    EXPECT_EQ(server.connectionsAccepted(), 2);
    EXPECT_EQ(server.frames()[before][3], 18);
    // Nothing else follows until the next keep-alive of the new connection.
    loop.tickUntil([] { return false; }, 20);
    EXPECT_EQ(server.frames().size(), before + 1);
    EXPECT_FALSE(platform.terminator.ended);
}

// A game server on a thread of its own, stepped by the test, so that the client's
// connection can be closed while the client's thread runs no event at all.
class SteppedServer {
public:
    SteppedServer() {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int yes = 1;
        ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        m_port = loopback::listenOnSmallPort([this](quint16 port) {
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(port);
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            return ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(m_fd, 4) == 0;
        });
    }
    ~SteppedServer() { ::close(m_fd); }
    quint16 port() const { return m_port; }

    // Accepts the first connection and closes it when told to; accepts the second
    // and returns the first frame read from it (empty when none came in time).
    std::future<QByteArray> run(std::future<void> closeFirst, std::promise<void>& firstClosed) {
        return std::async(std::launch::async, [this, closeFirst = std::move(closeFirst), &firstClosed]() mutable {
            const int first = acceptOne();
            closeFirst.wait();
            ::close(first);
            firstClosed.set_value();
            const int second = acceptOne();
            QByteArray frame = second >= 0 ? readFrame(second) : QByteArray();
            if (second >= 0) ::close(second);
            return frame;
        });
    }

private:
    int acceptOne() {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, 20000) <= 0) return -1;
        return ::accept(m_fd, nullptr, nullptr);
    }
    static QByteArray readFrame(int fd) {
        QByteArray out;
        char buffer[272];
        while (out.size() < 272) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20000) <= 0) break;
            const ssize_t n = ::recv(fd, buffer, sizeof buffer - static_cast<std::size_t>(out.size()), 0);
            if (n <= 0) break;
            out.append(buffer, n);
        }
        return out;
    }

    int m_fd = -1;
    quint16 m_port = 0;
};

// The connection drops just before the login task runs, and the client has not
// seen it yet: its talk with the lobby (a real lobby window) lets no event in, so
// the loss shows after the pass, the watchdog takes it and the retry window
// reconnects. The program does not end on a write to a lost connection.
TEST(ReconnectLoopback, ALossDuringTheLoginTasksPostLeadsToReconnection) {
    support::RecordingLobbyWindow lobbyWindow(kTitle);
    ASSERT_TRUE(lobbyWindow.isOpen());
    platform::QtLobbyLink link(lobbyWindow.folder(), 2000);

    SteppedServer server;
    ASSERT_NE(server.port(), 0);
    std::promise<void> closeFirst;
    std::promise<void> firstClosed;
    std::future<QByteArray> reconnectFrame = server.run(closeFirst.get_future(), firstClosed);

    fakes::FakePlatform platform;
    platform::QtTcpSocket socket;
    platform::Services services = platform.services();
    services.gameSocket = &socket;
    services.lobby = &link;
    Client client(services);
    shell::Shell& s = client.shell;
    s.g_sLobbyTitle = kTitle;
    s.g_sServerHost = QStringLiteral("127.0.0.1");
    s.GameServerPort = server.port();
    s.LoginFrame = frames::FrameBuilder(18).byte(14, 1).text(16, QStringLiteral("alice")).frame();
    s.g_bCanRecon = -1;
    client.MainForm.TimerBong.setEnabled(true);

    // An attempt connects; the login task is armed for its fourth tick.
    s.ReconnectServer(s.LoginFrame);
    ASSERT_TRUE(loopback::GameServer::waitFor([&] { return socket.State() == platform::TcpSocket::Connected; }));
    platform.timers.advance(3 * kTickMs);
    closeFirst.set_value();
    firstClosed.get_future().wait();
    QThread::msleep(20);
    platform.timers.advance(kTickMs);
    ASSERT_FALSE(platform.terminator.ended);
    EXPECT_FALSE(s.g_vLoginOn);
    EXPECT_TRUE(s.g_vWatchdogOn);

    ASSERT_TRUE(tickFor(
        platform, [&] { return reconnectFrame.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 400));
    const QByteArray frame = reconnectFrame.get();
    ASSERT_EQ(frame.size(), 272);
    EXPECT_EQ(frame[3], 28);
    EXPECT_FALSE(platform.terminator.ended);
}

// A leave order of the lobby that arrives while the login task talks to the lobby
// waits until the pass is over: the login frame goes out first, then the client
// leaves and answers "left". This server seats nobody, so the leave closes the
// connection without a leave frame once 5 s have passed without a seating.
TEST(ReconnectLoopback, ALeaveOrderDuringTheLoginTasksPostWaitsForThePass) {
    support::RecordingLobbyWindow lobbyWindow(kTitle);
    ASSERT_TRUE(lobbyWindow.isOpen());
    const QString& folder = lobbyWindow.folder();
    platform::QtLobbyLink link(folder, 2000);

    support::LoopbackClient loop({.lobby = &link, .realWindows = false});
    ASSERT_NO_FATAL_FAILURE(loop.listen());
    loopback::GameServer& server = loop.server;
    fakes::FakePlatform& platform = loop.platform;
    platform::QtTcpSocket& socket = loop.socket;
    Client& client = *loop.client;
    shell::Shell& s = client.shell;
    s.g_sLobbyTitle = kTitle;
    s.LoginFrame = frames::FrameBuilder(18).byte(14, 1).text(16, QStringLiteral("alice")).frame();
    // The table as start-up lays it out before it takes the lobby's messages.
    support::layOutTable(client);
    s.HookLobbyWndProc();
    client.MainForm.TimerBong.setEnabled(true);
    socket.Connect(QStringLiteral("127.0.0.1"), server.port());
    s.g_vLoginOn = true;
    s.g_vLoginTicks = 0;
    ASSERT_TRUE(loopback::GameServer::waitFor([&] { return socket.State() == platform::TcpSocket::Connected; }));

    platform.timers.advance(3 * kTickMs);
    // The order is on its way before the login task's pass.
    ASSERT_EQ(platform::lobby::deliver(folder, platform::lobby::clientEndpointName(::getpid()),
                                       platform::lobby::Kind::Post, {shell::Shell::LobbyMsgLeft, 0, 0}),
              platform::lobby::Delivery::Delivered);
    platform.timers.advance(kTickMs);
    ASSERT_FALSE(platform.terminator.ended);
    EXPECT_EQ(s.g_bLoginPending, -1);

    ASSERT_TRUE(loopback::GameServer::waitFor([&] { return lobbyWindow.codes().size() == 3; }));
    ASSERT_EQ(server.frames().size(), 1u);
    EXPECT_EQ(server.frames()[0][3], 18);
    EXPECT_EQ(lobbyWindow.codes(),
              (std::vector<std::uint32_t>{shell::Shell::LobbyMsgConnect, shell::Shell::LobbyMsgConnected,
                                          shell::Shell::LobbyMsgLeft}));
    EXPECT_EQ(socket.State(), platform::TcpSocket::Closed);
    EXPECT_FALSE(platform.terminator.ended);
}

} // namespace

// The table goes away with a notice: the server sends it after other frames and closes
// the connection at once, while the client's scheduler does not run (a client stopped,
// or its link held). The frames that came before the close are dispatched first, the
// notice among them, however many wait beyond the receive ring's room when the close
// comes: the player sees it, the stay ends as after any server end, and no
// reconnection starts.
namespace {

struct BacklogCase {
    const char* name;
    int frames;
};

class NoticeBehindABacklog : public ::testing::TestWithParam<BacklogCase> {};

TEST_P(NoticeBehindABacklog, IsShownAndNoReconnectionStarts) {
    support::LoopbackClient loop({.realWindows = false, .realLimitMs = 60000});
    loopback::GameServer& table = loop.server;
    fakes::FakePlatform& platform = loop.platform;
    platform::QtTcpSocket& socket = loop.socket;
    Client& client = *loop.client;
    shell::Shell& s = client.shell;
    platform.lobby.windows.insert(kTitle);
    ASSERT_NO_FATAL_FAILURE(loop.start(QStringLiteral("alice"), QStringLiteral("tok123"), QStringLiteral("Room$0$")));
    ASSERT_TRUE(loop.tickUntil([&] { return table.frames().size() == 1; }, 200));
    table.send(frames::FrameBuilder(18).value(3, 1).data());
    ASSERT_TRUE(loop.tickUntil([&] { return s.g_bCanRecon == -1; }, 40));
    s.g_lReconnectId = 0x01020304;

    const QString notice = QStringLiteral("主机已关闭，本局作废，金币不变。");
    QByteArray burst;
    for (int i = 0; i < GetParam().frames; ++i)
        burst += frames::toBytes(protocol::server::chat(1, 0, 0, 0, QStringLiteral("line %1").arg(i)));
    burst += frames::toBytes(protocol::server::notice(notice));
    ASSERT_TRUE(table.send(burst));
    // Socket events only, no scheduler pass: the whole burst arrives, then the close.
    const auto arrived = [&] {
        return protocol::ringBytesWaiting(s.g_lRecvWrite, s.g_lRecvRead) + socket.BytesWaiting() == burst.size();
    };
    ASSERT_TRUE(loopback::GameServer::waitFor(arrived, 10000));
    table.dropClient();
    ASSERT_TRUE(loopback::GameServer::waitFor([&] { return socket.State() == platform::TcpSocket::Closed; }, 10000));

    ASSERT_TRUE(loop.tickUntil([&] { return client.frmOtherExit.isLoaded() || client.frmReconnect.isLoaded(); }, 1000));
    EXPECT_FALSE(client.frmReconnect.isLoaded()) << "a reconnection to a table that went away";
    ASSERT_TRUE(client.frmOtherExit.isLoaded());
    EXPECT_EQ(client.frmOtherExit.get().Label1.Caption(), notice);
    EXPECT_TRUE(s.TableLeft());
    loop.tickUntil([] { return false; }, 200);
    EXPECT_FALSE(client.frmReconnect.isLoaded());
    EXPECT_EQ(table.connectionsAccepted(), 1) << "no attempt to connect again";
}

constexpr int kRingFrames = protocol::kRingSize / protocol::kFrameSize;

INSTANTIATE_TEST_SUITE_P(Backlogs, NoticeBehindABacklog,
                         ::testing::Values(BacklogCase{"ThatFitsTheRing", 4},
                                           BacklogCase{"LargerThanTheRingsRoom", kRingFrames + 30},
                                           BacklogCase{"OfThreeRings", 3 * kRingFrames}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
