// Reconnection on virtual time: the hidden retry window's attempts, the reconnect
// frame, and the way back to the game server, directly and through a real proxy.
#include "client/client.h"
#include "servers/game_server.h"
#include "servers/small_port.h"
#include "support/fakes.h"
#include "support/frame_builder.h"
#include "support/microsocks.h"
#include "support/real_socket_platform.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>

using shell::Shell;

namespace {

const QString kTitle = QStringLiteral("Wexo山庄");
const QString kGiveUp = QStringLiteral("重连失败，请检查您的网络！");
const QString kReconnecting = QStringLiteral("正在重新连接服务器...");

// The login frame as start-up builds it: command 18, byte 14 = 1, account and token.
void buildLoginFrame(Shell& shell) {
    shell.LoginFrame[3] = 18;
    shell.LoginFrame[14] = 1;
    const QByteArray account = "alice";
    const QByteArray token = "T0KEN";
    for (int i = 0; i < account.size(); ++i) shell.LoginFrame[16 + i] = static_cast<rt::Byte>(account[i]);
    for (int i = 0; i < token.size(); ++i) shell.LoginFrame[32 + i] = static_cast<rt::Byte>(token[i]);
}

// A client on fakes whose socket never connects again, with its lobby present.
class ReconnectOnFakes : public ::testing::Test {
protected:
    ReconnectOnFakes() {
        platform.lobby.windows.insert(kTitle);
        client.shell.g_sLobbyTitle = kTitle;
        client.shell.g_sServerHost = QStringLiteral("127.0.0.1");
        client.shell.GameServerPort = 2000;
        client.shell.ProxyHost = QStringLiteral("127.0.0.2");
        client.shell.ProxyPort = 1080;
        buildLoginFrame(client.shell);
        platform.gameSocket.connectSucceeds = false;
    }
    fakes::FakePlatform platform;
    Client client{platform.services()};
};

// The attempts come 4 s after the window was loaded and then every 3 s, 21 in all;
// the tick after the 21st gives up: message, lobby restored, program ended at 67 s.
TEST_F(ReconnectOnFakes, AttemptsAtTheirTimesThenGivesUp) {
    client.frmReconnect.get();
    EXPECT_FALSE(client.frmReconnect->Visible());
    struct Mark {
        std::int64_t atMs;
        int attempts;
    };
    const Mark marks[] = {{999, 0}, {3999, 0}, {4000, 1}, {6999, 1}, {7000, 2}, {10000, 3}, {64000, 21}, {66999, 21}};
    std::int64_t now = 0;
    for (const Mark& m : marks) {
        platform.timers.advance(m.atMs - now);
        now = m.atMs;
        EXPECT_EQ(platform.gameSocket.connects, m.attempts) << "at " << m.atMs << " ms";
        EXPECT_EQ(client.shell.g_iReconnectAttempts, m.attempts) << "at " << m.atMs << " ms";
    }
    EXPECT_TRUE(platform.dialogs.shown.empty());
    EXPECT_EQ(client.MainForm.Sysmsg[0].items(), QStringList{kReconnecting});

    EXPECT_THROW(platform.timers.advance(1), platform::ProgramEnded);
    ASSERT_EQ(platform.dialogs.shown.size(), 1u);
    EXPECT_EQ(platform.dialogs.shown[0].text, kGiveUp);
    EXPECT_EQ(platform.dialogs.shown[0].buttons, platform::Dialogs::Ok);
    ASSERT_FALSE(platform.lobby.calls.empty());
    EXPECT_EQ(platform.lobby.calls.back().kind, fakes::FakeLobbyLink::Call::Restore);
    EXPECT_TRUE(platform.terminator.ended);
    EXPECT_EQ(platform.gameSocket.connects, 21);
}

// Once the socket is connected, the next tick unloads the window; no more attempts.
TEST_F(ReconnectOnFakes, ConnectedSocketUnloadsTheWindowAtTheNextTick) {
    platform.gameSocket.connectSucceeds = true;
    client.frmReconnect.get();
    platform.timers.advance(4000);
    EXPECT_EQ(platform.gameSocket.connects, 1);
    EXPECT_TRUE(client.frmReconnect.isLoaded());
    platform.timers.advance(3000);
    EXPECT_FALSE(client.frmReconnect.isLoaded());
    platform.timers.advance(30000);
    EXPECT_EQ(platform.gameSocket.connects, 1);
    EXPECT_TRUE(platform.dialogs.shown.empty());
}

// Loading the window again while it is loaded changes nothing; a later loss starts afresh.
TEST_F(ReconnectOnFakes, ALaterLossStartsTheCountAfresh) {
    client.frmReconnect.get();
    platform.timers.advance(7000);
    client.frmReconnect.get();
    EXPECT_EQ(client.shell.g_iReconnectAttempts, 2);
    client.frmReconnect->Unload();
    client.frmReconnect.get();
    EXPECT_EQ(client.shell.g_iReconnectAttempts, 0);
    platform.timers.advance(3999);
    EXPECT_EQ(platform.gameSocket.connects, 2);
    platform.timers.advance(1);
    EXPECT_EQ(platform.gameSocket.connects, 3);
}

// Through the proxy an attempt waits for the proxy while events run; a tick that
// comes during that wait starts no second attempt.
TEST_F(ReconnectOnFakes, ATickDuringAnAttemptsProxyWaitStartsNoOtherAttempt) {
    client.shell.ConnMode = 5;
    client.frmReconnect.get();
    bool ticked = false;
    platform.pacer.onProcessEvents = [&] {
        if (ticked) return;
        ticked = true;
        client.frmReconnect->TimerCount_Timer();
    };
    platform.timers.advance(4000);
    EXPECT_TRUE(ticked);
    EXPECT_EQ(platform.gameSocket.connects, 1);
    EXPECT_EQ(client.shell.g_iReconnectAttempts, 1);
    // The wait ended in the proxy's refusal, which during the reconnection shows no
    // box; the next tick makes the next attempt.
    EXPECT_TRUE(platform.dialogs.shown.empty());
    platform.pacer.onProcessEvents = nullptr;
    platform.timers.advance(3000);
    EXPECT_EQ(platform.gameSocket.connects, 2);
}

// --- The reconnect frame -------------------------------------------------------------

struct IdCase {
    const char* name;
    std::uint32_t id;
    QByteArray bytes; // 268-271
};

void PrintTo(const IdCase& c, std::ostream* os) { *os << c.name; }

class ReconnectFrame : public ReconnectOnFakes, public ::testing::WithParamInterface<IdCase> {};

TEST_P(ReconnectFrame, RewritesCommandEchoTagAndIdOnly) {
    const IdCase& c = GetParam();
    const QByteArray before = frames::toBytes(client.shell.LoginFrame);
    client.shell.g_lReconnectId = static_cast<rt::Long>(c.id);
    client.shell.g_byEchoTag[0] = 0x12;
    client.shell.g_byEchoTag[1] = 0xAB;
    client.shell.ReconnectServer(client.shell.LoginFrame);

    QByteArray expected = before;
    expected[3] = 28;
    expected[260] = 0x12;
    expected[261] = static_cast<char>(0xAB);
    expected.replace(268, 4, c.bytes);
    EXPECT_EQ(frames::toBytes(client.shell.LoginFrame).toHex(), expected.toHex());
}

INSTANTIATE_TEST_SUITE_P(Reconnect, ReconnectFrame,
                         ::testing::Values(IdCase{"low_byte_above_0x7F", 511, QByteArray::fromHex("ff010000")},
                                           IdCase{"top_bit_set", 0x80000201u, QByteArray::fromHex("01020080")},
                                           IdCase{"all_bits_set", 0xFFFFFFFFu, QByteArray::fromHex("ffffffff")}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- One attempt by connection mode --------------------------------------------------

struct ModeCase {
    const char* name;
    rt::Integer mode;
    QString host; // the address connected to; empty: none
    int port;
    bool loginTask;
    bool ringsKept;
};

void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class ReconnectMode : public ReconnectOnFakes, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ReconnectMode, ClosesThenConnectsAsTheModeSays) {
    const ModeCase& c = GetParam();
    Shell& shell = client.shell;
    shell.ConnMode = c.mode;
    shell.g_vLoginOn = c.mode == 5;
    shell.g_vLoginTicks = 3;
    shell.g_bLinkReady = 0;
    shell.g_lRecvWrite = 272;
    shell.g_lSendWrite = 544;
    platform.gameSocket.connectSucceeds = true;
    platform.gameSocket.state = platform::TcpSocket::Error;

    shell.ReconnectServer(shell.LoginFrame);

    EXPECT_EQ(platform.gameSocket.closes, 1);
    EXPECT_EQ(platform.gameSocket.connects, c.host.isEmpty() ? 0 : 1);
    if (!c.host.isEmpty()) {
        EXPECT_EQ(platform.gameSocket.host, c.host);
        EXPECT_EQ(platform.gameSocket.port, c.port);
    }
    EXPECT_EQ(shell.g_vLoginOn, c.loginTask);
    if (c.loginTask) { EXPECT_EQ(shell.g_vLoginTicks, 0); }
    EXPECT_EQ(shell.g_lRecvWrite, c.ringsKept ? 272 : 0);
    EXPECT_EQ(shell.g_lSendWrite, c.ringsKept ? 544 : 0);
    // Through the proxy the handshake has begun (greeting sent, bytes go to the proxy ring).
    EXPECT_EQ(shell.g_bLinkReady, c.mode == 5 ? 0 : -1);
    EXPECT_EQ(platform.gameSocket.sent.toHex(), c.mode == 5 ? QByteArray("05020002") : QByteArray());
    EXPECT_EQ(client.MainForm.Sysmsg[0].items(), QStringList{kReconnecting});
}

INSTANTIATE_TEST_SUITE_P(Reconnect, ReconnectMode,
                         ::testing::Values(ModeCase{"direct", 0, QStringLiteral("127.0.0.1"), 2000, true, true},
                                           ModeCase{"proxy", 5, QStringLiteral("127.0.0.2"), 1080, false, false},
                                           ModeCase{"other_mode", 3, QString(), 0, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Back to a real game server ------------------------------------------------------

// A client on the real socket whose timers run on virtual time; between virtual
// steps the real socket events run.
class ReconnectToServer : public ::testing::Test {
protected:
    void SetUp() override {
        port = loopback::listenOnSmallPort([this](quint16 p) { return server.listen(p); });
        ASSERT_NE(port, 0);
        platform.lobby.windows.insert(kTitle);
        Shell& shell = client.shell;
        shell.g_sLobbyTitle = kTitle;
        shell.g_sServerHost = QStringLiteral("127.0.0.1");
        shell.GameServerPort = port;
        buildLoginFrame(shell);
        shell.g_lReconnectId = static_cast<rt::Long>(0x80000201u);
        shell.g_byEchoTag[0] = 0x55;
        shell.g_byEchoTag[1] = 0x66;
    }

    // The first connection, through a real proxy (user "user", password "secret"),
    // up to the login frame at the server.
    void connectThrough(support::Microsocks& proxy) {
        ASSERT_TRUE(proxy.start(QStringLiteral("user"), QStringLiteral("secret"))) << proxy.error().toStdString();
        Shell& shell = client.shell;
        shell.ConnMode = 5;
        shell.ProxyHost = QStringLiteral("127.0.0.1");
        shell.ProxyPort = proxy.port();
        shell.ProxyCredentials = {QStringLiteral("user"), QStringLiteral("secret"), 4, 6};
        shell.ConnectViaProxy();
        ASSERT_TRUE(loopback::GameServer::waitFor([&] { return server.frames().size() == 1; }));
    }

    // The server drops the client and goes away; the watchdog's part (the retry
    // window loaded) follows once the socket shows the loss.
    void loseTheServer() {
        ASSERT_TRUE(loopback::GameServer::waitFor([&] { return server.hasClient(); }));
        server.stopListening();
        server.dropClient();
        ASSERT_TRUE(loopback::GameServer::waitFor([&] { return socket.State() != platform::TcpSocket::Connected; }));
        client.frmReconnect.get();
    }

    // An attempt has played out: refused or closed, or connected with game frames flowing.
    bool settled() const {
        const int state = socket.State();
        return state == platform::TcpSocket::Closed || state == platform::TcpSocket::Error ||
               (state == platform::TcpSocket::Connected && client.shell.g_bLinkReady == -1);
    }

    // Runs virtual time in 100 ms steps up to `ms`; after each step the real sockets
    // work until the attempt in progress has played out. The server comes back just
    // before the third attempt.
    void runUntil(std::int64_t ms) {
        while (platform.timers.now() < ms) {
            if (platform.timers.now() == 9000 && !server.isListening()) { ASSERT_TRUE(server.listen(port)); }
            platform.timers.advance(100);
            ASSERT_TRUE(loopback::GameServer::waitFor([this] { return settled(); }, 5000));
            QCoreApplication::processEvents();
        }
    }

    QByteArray expectedReconnectFrame() const {
        QByteArray frame = frames::toBytes(client.shell.LoginFrame);
        frame[3] = 28;
        frame[260] = 0x55;
        frame[261] = 0x66;
        frame.replace(268, 4, QByteArray::fromHex("01020080"));
        return frame;
    }

    loopback::GameServer server;
    quint16 port = 0;
    support::RealSocketPlatform net;
    fakes::FakePlatform& platform = net.fake;
    platform::QtTcpSocket& socket = net.socket;
    Client client{net.services()};
};

// Directly: the third attempt reaches the server again; the login task is armed to
// send the reconnect frame, and the next tick unloads the retry window.
TEST_F(ReconnectToServer, DirectlyTheThirdAttemptConnectsAndArmsTheLoginTask) {
    socket.Connect(QStringLiteral("127.0.0.1"), port);
    loseTheServer();
    runUntil(9900);
    EXPECT_EQ(client.shell.g_iReconnectAttempts, 2);
    EXPECT_EQ(server.connectionsAccepted(), 1);
    runUntil(10000 + 1000);
    EXPECT_EQ(client.shell.g_iReconnectAttempts, 3);
    ASSERT_TRUE(loopback::GameServer::waitFor([&] { return server.connectionsAccepted() == 2; }));
    EXPECT_EQ(socket.State(), platform::TcpSocket::Connected);
    EXPECT_TRUE(client.shell.g_vLoginOn);
    EXPECT_EQ(frames::toBytes(client.shell.LoginFrame).toHex(), expectedReconnectFrame().toHex());
    runUntil(13000);
    EXPECT_FALSE(client.frmReconnect.isLoaded());
    EXPECT_EQ(client.shell.g_iReconnectAttempts, 3);
}

// Through a real proxy: the first two attempts are refused by the proxy (no game
// server) without a box, the third carries the reconnect frame to the server and
// play goes on.
TEST_F(ReconnectToServer, ThroughTheProxyTheReconnectFrameReachesTheServer) {
    if (support::Microsocks::program().isEmpty())
        GTEST_SKIP() << "microsocks is not installed (apt-get install microsocks)";
    support::Microsocks proxy;
    ASSERT_NO_FATAL_FAILURE(connectThrough(proxy));
    Shell& shell = client.shell;
    EXPECT_EQ(server.frames()[0].toHex(), frames::toBytes(shell.LoginFrame).toHex());

    loseTheServer();
    runUntil(10000 + 1000);
    EXPECT_EQ(shell.g_iReconnectAttempts, 3);
    EXPECT_TRUE(platform.dialogs.shown.empty());
    ASSERT_TRUE(loopback::GameServer::waitFor([&] { return server.frames().size() == 2; }));
    EXPECT_EQ(server.frames()[1].toHex(), expectedReconnectFrame().toHex());

    // Play goes on: the server's answer arrives as a game frame.
    const QByteArray answer = frames::FrameBuilder(29).byteA(1).seatBit(4).data();
    ASSERT_TRUE(server.send(answer));
    ASSERT_TRUE(loopback::GameServer::waitFor([&] { return shell.g_lRecvWrite == 272; }));
    shell.ReceiveFrame(shell.ReceiveRing);
    EXPECT_EQ(shell.info.cmd, 29);
    runUntil(13000);
    EXPECT_FALSE(client.frmReconnect.isLoaded());
    EXPECT_EQ(shell.g_iReconnectAttempts, 3);
}

// Through a proxy that is stopped and then refuses (it runs again with another
// password): every attempt fails without a box and the countdown goes on, 21
// attempts in all; then the usual message ends the program, an end the player did
// not ask for. Only the first connection at start-up shows the proxy's boxes.
TEST_F(ReconnectToServer, ThroughAStoppedThenRefusingProxyTheAttemptsGoOnQuietly) {
    if (support::Microsocks::program().isEmpty())
        GTEST_SKIP() << "microsocks is not installed (apt-get install microsocks)";
    support::Microsocks proxy;
    ASSERT_NO_FATAL_FAILURE(connectThrough(proxy));
    Shell& shell = client.shell;

    loseTheServer();
    proxy.stop();
    runUntil(10000 + 1000);
    EXPECT_EQ(shell.g_iReconnectAttempts, 3);
    ASSERT_TRUE(proxy.restart(QStringLiteral("user"), QStringLiteral("other"))) << proxy.error().toStdString();
    runUntil(66000);
    EXPECT_EQ(shell.g_iReconnectAttempts, 21);
    EXPECT_TRUE(platform.dialogs.shown.empty());
    EXPECT_EQ(server.frames().size(), 1u);
    EXPECT_FALSE(platform.terminator.ended);

    EXPECT_THROW(runUntil(68000), platform::ProgramEnded);
    ASSERT_EQ(platform.dialogs.shown.size(), 1u);
    EXPECT_EQ(platform.dialogs.shown[0].text, QStringLiteral("重连失败，请检查您的网络！"));
    EXPECT_EQ(platform.terminator.exitCode, 1);

    // The first connection at start-up, with no reconnection running, says why.
    platform.dialogs.shown.clear();
    client.frmReconnect->Unload();
    shell.ConnectViaProxy();
    ASSERT_TRUE(loopback::GameServer::waitFor([&] { return !platform.dialogs.shown.empty(); }));
    EXPECT_EQ(platform.dialogs.shown[0].text, QStringLiteral("代理服务器用户验证失败！"));
}

} // namespace
