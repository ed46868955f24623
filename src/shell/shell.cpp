#include "shell/shell.h"

#include "client/client.h"

namespace shell {

Shell::Shell(Client& client) : m_client(client) {
    if (platform::TcpSocket* sock = client.services().gameSocket) {
        sock->onDataArrival = [this](int bytesTotal) { Winsock1_DataArrival(bytesTotal); };
        sock->onClose = [this] { Winsock1_Close(); };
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
}

} // namespace shell
