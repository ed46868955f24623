#include "table_host/host_database.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tablehost {
namespace {

constexpr char kPostgresScheme[] = "postgresql";
constexpr int kPostgresPort = 5432;
// How long a statement waits for another host's write to the same SQLite file: the
// host has one thread, so a busy file is a failed step (tried again later), never a
// stopped host.
constexpr int kBusyWaitMs = 200;
// How long a PostgreSQL server that does not answer is waited for (libpq's least).
constexpr int kConnectSeconds = 2;
// PostgreSQL's limits on each statement of the host's one thread: a row another
// host holds is waited for a second, any statement three, and a session left inside
// a transaction (its host stopped or cut off) is ended by the server after ten.
constexpr int kLockWaitMs = 1000;
constexpr int kStatementMs = 3000;
constexpr int kIdleInTransactionMs = 10000;
// A server gone without a word is found by keep-alive probes on an idle link, and
// by the time unacknowledged data may wait.
constexpr int kKeepAliveIdleSeconds = 30, kKeepAliveIntervalSeconds = 10, kKeepAliveProbes = 3;
constexpr int kUnacknowledgedMs = 30000;
// PRAGMA synchronous's answer for FULL.
constexpr int kFullSync = 2;

QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

QString describe(const QSqlError& error) {
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    return text.simplified();
}

bool fail(QString* error, const QString& why) {
    if (error) *error = why;
    return false;
}

bool isServerUrl(const QString& target) { return target.contains(QStringLiteral("://")); }

// What a server URL holds between "://" and its last "@" (the user and password, as
// the operator wrote them, reserved characters and all); empty when it has no "@".
QString userPart(const QString& target) {
    const qsizetype start = target.indexOf(QStringLiteral("://")) + 3;
    const qsizetype at = target.lastIndexOf(u'@');
    return at < start ? QString() : target.mid(start, at - start);
}

struct ServerAddress {
    QString user;
    QString password;
    QString host;
    int port = kPostgresPort;
    QString database;
};

// The parts of "postgresql://user[:password]@host[:port]/database"; false with the
// reason when the URL is not of that form. (QUrl's own messages repeat the URL,
// password and all: they are never passed on.)
bool readServerUrl(const QString& target, ServerAddress* address, QString* why) {
    // The URL's own parser would take the first of these as the user part's end, and
    // the rest of the password for the server, port or database.
    if (userPart(target).contains(QRegularExpression(QStringLiteral("[/?#@]"))))
        return fail(why, QStringLiteral("a user or password holding @, /, ? or # is written percent-encoded in the URL"
                                        " (%40, %2F, %3F, %23)"));
    const QUrl url(target, QUrl::StrictMode);
    if (!url.isValid()) return fail(why, QStringLiteral("not a valid URL"));
    if (url.scheme() != QLatin1String(kPostgresScheme))
        return fail(why, QStringLiteral("only postgresql:// URLs or a file are databases"));
    address->user = url.userName(QUrl::FullyDecoded);
    address->password = url.password(QUrl::FullyDecoded);
    address->host = url.host(QUrl::FullyDecoded);
    address->port = url.port(kPostgresPort);
    address->database = url.path(QUrl::FullyDecoded).mid(1);
    if (address->user.isEmpty()) return fail(why, QStringLiteral("the URL names no user"));
    if (address->host.isEmpty()) return fail(why, QStringLiteral("the URL names no server"));
    if (address->database.isEmpty() || address->database.contains(QLatin1Char('/')))
        return fail(why, QStringLiteral("the URL names no database (postgresql://user@host/database)"));
    if (url.hasQuery() || url.hasFragment())
        return fail(why, QStringLiteral("the URL has options this host does not take"));
    return true;
}

// Makes each missing folder from the top down to `path`, mode 0700.
bool makeMissingFolders(const QString& path) {
    if (QFileInfo::exists(path)) return true;
    const QString parent = QFileInfo(path).path();
    if (parent != path && !makeMissingFolders(parent)) return false;
    return ::mkdir(QFile::encodeName(path).constData(), 0700) == 0 || errno == EEXIST;
}

// The database's folder: made (0700) when missing; one found must be a real folder
// of this user's that no other user can enter.
bool prepareFolder(const QString& folder, QString* why) {
    if (!makeMissingFolders(folder)) return fail(why, folder + QStringLiteral(": ") + systemError());
    struct stat st {};
    if (::lstat(QFile::encodeName(folder).constData(), &st) != 0)
        return fail(why, folder + QStringLiteral(": ") + systemError());
    if (!S_ISDIR(st.st_mode)) return fail(why, folder + QStringLiteral(": not a folder"));
    if (st.st_uid != ::geteuid()) return fail(why, folder + QStringLiteral(": owned by another user"));
    if ((st.st_mode & 077) != 0)
        return fail(why, folder + QStringLiteral(": other users may enter it (mode %1, the host's data folder is 0700)")
                                      .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0')));
    return true;
}

// The database file: made 0600 when missing; one found must be a regular file of
// this user's, and is set to 0600 (SQLite gives its journal the file's mode).
bool prepareFile(const QString& path, QString* why) {
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno == ELOOP) return fail(why, path + QStringLiteral(": a symbolic link, not the database"));
    if (fd < 0) return fail(why, path + QStringLiteral(": ") + systemError());
    struct stat st {};
    const bool known = ::fstat(fd, &st) == 0;
    const QString statError = known ? QString() : systemError();
    ::close(fd);
    if (!known) return fail(why, path + QStringLiteral(": ") + statError);
    if (!S_ISREG(st.st_mode)) return fail(why, path + QStringLiteral(": not a regular file"));
    if (st.st_uid != ::geteuid()) return fail(why, path + QStringLiteral(": owned by another user"));
    if ((st.st_mode & 07777) != 0600 && ::chmod(native.constData(), 0600) != 0)
        return fail(why, path + QStringLiteral(": mode cannot be set to 0600: ") + systemError());
    return true;
}

// One statement's single answer; an invalid value when it fails.
QVariant answerOf(QSqlDatabase& db, const QString& statement, QSqlError* error) {
    QSqlQuery query(db);
    if (!query.exec(statement) || !query.next()) {
        *error = query.lastError();
        return {};
    }
    return query.value(0);
}

// A commit reaches the disk before it is reported (write-ahead log, full sync): a
// process killed at any moment keeps every commit and nothing of the rest.
bool makeCommitsDurable(QSqlDatabase& db, const QString& path, QString* why) {
    QSqlError error;
    const QString journal = answerOf(db, QStringLiteral("PRAGMA journal_mode=WAL"), &error).toString().toLower();
    if (journal.isEmpty()) return fail(why, path + QStringLiteral(": ") + describe(error));
    // Where the file system allows no write-ahead log, SQLite keeps its rollback journal.
    if (journal != QLatin1String("wal") && journal != QLatin1String("delete"))
        return fail(why, path + QStringLiteral(": unexpected journal mode ") + journal);
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA synchronous=FULL")))
        return fail(why, path + QStringLiteral(": ") + describe(query.lastError()));
    if (answerOf(db, QStringLiteral("PRAGMA synchronous"), &error).toInt() != kFullSync)
        return fail(why, path + QStringLiteral(": SQLite does not sync each commit"));
    return true;
}

bool openFile(const QString& path, const QString& connection, QString* error) {
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        return fail(error, QStringLiteral("Qt's SQLite driver (QSQLITE) is not installed"));
    const QString folder = QFileInfo(path).absolutePath();
    if (!prepareFolder(folder, error) || !prepareFile(path, error)) return false;
    bool opened = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyWaitMs));
        if (!db.open())
            fail(error, path + QStringLiteral(": ") + describe(db.lastError()));
        else
            opened = makeCommitsDurable(db, path, error);
    }
    if (!opened) QSqlDatabase::removeDatabase(connection);
    return opened;
}

