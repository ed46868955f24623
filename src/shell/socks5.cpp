// The SOCKS5 handshake on the game socket.
#include "shell/shell.h"

namespace shell {

// Judges the proxy's reply waiting in g_byProxyRing after an arrival. The
// handshake steps are not built yet: the reply waits in the ring.
void Shell::OnProxyReply(rt::Byte& step) {}

} // namespace shell
