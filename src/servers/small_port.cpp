#include "servers/small_port.h"

#include <QRandomGenerator>

namespace loopback {

quint16 listenOnSmallPort(const std::function<bool(quint16)>& tryListen) {
    for (int attempt = 0; attempt < 200; ++attempt) {
        const auto port = static_cast<quint16>(QRandomGenerator::global()->bounded(20000, 32768));
        if (tryListen(port)) return port;
    }
    return 0;
}

} // namespace loopback
