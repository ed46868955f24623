#include "platform/qt_program_folder.h"

#include "platform/private_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <unistd.h>

namespace platform {

namespace {

// The client counts as installed when the install's marker lies beside it, or when
// the user cannot write its folder.
bool looksInstalled(const QString& folder) {
    if (QFileInfo::exists(QDir(folder).filePath(QString::fromLatin1(ProgramFolder::kInstalledMarker)))) return true;
    return ::access(QFile::encodeName(folder).constData(), W_OK) != 0;
}

// A folder the client can make files in.
bool writableFolder(const QString& folder) {
    return QFileInfo(folder).isDir() && ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

} // namespace

QString playerDataFolder(const QString& xdgDataHome, const QString& home) {
    if (QDir::isAbsolutePath(xdgDataHome)) return QDir::cleanPath(xdgDataHome + QStringLiteral("/orvane"));
    if (QDir::isAbsolutePath(home)) return QDir::cleanPath(home + QStringLiteral("/.local/share/orvane"));
    return {};
}

bool preparePlayerFolder(const QString& path, uid_t uid, QString* error) {
    return preparePrivateFolder(path, uid, {.makeParents = true, .setWrongMode = true}, error);
}

QtProgramFolder::QtProgramFolder() : QtProgramFolder(QCoreApplication::applicationDirPath()) {}

QtProgramFolder::QtProgramFolder(const QString& executableFolder) {
    // The program's own files (quick phrases, pictures, sounds) always come from beside the program.
    m_installed = QDir(executableFolder).absolutePath();
    const QString home = qEnvironmentVariable("ORVANE_HOME");
    if (!home.isEmpty()) {
        m_player = QDir(home).absolutePath();
        m_isInstalled = m_player != m_installed;
        if (!writableFolder(m_player)) {
            m_unsaved = QStringLiteral("ORVANE_HOME %1 cannot be written").arg(m_player);
            sayUnsaved();
        }
        return;
    }
    m_isInstalled = looksInstalled(m_installed);
    if (!m_isInstalled) {
        m_player = m_installed;
        return;
    }
    const QString folder = playerDataFolder(qEnvironmentVariable("XDG_DATA_HOME"), qEnvironmentVariable("HOME"));
    QString why = QStringLiteral("neither XDG_DATA_HOME nor HOME names a folder");
    if (!folder.isEmpty() && preparePlayerFolder(folder, ::getuid(), &why)) {
        m_player = folder;
        return;
    }
    m_unsaved = QStringLiteral("no folder of the player's own (%1)").arg(why);
    sayUnsaved();
}

void QtProgramFolder::sayUnsaved() const {
    // The table is still played; only what would be saved is lost, and the player is
    // told (here, and in the table's system box once it shows).
    std::fprintf(stderr, "orvane: %s: this run saves no round history, photos or video setting\n",
                 qPrintable(m_unsaved));
    std::fflush(stderr);
}

} // namespace platform
