// Who sits where: the display position of a seat bit, the seat bits through the seat
// change, and the display position of a player known by account. The seat change (Dispatcher::StartPendingSeatShuffle,
// at the ready) clears the bits; the next four seat names (Dispatcher::OnSeatName)
// seat everyone anew.
#include "table/table.h"

#include "client/client.h"
#include "shell/general.h"

namespace table {

namespace {

// The display position of seatBit at a table seen from ownSeatBit.
int viewFrom(rt::Byte ownSeatBit, rt::Byte seatBit) {
    return (shell::SeatBitIndex(ownSeatBit) + 4 - shell::SeatBitIndex(seatBit)) & 3;
}

} // namespace

int Table::viewOfSeat(rt::Byte seatBit) const { return viewFrom(Players[0].SeatBit, seatBit); }

void Table::ClearSeatBitsForSeatChange() {
    if (Players[0].SeatBit != 0) m_ownSeatBeforeChange = Players[0].SeatBit;
    for (Player& p : Players) p.SeatBit = 0;
}

void Table::ForgetSeating() {
    m_ownSeatBeforeChange = 0;
    for (Player& p : Players) p.SeatBit = 0;
}

rt::Byte Table::OwnSeatShown() const { return Players[0].SeatBit != 0 ? Players[0].SeatBit : m_ownSeatBeforeChange; }

int Table::shownViewOfSeat(rt::Byte seatBit) const { return viewFrom(OwnSeatShown(), seatBit); }

int Table::viewOfPlayer(const QString& account) const {
    if (account.isEmpty()) return 0;
    for (int p = 1; p <= 3; ++p)
        if (Players[p].Name == account) return p;
    return 0;
}

} // namespace table
