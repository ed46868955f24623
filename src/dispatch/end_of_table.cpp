// The end of the game at a table (command 16): players who left during play,
// and the gold check that sends the players short of gold away.
#include "dispatch/dispatch.h"

#include "client/client.h"
#include "protocol/command_catalogue.h"
#include "shell/general.h"

namespace dispatch {

namespace layout = protocol::layout;

void Dispatcher::endWatching() {
    // A lobby order carried out while the box is up stands: no end after it.
    if (!m_client.shell.BoxAtTable(QStringLiteral("有用户退出，旁观结束！"))) return;
    m_client.services().terminator->announce(QStringLiteral("a player left the table; watching ends"));
    m_client.services().terminator->end(0);
}

void Dispatcher::announceTakenOff() {
    const QString account = shell::EchoedField(m_client.table.Players[0].Name);
    m_client.services().terminator->announce(
        m_client.shell.g_bOnlooker == -1
            ? QStringLiteral("the server took the watched player \"%1\" off the table; watching ends").arg(account)
            : QStringLiteral("the server took the player \"%1\" off the table").arg(account));
}

void Dispatcher::clearSeat(int p) {
    shell::Shell& s = m_client.shell;
    shell::MainForm& form = m_client.MainForm;
    form.OK[p].setVisible(false);
    form.Tou[p].setPicture(ui::Picture());
    form.Nid[p].setCaption(QString());
    form.Cash[p].setCaption(QString());
    form.Level[p].setCaption(QString());
    m_client.table.Players[p].Name.clear();
    const protocol::UserInfo& old = s.Users[p];
    protocol::UserInfo cleared;
    cleared.Account = old.Account;
    cleared.Title = old.Title;
    cleared.VoiceGroup = old.VoiceGroup;
    cleared.VoiceNo = old.VoiceNo;
    cleared.VoiceKind = old.VoiceKind;
    cleared.ShowHand = old.ShowHand;
    cleared.UserId = old.UserId;
    s.Users[p] = cleared;
}

void Dispatcher::clearVideoPane(int p) {
    video::VideoChat& video = m_client.video;
    video.TakeRemotePaneDown(p);
    video.g_iPeerPacing[p] = 0;
    video.ClearRemoteFrame(p);
}

void Dispatcher::playersLeft(protocol::CommandRecord& rec) {
    shell::Shell& s = m_client.shell;
    shell::MainForm& form = m_client.MainForm;
    props::Props& props = m_client.props;
    const int still = rec.SeatBit & 0x0F;
    if (still == 15) return;
    const int left = 15 - still;

    // The leaver with the highest seat bit decides whether the own seat went. During
    // the seat change the seats are counted from the own seat held before it.
    const table::Table& seats = m_client.table;
    const int d = seats.shownViewOfSeat(static_cast<rt::Byte>(left));
    s.g_vReadyCountOn = false;
    g_bHandRunning = 0;
    s.g_bGameOver = -1;

    if (d == 0) {
        announceTakenOff();
        props.ExitPropsAndClearRound();
        m_client.services().gameSocket->Close();
        // The main window's unload runs the shutdown and ends the program; the
        // lobby window is not restored.
        form.Unload();
        m_client.services().terminator->end(0);
        return;
    }

    s.g_bTableReady = 0;
    QString names;
    for (int t = 0; t <= 3; ++t) {
        const int b = shell::PowerOfTwo(t);
        if ((left & b) == 0) continue;
        names += s.Users[seats.shownViewOfSeat(static_cast<rt::Byte>(b))].Nickname + QStringLiteral(",");
        g_iUserCount = rt::subInt(g_iUserCount, 1);
    }
    for (int p = 1; p <= 3; ++p) clearSeat(p);

    const QTime now = m_client.services().clock->localDateTime().time();
    form.Sysmsg[0].Clear();
    form.Sysmsg[1].Clear();
    form.Sysmsg[0].AddItem(names + QStringLiteral("退出了游戏！ ") +
                           QStringLiteral("%1:%2:%3").arg(now.hour()).arg(now.minute()).arg(now.second()));
    form.Sysmsg[1].AddItem(names + QStringLiteral("请退出重新开始游戏."));

    results::HeroForm& hero = m_client.results.Hero.get();
    shell::centreOverMainWindow(form, hero);
    hero.setVisible(true);
    hero.Show();
    hero.ZOrder(0);

    m_client.frmOtherExit->showNotice(QStringLiteral("玩家") + names + QStringLiteral("退出了游戏！游戏结束！"));

    // The socket closes first, so the leave sends no frame.
    m_client.services().gameSocket->Close();
    s.LeaveTable();

    if (s.g_bOnlooker == -1) endWatching();
}

void Dispatcher::goldCheck(protocol::CommandRecord& rec) {
    shell::Shell& s = m_client.shell;
    shell::MainForm& form = m_client.MainForm;
    props::Props& props = m_client.props;
    // The seat change clears the own seat bit, not the seat the line names.
    const rt::Byte ownBit = m_client.table.OwnSeatShown();
    const int shortOfGold = 15 - (rec.SeatBit & 0x0F);

    g_bHandRunning = 0;
    form.LblShuffle.setVisible(false);
    form.ImgShuffle.setVisible(false);
    g_bShufflePending = 0;
    g_bShuffleOn = 0;
    form.WebBrowser2.setVisible(false);

    QString names;
    for (int t = 0; t <= 3 && shortOfGold != 0; ++t) {
        const int b = shell::PowerOfTwo(t);
        if ((shortOfGold & b) == b && b != ownBit)
            names += s.Users[m_client.table.shownViewOfSeat(static_cast<rt::Byte>(b))].Nickname + QStringLiteral("，");
    }
    if (!names.isEmpty()) names = QStringLiteral("玩家") + names.chopped(1);
    QString own;
    if (shortOfGold != 0 && (ownBit & shortOfGold) == ownBit)
        own = names.isEmpty() ? m_client.table.Players[0].Name : QStringLiteral("，") + m_client.table.Players[0].Name;

    form.Sysmsg[0].Clear();
    form.Sysmsg[0].AddItem(names + own + QStringLiteral("金币不够，退出游戏！"));
    s.g_vReadyCountOn = false;

    if (form.WindowState() != 1) {
        results::ScoreForm& score = m_client.results.Score.get();
        shell::centreOverMainWindow(form, score);
        score.setVisible(true);
        score.ZOrder(0);
        score.Show();
    }

    if (!own.isEmpty()) {
        s.g_bGameOver = -1;
        const bool changeRoom = (s.Msg[layout::kGoldChangeRoom] & ownBit) != 0;
        m_client.frmOtherExit->showNotice(changeRoom ? QStringLiteral("您的金币不够，请更换房间或充值后继续游戏！")
                                                     : QStringLiteral("您的金币不够，请领取低保或充值后继续游戏！"));
        // A props settlement still to come from a running plug-in: it exits after that
        // result. A settled hand's box round, running or dropped by the plug-in, ends
        // now as the plug-in's exit ends it, with the sheet and gold the hand still owes.
        if (props.Prop_ResultStage == 1 && !props.sheetAwaitsBoxes() && props.loaded())
            props.Prop_QuitAfterResult = -1;
        else
            props.ExitPropsShowingOwedSheet();

        s.g_vLoginOn = false;
        s.g_bCanRecon = 0;
        s.g_vWatchdogOn = false;
        form.TimerBong.setEnabled(false);
        m_client.services().gameSocket->Close();
        s.g_vReadyCountOn = false;

        for (int p = 1; p <= 3; ++p) {
            s.g_bTableReady = 0;
            g_iUserCount = rt::subInt(g_iUserCount, 1);
            clearSeat(p);
            props.callPlugin([p](props::Plugin& plugin) { plugin.ClearUser(p); });
            if (g_lWealthMultiple != 0) {
                s.g_lSeatWealth[p] = 0;
                form.lbwealth.setCaption(QString::number(s.MinPositiveWealth()));
                // Sized by the caption; the label keeps its place.
                const bool wide = form.lbwealth.Caption().toLong() >= 100;
                if (s.g_fScaleX >= 1)
                    form.lbwealth.setFontSize(wide ? 12 : 16);
                else
                    form.lbwealth.setFontSize(wide ? 11 : 15);
                form.Imgwealth.setVisible(true);
                form.lbwealth.setVisible(true);
            } else {
                form.Imgwealth.setVisible(false);
                form.lbwealth.setVisible(false);
            }
            clearVideoPane(p);
        }
        if (form.TimerKeepAlive.Enabled()) form.TimerKeepAlive.setEnabled(false);
        s.LeaveTable();
    }

    s.g_vReadyCountOn = false;
    g_bHandRunning = 0;
    s.g_bTableReady = 0;

    if (s.g_bOnlooker == -1) endWatching();
}

} // namespace dispatch
