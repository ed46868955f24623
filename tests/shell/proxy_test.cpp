// The SOCKS5 handshake byte by byte against a scripted proxy on loopback, over the
// real Qt socket.
#include "client/client.h"
#include "servers/game_server.h"
#include "support/fakes.h"
#include "support/frame_builder.h"
#include "support/laid_out_table.h"
#include "support/peers/scripted_proxy.h"
#include "support/real_socket_platform.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <vector>

using loopback::ScriptedProxy;
using Reply = loopback::ScriptedProxy::Reply;
using shell::Shell;

namespace {

const QString kTitle = QStringLiteral("Wexo山庄");
const QString kLinked = QStringLiteral("连接代理服务器成功！");

QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

// A game frame that the server sends first after the link is up.
QByteArray firstGameFrame() {
    return frames::FrameBuilder(18).byteA(1).seatBit(4).value(0, 7).echoTag(0x12, 0x34).data();
}

// A client on fakes with the real socket, clock and event turns, set up to reach
// a game server at 10.1.2.3:2000 through the scripted proxy.
class ProxyFixture {
protected:
    ProxyFixture() {
        EXPECT_TRUE(proxy.listen());
        platform.lobby.windows.insert(kTitle);
        Shell& shell = client.shell;
        shell.g_sLobbyTitle = kTitle;
        shell.ProxyHost = QStringLiteral("127.0.0.1");
        shell.ProxyPort = proxy.port();
        shell.g_sServerHost = QStringLiteral("10.1.2.3");
        shell.GameServerPort = 2000;
        setCredentials(QStringLiteral("user"), QStringLiteral("pass"));
        shell.LoginFrame[3] = 18;
        shell.LoginFrame[14] = 1;
        shell.LoginFrame[16] = 'a';
    }

    void setCredentials(const QString& user, const QString& password) {
        client.shell.ProxyCredentials = {user, password, static_cast<rt::Byte>(user.size()),
                                         static_cast<rt::Byte>(password.size())};
    }

    QByteArray loginFrame() const { return frames::toBytes(client.shell.LoginFrame); }
    bool linked() const { return client.shell.g_bLinkReady == -1; }
    static bool waitFor(const std::function<bool()>& pred) { return loopback::GameServer::waitFor(pred, 5000); }

