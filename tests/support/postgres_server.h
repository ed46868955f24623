// A real PostgreSQL server of the test's own: a cluster made in a temporary
// folder, listening on 127.0.0.1 at a free port (and on a socket in that folder),
// run as an ordinary user (as root: the `postgres` system user), stopped and
// removed at the end. Logins over TCP need the password; the URL carries it.
//
//     if (const QString why = PostgresServer::unavailable(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
//     PostgresServer server;
//     QString error;
//     ASSERT_TRUE(server.start(&error)) << error.toStdString();
//     ... HostStore::open({.database = server.url()}, &error) ...
#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <sys/types.h>

namespace support {

class PostgresServer {
public:
    PostgresServer() = default;
    ~PostgresServer(); // stops the server
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    // Why no server can run here (PostgreSQL not installed, no user to run it as);
    // empty when one can.
    static QString unavailable();

    // The address the server listens on (before start; 127.0.0.1 unless set): one of a
    // network namespace the test made, when the server runs there.
    void setAddress(const QString& address) { m_address = address; }
    // Makes the cluster with the database "orvane" and starts the server; false with
    // what failed (and the server's own messages) in `error`.
    bool start(QString* error);
    // A fast shutdown (the connections are ended); waits for the server to end.
    void stop();
    // Starts the stopped server again on its port, its data as they were; false with why.
    bool startAgain(QString* error);
    // The server's process id (a thread of the test may signal it); 0 when it is not running.
    qint64 processId() const { return m_server.processId(); }

    quint16 port() const { return m_port; }
    // "postgresql://orvane:<password>@<address>:<port>/<database>".
    QString url(const QString& database = QStringLiteral("orvane")) const;
    // One more database, empty, for a test that wants a fresh one.
    bool createDatabase(const QString& name, QString* error);
    // What the server printed, for a failure report.
    QString messages();

private:
    // Runs one of PostgreSQL's programs as the server's user to its end.
    bool runTool(const QString& tool, const QStringList& arguments, QString* error);
    bool startOnFreePort(QString* error);
    // Starts the server on m_port and waits until it takes connections.
    bool startOnPort(QString* error);
    void runAsServerUser(QProcess& process) const;

    QTemporaryDir m_dir;
    QString m_bin;
    uid_t m_uid = 0;
    gid_t m_gid = 0;
    QProcess m_server;
    quint16 m_port = 0;
    QString m_address = QStringLiteral("127.0.0.1");
};

} // namespace support
