// Subsystem 1, the client shell and server connection: the module state of its
// parts under the system's names, and its procedures as members. The procedures
// are implemented in one file per group (send_path.cpp, receive.cpp, ...).
#pragma once

#include "runtime/runtime.h"

#include <QString>

class Client;

namespace shell {

class Shell {
public:
    explicit Shell(Client& client);

    // --- Command frames and the send path -------------------------------------

    // --- Receive ring and frame intake ----------------------------------------

    // --- User information record ----------------------------------------------

    // --- General helpers --------------------------------------------------------
    // (the stateless helpers are in shell/general.h)

    // Wealth multiple of each seat, by display position.
    rt::Array<rt::Long, 0, 3> g_lSeatWealth;

    // Blocks for seconds (to the nearest millisecond); no events run meanwhile.
    void SleepSeconds(float seconds);
    // Lets pending events run, again and again, until more than seconds have passed
    // on the monotonic clock.
    void WaitSeconds(float seconds);
    // The smallest positive value of g_lSeatWealth, 0 when none is positive.
    rt::Long MinPositiveWealth() const;

    // --- Picture resources and window shell ------------------------------------

    // --- Main scheduler ---------------------------------------------------------

    // --- Start-up and the lobby command line ----------------------------------

    // --- SOCKS5 proxy and reconnection ----------------------------------------

    // --- Lobby window link and lobby messages ----------------------------------

    // --- Leaving the table and shutdown ---------------------------------------

private:
    Client& m_client;
};

} // namespace shell
