#include "platform/platform.h"

#include <QFileInfo>

namespace platform {

namespace {

// windowsPath under base, with "/" separators; base itself for an empty path.
QString under(const QString& base, const QString& windowsPath) {
    QString relative = windowsPath;
    relative.replace(u'\\', u'/');
    while (relative.startsWith(u'/')) relative.remove(0, 1);
    if (relative.isEmpty()) return base;
    return base.endsWith(u'/') ? base + relative : base + u'/' + relative;
}

} // namespace

QString ProgramFolder::installedPath(const QString& windowsPath) const { return under(installedFolder(), windowsPath); }

QString ProgramFolder::playerPath(const QString& windowsPath) const {
    const QString folder = playerFolder();
    return folder.isEmpty() ? QString() : under(folder, windowsPath);
}

QString ProgramFolder::readPath(const QString& windowsPath, std::optional<FileSkip>* skippedOwn) const {
    if (skippedOwn) skippedOwn->reset();
    const QString own = playerPath(windowsPath);
    if (!own.isEmpty()) {
        const std::optional<FileSkip> why = unusableFile(own, FileKeeper::Player);
        if (!why && QFileInfo::exists(own)) return own;
        if (skippedOwn) *skippedOwn = why;
    }
    return installedPath(windowsPath);
}

FileKeeper ProgramFolder::keeperOf(const QString& path) const {
    QString folder = playerFolder();
    if (folder.isEmpty()) return FileKeeper::Install;
    if (!folder.endsWith(u'/')) folder += u'/';
    return path.startsWith(folder) ? FileKeeper::Player : FileKeeper::Install;
}

} // namespace platform
