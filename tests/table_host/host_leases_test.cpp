// Runs of orvane-host on one data folder: one at a time (a second says so and exits
// 1); seat locks are leases of each run (short periods here), so a killed host's
// accounts sit again at a host on another port once its leases end. A store that is
// not the host's is refused at start and by --accounts.
#include "host_processes.h"

#include "protocol/command_catalogue.h"
#include "table_host/host_store.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace hosttest;
using namespace protocol;

const QString kFirst = QStringLiteral("127.0.0.170");
const QString kSecond = QStringLiteral("127.0.0.171");
const QString kPersons = QStringLiteral("127.0.0.172");
const QStringList kShortLeases{QStringLiteral("--lease-seconds"), QStringLiteral("1")};

// `name`'s login at `host`: true when seated, false when refused with value(3) 2.
bool seats(HostProcess& host, const QString& name) {
    RawPerson person(host.address, host.port(), name, host.codes().value(0), kPersons, false);
    waitFor([&] { return person.count(CmdEnterTable) >= 1 || person.closed(); }, 20000);
    for (const QByteArray& f : person.received)
        if (commandOf(f) == CmdEnterTable) return valueOf(f, 3) != EnterStartRefused;
    return false;
}

quint16 freePort(const QString& address) {
    QTcpServer probe;
    return probe.listen(QHostAddress(address), 0) ? probe.serverPort() : 0;
}

// One run serves a data folder: a second host on it, on the first's port or another,
// says so in one line and exits 1 before it touches anything; the first keeps its
// codes file as it was and its person seated.
TEST(HostLeases, ASecondHostOnOneDataFolderSaysSoAndExits) {
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data"));
    const quint16 port = freePort(kFirst);
    HostProcess first(kFirst, data, kShortLeases, port);
    ASSERT_TRUE(first.started()) << first.log().toStdString();
    RawPerson ann(kFirst, first.port(), QStringLiteral("ann"), first.codes()[0], kPersons, false);
    ASSERT_TRUE(first.waitForLog(QStringLiteral("seated ann at table 1"), 20000)) << first.log().toStdString();
    // The codes file the first run keeps (kept_codes.h).
    QFile codesFile(data + QStringLiteral("/table-codes"));
    ASSERT_TRUE(codesFile.open(QIODevice::ReadOnly));
    const QByteArray codes = codesFile.readAll();
    codesFile.close();

    const struct {
        const char* name;
        QStringList arguments;
    } cases[] = {
        {"on the first's port", {QStringLiteral("--port"), QString::number(port)}},
        {"on another port", {QStringLiteral("--port"), QStringLiteral("0")}},
        {"drawing new codes", {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--new-codes")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess second;
        second.start(QStringLiteral(ORVANE_HOST_PROGRAM),
                     QStringList{QStringLiteral("--listen"), kFirst, QStringLiteral("--no-video"),
                                 QStringLiteral("--data"), data} +
                         c.arguments);
        ASSERT_TRUE(second.waitForFinished(20000));
        const QString said = QString::fromUtf8(second.readAllStandardError());
        EXPECT_EQ(second.exitCode(), 1) << said.toStdString();
        EXPECT_EQ(said.trimmed().count(u'\n'), 0) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("another orvane-host (process")) && said.contains(data))
            << said.toStdString();
        EXPECT_TRUE(second.readAllStandardOutput().isEmpty());
    }
    ASSERT_TRUE(codesFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(codesFile.readAll(), codes) << "the first's codes were touched";
    EXPECT_TRUE(ann.count(CmdEnterTable) >= 1 && !ann.closed()) << "still at the first host";
}

TEST(HostLeases, AKilledHostsAccountsSitAgainAtAHostOnAnotherPortAfterTheirLease) {
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data"));
    {
        HostProcess first(kFirst, data, kShortLeases, freePort(kFirst));
        ASSERT_TRUE(first.started()) << first.log().toStdString();
        RawPerson ann(kFirst, first.port(), QStringLiteral("ann"), first.codes()[0], kPersons, false);
        ASSERT_TRUE(first.waitForLog(QStringLiteral("seated ann at table 1"), 20000)) << first.log().toStdString();
        first.kill();
    }
    HostProcess next(kFirst, data, kShortLeases, freePort(kFirst));
    ASSERT_TRUE(next.started()) << next.log().toStdString();
    // A login each second until the killed run's lease has ended (three periods).
    bool seated = false;
    for (int attempt = 0; attempt < 10 && !seated; ++attempt) {
        seated = seats(next, QStringLiteral("ann"));
        if (!seated) waitFor([] { return false; }, 1000);
    }
    EXPECT_TRUE(seated) << next.log().toStdString();
}

// A store that is not this host's: a line that says so and exit 1, from a host that
// starts and from --accounts alike; nothing of the file changed.
TEST(HostLeases, AStoreNotTheHostsIsRefusedAtStartAndByAccounts) {
    const struct {
        const char* name;
        QStringList statements; // after a store is made when the first is "made"
        QString says;
    } cases[] = {
        {"another program's accounts table",
         {"CREATE TABLE accounts (id INTEGER PRIMARY KEY, email TEXT)"},
         QStringLiteral("not this host's store")},
        {"a newer host's layout",
         {"made", "UPDATE store_layout SET version = version + 1"},
         QStringLiteral("a store of a newer orvane-host")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString data = dir.filePath(QStringLiteral("data"));
        ASSERT_TRUE(QDir().mkpath(data));
        QFile::setPermissions(data, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString file = tablehost::HostStore::defaultDatabase(data);
        QStringList statements = c.statements;
        if (statements.value(0) == QLatin1String("made")) {
            statements.removeFirst();
            QString error;
            ASSERT_TRUE(tablehost::HostStore::open({.database = file}, &error)) << error.toStdString();
        }
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
            db.setDatabaseName(file);
            ASSERT_TRUE(db.open());
            for (const QString& statement : statements) EXPECT_TRUE(QSqlQuery(db).exec(statement));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
        for (const QStringList& arguments :
             {QStringList{QStringLiteral("--accounts"), QStringLiteral("--data"), data},
              QStringList{QStringLiteral("--listen"), kFirst, QStringLiteral("--port"), QStringLiteral("0"),
                          QStringLiteral("--no-video"), QStringLiteral("--data"), data}}) {
            SCOPED_TRACE(arguments.first().toStdString());
            QProcess host;
            host.start(QStringLiteral(ORVANE_HOST_PROGRAM), arguments);
            ASSERT_TRUE(host.waitForFinished(20000));
            const QString said = QString::fromUtf8(host.readAllStandardError());
            EXPECT_EQ(host.exitCode(), 1) << said.toStdString();
            EXPECT_TRUE(said.contains(c.says) && said.contains(file)) << said.toStdString();
            EXPECT_TRUE(host.readAllStandardOutput().isEmpty());
        }
    }
}

} // namespace
