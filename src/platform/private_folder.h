// A folder of the user's own, mode 0700: the lobby link's sockets and the player's
// data folder live in one.
#pragma once

#include <QString>

#include <sys/types.h>

namespace platform {

struct PrivateFolderRule {
    // Missing folders above it are made too (mode 0700), as the data folders' rule asks.
    bool makeParents = false;
    // An existing folder of the user's with another mode: set to 0700, or refused.
    bool setWrongMode = false;
};

// Makes `path` with mode 0700 when it is missing (whatever the umask). An existing
// one must be a real folder, not a symbolic link, owned by `uid`. False, with the
// path and the reason in `error`, when the folder cannot be used.
bool preparePrivateFolder(const QString& path, uid_t uid, PrivateFolderRule rule, QString* error = nullptr);

} // namespace platform
