// Subsystem 2, the table model and hand flow: the per-seat records of the table.
#pragma once

#include "runtime/runtime.h"

#include <QString>

class Client;

namespace table {

// One seat of the table, by display position (0 = the local player).
struct Player {
    // The seat as a seat bit 1, 2, 4 or 8; 0 while unknown.
    rt::Byte SeatBit = 0;
    // The account name (the local player's from the lobby command line).
    QString Name;
};

class Table {
public:
    explicit Table(Client& client);

    rt::Array<Player, 0, 3> Players;

    // Tile picture of the last discard, and the picture the blink showed last; -1 none.
    rt::Integer g_iLastDiscardImage = -1;
    rt::Integer g_iBlinkImage = -1;
    // -1 while a claim speech bubble is shown (the scheduler hides it after 40 ticks).
    rt::Integer g_bBubbleShown = 0;
    // -1 after the player panels were laid out (completed by the table layout's work).
    rt::Integer g_bTableFresh = 0;

    // Puts every table display back to its state between hands.
    void ResetTableDisplay();
    // Clears the per-hand data of the players and the wall.
    void ResetHandData();
    // Lay out the player panels and the table at start-up.
    void LayoutPlayerPanels();
    void LayoutTable();

private:
    [[maybe_unused]] Client& m_client;
};

} // namespace table
