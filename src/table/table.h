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
    // The seat's score of the hand, as the hand-end frames gave it.
    rt::Long HandScore = 0;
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

    // Display position of the seat that won the hand; -1 none.
    rt::Integer g_iWinnerPos = -1;
    // The hand's kong log: per entry the claim's tile value and, in the claiming
    // seat's column, 1 exposed kong on a discard, 2 added kong, 3 concealed kong.
    rt::Array<rt::Array<rt::Integer, 0, 3>, 0, 15> g_iMeldLog;
    rt::Array<rt::Integer, 0, 15> g_iMeldLogTile;
    rt::Integer g_iMeldLogCount = 0;
    // Gold of the hand per display position; the result sheets fill it.
    rt::Array<double, 0, 3> g_dHandGold;

    // The name of a tile: the rank followed by 条, 万 or 筒 for suit bits 2, 4, 8;
    // 发财 for the honour 6; empty for anything else.
    static QString GetTileName(rt::Integer rank, rt::Integer suitBit);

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
