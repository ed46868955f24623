// Ports for loopback servers that the client must reach: a port in 20000..32767 lies
// below the system's range of ephemeral ports, so a client's own connections never
// take the port a server is about to listen on.
#pragma once

#include <QtGlobal>

#include <functional>

namespace loopback {

// Calls tryListen with random ports in 20000..32767 until it succeeds (at most
// 200 tries); returns the port, or 0 when none could be had.
quint16 listenOnSmallPort(const std::function<bool(quint16)>& tryListen);

} // namespace loopback