    support::RealSocketPlatform net;
    fakes::FakePlatform& platform = net.fake;
    platform::QtTcpSocket& socket = net.socket;
    ScriptedProxy proxy;
    Client client{net.services()};
};

// --- The handshake, step by step --------------------------------------------------

struct HandshakeCase {
    const char* name;
    std::vector<Reply> replies;
    // The requests the proxy must see, in order.
    std::vector<QByteArray> requests;
    // Empty: the link comes up; else the refusal message.
    QString refusal;
    std::function<void(Shell&)> setup = {};
};

void PrintTo(const HandshakeCase& c, std::ostream* os) { *os << c.name; }

const QByteArray kGreeting = hex("05020002");
const QByteArray kUserPass = hex("0104") + "user" + hex("04") + "pass";
const QByteArray kConnect = hex("050100010a01020307d0");

class Handshake : public ProxyFixture, public ::testing::TestWithParam<HandshakeCase> {};

TEST_P(Handshake, SendsEachRequestAndJudgesEachWholeReply) {
    const HandshakeCase& c = GetParam();
    if (c.setup) c.setup(client.shell);
    proxy.script(c.replies);
    client.shell.ConnectViaProxy();

    const size_t expected = c.requests.size();
    if (c.refusal.isEmpty()) {
        ASSERT_TRUE(waitFor([&] { return linked() && proxy.tunnel().size() >= 272; }));
    } else {
        ASSERT_TRUE(waitFor([&] { return !platform.dialogs.shown.empty(); }));
    }
    ASSERT_EQ(proxy.requests().size(), expected);
    for (size_t i = 0; i < expected; ++i) EXPECT_EQ(proxy.requests()[i].toHex(), c.requests[i].toHex()) << i;

    if (!c.refusal.isEmpty()) {
        ASSERT_EQ(platform.dialogs.shown.size(), 1u);
        EXPECT_EQ(platform.dialogs.shown[0].text, c.refusal);
        EXPECT_EQ(platform.dialogs.shown[0].buttons, platform::Dialogs::Ok);
        EXPECT_EQ(socket.State(), platform::TcpSocket::Closed);
        EXPECT_TRUE(waitFor([&] { return proxy.clientGone(); }));
        EXPECT_FALSE(linked());
        EXPECT_FALSE(client.MainForm.TimerBong.Enabled());
        EXPECT_TRUE(platform.lobby.posted().empty());
        return;
    }

    // Linked: the login frame went out whole and unchanged, the lobby heard of it,
    // the line shows and the scheduler runs; no reply byte reached the game ring.
    EXPECT_EQ(proxy.tunnel().toHex(), loginFrame().toHex());
    EXPECT_EQ(platform.lobby.posted(), std::vector<std::uint32_t>{Shell::LobbyMsgConnected});
    EXPECT_EQ(client.MainForm.Sysmsg[0].items(), QStringList{kLinked});
    EXPECT_TRUE(client.MainForm.TimerBong.Enabled());
    EXPECT_EQ(client.shell.g_bLoginPending, -1);
    EXPECT_TRUE(client.shell.g_vWatchdogOn);
    EXPECT_TRUE(platform.dialogs.shown.empty());
    EXPECT_EQ(client.shell.g_lRecvWrite, 0);

    // The first game frame after the reply decodes as sent.
    ASSERT_TRUE(proxy.send(firstGameFrame()));
    ASSERT_TRUE(waitFor([&] { return client.shell.g_lRecvWrite == 272; }));
    client.shell.ReceiveFrame(client.shell.ReceiveRing);
    EXPECT_EQ(frames::toBytes(client.shell.Msg).toHex(), firstGameFrame().toHex());
    EXPECT_EQ(client.shell.info.cmd, 18);
    EXPECT_EQ(client.shell.info.value[0], 7);
}

INSTANTIATE_TEST_SUITE_P(
    Proxy, Handshake,
    ::testing::Values(
        HandshakeCase{
            "user_and_password",
            {{ScriptedProxy::methodReply(2)}, {ScriptedProxy::authReply(0)}, {ScriptedProxy::connectReplyIPv4(0)}},
            {kGreeting, kUserPass, kConnect},
            {}},
        HandshakeCase{"method_00_skips_authentication",
                      {{ScriptedProxy::methodReply(0)}, {ScriptedProxy::connectReplyIPv4(0)}},
                      {kGreeting, kConnect},
                      {}},
        HandshakeCase{
            "method_FF_refused", {{ScriptedProxy::methodReply(0xFF)}}, {kGreeting}, QStringLiteral("请求代理失败！")},
        HandshakeCase{"not_a_socks5_reply", {{hex("0402")}}, {kGreeting}, QStringLiteral("请求代理失败！")},
        HandshakeCase{"wrong_password",
                      {{ScriptedProxy::methodReply(2)}, {ScriptedProxy::authReply(1)}},
                      {kGreeting, kUserPass},
                      QStringLiteral("代理服务器用户验证失败！")},
        HandshakeCase{"connect_refused",
                      {{ScriptedProxy::methodReply(0)}, {ScriptedProxy::connectReplyIPv4(5)}},
                      {kGreeting, kConnect},
                      QStringLiteral("通过代理连接主站失败！")},
        HandshakeCase{
            "empty_credentials",
            {{ScriptedProxy::methodReply(2)}, {ScriptedProxy::authReply(0)}, {ScriptedProxy::connectReplyIPv4(0)}},
            {kGreeting, hex("010000"), kConnect},
            {},
            [](Shell& s) { s.ProxyCredentials = {}; }},
        HandshakeCase{"double_byte_characters_sent_as_0",
                      {{ScriptedProxy::methodReply(2)}, {ScriptedProxy::authReply(1)}},
                      {kGreeting, hex("0102") + "u" + hex("00") + hex("0200") + "p"},
                      QStringLiteral("代理服务器用户验证失败！"),
                      [](Shell& s) {
                          s.ProxyCredentials = {QStringLiteral("u王"), QStringLiteral("中p"), 2, 2};
                      }},
        HandshakeCase{"port_300",
                      {{ScriptedProxy::methodReply(0)}, {ScriptedProxy::connectReplyIPv4(0)}},
                      {kGreeting, hex("050100010a010203012c")},
                      {},
                      [](Shell& s) { s.GameServerPort = 300; }},
        HandshakeCase{"host_name_resolved_to_ipv4",
                      {{ScriptedProxy::methodReply(0)}, {ScriptedProxy::connectReplyIPv4(0)}},
                      {kGreeting, hex("050100017f00000107d0")},
                      {},
                      [](Shell& s) { s.g_sServerHost = QStringLiteral("localhost"); }},
        HandshakeCase{"every_reply_one_byte_at_a_time",
                      {{ScriptedProxy::methodReply(2), true},
                       {ScriptedProxy::authReply(0), true},
                       {ScriptedProxy::connectReplyIPv4(0), true}},
                      {kGreeting, kUserPass, kConnect},
                      {}},
        HandshakeCase{"domain_name_bound_address",
                      {{ScriptedProxy::methodReply(0)}, {hex("05000003") + char(13) + "proxy.example" + hex("0438")}},
                      {kGreeting, kConnect},
                      {}},
        HandshakeCase{"empty_domain_name_bound_address",
                      {{ScriptedProxy::methodReply(0)}, {hex("0500000300") + hex("0438")}},
                      {kGreeting, kConnect},
                      {}},
        HandshakeCase{"ipv6_bound_address_one_byte_at_a_time",
                      {{ScriptedProxy::methodReply(0)},
                       {hex("05000004") + hex("00000000000000000000000000000001") + hex("0438"), true}},
                      {kGreeting, kConnect},
                      {}},
        HandshakeCase{"unknown_address_type_refused",
                      {{ScriptedProxy::methodReply(0)}, {hex("05000009")}},
                      {kGreeting, kConnect},
                      QStringLiteral("通过代理连接主站失败！")}),
    [](const auto& info) { return std::string(info.param.name); });

// Game bytes that come in the same read as the CONNECT reply are the first bytes
// of the game stream: they reach the receive ring, in order, and nothing before them.
class ProxyLink : public ProxyFixture, public ::testing::Test {};

TEST_F(ProxyLink, GameBytesBehindTheConnectReplyReachTheReceiveRing) {
    const QByteArray frame = firstGameFrame();
    proxy.script({{ScriptedProxy::methodReply(0)}, {ScriptedProxy::connectReplyIPv4(0) + frame + frame.left(100)}});
    client.shell.ConnectViaProxy();
    ASSERT_TRUE(waitFor([&] { return linked() && client.shell.g_lRecvWrite == 372; }));
    EXPECT_TRUE(client.shell.g_vRecvOn);
    client.shell.ReceiveFrame(client.shell.ReceiveRing);
    EXPECT_EQ(frames::toBytes(client.shell.Msg).toHex(), frame.toHex());
    // The rest of the second frame completes it.
    ASSERT_TRUE(proxy.send(frame.mid(100)));
    ASSERT_TRUE(waitFor([&] { return client.shell.g_lRecvWrite == 544; }));
    client.shell.ReceiveFrame(client.shell.ReceiveRing);
    EXPECT_EQ(frames::toBytes(client.shell.Msg).toHex(), frame.toHex());
}

// A proxy that does not accept the connection ends in the refusal of the proxy.
TEST_F(ProxyLink, ARefusedProxyConnectionIsRefusedAtOnce) {
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    client.shell.ProxyPort = closedPort;
    client.shell.ConnectViaProxy();
    ASSERT_EQ(platform.dialogs.shown.size(), 1u);
    EXPECT_EQ(platform.dialogs.shown[0].text, QStringLiteral("请求代理失败！"));
    EXPECT_EQ(socket.State(), platform::TcpSocket::Closed);
    EXPECT_EQ(client.shell.g_bLoginPending, 0);
    EXPECT_FALSE(client.shell.g_vWatchdogOn);
}

} // namespace

