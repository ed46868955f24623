// The SOCKS5 handshake through a real proxy (microsocks, with a user name and
// password) to the loopback game server, over the real Qt socket.
#include "client/client.h"
#include "servers/game_server.h"
#include "servers/small_port.h"
#include "support/fakes.h"
#include "support/frame_builder.h"
#include "support/microsocks.h"
#include "support/real_socket_platform.h"

#include <gtest/gtest.h>

namespace {

class ThroughMicrosocks : public ::testing::Test {
protected:
    void SetUp() override {
        if (support::Microsocks::program().isEmpty())
            GTEST_SKIP() << "microsocks is not installed (apt-get install microsocks)";
        ASSERT_TRUE(proxy.start(QStringLiteral("user"), QStringLiteral("secret"))) << proxy.error().toStdString();
        ASSERT_NE(loopback::listenOnSmallPort([this](quint16 port) { return server.listen(port); }), 0);

        shell::Shell& shell = client.shell;
        shell.ProxyHost = QStringLiteral("127.0.0.1");
        shell.ProxyPort = proxy.port();
        shell.g_sServerHost = QStringLiteral("127.0.0.1");
        shell.GameServerPort = server.port();
        shell.LoginFrame[3] = 18;
        shell.LoginFrame[14] = 1;
        for (int i = 0; i < 5; ++i) shell.LoginFrame[16 + i] = static_cast<rt::Byte>("alice"[i]);
    }

    void login(const QString& password) {
        client.shell.ProxyCredentials = {QStringLiteral("user"), password, 4, static_cast<rt::Byte>(password.size())};
        client.shell.ConnectViaProxy();
    }

    support::Microsocks proxy;
    loopback::GameServer server;
    support::RealSocketPlatform net;
    fakes::FakePlatform& platform = net.fake;
    platform::QtTcpSocket& socket = net.socket;
    Client client{net.services()};
};

TEST_F(ThroughMicrosocks, TheLoginFrameReachesTheGameServerAndFramesComeBack) {
    login(QStringLiteral("secret"));
    ASSERT_TRUE(loopback::GameServer::waitFor([&] { return server.frames().size() == 1; }));
    EXPECT_EQ(server.frames()[0].toHex(), frames::toBytes(client.shell.LoginFrame).toHex());
    EXPECT_EQ(client.shell.g_bLinkReady, -1);
    EXPECT_EQ(client.MainForm.Sysmsg[0].items(), QStringList{QStringLiteral("连接代理服务器成功！")});
    EXPECT_TRUE(platform.dialogs.shown.empty());

    const QByteArray reply = frames::FrameBuilder(18).byteA(1).seatBit(2).echoTag(7, 9).data();
    ASSERT_TRUE(server.send(reply));
    ASSERT_TRUE(loopback::GameServer::waitFor([&] { return client.shell.g_lRecvWrite == 272; }));
    client.shell.ReceiveFrame(client.shell.ReceiveRing);
    EXPECT_EQ(client.shell.info.cmd, 18);
    EXPECT_EQ(client.shell.info.SeatBit, 2);
    EXPECT_EQ(client.shell.g_byEchoTag[0], 7);
}

TEST_F(ThroughMicrosocks, AWrongPasswordIsRefusedAndTheSocketClosed) {
    login(QStringLiteral("wrong"));
    ASSERT_TRUE(loopback::GameServer::waitFor([&] { return !platform.dialogs.shown.empty(); }));
    EXPECT_EQ(platform.dialogs.shown[0].text, QStringLiteral("代理服务器用户验证失败！"));
    EXPECT_EQ(socket.State(), platform::TcpSocket::Closed);
    EXPECT_EQ(client.shell.g_bLinkReady, 0);
    EXPECT_EQ(server.connectionsAccepted(), 0);
}

} // namespace
