// What the join window remembers between runs: host, port and the player's name,
// and the invite code only when the player asks for it. Kept in
// $XDG_CONFIG_HOME/orvane/join.ini (else ~/.config/orvane/join.ini), the player's
// alone (mode 0600), written whole to a new file that then takes the old one's
// place, never through a link.
#pragma once

#include "lobby/invite_link.h"

#include <QString>

namespace lobbyapp {

struct JoinSettings {
    QString host;
    int port = kDefaultJoinPort;
    QString name;
    bool rememberCode = false;
    QString code; // kept only with rememberCode

    // The file's path for this user.
    static QString defaultPath();
    // What the file at `path` holds; defaults when there is none, or when it is not
    // a plain file of this user's (then `error` says why it was passed over).
    static JoinSettings load(const QString& path, QString* error = nullptr);
    // Writes the settings to `path`; false with `error` when they cannot be kept.
    bool save(const QString& path, QString* error = nullptr) const;
};

} // namespace lobbyapp
