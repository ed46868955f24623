// A folder of the user's own, mode 0700: the lobby link's sockets and the player's
// data folder live in one.
#pragma once

#include <QByteArray>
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

// Puts `bytes` at `path` as a file of the user's alone (mode 0600): written to a new
// file beside it and renamed into place once on the disk, so a stop half-way leaves
// the old file whole, and a link at the path is replaced, never written through.
// False, with the reason (without the path) in `error`, when it cannot.
bool replacePrivateFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);

} // namespace platform
