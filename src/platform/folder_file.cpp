#include "platform/folder_file.h"

#include <QFile>

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// What the file's status says of it; nullopt when it may be used.
std::optional<FileSkip> judge(const struct stat& info, FileKeeper keeper) {
    if (S_ISLNK(info.st_mode)) return FileSkip::Link;
    if (!S_ISREG(info.st_mode)) return FileSkip::NotAFile;
    if (keeper == FileKeeper::Player && info.st_uid != ::geteuid()) return FileSkip::OtherUser;
    return std::nullopt;
}

} // namespace

OpenedFile::OpenedFile(OpenedFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_size(other.m_size), m_missing(other.m_missing),
      m_skipped(other.m_skipped) {}

OpenedFile& OpenedFile::operator=(OpenedFile&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_size = other.m_size;
        m_missing = other.m_missing;
        m_skipped = other.m_skipped;
    }
    return *this;
}

OpenedFile::~OpenedFile() {
    if (m_fd >= 0) ::close(m_fd);
}

OpenedFile OpenedFile::opened(int fd, qint64 size) {
    OpenedFile f;
    f.m_fd = fd;
    f.m_size = size;
    return f;
}

OpenedFile OpenedFile::missing() {
    OpenedFile f;
    f.m_missing = true;
    return f;
}

OpenedFile OpenedFile::failed() { return {}; }

OpenedFile OpenedFile::skippedAs(FileSkip why) {
    OpenedFile f;
    f.m_skipped = why;
    return f;
}

OpenedFile openForReading(const QString& path, FileKeeper keeper) {
    if (path.isEmpty()) return OpenedFile::missing();
    int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
    if (keeper == FileKeeper::Player) flags |= O_NOFOLLOW;
    const QByteArray native = QFile::encodeName(path);
    int fd = -1;
    do { fd = ::open(native.constData(), flags); } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return OpenedFile::missing();
        if (errno == ELOOP && keeper == FileKeeper::Player) return OpenedFile::skippedAs(FileSkip::Link);
        return OpenedFile::failed();
    }
    struct stat info {};
    const bool known = ::fstat(fd, &info) == 0;
    const std::optional<FileSkip> why = known ? judge(info, keeper) : std::nullopt;
    if (!known || why) {
        ::close(fd);
        return why ? OpenedFile::skippedAs(*why) : OpenedFile::failed();
    }
    return OpenedFile::opened(fd, static_cast<qint64>(info.st_size));
}

std::optional<FileSkip> unusableFile(const QString& path, FileKeeper keeper) {
    struct stat info {};
    const QByteArray native = QFile::encodeName(path);
    if (path.isEmpty() || ::lstat(native.constData(), &info) != 0) return std::nullopt;
    // An installed file may be a link; what it names counts.
    if (keeper == FileKeeper::Install && S_ISLNK(info.st_mode) && ::stat(native.constData(), &info) != 0)
        return std::nullopt;
    return judge(info, keeper);
}

bool preparePlayersFolder(const QString& path, std::optional<FileSkip>* skipped) {
    if (skipped) skipped->reset();
    if (path.isEmpty()) return false;
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0) {
        if (errno != ENOENT) return false;
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) return false;
        if (::lstat(native.constData(), &info) != 0) return false;
    }
    std::optional<FileSkip> why;
    if (S_ISLNK(info.st_mode))
        why = FileSkip::Link;
    else if (!S_ISDIR(info.st_mode))
        why = FileSkip::NotAFolder;
    else if (info.st_uid != ::geteuid())
        why = FileSkip::OtherUser;
    if (skipped) *skipped = why;
    return !why;
}

bool writeAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        done += put;
    }
    return true;
}

} // namespace platform