// On fakes: a proxy connection that never comes up is given up after a bounded
// wait, with the same refusal.
TEST(ProxyWait, AConnectionThatNeverComesUpIsGivenUp) {
    fakes::FakePlatform platform;
    platform.gameSocket.connectSucceeds = false;
    Client client{platform.services()};
    client.shell.ProxyHost = QStringLiteral("127.0.0.1");
    client.shell.ProxyPort = 1080;
    const std::int64_t start = platform.clock.milliseconds();
    client.shell.ConnectViaProxy();
    const std::int64_t waited = platform.clock.milliseconds() - start;
    EXPECT_GE(waited, 10000);
    EXPECT_LT(waited, 11000);
    ASSERT_EQ(platform.dialogs.shown.size(), 1u);
    EXPECT_EQ(platform.dialogs.shown[0].text, QStringLiteral("请求代理失败！"));
    EXPECT_EQ(platform.gameSocket.state, platform::TcpSocket::Closed);
    EXPECT_TRUE(platform.gameSocket.sent.isEmpty());
}

// The refusal closes the socket before its message box: a connect the lobby orders
// while the box is open keeps its socket when the box goes.
TEST(ProxyWait, AConnectOrderedWhileTheRefusalIsShownKeepsItsSocket) {
    fakes::FakePlatform platform;
    platform.gameSocket.connectSucceeds = false;
    Client client{platform.services()};
    client.shell.ConnMode = 5;
    client.shell.ProxyHost = QStringLiteral("127.0.0.1");
    client.shell.ProxyPort = 1080;
    // The table (the ready button that the connect order sets among it) as start-up leaves it.
    support::layOutTable(client);
    client.shell.HookLobbyWndProc();
    int stateWhileShown = -1;
    platform.dialogs.whileShown = [&](const fakes::ShownMessage&) {
        stateWhileShown = platform.gameSocket.state;
        platform.dialogs.whileShown = nullptr;
        platform.gameSocket.connectSucceeds = true;
        platform.lobby.deliver(Shell::LobbyMsgConnect);
    };
    client.shell.ConnectViaProxy();
    ASSERT_EQ(platform.dialogs.shown.size(), 1u);
    EXPECT_EQ(stateWhileShown, platform::TcpSocket::Closed);
    EXPECT_EQ(platform.gameSocket.state, platform::TcpSocket::Connected);
    EXPECT_EQ(platform.gameSocket.sent.toHex(), QByteArray("05020002"));
}

