// Subsystem 3, the server command dispatcher: the table state that its command
// handlers keep.
#pragma once

#include "runtime/runtime.h"

class Client;

namespace dispatch {

class Dispatch {
public:
    explicit Dispatch(Client& client);

    // -1 from a hand start until the hand ends.
    rt::Integer g_bHandRunning = 0;

private:
    [[maybe_unused]] Client& m_client;
};

} // namespace dispatch
