// Ports for loopback servers that the client must reach: the client keeps ports in
// 16-bit signed fields, so a server listens on a port up to 32767, below the
// system's range of ephemeral ports.
#pragma once

#include <QtGlobal>

#include <functional>

namespace loopback {

// Calls tryListen with random ports in 20000..32767 until it succeeds (at most
// 200 tries); returns the port, or 0 when none could be had.
quint16 listenOnSmallPort(const std::function<bool(quint16)>& tryListen);

} // namespace loopback
