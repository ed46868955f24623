// The link with the lobby window: restoring, minimising and posting to it by its
// title, and the lobby's messages to the client's main window. LobbyWndProc, hooked
// in at the end of start-up, carries out the lobby's four orders (status query,
// release request, leave order, connect order); every other message goes on to the
// window's own handling. A leave or a connect order waits with events running, so
// what the lobby says meanwhile is held and carried out after it, in the order
// received; a leave ordered before the connection's seating waits for it (at most
// 5 s counted while no whole frame waits), so that its leave frame names the seat.
// The numbers both ways and the Linux link: docs/lobby-link.md.
#include "client/client.h"
#include "protocol/command_catalogue.h"
#include "shell/general.h"

#include <exception>
#include <utility>

namespace shell {

rt::Long Shell::FindLobbyWindow() {
    platform::LobbyLink* link = m_client.services().lobby;
    return link && link->findWindow(g_sLobbyTitle) ? 1 : 0;
}

void Shell::RestoreLobbyWindow() {
    if (Trim(g_sLobbyTitle).isEmpty()) return;
    platform::LobbyLink* link = m_client.services().lobby;
    // The client cannot go on without its lobby: no window, no program.
    if (!link || !link->restore(g_sLobbyTitle)) EndWithoutLobby();
}

void Shell::EndWithoutLobby() {
    m_client.services().terminator->fail(
        QStringLiteral("the lobby window \"%1\" cannot be found").arg(EchoedField(g_sLobbyTitle)));
}

QString Shell::trappedErrorLine(const char* procedure) {
    const QString where = QString::fromLatin1(procedure);
    try {
        if (const std::exception_ptr error = std::current_exception()) std::rethrow_exception(error);
    } catch (const rt::RuntimeError& e) {
        return QStringLiteral("run-time error %1 (%2) in %3")
            .arg(QString::number(e.number()), QString::fromLatin1(rt::errorText(e.number())), where);
    } catch (...) {}
    return QStringLiteral("ended in %1").arg(where);
}

void Shell::RestoreLobbyAndEnd(const char* procedure) { RestoreLobbyAndEnd(trappedErrorLine(procedure)); }

void Shell::RestoreLobbyAndEnd(const QString& why) {
    // The reason of the end is the one given, whether or not the lobby window is there.
    if (!Trim(g_sLobbyTitle).isEmpty()) {
        if (platform::LobbyLink* link = m_client.services().lobby) link->restore(g_sLobbyTitle);
    }
    m_client.services().terminator->fail(why);
}

void Shell::MinimizeLobbyWindow() {
    if (Trim(g_sLobbyTitle).isEmpty()) return;
    platform::LobbyLink* link = m_client.services().lobby;
    if (!link || !link->minimize(g_sLobbyTitle)) EndWithoutLobby();
}

void Shell::PostToLobby(rt::Long msg) {
    // A post to a window that is not there is skipped.
    if (platform::LobbyLink* link = m_client.services().lobby)
        link->post(g_sLobbyTitle, {static_cast<std::uint32_t>(msg), 0, 0});
}

rt::Long Shell::LobbyWndProc(rt::Long hWnd, rt::Long msg, rt::Long wParam, rt::Long lParam) {
    const platform::WindowMessage message{static_cast<std::uint32_t>(msg), static_cast<std::uint32_t>(wParam),
                                          static_cast<std::uint32_t>(lParam)};
    // A leave waits for its leave frame to go out while events run: what the lobby
    // says meanwhile is done once the leave is over, in the order it came (its
    // restore of the window after a connect order too, or the leave would minimise
    // the window it restored).
    if (m_lobbyOrderHolds > 0) {
        m_heldLobbyOrders.push_back(message);
        return 0;
    }
    return obeyLobbyMessage(message);
}

void Shell::holdingLobbyOrders(const std::function<void()>& work) {
    ++m_lobbyOrderHolds;
    const struct Done {
        int& holds;
        ~Done() { --holds; }
    } done{m_lobbyOrderHolds};
    work();
}

void Shell::LeaveHoldingLobbyOrders(const std::function<void()>& leave) {
    runHoldingLobbyOrders([this, &leave] {
        const struct Running {
            bool& running;
            bool before;
            ~Running() { running = before; }
        } running{m_leaveRunning, std::exchange(m_leaveRunning, true)};
        leave();
    });
}

void Shell::runHoldingLobbyOrders(const std::function<void()>& work) {
    holdingLobbyOrders(work);
    // Work inside another hold (a leave, or held orders being carried out, among
    // them a leave order) leaves what it held to that hold's end.
    if (m_lobbyOrderHolds > 0) return;
    // What comes while the held orders are carried out waits its turn behind them.
    holdingLobbyOrders([this] {
        while (!m_heldLobbyOrders.empty()) {
            const platform::WindowMessage m = m_heldLobbyOrders.front();
            m_heldLobbyOrders.pop_front();
            trapWindowProcErrors([&] { return static_cast<std::int32_t>(obeyLobbyMessage(m)); });
        }
    });
}

void Shell::leaveOnLobbyOrder() {
    LeaveHoldingLobbyOrders([this] {
        awaitSeatingForLeave();
        LeaveForLobby();
        PostToLobby(LobbyMsgLeft);
    });
}

void Shell::awaitSeatingForLeave() {
    if (g_bOnlooker) return;
    const platform::Services& services = m_client.services();
    const platform::TcpSocket& socket = *services.gameSocket;
    // A lost connection's reconnection is not waited for: the order ends it.
    const auto underWay = [&] {
        const int state = socket.State();
        return state != platform::TcpSocket::Closed && state != platform::TcpSocket::Error && !Reconnecting();
    };
    // The 5 s count while no whole frame waits in the receive ring: a seating that has
    // arrived is taken before the wait gives up, however slowly the scheduler runs.
    std::int64_t counted = 0;
    std::int64_t last = services.clock->milliseconds();
    while (!m_tableLeft && !SeatedOnLink() && underWay() && counted < kSeatingWaitMs) {
        services.pacer->processEvents();
        const std::int64_t now = services.clock->milliseconds();
        if (!FrameWaiting()) counted += now - last;
        last = now;
    }
}

void Shell::connectOnLobbyOrder() {
    // Whatever a running reconnection was about to do, this is a new entry to the
    // table: the enter-table request, and the seat the server gives it.
    EndReconnection();
    // A result the old table still owes (a props settlement that its gold-short end
    // waited for) is booked, once, before the hand and the windows go.
    m_client.props.ExitPropsShowingOwedSheet();
    // The hand of the connection replaced goes with it: no prompt on the new one plays a tile of it.
    DropHand();
    // So do the windows of the table it replaces, also those that the server's own end
    // of that table left up to be read.
    CloseOldTableWindows();
    // What the last table kept once per table is due again at this one.
    m_client.table.StartAfresh();
    LoginFrame[protocol::frame_offset::kCmdLow] = protocol::CmdEnterTable;
    if (!g_bOnlooker) m_client.table.Players[0].SeatBit = 0;
    g_bLinkReady = -1;
    g_bLoginPending = -1;
    if (ConnMode == 0) {
        ResetNetBuffers();
        platform::TcpSocket& socket = *m_client.services().gameSocket;
        if (socket.State() != platform::TcpSocket::Closed) socket.Close();
        ConnectDirectly();
        m_client.MainForm.TimerBong.setEnabled(true);
    } else if (ConnMode == 5) {
        // The handshake sends the login frame at its end.
        g_vLoginOn = false;
        ConnectViaProxy();
    }
    // The ready button is free again and shows "start"; the countdown is put away.
    m_client.input.g_bAnNiuLocked[2] = 0;
    LoadGifResource(rt::CIntText(g_sPicAnNiu[4]), QStringLiteral("GIF"), m_client.MainForm.AnNiu[2]);
    m_client.MainForm.Time_Img.setVisible(false);
    m_client.MainForm.Number.setVisible(false);
}

rt::Long Shell::obeyLobbyMessage(const platform::WindowMessage& message) {
    const bool handRunning = m_client.dispatch.g_bHandRunning != 0;

    switch (static_cast<rt::Long>(message.msg)) {
    case LobbyMsgPlaying: // status query
        if (!FindLobbyWindow()) return 0;
        PostToLobby(handRunning ? LobbyMsgPlaying : LobbyMsgLeft);
        return 0;

    case LobbyMsgConnected: // release request
        if (!FindLobbyWindow()) return 0;
        if (g_bLoginPending) {
            PostToLobby(LobbyMsgAtTable);
            return 0;
        }
        if (handRunning) {
            PostToLobby(LobbyMsgPlaying);
            return 0;
        }
        leaveOnLobbyOrder();
        return 0;

    case LobbyMsgLeft: // leave order, obeyed in any state
        leaveOnLobbyOrder();
        return 0;

    case LobbyMsgConnect: // connect order
        // Through the proxy it waits for the proxy while events run: a leave ordered
        // meanwhile waits for the connection it started.
        runHoldingLobbyOrders([this] { connectOnLobbyOrder(); });
        return 0;

    default: return g_lOldWndProc ? g_lOldWndProc(message) : 0;
    }
}

std::int32_t Shell::trapWindowProcErrors(const std::function<std::int32_t()>& proc) {
    try {
        return proc();
    } catch (const rt::RuntimeError&) {
        // No error trap covers a window procedure: the program's fatal path.
        RestoreLobbyAndEnd("LobbyWndProc");
    }
    return 0;
}

void Shell::HookLobbyWndProc() {
    platform::LobbyLink* link = m_client.services().lobby;
    if (!link) return;
    if (m_lobbyHooked) return;
    m_lobbyHooked = true;
    g_lOldWndProc = link->onMessage;
    link->onMessage = [this](const platform::WindowMessage& m) {
        return trapWindowProcErrors([&] {
            return static_cast<std::int32_t>(LobbyWndProc(
                0, static_cast<rt::Long>(m.msg), static_cast<rt::Long>(m.wParam), static_cast<rt::Long>(m.lParam)));
        });
    };
    link->listen();
}

void Shell::UnhookLobbyWndProc() {
    if (!m_lobbyHooked) return;
    m_lobbyHooked = false;
    if (platform::LobbyLink* link = m_client.services().lobby) link->onMessage = g_lOldWndProc;
    g_lOldWndProc = nullptr;
}

} // namespace shell
