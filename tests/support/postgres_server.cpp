#include "support/postgres_server.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTcpServer>
#include <QThread>
#include <QVersionNumber>

#include <algorithm>
#include <csignal>
#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace support {
namespace {

constexpr char kInstallRoot[] = "/usr/lib/postgresql";
constexpr char kUser[] = "orvane";
// The server is the test's own, on the loopback, for its lifetime: a fixed password does.
constexpr char kPassword[] = "orvane-test-password";
constexpr char kReady[] = "ready to accept connections";
constexpr int kToolMs = 60000;
constexpr int kStartMs = 30000;
constexpr int kStopMs = 20000;
constexpr int kPollMs = 50;
constexpr int kPortTries = 3;

// The newest installed version's programs; empty when none is installed.
QString binFolder() {
    QStringList versions = QDir(QString::fromLatin1(kInstallRoot)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(versions.begin(), versions.end(), [](const QString& a, const QString& b) {
        return QVersionNumber::fromString(a) > QVersionNumber::fromString(b);
    });
    for (const QString& version : versions) {
        const QString bin = QStringLiteral("%1/%2/bin").arg(QLatin1String(kInstallRoot), version);
        if (QFileInfo(bin + QStringLiteral("/initdb")).isExecutable() &&
            QFileInfo(bin + QStringLiteral("/postgres")).isExecutable())
            return bin;
    }
    return {};
}

// PostgreSQL runs as an ordinary user: as root, the `postgres` system user; else the test's own.
bool serverUser(uid_t* uid, gid_t* gid) {
    if (::geteuid() != 0) {
        *uid = ::geteuid();
        *gid = ::getegid();
        return true;
    }
    const passwd* user = ::getpwnam("postgres");
    if (!user) return false;
    *uid = user->pw_uid;
    *gid = user->pw_gid;
    return true;
}

bool fail(QString* error, const QString& why) {
    if (error) *error = why;
    return false;
}

quint16 freePort() {
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

} // namespace

PostgresServer::~PostgresServer() { stop(); }

QString PostgresServer::unavailable() {
    if (binFolder().isEmpty())
        return QStringLiteral("PostgreSQL is not installed (no %1/*/bin/initdb)").arg(QLatin1String(kInstallRoot));
    uid_t uid = 0;
    gid_t gid = 0;
    if (!serverUser(&uid, &gid))
        return QStringLiteral("the tests run as root and there is no `postgres` user to run PostgreSQL as");
    return {};
}

void PostgresServer::runAsServerUser(QProcess& process) const {
    process.setWorkingDirectory(m_dir.path());
    const uid_t uid = m_uid;
    const gid_t gid = m_gid;
    process.setChildProcessModifier([uid, gid] {
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0))
            ::_exit(127);
        // Ends with the test even when the test dies (set after the user change, which clears it).
        ::prctl(PR_SET_PDEATHSIG, SIGQUIT);
    });
}

bool PostgresServer::runTool(const QString& tool, const QStringList& arguments, QString* error) {
    QProcess process;
    runAsServerUser(process);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(m_bin + QLatin1Char('/') + tool, arguments);
    const bool ended = process.waitForFinished(kToolMs);
    if (!ended) process.kill();
    if (ended && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0) return true;
    return fail(error, QStringLiteral("%1 failed: %2").arg(tool, QString::fromLocal8Bit(process.readAll())));
}

