// Table entry, reconnect and notice commands: the enter-table result (18), the
// reconnect result (29) and the server notice that ends the stay (22).
#include "dispatch/dispatch.h"

#include "client/client.h"
#include "protocol/command_catalogue.h"
#include "protocol/user_info.h"
#include "runtime/gbk.h"

#include <span>

namespace dispatch {

namespace layout = protocol::layout;

void Dispatcher::OnEnterTable(protocol::CommandRecord& rec) {
    shell::Shell& s = m_client.shell;
    shell::MainForm& form = m_client.MainForm;
    const protocol::CommandFrame& msg = s.Msg;

    // Nothing parked before the entry is sent at the next hand start.
    g_bHoldPropA = 0;
    g_bHoldPropB = 0;
    g_bPropsReinitDue = 0;
    g_byHeldPropA.fill(0);
    g_byHeldPropB.fill(0);
    g_bHoldLeave = 0;
    g_bHandSinceLogin = 0;
    g_dSessionGold.fill(0);
    form.TimerKeepAlive.setEnabled(true);
    // A new entry: nothing of the table before it stays on screen.
    s.CloseOldTableWindows();
    juNum = 0;
    s.g_bAwaitFirstReady = -1;
    s.g_bLoginPending = 0;

    if (rec.value[3] != protocol::EnterAccepted) {
        s.PostToLobby(shell::Shell::LobbyMsgConnect);
        form.Sysmsg[0].Clear();
        form.Sysmsg[1].Clear();
        form.Sysmsg[0].AddItem(rec.value[3] == protocol::EnterStartRefused
                                   ? QStringLiteral("启动游戏失败，请重新在大厅就座后进入游戏！")
                                   : QStringLiteral("验证错误，请重新登陆游戏！"));
        s.RestoreLobbyAndEnd(QStringLiteral("the game server refused the table (result %1)").arg(rec.value[3]));
    }

    s.g_bInGame = -1;
    form.Sysmsg[0].Clear();
    form.Sysmsg[1].Clear();
    form.Sysmsg[0].AddItem(QStringLiteral("连接服务器成功！"));
    form.Sysmsg[1].AddItem(QStringLiteral("欢迎来到PelloraQuenta麻将，更多精彩请访问 www.pelloraquenta.example"));
    s.PostToLobby(shell::Shell::LobbyMsgConnected);
    s.g_iTurnSeconds = static_cast<rt::Integer>(rec.value[1] & 0xF);
    s.g_iAutoHideLimit = msg[layout::kAutoHideLimit];
    s.g_bCanRecon = -1;
    s.g_sAdPageName = protocol::bytesAsChars(msg, layout::kAdPage, layout::kAdPageLast - layout::kAdPage + 1);
    if (s.g_sAdPageName.isEmpty()) return;
    // From here each statement's run-time error is ignored on its own.
    const auto guarded = [](auto&& step) {
        try {
            step();
        } catch (const rt::RuntimeError&) {}
    };
    guarded([&] { s.g_sAdPage = s.g_sAdPageName + QStringLiteral(".gamead"); });
    guarded([&] { form.WebBrowser1.Navigate(s.g_sAdPageName); });
    guarded([&] { form.WebBrowser1.ZOrder(0); });
    guarded([&] { form.WebBrowser1.setVisible(true); });
}

void Dispatcher::OnReconnectResult(protocol::CommandRecord&) {
    shell::Shell& s = m_client.shell;
    shell::MainForm& form = m_client.MainForm;
    props::Props& props = m_client.props;
    if (s.Msg[layout::kReconnectAccepted] == 1) {
        form.Sysmsg[0].Clear();
        form.Sysmsg[1].Clear();
        form.Sysmsg[0].AddItem(QStringLiteral("正在重连服务器，请等待...！"));
        s.g_bInGame = -1;
        s.g_bReconnected = -1;
        // The reconnect frame's login is over, as with the enter-table result.
        s.g_bLoginPending = 0;
        s.g_vSendOn = true;
        // A snapshot series cut short by the drop is abandoned: the series the server
        // sends now starts afresh whatever seat it begins with.
        m_client.onlooker.snapshotSeriesSeats = 0;
        props.callPlugin([](props::Plugin& p) { p.rec_state(3, true); });
        return;
    }
    props.ExitPropsAndClearRound();
    // The refusal ends the reconnection: no further attempt starts while the box is up
    // (a new connection would take the box's end away), and the end follows the box.
    s.EndReconnection();
    if (!s.BoxAtTable(QStringLiteral("重连服务器失败，退出后请重新入座！"))) return;
    s.RestoreLobbyAndEnd(QStringLiteral("the game server refused the reconnection"));
}

void Dispatcher::OnServerNotice(protocol::CommandRecord&) {
    shell::Shell& s = m_client.shell;
    shell::MainForm& form = m_client.MainForm;
    s.g_vWatchdogOn = false;
    s.g_vReadyCountOn = false;
    g_bHandRunning = 0;
    s.SleepSeconds(2);

    // The text of bytes 16..215; a lead byte in 215 takes byte 216 too.
    int end = layout::kNotice;
    while (end <= layout::kNoticeLast && s.Msg[end] != 0) end += s.Msg[end] >= 0x80 ? 2 : 1;
    const QString notice = gbk::decode(
        std::span<const rt::Byte>(s.Msg.begin() + layout::kNotice, static_cast<std::size_t>(end - layout::kNotice)));
    form.Sysmsg[0].Clear();
    form.Sysmsg[0].AddItem(notice);
    // The stay ends with the notice: its words go on standard error too, where a
    // program that started the lobby can tell the player why.
    m_client.services().terminator->announce(QStringLiteral("the server's notice: %1").arg(notice));
    for (int i = 0; i <= 3; ++i) form.Tou[i].setPicture(ui::Picture());
    m_client.props.ExitPropsAndClearRound();
    for (int i = 1; i <= 3; ++i) form.vshow1[i].setVisible(false);

    shell::OtherExitForm& dialog = m_client.frmOtherExit.get();
    dialog.Label1.setCaption(notice);
    const double x = rt::CLng((form.Left() + (form.Width() - dialog.Width()) / 2) / 15);
    const double y = rt::CLng((form.Top() + (form.Height() - dialog.Height()) / 2) / 15);
    dialog.Move(x * 15, y * 15);
    dialog.setTopMost(true);
    dialog.Show();
    s.LeaveTable();
}

} // namespace dispatch
