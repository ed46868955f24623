// The main scheduler: one pass of TimerBong every 50 ms runs the due tasks in a
// fixed order (send one frame, take one received frame, the login, the table
// tasks, the socket watchdog), and TimerKeepAlive sends the keep-alive command.
// A run-time error in a pass takes the fatal path; any other error ends only that
// pass; TimerBong runs again whatever leaves it. The receive task takes one frame a
// pass while frames wait (else every second pass), holds a player's leave (21) until
// the hand is settled, drops the frames of a table left, and counts its runs
// without a frame while a hand runs (3000: the connection is taken as lost). A new
// connection's first frame is its login (or reconnect) frame: until it has gone out,
// GameLinkUp() is false, queued frames wait and keep-alives are dropped. The socket
// watchdog loads the hidden retry window when a lost connection may reconnect, once
// every frame received before the loss is dispatched (however many the socket kept
// beyond the ring).
#include "shell/main_form.h"

#include "client/client.h"
#include "protocol/command_catalogue.h"

#include <QByteArray>

#include <algorithm>
#include <cstdio>
#include <exception>

namespace shell {

namespace {

// Receive runs without a dispatched frame, while a hand runs, before the
// connection counts as lost.
constexpr rt::Long kIdleTicksLimit = 3000;
// The props plug-in's link state, as told to its rec_state member.
constexpr rt::Integer kRecStateLink = 3;

bool socketConnected(const Client& client) {
    const platform::TcpSocket* socket = client.services().gameSocket;
    return socket && socket->State() == platform::TcpSocket::Connected;
}

} // namespace

void MainForm::TimerBong_Timer() {
    Shell& s = m_client.shell;
    TimerBong.setEnabled(false);
    // The pass runs again whatever leaves it.
    const struct EnableAgain {
        ui::Timer& timer;
        ~EnableAgain() { timer.setEnabled(true); }
    } enableAgain{TimerBong};
    try {
        s.schedulerPass();
    } catch (const rt::RuntimeError&) {
        // No error trap covers the pass: the program's fatal path.
        s.RestoreLobbyAndEnd();
    } catch (const std::exception& e) {
        // Not the program's own error (memory ran out, say): this pass ends, the next one runs.
        std::fprintf(stderr, "orvane: the scheduler's pass ended early: %s\n", e.what());
        std::fflush(stderr);
    }
}

void MainForm::TimerKeepAlive_Timer() {
    // A keep-alive while the connection is lost, or before its login frame, is
    // dropped: it would go out ahead of the next connection's login frame.
    if (!m_client.shell.GameLinkUp()) return;
    m_client.shell.SendCommand(protocol::keepAliveRecord(m_client.table.Players[0].SeatBit));
}

bool Shell::GameLinkUp() const { return socketConnected(m_client) && !m_loginFrameDue && !m_tableLeft; }

bool Shell::FrameWaiting() const {
    return protocol::ringBytesWaiting(g_lRecvWrite, g_lRecvRead) >= protocol::kFrameSize;
}

bool Shell::ReceivedWaiting() const {
    const platform::TcpSocket* socket = m_client.services().gameSocket;
    return FrameWaiting() || (socket && g_bLinkReady != 0 && socket->BytesWaiting() > 0);
}

bool Shell::SeatedOnLink() const {
    // A reconnection keeps the seat of the lost connection, but the server has it back
    // only once it accepted the reconnect frame.
    return GameLinkUp() && !g_bLoginPending && m_client.table.Players[0].SeatBit != 0;
}

void Shell::beginConnection() {
    ++m_connectionsBegun;
    m_loginFrameDue = true;
    m_tableLeft = false;
}

void Shell::ConnectDirectly() {
    beginConnection();
    m_client.services().gameSocket->Connect(g_sServerHost, GameServerPort);
    g_vLoginOn = true;
    g_vLoginTicks = 0;
}

void Shell::stopSchedulerTasks() {
    g_vSendOn = false;
    g_vRecvOn = false;
    g_vLoginOn = false;
    g_vBlinkOn = false;
    g_vWatchdogOn = false;
    g_vTurnCountOn = false;
    g_vReadyCountOn = false;
    g_vClockOn = false;
    g_vWatchdogTicks = 0;
}

void Shell::StopTurnCountdown() {
    g_iCountdown = g_iTurnSeconds;
    g_vTurnCountOn = false;
    g_vTurnCountTicks = 0;
    MainForm& form = m_client.MainForm;
    form.Time_Img.setVisible(false);
    form.Number.setVisible(false);
}

void Shell::schedulerPass() {
    // Tick counters of slots 0 to 7 and 9 (slot 4 has no counter of its own: it does no work).
    ++g_vSendTicks;
    ++g_vRecvTicks;
    ++g_vLoginTicks;
    ++g_vBlinkTicks;
    ++g_vWatchdogTicks;
    ++g_vTurnCountTicks;
    ++g_vReadyCountTicks;
    ++g_vBubbleTicks;

    schedulerSendTask();
    schedulerReceiveTask();
    schedulerLoginTask();
    // Steps 6 to 8 of the pass: blink, turn countdown, ready countdown.
    schedulerBlinkTask();
    schedulerTurnCountdownTask();
    schedulerReadyCountdownTask();
    schedulerWatchdogTask();
    // Step 10: the claim speech bubble.
    schedulerBubbleTask();
    // Steps 11 to 13: the props pump, settlement and treasure-box countdown, while
    // the props plug-in has initialised; a step may end the pass early.
    if (!m_client.props.PropsTick()) return;
    // Step 14: the deferred local video pane.
    schedulerLocalVideoTask();
}

void Shell::schedulerSendTask() {
    if (g_vSendTicks >= 1 && g_vSendOn) {
        if (protocol::ringBytesWaiting(g_lSendWrite, g_lSendRead) < protocol::kFrameSize) {
            g_vSendOn = false;
        } else if (GameLinkUp()) {
            rt::checkIndex(g_lSendRead, 0, protocol::kRingSize - protocol::kFrameSize);
            protocol::CommandFrame frame;
            std::copy(SendRing.begin() + g_lSendRead, SendRing.begin() + g_lSendRead + protocol::kFrameSize,
                      frame.begin());
            g_lSendRead = (g_lSendRead + protocol::kFrameSize) % protocol::kRingSize;

            dispatch::Dispatcher& d = m_client.dispatch;
            const auto value0 = static_cast<rt::Integer>(static_cast<std::uint16_t>(
                frame[protocol::frame_offset::kValues] << 8 | frame[protocol::frame_offset::kValues + 1]));
            const long long code = rt::intDiv(value0, 8);
            const bool props = frame[protocol::frame_offset::kCmdLow] == protocol::CmdPropsMessage;
            if (props && d.g_bHoldPropA && code == protocol::kPropsParkCodeA) {
                d.g_byHeldPropA = frame;
                d.g_bHoldPropA = 0;
            } else if (props && d.g_bHandRunning == 0 && d.g_bHoldPropB && code == protocol::kPropsParkCodeB) {
                d.g_byHeldPropB = frame;
                d.g_bHoldPropB = 0;
            } else {
                m_client.services().gameSocket->SendData(protocol::frameBytes(frame));
            }
        }
        g_vSendTicks = 0;
    }
    if (g_vSendTicks >= 1) g_vSendTicks = 0;
}

void Shell::schedulerReceiveTask() {
    dispatch::Dispatcher& d = m_client.dispatch;
    if (g_vRecvTicks >= 2 && g_vRecvOn) {
        if (d.g_bHandRunning) {
            ++IdleTicks;
            if (IdleTicks >= kIdleTicksLimit) {
                g_lLobbyHwnd = FindLobbyWindow();
                if (g_lLobbyHwnd == 0) EndWithoutLobby();
                // Said for a lobby that reads the client's lines (the join's): the way back
                // below is otherwise the one of a player who left.
                m_client.services().terminator->announce(
                    QStringLiteral("the game server sent nothing during the hand for five minutes; the connection "
                                   "counts as lost"));
                MainForm& form = m_client.MainForm;
                const QString lostLine = QStringLiteral("已经与服务器断开连接，请重新入座！");
                form.Sysmsg[0].Clear();
                form.Sysmsg[0].AddItem(lostLine);
                m_client.props.ExitPropsAndClearRound();
                form.setWindowState(1);
                RestoreLobbyWindow();
                ResetTableAfterLeaving();
                // The idle reset empties the system lines; the lost-connection line
                // is what the player must still see when the window comes back.
                form.Sysmsg[0].Clear();
                form.Sysmsg[0].AddItem(lostLine);
                IdleTicks = 0;
            }
        }
        if (FrameWaiting()) {
            const rt::Long readIndex = g_lRecvRead;
            ReceiveFrame(ReceiveRing);
            if (d.g_bHoldLeave && info.cmd == protocol::CmdUserLeft) {
                // Held until the hand is settled: the frame stays first in the ring.
                g_lRecvRead = readIndex;
                if (info.SeatBit != m_client.table.Players[0].SeatBit && !m_client.MainForm.TimerKeepAlive.Enabled())
                    m_client.MainForm.TimerKeepAlive.setEnabled(true);
            } else if (!m_tableLeft) {
                // A frame of a table the client has left is taken off and dropped.
                if (d.g_bHandRunning) IdleTicks = 0;
                d.DispatchCommand(info);
            }
            TakeArrivedFrames();
        }
        g_vRecvTicks = FrameWaiting() ? 1 : 0;
    }
    if (g_vRecvTicks >= 2) g_vRecvTicks = 0;
}

void Shell::schedulerLoginTask() {
    if (g_vLoginTicks >= 4 && g_vLoginOn) {
        PostToLobby(LobbyMsgConnect);
        if (socketConnected(m_client)) {
            g_bLoginPending = -1;
            PostToLobby(LobbyMsgConnected);
            // The socket is asked again: a connection lost by now is the watchdog's
            // to notice, not a write that fails.
            if (socketConnected(m_client)) {
                QByteArray bytes(protocol::kFrameSize, '\0');
                std::copy(LoginFrame.begin(), LoginFrame.end(), bytes.begin());
                m_client.services().gameSocket->SendData(bytes);
                m_loginFrameDue = false;
            }
            g_vWatchdogOn = true;
            g_vWatchdogTicks = 0;
            g_vLoginOn = false;
        }
        g_vLoginTicks = 0;
    }
}

void Shell::schedulerWatchdogTask() {
    // Frames that came before the connection closed are dispatched first, those the
    // socket keeps beyond the ring's room included: the last of them may be the
    // server's notice of why it closed.
    if (g_vWatchdogTicks >= 1 && g_vWatchdogOn && !socketConnected(m_client) && !ReceivedWaiting()) {
        g_lLobbyHwnd = FindLobbyWindow();
        m_client.props.callPlugin([](props::Plugin& p) { p.rec_state(kRecStateLink, false); });
        if (g_lLobbyHwnd == 0) EndWithoutLobby();
        if (g_bCanRecon) {
            g_bInGame = 0;
            g_vWatchdogOn = false;
            g_vWatchdogTicks = 0;
            // Loaded hidden: its timers make the reconnect attempts.
            m_client.frmReconnect.get();
        }
        g_vWatchdogTicks = 0;
    }
    if (g_vWatchdogTicks >= 40) g_vWatchdogTicks = 0;
}

// The table tasks of the pass are in scheduler_table.cpp.

} // namespace shell
