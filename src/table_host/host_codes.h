// The host's login gate, in the parts that need no socket: the invite codes (made
// from the system's random source, compared in constant time) and the reading of
// a login frame's account and credential. The credential is a table's invite code, or
// `<watch code>:<user id>` for a watcher of the seated person with that user id (a
// watch code is made as an invite code is).
#pragma once

#include "protocol/command_frame.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>

namespace tablehost {

// Letters and digits that cannot be taken for one another when read aloud or
// typed from a screen (no 0/O, 1/I/L).
inline constexpr char kCodeAlphabet[] = "23456789ABCDEFGHJKMNPQRSTUVWXYZ";
// Ten characters of 31: more than 49 bits.
constexpr int kCodeLength = 10;

// A new invite code from the system's random source.
QString makeInviteCode();

// Whether `given` is `code`: every byte of `code` is looked at whatever `given`
// holds, so the time taken tells nothing of how much of it was right.
bool sameCode(QByteArrayView given, QByteArrayView code);

// A login's (or reconnection's) credential: the code as given (upper case), and
// the watched person's user id when it names one.
struct Credential {
    QByteArray code;
    std::optional<double> watchUserId;
};
// Empty when the credential is not a code with an optional `:<user id>`.
std::optional<Credential> readCredential(const protocol::CommandFrame& frame);

// The login's account: 1..16 printable ASCII characters, no `$`, neither starting
// nor ending with a blank (what the login frame carries and the lobby takes; the
// client finds its seat by its name as it is, so `bob ` would be another person
// than `bob` by one invisible character). Empty when the frame's account is
// anything else.
std::optional<QString> readAccount(const protocol::CommandFrame& frame);

// A reconnection's id, as the client copies it: four bytes, the low one first.
std::uint32_t readReconnectId(const protocol::CommandFrame& frame);

} // namespace tablehost
