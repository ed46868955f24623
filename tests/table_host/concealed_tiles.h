// What a connection may learn of the other seats' concealed tiles before a hand's
// reveal: nothing. A deal or draw frame for another seat names no tile, another
// seat's concealed kong names none (it lies face down), and another seat's snapshot
// names none of its concealed tiles; the reveal frames (15) show them at the hand's end. The own seat is the one the
// seat names give the account, hand by hand (the seats change after the first).
#pragma once

#include "host_processes.h"
#include "protocol/command_catalogue.h"
#include "table_engine/table_engine.h"

#include <QByteArray>

#include <string>
#include <vector>

namespace hosttest {

// The first frame of `frames` (all sent to one connection, whose person is `account`,
// at `seatBit` until seat names say otherwise) that names a concealed tile of another
// seat, described; empty when none does. A watcher has no seat of its own: with an empty
// `account` every seat is another's.
inline std::string concealedTileFault(const std::vector<QByteArray>& frames, const QString& account, int seatBit = 0) {
    namespace off = protocol::frame_offset;
    namespace layout = protocol::layout;
    int ownSeatBit = seatBit;
    for (std::size_t n = 0; n < frames.size(); ++n) {
        const QByteArray& f = frames[n];
        const int command = static_cast<unsigned char>(f[off::kCmdLow]);
        const int seat = static_cast<unsigned char>(f[off::kSeatBit]);
        if (command == protocol::CmdSeatName && seatNameOf(f) == account) ownSeatBit = seat;
        if (seat == ownSeatBit) continue;
        const auto at = [&](int i) { return static_cast<unsigned char>(f[i]); };
        if (command == protocol::CmdDealFour || command == protocol::CmdDrawTile) {
            for (int i = off::kValues; i < off::kValues + 8; ++i)
                if (at(i) != 0)
                    return "frame " + std::to_string(n) + " (command " + std::to_string(command) + ") names seat bit " +
                           std::to_string(seat) + "'s tile";
        }
        if (command == protocol::CmdOperation && hosttest::valueOf(f, 0) == protocol::OpConcealedKong)
            for (int i = 1; i < 4; ++i)
                if (hosttest::valueOf(f, i) != 0 && hosttest::valueOf(f, i) != tableengine::kFaceDownTile)
                    return "frame " + std::to_string(n) + " names seat bit " + std::to_string(seat) +
                           "'s concealed kong";
        if (command == protocol::CmdTableSnapshot) {
            for (int i = layout::kSnapshotTiles; i + 1 <= layout::kSnapshotTilesLast; i += 2)
                if ((at(i) & 0xF0) == layout::kSnapshotConcealedTag && at(i + 1) != 0)
                    return "snapshot frame " + std::to_string(n) + " names seat bit " + std::to_string(seat) +
                           "'s concealed tile";
        }
    }
    return {};
}

} // namespace hosttest
