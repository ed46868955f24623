// Leaving the table: the goodbye to the server and the return to the idle table.
// LeaveTable ends video chat, sends the leave frame (once a connection, only while
// seated on it, never for a watching client), stops the scheduler's tasks and waits
// 0.4 s (0.8 s after an accepted reconnection) with events running before the socket
// closes. ResetTableToIdle closes the socket and empties the table: seats, profiles
// (but account, title, voices and user id), chat, bubbles, wealth, video panes, the
// old table's windows and the round history file (info.qx); the window is minimised.
// From a leave until the next connection TableLeft() holds: nothing of that table is
// sent or dispatched. Every leave (the exit dialog's, the lobby's order, the end of
// the game, a lost connection) ends in ResetTableAfterLeaving.
#include "client/client.h"
#include "protocol/command_catalogue.h"

#include <QByteArray>
#include <QFile>

namespace shell {

namespace {

// Everything the scheduler does while seated at a table stops.
void stopTableTasks(Client& client) {
    client.shell.stopSchedulerTasks();
    client.table.g_bBubbleShown = 0;
    client.MainForm.TimerBong.setEnabled(false);
    client.MainForm.TimerKeepAlive.setEnabled(false);
}

// Runs fn on the elements first..last of a control array that are loaded (the
// player panels' elements above 0 come from the panel layout at start-up).
template <typename Array, typename Fn> void forLoaded(Array& array, int first, int last, Fn fn) {
    for (int i = first; i <= last; ++i)
        if (array.exists(i)) fn(array[i]);
}

// A user's profile between tables: what the server sent about the last table
// goes; the account, title, voices and id stay for the next enter and video login.
void clearTableProfile(protocol::UserInfo& user) {
    protocol::UserInfo kept;
    kept.Account = user.Account;
    kept.Title = user.Title;
    kept.VoiceGroup = user.VoiceGroup;
    kept.VoiceNo = user.VoiceNo;
    kept.VoiceKind = user.VoiceKind;
    kept.UserId = user.UserId;
    user = kept;
}

} // namespace

void Shell::LeaveTable() {
    MainForm& form = m_client.MainForm;

    // The leave frame: command 16 with value(3) = 0 takes the seat off the table.
    const QByteArray frame = protocol::frameBytes(protocol::leaveFrame(m_client.table.Players[0].SeatBit));

    // Video chat ends with the table: the own camera stops, the other seats' panes,
    // links and names go, and the client logs out of the video server.
    video::VideoChat& video = m_client.video;
    if (g_bVideoOn) {
        if (video.g_bCameraOn) {
            video.ocumo1->StopCapture();
            form.ocumo1.setVisible(false);
            form.PicLocal[0].setVisible(false);
            form.Tiplbl.setVisible(false);
        }
        for (int i = 1; i <= 3; ++i) {
            video.g_iPeerPacing[i] = 0;
            video.TakeRemotePaneDown(i);
            video.P2PSocket1->Quit(i);
            m_client.table.Players[i].Name.clear();
            video.UnloadZoomWindow(i, false);
        }
        for (int i = 1; i <= 3; ++i) video.ClearRemoteFrame(i);
        video.P2PSocket1->UserExit();
    }

    // A watching client speaks for nobody: it leaves by closing the socket. A player's
    // leave goes out once, on a connection that carries the table's frames and that
    // seated it; a leave without one is a lost connection's.
    if (SeatedOnLink() && !g_bOnlooker) m_client.services().gameSocket->SendData(frame);
    m_tableLeft = true;

    stopTableTasks(m_client);

    // Give the server time to take the seat off before the socket closes;
    // events keep flowing meanwhile.
    WaitSeconds(g_bReconnected ? 0.8f : 0.4f);
    g_bCanRecon = 0;

    // The seat-shuffle display goes, and with it the advert page it showed.
    form.LblShuffle.setVisible(false);
    form.ImgShuffle.setVisible(false);
    form.TimerShuffle.setEnabled(false);
    m_client.dispatch.g_bShufflePending = 0;
    m_client.dispatch.g_bShuffleOn = 0;

    video.ResetAfterLeaving();
    form.WebBrowser2.setVisible(false);
}

void Shell::ResetTableToIdle() {
    MainForm& form = m_client.MainForm;

    dispatch::Dispatcher& dispatch = m_client.dispatch;

    dispatch.g_bHandRunning = 0;
    stopTableTasks(m_client);
    // The ready button stays locked until the next table's start.
    m_client.input.g_bAnNiuLocked[2] = -1;

    form.Sysmsg[0].Clear();
    form.Sysmsg[1].Clear();
    dispatch.g_bHoldLeave = 0;

    platform::TcpSocket& socket = *m_client.services().gameSocket;
    socket.Close();
    g_bLoginPending = 0;
    while (socket.State() == platform::TcpSocket::Connected) m_client.services().pacer->processEvents();

    forLoaded(form.vshow1, 1, 3, [](video::DisplayHost& pane) { pane.setVisible(false); });

    // The seats empty: pictures, names, gold and level, and the profiles.
    forLoaded(form.Tou, 0, 3, [](ui::Image& avatar) { avatar.setPicture(ui::Picture()); });
    forLoaded(form.Nid, 0, 3, [](ui::Label& label) { label.setCaption(QString()); });
    forLoaded(form.Cash, 0, 3, [](ui::Label& label) { label.setCaption(QString()); });
    forLoaded(form.Level, 0, 3, [](ui::Label& label) { label.setCaption(QString()); });
    // A playing client keeps its own account name: the next table's seating finds
    // the own seat by it. A watching client's position 0 is the watched player.
    for (int i = 0; i <= 3; ++i) {
        table::Player& player = m_client.table.Players[i];
        if (i > 0 || g_bOnlooker != 0) player.Name.clear();
    }
    m_client.table.ForgetSeating();
    for (protocol::UserInfo& user : Users) clearTableProfile(user);
    CloseOldTableWindows();
    forLoaded(form.OK, 0, 3, [](ui::Image& ready) { ready.setVisible(false); });

    // Bubbles and the chat history of the last table.
    forLoaded(form.Speak, 0, 2, [](ui::Image& bubble) { bubble.setVisible(false); });
    forLoaded(form.tsSpeak, 0, 2, [](ui::Image& bubble) { bubble.setVisible(false); });
    form.Words.setVisible(false);
    m_client.chat.Talk().Text1.Clear();

    dispatch.g_iUserCount = 0;
    form.QX_Image.setVisible(false);
    forLoaded(form.imgKoupai, 0, 1, [](ui::Image& notice) { notice.setVisible(false); });
    form.Label3.setCaption(QString());
    m_client.input.g_iTimeoutCount = 0;
    g_bAwaitFirstReady = -1;

    // The rounds of the last table are not kept; no file is no error, and what is not
    // the player's own file there is left alone.
    if (const platform::ProgramFolder* folder = m_client.services().programFolder) {
        const QString history = folder->playerPath(QStringLiteral("\\info.qx"));
        if (!history.isEmpty() && QFile::exists(history) &&
            !platform::unusableFile(history, platform::FileKeeper::Player))
            QFile::remove(history);
    }

    g_bTableReady = 0;
    dispatch.juNum = 0;

    // The main window goes to the task bar; the lobby takes the screen.
    form.setWindowState(1);

    form.lbwealth.setCaption(QStringLiteral("0"));
    form.lbwealth.setVisible(false);
    form.Imgwealth.setVisible(false);
    for (rt::Long& wealth : g_lSeatWealth) wealth = 0;

    forLoaded(form.PicLocal, 0, 3, [](ui::PictureBox& strip) { strip.setVisible(false); });
    forLoaded(form.ImgKuang, 1, 3, [](ui::Image& frame) { frame.setVisible(false); });
}

void Shell::CloseOldTableWindows() {
    results::Results& results = m_client.results;
    results.ClearRoundWindows();
    results.HidePlayerInformation();
    // Nothing of a box round stays, whether the plug-in still runs or dropped out of it:
    // no box, and no settlement of the old hand that would bring its sheet back.
    m_client.props.ExitPropsAndClearRound();
    // The notice of the table's end: its buttons would leave whatever table comes next.
    if (OtherExitForm* notice = m_client.frmOtherExit.peek()) notice->Unload();
}

void Shell::ShowExitDialog() {
    if (ExitForm* shown = m_client.frmExit.peek(); shown && shown->Visible()) {
        shown->Hide();
        return;
    }
    m_client.frmExit.get().showOverMainWindow();
}

void Shell::ResetTableAfterLeaving() {
    // Whatever leaves the table ends a running reconnection: nothing of it comes after.
    EndReconnection();
    // Left also when the connection was already lost and no leave frame could go out:
    // a handler waiting with events running stops when its wait returns.
    m_tableLeft = true;
    g_bTableReady = 0;
    ResetTableToIdle();
    DropHand();
}

void Shell::DropHand() {
    m_client.table.ResetHandData();
    // Leaving in the middle of a hand closes its windows.
    m_client.input.CloseHandWindows();
    m_client.table.ResetTableDisplay();
}

void Shell::LeaveTableWhileConnected() {
    // A running reconnection ends before the leave's waits, in which its attempts would go on.
    EndReconnection();
    if (m_client.services().gameSocket->State() != platform::TcpSocket::Connected) return;
    g_vWatchdogOn = false;
    g_vWatchdogTicks = 0;
    LeaveTable();
}

void Shell::LeaveForLobby() {
    LeaveTableWhileConnected();
    // A leave order may come in the middle of a hand: the hand goes with the table, so
    // no prompt that comes after the next connect order can play a tile of it.
    ResetTableAfterLeaving();
}

void Shell::ReturnToLobby() {
    if (FindLobbyWindow() == 0) EndWithoutLobby();
    m_client.MainForm.setWindowState(1);
    RestoreLobbyWindow();
}

bool Shell::EndOutOfStep(const QString& why) {
    MainForm& form = m_client.MainForm;
    const QString line = QStringLiteral("本局牌面与服务器不同步，请重新入座！");
    form.Sysmsg[0].Clear();
    form.Sysmsg[1].Clear();
    form.Sysmsg[0].AddItem(line);
    m_client.props.ExitPropsAndClearRound();
    if (!BoxAtTable(line)) return false;
    RestoreLobbyAndEnd(why);
}

} // namespace shell
