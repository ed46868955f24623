// The SOCKS5 proxy handshake on the game socket.
#include "client/client.h"

namespace shell {

void Shell::ConnectViaProxy() {
    ResetNetBuffers();
    // Received bytes are proxy replies until the handshake is done.
    g_bLinkReady = 0;
    m_client.services().gameSocket->Connect(ProxyHost, ProxyPort);
}

// Judges the proxy's reply waiting in g_byProxyRing after an arrival. The
// handshake steps are not built yet: the reply waits in the ring.
void Shell::OnProxyReply(rt::Byte& step) {}

} // namespace shell
