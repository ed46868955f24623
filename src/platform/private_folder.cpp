#include "platform/private_folder.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Makes each missing folder from the top down to `path`, mode 0700.
bool makeMissingFolders(const QString& path) {
    if (QFileInfo::exists(path)) return true;
    const QString parent = QFileInfo(path).path();
    if (parent != path && !makeMissingFolders(parent)) return false;
    return ::mkdir(QFile::encodeName(path).constData(), 0700) == 0 || errno == EEXIST;
}

} // namespace

bool preparePrivateFolder(const QString& path, uid_t uid, PrivateFolderRule rule, QString* error) {
    auto fail = [&](const QString& why) {
        if (error) *error = path + QStringLiteral(": ") + why;
        return false;
    };
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    bool made = false;
    if (::lstat(native.constData(), &st) != 0) {
        if (errno != ENOENT) return fail(systemError());
        if (rule.makeParents && !makeMissingFolders(QFileInfo(path).path())) return fail(systemError());
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) return fail(systemError());
        if (::lstat(native.constData(), &st) != 0) return fail(systemError());
        made = true;
    }
    if (S_ISLNK(st.st_mode)) return fail(QStringLiteral("a symbolic link, not a folder"));
    if (!S_ISDIR(st.st_mode)) return fail(QStringLiteral("not a folder"));
    if (st.st_uid != uid) return fail(QStringLiteral("owned by another user"));
    if ((st.st_mode & 07777) == 0700) return true;
    // The umask may have taken bits away from a folder just made; a folder found is
    // set only where the rule says so.
    if (!made && !rule.setWrongMode) return fail(QStringLiteral("mode is not 0700"));
    if (::chmod(native.constData(), 0700) != 0)
        return fail(QStringLiteral("mode is not 0700 and cannot be set: ") + systemError());
    return true;
}

bool replacePrivateFile(const QString& path, const QByteArray& bytes, QString* error) {
    auto fail = [&](const QString& why) {
        if (error) *error = why;
        return false;
    };
    const QByteArray target = QFile::encodeName(path);
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporary = target + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return fail(systemError());
    bool written = ::fchmod(fd, 0600) == 0;
    for (qsizetype done = 0; written && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        written = n > 0;
        done += n > 0 ? n : 0;
    }
    written = written && ::fsync(fd) == 0;
    const QString why = systemError();
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temporary.constData(), target.constData()) != 0) {
        const QString reason = written && closed ? systemError() : why;
        ::unlink(temporary.constData());
        return fail(reason);
    }
    // The rename itself on the disk: the folder's entry.
    if (const int folder =
            ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

} // namespace platform
