#include "table_host/kept_codes.h"

#include "platform/private_folder.h"
#include "table_host/host_codes.h"

#include <QByteArray>
#include <QFile>
#include <QLockFile>
#include <QSet>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tablehost {
namespace {

constexpr char kHeader[] = "# orvane-host table codes: <table> <invite code> [<watch code>]";
// Far more than 100 tables' lines: anything larger is not this file.
constexpr qint64 kMaxBytes = 64 * 1024;

QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

bool isCode(const QString& text) {
    if (text.size() != kCodeLength) return false;
    for (const QChar c : text)
        if (c.unicode() > 0x7F || std::strchr(kCodeAlphabet, static_cast<char>(c.unicode())) == nullptr ||
            c.unicode() == 0)
            return false;
    return true;
}

// The file's bytes: a plain file of this user's, open to nobody else, not a link.
std::optional<QByteArray> readPrivateFile(const QString& path, bool* missing, QString* error) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *missing = errno == ENOENT;
        *error = errno == ELOOP ? QStringLiteral("a symbolic link, not the host's file") : systemError();
        return std::nullopt;
    }
    struct stat st {};
    QString why;
    if (::fstat(fd, &st) != 0)
        why = systemError();
    else if (!S_ISREG(st.st_mode))
        why = QStringLiteral("not a plain file");
    else if (st.st_uid != ::getuid())
        why = QStringLiteral("owned by another user");
    else if ((st.st_mode & 077) != 0)
        why = QStringLiteral("its mode is %1, not 0600: others may have read the codes")
                  .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
    else if (st.st_size > kMaxBytes)
        why = QStringLiteral("larger than a codes file is");
    QByteArray bytes;
    if (why.isEmpty()) {
        bytes.resize(static_cast<qsizetype>(st.st_size));
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, static_cast<size_t>(bytes.size() - done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += n;
        }
        if (done != bytes.size()) why = QStringLiteral("cannot be read whole");
    }
    ::close(fd);
    if (!why.isEmpty()) {
        *error = why;
        return std::nullopt;
    }
    return bytes;
}

} // namespace

QString codesFilePath(const QString& dataDir) { return dataDir + QStringLiteral("/table-codes"); }

std::optional<std::vector<TableCodes>> readCodesFile(const QString& path, QString* error) {
    const auto fail = [&](const QString& why) {
        *error = QStringLiteral("%1: %2").arg(path, why);
        return std::nullopt;
    };
    bool missing = false;
    QString why;
    const std::optional<QByteArray> bytes = readPrivateFile(path, &missing, &why);
    if (!bytes) {
        if (missing) return std::vector<TableCodes>{};
        return fail(why);
    }
    QStringList lines = QString::fromLatin1(*bytes).split(u'\n');
    if (lines.size() < 2 || lines.first() != QLatin1String(kHeader))
        return fail(
            QStringLiteral("not a codes file of this host (its first line is not \"%1\")").arg(QLatin1String(kHeader)));
    if (!lines.last().isEmpty()) return fail(QStringLiteral("line %1 is cut short").arg(lines.size()));
    lines.removeFirst();
    lines.removeLast(); // after the last line's end
    std::vector<TableCodes> codes;
    QSet<QString> seen;
    for (const QString& line : lines) {
        const int number = static_cast<int>(codes.size()) + 1;
        const QStringList fields = line.split(u' ');
        const bool shaped = (fields.size() == 2 || fields.size() == 3) && fields[0] == QString::number(number) &&
                            isCode(fields[1]) && (fields.size() == 2 || isCode(fields[2]));
        if (!shaped)
            return fail(
                QStringLiteral("line %1 is not \"%2 <invite code> [<watch code>]\"").arg(number + 1).arg(number));
        TableCodes table{fields[1], fields.value(2)};
        for (const QString& code : {table.invite, table.watch}) {
            if (code.isEmpty()) continue;
            if (seen.contains(code)) return fail(QStringLiteral("line %1 repeats a code").arg(number + 1));
            seen.insert(code);
        }
        codes.push_back(table);
    }
    if (codes.size() > 100) return fail(QStringLiteral("more than 100 tables"));
    return codes;
}

bool writeCodesFile(const QString& path, const std::vector<TableCodes>& codes, QString* error) {
    QByteArray bytes = QByteArray(kHeader) + '\n';
    int number = 0;
    for (const TableCodes& table : codes) {
        bytes += QByteArray::number(++number) + ' ' + table.invite.toLatin1();
        if (!table.watch.isEmpty()) bytes += ' ' + table.watch.toLatin1();
        bytes += '\n';
    }
    QString why;
    if (platform::replacePrivateFile(path, bytes, &why)) return true;
    *error = QStringLiteral("%1: %2").arg(path, why);
    return false;
}

std::optional<std::vector<TableCodes>> keptCodes(const QString& dataDir, int tables, bool drawNew, bool watchCodes,
                                                 QString* error) {
    const QString path = codesFilePath(dataDir);
    std::vector<TableCodes> codes;
    if (!drawNew) {
        std::optional<std::vector<TableCodes>> kept = readCodesFile(path, error);
        if (!kept) return std::nullopt;
        codes = std::move(*kept);
    }
    bool drawn = false;
    while (static_cast<int>(codes.size()) < tables) {
        codes.push_back({makeInviteCode(), {}});
        drawn = true;
    }
    // A table that takes watchers from now on gets its watch code once; it is kept too.
    for (int n = 0; watchCodes && n < tables; ++n) {
        TableCodes& table = codes[static_cast<std::size_t>(n)];
        if (!table.watch.isEmpty()) continue;
        table.watch = makeInviteCode();
        drawn = true;
    }
    if (drawn && !writeCodesFile(path, codes, error)) return std::nullopt;
    codes.resize(static_cast<std::size_t>(tables));
    return codes;
}

std::unique_ptr<QLockFile> holdDataFolder(const QString& dataDir, QString* error) {
    auto lock = std::make_unique<QLockFile>(dataDir + QStringLiteral("/orvane-host.lock"));
    // A lock is stale only when its process is gone, however long the run has been going.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) return lock;
    if (lock->error() == QLockFile::LockFailedError) {
        qint64 pid = 0;
        QString machine, program;
        const bool known = lock->getLockInfo(&pid, &machine, &program);
        *error =
            known ? QStringLiteral("another orvane-host (process %1) serves the data folder %2").arg(pid).arg(dataDir)
                  : QStringLiteral("another orvane-host serves the data folder %1").arg(dataDir);
    } else {
        *error = QStringLiteral("the data folder's lock file cannot be made in %1").arg(dataDir);
    }
    return nullptr;
}

} // namespace tablehost
