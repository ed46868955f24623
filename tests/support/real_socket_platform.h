// Fakes at every seam but the network: the real Qt game socket, the monotonic
// clock and real event turns (so that waits let the socket work), for tests
// against loopback servers and real proxies.
#pragma once

#include "platform/qt_clock.h"
#include "platform/qt_pacer.h"
#include "platform/qt_socket.h"
#include "support/fakes.h"

#include <QCoreApplication>

namespace support {

struct RealSocketPlatform {
    // A wait of the client's on virtual time (the leave's pause before the close)
    // still runs event turns, so that the socket and the servers in this process
    // work meanwhile, as a server in its own process would.
    RealSocketPlatform() {
        fake.pacer.onProcessEvents = [] { QCoreApplication::processEvents(); };
    }

    fakes::FakePlatform fake;
    platform::QtTcpSocket socket;
    platform::QtClock clock;
    platform::QtPacer pacer;

    platform::Services services() {
        platform::Services s = fake.services();
        s.gameSocket = &socket;
        s.clock = &clock;
        s.pacer = &pacer;
        return s;
    }
    // Only the socket real: the clock, pacer and timers stay the fakes', on
    // virtual time that the test moves (see virtual_ticks.h).
    platform::Services servicesOnVirtualTime() {
        platform::Services s = fake.services();
        s.gameSocket = &socket;
        return s;
    }
};

} // namespace support
