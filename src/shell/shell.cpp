// The Shell's construction: the game socket's events go to the shell's intake, and
// the main window's own message handling (MainForm::DefWindowProc) is put on the
// lobby link, behind which the lobby hook goes at the end of start-up. Destruction
// takes both away again: the socket and the link may outlive the Shell.
#include "shell/shell.h"

#include "client/client.h"

namespace shell {

Shell::Shell(Client& client) : m_client(client) {
    if (platform::TcpSocket* sock = client.services().gameSocket) {
        sock->onDataArrival = [this](int bytesTotal) { Winsock1_DataArrival(bytesTotal); };
        sock->onClose = [this] { Winsock1_Close(); };
    }
    // The main window's own message handling, in place from the start; the lobby
    // hook goes in front of it.
    if (platform::LobbyLink* link = client.services().lobby; link && !link->onMessage) {
        m_ownWndProc = true;
        link->onMessage = [this](const platform::WindowMessage& m) {
            return trapWindowProcErrors([&] { return m_client.MainForm.DefWindowProc(m); });
        };
    }
}

Shell::~Shell() {
    if (platform::TcpSocket* sock = m_client.services().gameSocket) {
        sock->onDataArrival = nullptr;
        sock->onClose = nullptr;
    }
    // The lobby link may outlive the Shell as well: its messages go back to the
    // handler they had before the hook.
    if (m_lobbyHooked) UnhookLobbyWndProc();
    if (m_ownWndProc)
        if (platform::LobbyLink* link = m_client.services().lobby) link->onMessage = nullptr;
}

} // namespace shell
