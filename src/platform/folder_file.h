// Files of the program folders opened the one way. Whatever lies where the client
// reads, it never blocks (a FIFO or a device named like a setting would stop the
// client before any window) and only a regular file is read. In the player's folder,
// which the player, another program or once another user may have filled, a file
// counts only when it is the player's own (the effective user's) and not a symbolic
// link, and nothing is written through a link or into another user's file or folder.
// The installed folder is the install's: its links are followed (the demo client's
// files are links to the client's) and its owner is whoever installed it.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace platform {

// Whose folder a file lies in, and so what it must be to be used.
enum class FileKeeper {
    Install, // the installed folder
    Player,  // the player's folder (the one folder of a build folder, or $ORVANE_HOME)
};

// Why something that lies where the client reads or writes was left alone.
enum class FileSkip {
    Link,       // a symbolic link
    NotAFile,   // a FIFO, a socket, a device or a folder where a file is read
    NotAFolder, // anything but a folder where a folder is written
    OtherUser,  // a file or folder of another user
};

// A file opened for reading: its descriptor (closed when this goes), or why not.
class OpenedFile {
public:
    OpenedFile() = default;
    OpenedFile(OpenedFile&& other) noexcept;
    OpenedFile& operator=(OpenedFile&& other) noexcept;
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;
    ~OpenedFile();

    static OpenedFile opened(int fd, qint64 size);
    static OpenedFile missing();
    static OpenedFile failed();
    static OpenedFile skippedAs(FileSkip why);

    int fd() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }
    // The size the file had when it was opened.
    qint64 size() const { return m_size; }
    // Nothing lies there (or a folder on the way is missing).
    bool isMissing() const { return m_missing; }
    // Something lies there that is not to be read.
    std::optional<FileSkip> skipped() const { return m_skipped; }

private:
    int m_fd = -1;
    qint64 m_size = 0;
    bool m_missing = false;
    std::optional<FileSkip> m_skipped;
};

// Opens `path` for reading without blocking (O_NONBLOCK) and, for a player's file,
// without following a link (O_NOFOLLOW); then fstat: a regular file, and for a
// player's file one the effective user owns. Nothing else is read.
OpenedFile openForReading(const QString& path, FileKeeper keeper);

// What openForReading would say of what lies at `path` now, looked at without opening
// it: nullopt when nothing is there or a usable file is. A writer asks before it
// replaces a file (and never replaces a link).
std::optional<FileSkip> unusableFile(const QString& path, FileKeeper keeper);

// A folder of the player's folder that the client writes into (photo\): made, mode
// 0700, when missing. True when it is a real folder of the effective user's; else
// false, with why in `skipped` when something else lies there (nothing is then
// written into it), or without when it cannot be made.
bool preparePlayersFolder(const QString& path, std::optional<FileSkip>* skipped = nullptr);

// Writes all of `bytes` to the descriptor (again after an interrupted write); false
// when the file takes no more.
bool writeAll(int fd, const QByteArray& bytes);

} // namespace platform
