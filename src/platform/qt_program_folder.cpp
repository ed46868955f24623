#include "platform/qt_program_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Makes each missing folder from the top down to `path`, mode 0700 as the data
// folders' rule asks.
bool makeMissingFolders(const QString& path) {
    if (QFileInfo::exists(path)) return true;
    const QString parent = QFileInfo(path).path();
    if (parent != path && !makeMissingFolders(parent)) return false;
    return ::mkdir(QFile::encodeName(path).constData(), 0700) == 0 || errno == EEXIST;
}

// The client counts as installed when the install's marker lies beside it, or when
// the user cannot write its folder.
bool looksInstalled(const QString& folder) {
    if (QFileInfo::exists(QDir(folder).filePath(QString::fromLatin1(ProgramFolder::kInstalledMarker)))) return true;
    return ::access(QFile::encodeName(folder).constData(), W_OK) != 0;
}

} // namespace

QString playerDataFolder(const QString& xdgDataHome, const QString& home) {
    if (QDir::isAbsolutePath(xdgDataHome)) return QDir::cleanPath(xdgDataHome + QStringLiteral("/orvane"));
    if (QDir::isAbsolutePath(home)) return QDir::cleanPath(home + QStringLiteral("/.local/share/orvane"));
    return {};
}

bool preparePlayerFolder(const QString& path, uid_t uid, QString* error) {
    auto fail = [&](const QString& why) {
        if (error) *error = path + QStringLiteral(": ") + why;
        return false;
    };
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0) {
        if (errno != ENOENT) return fail(systemError());
        if (!makeMissingFolders(QFileInfo(path).path())) return fail(systemError());
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) return fail(systemError());
        if (::lstat(native.constData(), &st) != 0) return fail(systemError());
    }
    if (S_ISLNK(st.st_mode)) return fail(QStringLiteral("a symbolic link, not a folder"));
    if (!S_ISDIR(st.st_mode)) return fail(QStringLiteral("not a folder"));
    if (st.st_uid != uid) return fail(QStringLiteral("owned by another user"));
    // The umask may have taken bits away, or the folder was made by hand: it is the
    // player's own, so its mode is set.
    if ((st.st_mode & 07777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        return fail(QStringLiteral("mode is not 0700 and cannot be set: ") + systemError());
    return true;
}

QtProgramFolder::QtProgramFolder() : QtProgramFolder(QCoreApplication::applicationDirPath()) {}

QtProgramFolder::QtProgramFolder(const QString& executableFolder) {
    const QString home = qEnvironmentVariable("ORVANE_HOME");
    if (!home.isEmpty()) {
        m_installed = m_player = QDir(home).absolutePath();
        return;
    }
    m_installed = QDir(executableFolder).absolutePath();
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
    // The table is still played; only what would be saved is lost, and the player is told.
    std::fprintf(stderr,
                 "orvane: no folder of the player's own (%s): this run saves no round history, photos or "
                 "video setting\n",
                 qPrintable(why));
    std::fflush(stderr);
}

} // namespace platform
