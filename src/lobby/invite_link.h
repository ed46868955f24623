// The invite link a table host prints for each of its tables,
// orvane://HOST:PORT/CODE: where the table is and the code that seats a person
// there (the lobby's token). A watch link, orvane://HOST:PORT/WATCHCODE:USERID,
// watches the seated person of that user id: its code (the token) is the whole
// WATCHCODE:USERID. Reading one checks each field as the lobby checks its options,
// so a bad link is refused before anything starts.
#pragma once

#include <QString>

#include <optional>

namespace lobbyapp {

inline constexpr int kDefaultJoinPort = 7600;

struct InviteLink {
    QString host;
    int port = kDefaultJoinPort;
    QString code;
    bool operator==(const InviteLink&) const = default;
};

// The link's fields, or nothing with `error` saying what is wrong with it.
std::optional<InviteLink> readInviteLink(const QString& text, QString* error);

// The user id a watch link's code names (WATCHCODE:USERID, 1 to 15 digits after the
// `:`), or nothing for any other code.
std::optional<QString> watchedUserId(const QString& code);

} // namespace lobbyapp
