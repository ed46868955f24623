// What a scripted game server sends to seat a client and deal it a hand, for tests
// that play a table frame by frame against the real client.
#pragma once

#include "protocol/command_catalogue.h"
#include "protocol/user_info.h"

#include <QString>

#include <array>
#include <vector>

namespace support {

// Thirteen tile codes for each seat.
using SeatHands = std::array<std::array<rt::Integer, 13>, 4>;

// The sample hands that dealtHand() deals.
const SeatHands& sampleHands();

// A seat's profile: the account, its nickname in capitals, a title, an avatar by the
// seat, 3000 gold, a level name and a user id.
protocol::UserInfo seatProfile(const QString& account, int seat);

// Accepted at the table as seat `own`: the four seat names, the own profile, the four profiles.
std::vector<protocol::CommandFrame> seatingFrames(const std::array<QString, 4>& accounts, int own);

// A hand as seat `own` receives it up to the dealer's first draw: round setup and
// start (wild tile 0x23), then the sample hands dealt from the dealer's seat on,
// three rounds of four and one tile each; other seats' tiles unnamed (0).
std::vector<protocol::CommandFrame> dealtHand(int dealer, int own);

} // namespace support
