// Users leaving (21) and the gold updates of the own player (91) and of another
// user (92).
#include "dispatch/dispatch.h"

#include "client/client.h"
#include "protocol/command_catalogue.h"
#include "runtime/gbk.h"
#include "shell/general.h"

#include <cmath>
#include <span>

namespace dispatch {

namespace layout = protocol::layout;

namespace {

// The signed amount of a gold frame: the magnitude of bytes 17..24 as a double,
// negated when the sign byte is set.
double goldChange(const protocol::CommandFrame& msg) {
    double amount = 0;
    for (int i = layout::kGoldAmount + 7; i >= layout::kGoldAmount; --i) amount = amount * 256 + msg[i];
    return msg[layout::kGoldSign] != 0 ? -amount : amount;
}

// Gold after a change: never below 0, and 0 when it is not a number.
double changedGold(double gold, double change) {
    const double result = gold + change;
    return std::isnan(result) || result < 0 ? 0 : result;
}

QString goldCaption(double gold) { return QString::number(gold, 'f', 0) + QStringLiteral("金币"); }

} // namespace

void Dispatcher::ShowWealthPlaque() {
    shell::Shell& s = m_client.shell;
    shell::MainForm& form = m_client.MainForm;
    if (g_lWealthMultiple == 0) {
        form.Imgwealth.setVisible(false);
        form.lbwealth.setVisible(false);
        return;
    }
    const rt::Long shown = s.MinPositiveWealth();
    form.lbwealth.setCaption(QString::number(shown));
    const double sx = s.g_fScaleX;
    const double sy = s.g_fScaleY;
    const bool wide = shown >= 100;
    form.lbwealth.setFontSize(wide ? 13 : 18);
    if (sx >= 1)
        form.lbwealth.Move(wide ? 56 * sx - 4 * sx : 56 * sx, wide ? 619 * sy + 3 * sy : 616 * sy);
    else
        form.lbwealth.Move(wide ? 56 * sx - 4 * sx + 10 : 56 * sx + 8, wide ? 616 * sy + 3 * sy : 620 * sy);
    form.Imgwealth.setVisible(true);
    form.lbwealth.setVisible(true);
}

void Dispatcher::OnUserLeft(protocol::CommandRecord&) {
    shell::Shell& s = m_client.shell;
    shell::MainForm& form = m_client.MainForm;
    table::Table& t = m_client.table;
    props::Props& props = m_client.props;
    video::VideoChat& video = m_client.video;
    const protocol::CommandFrame& msg = s.Msg;

    form.LblShuffle.setVisible(false);
    form.ImgShuffle.setVisible(false);
    g_bShufflePending = 0;
    g_bShuffleOn = 0;
    form.WebBrowser2.setVisible(false);

    // Byte 16 is taken even when it is 0; with byte 8 = 1 it holds the code plus one
    // (a byte 16 of 0 then gives an invalid character code, a run-time error).
    const int first = msg[layout::kLeftShiftedFirst] == 1 ? msg[layout::kAccount] - 1 : msg[layout::kAccount];
    if (first < 0) throw rt::RuntimeError(5);
    const QString name = QChar(static_cast<char16_t>(first)) +
                         protocol::bytesAsChars(msg, layout::kAccount + 1, layout::kAccountBytes - 1);

    if (name == t.Players[0].Name) {
        announceTakenOff();
        m_client.services().terminator->end(0);
    }

    for (int p = 1; p <= 3; ++p) {
        if (t.Players[p].Name.isEmpty() || t.Players[p].Name != name) continue;
        s.g_bTableReady = 0;
        g_iUserCount = rt::subInt(g_iUserCount, 1);
        const QTime now = m_client.services().clock->localDateTime().time();
        form.Sysmsg[0].Clear();
        form.Sysmsg[0].AddItem(s.Users[p].Nickname + QStringLiteral("退出了游戏 ") +
                               QStringLiteral("%1:%2:%3").arg(now.hour()).arg(now.minute()).arg(now.second()));
        form.Sysmsg[1].Clear();

        clearSeat(p);
        if (g_lWealthMultiple != 0) s.g_lSeatWealth[p] = 0;
        ShowWealthPlaque();

        clearVideoPane(p);
        props.callPlugin([p](props::Plugin& plugin) { plugin.ClearUser(p); });
    }

    if (props.loaded() && g_bHandSinceLogin != 0 && g_bPropsReinitDue != 0) {
        g_bPropsReinitDue = 0;
        for (int p = 1; p <= 3; ++p) {
            props.callPlugin([p](props::Plugin& plugin) { plugin.rec_state(2, false, p); });
            form.Tou[p].setVisible(true);
        }
        props.callPlugin([](props::Plugin& p) { p.Ainit(QStringLiteral("newqxp") + QStringLiteral(".xml")); });
    }

    t.ForgetSeating();

    // Without the video library (or with one of another version) there are no links to end.
    for (int i = 1; i <= 3; ++i)
        rt::skipOnError([&] {
            if (!name.isEmpty() && video.P2PSocket1->UserID(i) == name) video.P2PSocket1->Quit(i);
        });

    if (t.g_bTableFresh != 0) {
        t.g_bTableFresh = 0;
        m_client.input.g_bAnNiuLocked[2] = false;
        g_bHandRunning = 0;
        s.g_bTableReady = 0;
        if (s.g_bOnlooker == 0) {
            s.StartReadyCountdownTask();
            s.g_iCountdown = msg[layout::kLeftShortCountdown] == 1 ? 10 : 15;
            if (s.g_bBossMode != 0) s.g_iCountdown = 1;
            form.Number.setCaption(QString::number(s.g_iCountdown));
            form.Number.setVisible(true);
            form.Time_Img.setVisible(true);
            form.Time_Img.ZOrder(0);
            form.Number.ZOrder(0);
        }
    }
    t.g_bTableFresh = -1;
    if (!form.TimerKeepAlive.Enabled()) form.TimerKeepAlive.setEnabled(true);

    if (s.g_bOnlooker == -1) endWatching();
}

void Dispatcher::OnOwnGold(protocol::CommandRecord&) {
    shell::Shell& s = m_client.shell;
    s.Users[0].Gold = changedGold(s.Users[0].Gold, goldChange(s.Msg));
    m_client.MainForm.Cash[0].setCaption(goldCaption(s.Users[0].Gold));
}

void Dispatcher::OnUserGold(protocol::CommandRecord&) {
    shell::Shell& s = m_client.shell;
    const double change = goldChange(s.Msg);
    // The account (GBK) in 25..41; a lead byte in 41 takes byte 42 too.
    int end = layout::kGoldAccount;
    while (end <= layout::kGoldAccountLast && s.Msg[end] != 0) end += s.Msg[end] >= 0x80 ? 2 : 1;
    const QString account = gbk::decode(std::span<const rt::Byte>(
        s.Msg.begin() + layout::kGoldAccount, static_cast<std::size_t>(end - layout::kGoldAccount)));
    for (int p = 1; p <= 3; ++p) {
        if (s.Users[p].Account != account) continue;
        s.Users[p].Gold = changedGold(s.Users[p].Gold, change);
        m_client.MainForm.Cash[p].setCaption(goldCaption(s.Users[p].Gold));
        return;
    }
}

} // namespace dispatch
