// The invite link a table host prints for each of its tables,
// orvane://HOST:PORT/CODE: where the table is and the code that seats a person
// there (the lobby's token). Reading one checks each field as the lobby checks its
// options, so a bad link is refused before anything starts.
#pragma once

#include <QString>

#include <optional>

namespace lobbyapp {

inline constexpr int kDefaultJoinPort = 7600;

struct InviteLink {
    QString host;
    int port = kDefaultJoinPort;
    QString code;
};

// The link's fields, or nothing with `error` saying what is wrong with it.
std::optional<InviteLink> readInviteLink(const QString& text, QString* error);

} // namespace lobbyapp
