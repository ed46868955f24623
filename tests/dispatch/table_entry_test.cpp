// The enter-table, reconnect and notice results.
#include "dispatch_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace dispatch_test;
namespace server = protocol::server;

struct EnterCase {
    const char* name;
    rt::Integer result;
    rt::Integer value1;
    rt::Integer autoHide;
    QString adPage;
    bool accepted;
    QString line0; // the first system line
    rt::Integer turnSeconds;
};

class EnterTable : public DispatchFixture, public testing::TestWithParam<EnterCase> {};

TEST_P(EnterTable, AcceptsOrRefuses) {
    const EnterCase& c = GetParam();
    client.shell.g_bLoginPending = -1;
    client.shell.g_iTurnSeconds = 8;
    client.dispatch.juNum = 7;
    client.dispatch.g_bHoldLeave = -1;
    client.dispatch.g_bHoldPropA = -1;
    client.dispatch.g_byHeldPropB[3] = 45;
    client.dispatch.g_dSessionGold[2] = 300;
    client.frmOtherExit.get();
    client.MainForm.Sysmsg[0].AddItem(QStringLiteral("正在连接服务器..."));
    QStringList navigated;
    client.MainForm.WebBrowser1.navigator = [&](const QString& url) { navigated << url; };

    EXPECT_EQ(dispatch(server::enterTableResult(c.result, c.value1, c.autoHide, c.adPage)), c.accepted);

    // For every result.
    EXPECT_EQ(client.shell.g_bLoginPending, 0);
    EXPECT_TRUE(client.MainForm.TimerKeepAlive.Enabled());
    EXPECT_FALSE(client.frmOtherExit.isLoaded());
    EXPECT_EQ(client.dispatch.juNum, 0);
    EXPECT_EQ(client.dispatch.g_bHoldLeave, 0);
    EXPECT_EQ(client.dispatch.g_bHoldPropA, 0);
    EXPECT_EQ(client.dispatch.g_byHeldPropB[3], 0);
    EXPECT_EQ(client.dispatch.g_dSessionGold[2], 0);
    EXPECT_EQ(client.shell.g_bAwaitFirstReady, -1);
    EXPECT_EQ(lines(0), QStringList{c.line0});
    EXPECT_TRUE(platform.dialogs.shown.empty());
    const auto posted = platform.lobby.posted();
    ASSERT_EQ(posted.size(), 1u);
    if (c.accepted) {
        EXPECT_EQ(posted[0], shell::Shell::LobbyMsgConnected);
        EXPECT_EQ(lines(1).size(), 1);
        EXPECT_EQ(client.shell.g_bInGame, -1);
        EXPECT_EQ(client.shell.g_bCanRecon, -1);
        EXPECT_EQ(client.shell.g_iTurnSeconds, c.turnSeconds);
        EXPECT_EQ(client.shell.g_iAutoHideLimit, c.autoHide);
        EXPECT_EQ(client.shell.g_sAdPageName, c.adPage);
        EXPECT_EQ(client.shell.g_sAdPage, c.adPage.isEmpty() ? QString() : c.adPage + ".gamead");
        EXPECT_EQ(navigated, c.adPage.isEmpty() ? QStringList() : QStringList{c.adPage});
        EXPECT_EQ(client.MainForm.WebBrowser1.Visible(), !c.adPage.isEmpty());
        EXPECT_FALSE(lobbyRestored());
    } else {
        EXPECT_EQ(posted[0], shell::Shell::LobbyMsgConnect);
        EXPECT_TRUE(lines(1).isEmpty());
        EXPECT_TRUE(lobbyRestored());
        EXPECT_EQ(client.shell.g_bInGame, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Results, EnterTable,
    testing::Values(
        EnterCase{"accepted", 1, 8, 3, QStringLiteral("ad01"), true, QStringLiteral("连接服务器成功！"), 8},
        // Only the low four bits of value(1) count.
        EnterCase{"accepted_turn_low_bits", 1, 0x1E, 0, QString(), true, QStringLiteral("连接服务器成功！"), 14},
        EnterCase{"accepted_turn_zero", 1, 0, 0, QString(), true, QStringLiteral("连接服务器成功！"), 0},
        EnterCase{"start_refused", 2, 8, 0, QString(), false,
                  QStringLiteral("启动游戏失败，请重新在大厅就座后进入游戏！"), 8},
        EnterCase{"verification_failed_0", 0, 8, 0, QString(), false, QStringLiteral("验证错误，请重新登陆游戏！"), 8},
        EnterCase{"verification_failed_3", 3, 8, 0, QString(), false, QStringLiteral("验证错误，请重新登陆游戏！"), 8}),
    [](const auto& info) { return std::string(info.param.name); });

// After an accepted login the lobby's release request is answered as released,
// not "at table".
TEST(EnterTableLogin, ReleaseAfterAcceptedLoginIsAnsweredAsReleased) {
    struct Run : DispatchFixture {
        void go() {
            client.shell.HookLobbyWndProc();
            platform.gameSocket.state = platform::TcpSocket::Connected;
            client.shell.g_bLoginPending = -1;
            ASSERT_TRUE(dispatch(protocol::server::enterTableResult(protocol::EnterAccepted)));
            platform.lobby.calls.clear();
            platform.lobby.deliver(static_cast<std::uint32_t>(shell::Shell::LobbyMsgConnected));
            EXPECT_EQ(platform.lobby.posted(),
                      std::vector<std::uint32_t>{static_cast<std::uint32_t>(shell::Shell::LobbyMsgLeft)});
        }
    } run;
    run.go();
}

class ReconnectResult : public DispatchFixture, public testing::Test {};

TEST_F(ReconnectResult, AcceptedResumesSendingAndTellsThePlugin) {
    client.props.Prop_GameDllState = 1;
    client.MainForm.Sysmsg[1].AddItem(QStringLiteral("old"));
    ASSERT_TRUE(dispatch(server::reconnectResult(true)));
    EXPECT_EQ(lines(0), QStringList{QStringLiteral("正在重连服务器，请等待...！")});
    EXPECT_TRUE(lines(1).isEmpty());
    EXPECT_EQ(client.shell.g_bInGame, -1);
    EXPECT_EQ(client.shell.g_bReconnected, -1);
    EXPECT_TRUE(client.shell.g_vSendOn);
    EXPECT_EQ(plugin->calls, QStringList{QStringLiteral("rec_state 3 true 0")});
}

TEST_F(ReconnectResult, RefusedStopsThePluginAndEndsAfterItsMessage) {
    client.props.Prop_GameDllState = 2;
    EXPECT_FALSE(dispatch(server::reconnectResult(false)));
    EXPECT_EQ(client.props.Prop_GameDllState, 0);
    ASSERT_EQ(platform.dialogs.shown.size(), 1u);
    EXPECT_EQ(platform.dialogs.shown[0].text, QStringLiteral("重连服务器失败，退出后请重新入座！"));
    EXPECT_TRUE(lobbyRestored());
    EXPECT_EQ(client.shell.g_bReconnected, 0);
}

// The reconnect id of the next-table request travels in the reconnect frame bit
// for bit, the top bit included.
TEST_F(ReconnectResult, NextTableReconnectIdReachesTheReconnectFrame) {
    ASSERT_TRUE(dispatch(server::continueRequest(protocol::ContinueNextTable, static_cast<rt::Long>(0x8A0B0C0Du))));
    EXPECT_EQ(static_cast<std::uint32_t>(client.shell.g_lReconnectId), 0x8A0B0C0Du);
    ASSERT_TRUE(dispatch(server::continueRequest(protocol::ContinueAsk, 0x11111111)));
    EXPECT_EQ(static_cast<std::uint32_t>(client.shell.g_lReconnectId), 0x8A0B0C0Du);
    client.shell.ReconnectServer(client.shell.LoginFrame);
    EXPECT_EQ(client.shell.LoginFrame[268], 0x0D);
    EXPECT_EQ(client.shell.LoginFrame[271], 0x8A);
}

class ServerNotice : public DispatchFixture, public testing::Test {};

TEST_F(ServerNotice, EndsTheStayAndShowsTheNotice) {
    platform.gameSocket.state = platform::TcpSocket::Connected;
    client.props.Prop_GameDllState = 1;
    client.shell.g_vWatchdogOn = true;
    client.shell.g_vReadyCountOn = true;
    client.dispatch.g_bHandRunning = -1;
    client.MainForm.Sysmsg[0].AddItem(QStringLiteral("a"));
    client.MainForm.Sysmsg[1].AddItem(QStringLiteral("kept"));
    for (int i = 1; i <= 3; ++i) client.MainForm.vshow1[i].setVisible(true);
    client.shell.LoadGifResource(rt::CIntText(client.shell.g_sPicAvatar[0]), "GIF", client.MainForm.Tou[1]);
    const std::int64_t before = platform.clock.now;

    ASSERT_TRUE(dispatch(server::notice(QStringLiteral("服务器维护"))));

    EXPECT_GE(platform.clock.now - before, 2000);
    EXPECT_EQ(lines(0), QStringList{QStringLiteral("服务器维护")});
    EXPECT_EQ(lines(1), QStringList{QStringLiteral("kept")});
    EXPECT_TRUE(client.MainForm.Tou[1].picture().isNull());
    EXPECT_EQ(client.props.Prop_GameDllState, 0);
    for (int i = 1; i <= 3; ++i) EXPECT_FALSE(client.MainForm.vshow1[i].Visible());
    EXPECT_EQ(client.dispatch.g_bHandRunning, 0);
    EXPECT_FALSE(client.shell.g_vReadyCountOn);
    shell::OtherExitForm* dialog = client.frmOtherExit.peek();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->Visible());
    EXPECT_TRUE(dialog->topMost());
    EXPECT_EQ(dialog->Label1.Caption(), QStringLiteral("服务器维护"));
    EXPECT_EQ(client.shell.g_bGameOver, -1);
    // Centred over the main window, on whole pixels.
    const auto& form = client.MainForm;
    EXPECT_EQ(dialog->Left(), rt::CLng((form.Left() + (form.Width() - dialog->Width()) / 2) / 15) * 15.0);
    // The leave frame went out on the socket.
    ASSERT_EQ(platform.gameSocket.sent.size(), 272);
    EXPECT_EQ(platform.gameSocket.sent[3], 16);
}

TEST_F(ServerNotice, TextFillingTheFieldIsShownWholeWithItsLastPair) {
    protocol::CommandFrame frame = server::notice(QString());
    for (int i = 16; i <= 214; ++i) frame[i] = 'x';
    frame[215] = 0xCD; // a lead byte in the last place takes byte 216
    frame[216] = 0xA3;
    ASSERT_TRUE(dispatch(frame));
    EXPECT_EQ(lines(0), QStringList{QString(199, u'x') + QStringLiteral("停")});
}

} // namespace