bool openServer(const QString& target, const QString& connection, QString* error) {
    ServerAddress address;
    QString why;
    if (!readServerUrl(target, &address, &why)) return fail(error, shownDatabase(target) + QStringLiteral(": ") + why);
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        return fail(error, QStringLiteral("Qt's PostgreSQL driver (QPSQL) is not installed"));
    bool opened = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
        db.setHostName(address.host);
        db.setPort(address.port);
        db.setUserName(address.user);
        db.setPassword(address.password);
        db.setDatabaseName(address.database);
        // The server's notices and warnings ("relation already exists, skipping") stay
        // out of the host's log; errors come with the statements' answers. The same
        // options hold when the store opens the connection again.
        db.setConnectOptions(
            QStringLiteral("connect_timeout=%1;keepalives=1;keepalives_idle=%2;keepalives_interval=%3;"
                           "keepalives_count=%4;tcp_user_timeout=%5;options='-c client_min_messages=error"
                           " -c lock_timeout=%6 -c statement_timeout=%7 -c idle_in_transaction_session_timeout=%8'")
                .arg(kConnectSeconds)
                .arg(kKeepAliveIdleSeconds)
                .arg(kKeepAliveIntervalSeconds)
                .arg(kKeepAliveProbes)
                .arg(kUnacknowledgedMs)
                .arg(kLockWaitMs)
                .arg(kStatementMs)
                .arg(kIdleInTransactionMs));
        opened = db.open();
        if (!opened)
            fail(error, QStringLiteral("cannot open %1: %2").arg(shownDatabase(target), describe(db.lastError())));
    }
    if (!opened) QSqlDatabase::removeDatabase(connection);
    return opened;
}

} // namespace

QString shownDatabase(const QString& target) {
    // Read by hand, not by the URL's parser: a password holding a reserved character
    // unescaped would be taken in part for the server or the database, and shown.
    if (!isServerUrl(target)) return target;
    const qsizetype start = target.indexOf(QStringLiteral("://")) + 3;
    const QString user = userPart(target);
    return target.left(start) + user.section(u':', 0, 0) + target.mid(start + user.size());
}

bool openDatabase(const QString& target, const QString& connection, QString* error) {
    if (target.isEmpty()) return fail(error, QStringLiteral("no database given"));
    return isServerUrl(target) ? openServer(target, connection, error) : openFile(target, connection, error);
}

} // namespace tablehost
