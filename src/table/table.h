// Subsystem 2, the table model and hand flow: the per-seat records of the table.
#pragma once

#include "runtime/runtime.h"

class Client;

namespace table {

// One seat of the table, by display position (0 = the local player).
struct Player {
    // The seat as a seat bit 1, 2, 4 or 8; 0 while unknown.
    rt::Byte SeatBit = 0;
};

class Table {
public:
    explicit Table(Client& client);

    rt::Array<Player, 0, 3> Players;

    // Puts every table display back to its state between hands.
    void ResetTableDisplay();

private:
    [[maybe_unused]] Client& m_client;
};

} // namespace table
