// The program folder of the running client, decided once at start-up:
// - $ORVANE_HOME set: that folder, made absolute, takes the player's files (the tests'
//   real processes use it); the program's own files still come from beside the program;
// - run from a build folder (no marker, a folder the user can write): the executable's
//   folder is the installed folder and takes the player's files too;
// - installed (the empty marker ProgramFolder::kInstalledMarker beside the executable,
//   or a folder the user cannot write; root writes any folder, hence the marker): the
//   player's files go to the player's own data folder (playerDataFolder), made 0700 and
//   refused when it is a link, not a folder or another user's (preparePlayerFolder).
//   Without a usable one (or with an $ORVANE_HOME that cannot be written) the client
//   says so in one line on standard error and once in the table's system box
//   (unsavedReason), saves nothing and plays on.
#pragma once

#include "platform/platform.h"

#include <sys/types.h>

namespace platform {

// The player's own data folder: $XDG_DATA_HOME/orvane, else $HOME/.local/share/orvane;
// a variable that is not an absolute path counts as unset. Empty when neither names one.
QString playerDataFolder(const QString& xdgDataHome, const QString& home);

// Makes `path` with mode 0700 when it is missing (missing folders above it too, 0700
// as well). An existing one must be a real folder, not a symbolic link, owned by
// `uid`; a wrong mode of it is set to 0700. False, with the path and the reason in
// `error`, when the folder cannot be used.
bool preparePlayerFolder(const QString& path, uid_t uid, QString* error = nullptr);

class QtProgramFolder : public ProgramFolder {
public:
    // Decided once, here, from the environment: absolute paths, so later changes of
    // the current directory move nothing. A client whose player's folder cannot be
    // used or written says so in one line on standard error and saves nothing.
    QtProgramFolder();
    // The same for a client whose executable lies in `executableFolder`.
    explicit QtProgramFolder(const QString& executableFolder);

    QString installedFolder() const override { return m_installed; }
    QString playerFolder() const override { return m_player; }
    // Whether the player's files are kept apart from the installed folder.
    bool installed() const { return m_isInstalled; }
    QString unsavedReason() const override { return m_unsaved; }

private:
    void sayUnsaved() const;

    QString m_installed;
    QString m_player;
    QString m_unsaved;
    bool m_isInstalled = false;
};

} // namespace platform