bool PostgresServer::start(QString* error) {
    if (const QString why = unavailable(); !why.isEmpty()) return fail(error, why);
    if (!m_dir.isValid()) return fail(error, QStringLiteral("no temporary folder: ") + m_dir.errorString());
    m_bin = binFolder();
    serverUser(&m_uid, &m_gid);
    const QByteArray folder = QFile::encodeName(m_dir.path());
    const QString passwordFile = m_dir.filePath(QStringLiteral("password"));
    QFile password(passwordFile);
    if (!password.open(QIODevice::WriteOnly) || password.write(kPassword) < 0)
        return fail(error, passwordFile + QStringLiteral(": ") + password.errorString());
    password.close();
    if (::chown(folder.constData(), m_uid, m_gid) != 0 ||
        ::chown(QFile::encodeName(passwordFile).constData(), m_uid, m_gid) != 0)
        return fail(error, QStringLiteral("cannot give the folder to the server's user"));

    if (!runTool(QStringLiteral("initdb"),
                 {QStringLiteral("-D"), m_dir.filePath(QStringLiteral("data")), QStringLiteral("-U"),
                  QString::fromLatin1(kUser), QStringLiteral("--pwfile=") + passwordFile,
                  QStringLiteral("--auth-local=trust"), QStringLiteral("--auth-host=scram-sha-256"),
                  QStringLiteral("--locale=C"), QStringLiteral("--encoding=UTF8"), QStringLiteral("--no-sync")},
                 error))
        return false;
    // A server on a namespace's address takes password logins from its own subnet too.
    if (m_address != QLatin1String("127.0.0.1")) {
        QFile hba(m_dir.filePath(QStringLiteral("data/pg_hba.conf")));
        if (!hba.open(QIODevice::Append) || hba.write("host all all samenet scram-sha-256\n") < 0)
            return fail(error, hba.fileName() + QStringLiteral(": ") + hba.errorString());
    }
    return startOnFreePort(error) && createDatabase(QString::fromLatin1(kUser), error);
}

bool PostgresServer::startOnFreePort(QString* error) {
    for (int attempt = 0; attempt < kPortTries; ++attempt) {
        m_port = freePort();
        if (startOnPort(error)) return true;
        // Another program took the port between the probe and the start: another port.
        if (!messages().contains(QStringLiteral("could not bind"))) return false;
    }
    return fail(error, QStringLiteral("postgres found no free port: ") + messages());
}

bool PostgresServer::startAgain(QString* error) {
    stop();
    return startOnPort(error);
}

bool PostgresServer::startOnPort(QString* error) {
    const QString log = m_dir.filePath(QStringLiteral("server.log"));
    // The log goes to a file: a pipe nobody reads would stop the server once full.
    QFile::remove(log);
    m_server.setStandardOutputFile(log);
    m_server.setStandardErrorFile(log);
    runAsServerUser(m_server);
    // The test's data need not outlive a crash: no syncs.
    m_server.start(m_bin + QStringLiteral("/postgres"),
                   {QStringLiteral("-D"), m_dir.filePath(QStringLiteral("data")), QStringLiteral("-h"), m_address,
                    QStringLiteral("-p"), QString::number(m_port), QStringLiteral("-k"), m_dir.path(),
                    QStringLiteral("-c"), QStringLiteral("fsync=off")});
    if (!m_server.waitForStarted()) return fail(error, QStringLiteral("postgres: ") + m_server.errorString());
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kStartMs && m_server.state() == QProcess::Running && !messages().contains(kReady))
        QThread::msleep(kPollMs);
    if (m_server.state() == QProcess::Running && messages().contains(kReady)) return true;
    const QString said = messages();
    stop();
    return fail(error, QStringLiteral("postgres did not start: ") + said);
}

void PostgresServer::stop() {
    if (m_server.state() == QProcess::NotRunning) return;
    ::kill(static_cast<pid_t>(m_server.processId()), SIGINT);
    if (!m_server.waitForFinished(kStopMs)) {
        m_server.kill();
        m_server.waitForFinished(kStopMs);
    }
}

QString PostgresServer::url(const QString& database) const {
    return QStringLiteral("postgresql://%1:%2@%3:%4/%5")
        .arg(QLatin1String(kUser), QLatin1String(kPassword), m_address)
        .arg(m_port)
        .arg(database);
}

bool PostgresServer::createDatabase(const QString& name, QString* error) {
    static const QRegularExpression plainName(QStringLiteral("^[a-z_][a-z0-9_]*$"));
    if (!plainName.match(name).hasMatch()) return fail(error, QStringLiteral("not a plain database name: ") + name);
    return runTool(QStringLiteral("createdb"),
                   {QStringLiteral("-h"), m_dir.path(), QStringLiteral("-p"), QString::number(m_port),
                    QStringLiteral("-U"), QString::fromLatin1(kUser), name},
                   error);
}

QString PostgresServer::messages() {
    QFile log(m_dir.filePath(QStringLiteral("server.log")));
    return log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll()) : QString();
}

} // namespace support