// A connect ordered while an earlier one waits (events run while it waits for the
// proxy's connection and while it looks up a named game server) takes the socket
// over: the earlier one sends nothing more, so the proxy sees one handshake.
struct TakeOverCase {
    const char* name;
    bool proxyAnswersLate;
    QString serverHost;
    // Delivered after the first connect, before the second is ordered.
    QByteArray firstReply;
    QByteArray sentBeforeSecondReply;
    QByteArray connectRequest;
};

void PrintTo(const TakeOverCase& c, std::ostream* os) { *os << c.name; }

class ProxyTakeOver : public ::testing::TestWithParam<TakeOverCase> {};

TEST_P(ProxyTakeOver, ALaterConnectOwnsTheHandshake) {
    const TakeOverCase& c = GetParam();
    fakes::FakePlatform platform;
    Client client{platform.services()};
    Shell& shell = client.shell;
    shell.ProxyHost = QStringLiteral("127.0.0.1");
    shell.ProxyPort = 1080;
    shell.g_sServerHost = c.serverHost;
    shell.GameServerPort = 2000;
    platform.gameSocket.connectSucceeds = !c.proxyAnswersLate;
    bool ordered = false;
    // The first event turn brings the lobby's connect order; later turns let a real
    // name lookup finish (5 ms each, so the 5 s lookup wait stays under 3 s).
    platform.pacer.onProcessEvents = [&] {
        if (ordered) {
            QThread::msleep(5);
            QCoreApplication::processEvents();
            return;
        }
        ordered = true;
        platform.gameSocket.connectSucceeds = true;
        shell.ConnectViaProxy();
    };

    shell.ConnectViaProxy();
    if (!c.firstReply.isEmpty()) platform.gameSocket.deliver(c.firstReply);
    ASSERT_TRUE(ordered);
    EXPECT_EQ(platform.gameSocket.sent.toHex(), c.sentBeforeSecondReply.toHex());
    EXPECT_EQ(shell.g_byProxyStep, 2);
    EXPECT_TRUE(platform.dialogs.shown.empty());
    EXPECT_EQ(platform.gameSocket.state, platform::TcpSocket::Connected);

    // The second handshake goes on from its greeting's reply.
    platform.gameSocket.deliver(ScriptedProxy::methodReply(0));
    EXPECT_EQ(shell.g_byProxyStep, 6);
    EXPECT_EQ(platform.gameSocket.sent.toHex(), (c.sentBeforeSecondReply + c.connectRequest).toHex());
}

INSTANTIATE_TEST_SUITE_P(
    Proxy, ProxyTakeOver,
    ::testing::Values(
        TakeOverCase{"during_the_wait_for_the_proxy", true, QStringLiteral("10.1.2.3"), {}, kGreeting, kConnect},
        TakeOverCase{"during_the_lookup_of_the_game_server", false, QStringLiteral("localhost"),
                     ScriptedProxy::methodReply(0), kGreeting + kGreeting, hex("050100017f00000107d0")}),
    [](const auto& info) { return std::string(info.param.name); });
