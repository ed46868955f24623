// The onlooker view: watching a table instead of playing at it.
#pragma once

#include "table/table.h"

class Client;

namespace onlooker {

class Onlooker {
public:
    explicit Onlooker(Client& client);

    // Seats the four watched players from the four stored user-information frames
    // (completed by the onlooker view's work).
    void LoadTableUsers();

    // The watching twins of the table's draw, discard and claim routines (completed
    // by the onlooker view's work).
    void OnlookerDraw(rt::Byte seatBit, rt::Byte mode, table::Values& values);
    void OnlookerDiscard(rt::Byte seatBit, rt::Integer tile);
    void OnlookerApplyClaim(rt::Integer operation, rt::Byte seatBit, table::ClaimTiles& tiles);

private:
    [[maybe_unused]] Client& m_client;
};

} // namespace onlooker
