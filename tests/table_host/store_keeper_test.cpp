// The store keeper while a real PostgreSQL server stops answering: its backend
// stopped (SIGSTOP) while its machine still acknowledges, or its link set down
// between two network namespaces of the test's own (packets vanish). A listener in
// this process with two scripted tables: while table 1's settlement waits for the
// database, table 2 deals, a login is answered (refused) within a second and the
// host's thread never stalls; once the database is back, every hand is saved once.
#include "host_processes.h"
#include "network_namespace.h"

#include "support/postgres_server.h"
#include "table_host/host_listener.h"
#include "table_host/store_checks.h"
#include "table_host/store_keeper.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <optional>

namespace {

using support::waitUntil;

using support::PostgresServer;
using support::ScriptedTable;
using tablehost::HostConnection;

// A connection's frames, kept in memory that outlives it.
class MemoryWire : public tablehost::ConnectionWire {
public:
    explicit MemoryWire(QByteArray& sink) : m_sink(sink) {}
    void write(const QByteArray& bytes) override { m_sink += bytes; }
    qint64 backlog() const override { return 0; }
    void close() override {}

private:
    QByteArray& m_sink;
};

// The PostgreSQL backends serving others than the session that asks (the keeper's).
std::vector<pid_t> otherBackends(const QString& url) {
    const QUrl address(url);
    const QString name = QStringLiteral("backends");
    std::vector<pid_t> pids;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(address.host());
        db.setPort(address.port());
        db.setUserName(address.userName());
        db.setPassword(address.password());
        db.setDatabaseName(address.path().mid(1));
        QSqlQuery query(db);
        if (db.open() && query.exec(QStringLiteral("SELECT pid FROM pg_stat_activity WHERE backend_type = "
                                                   "'client backend' AND pid <> pg_backend_pid()")))
            while (query.next()) pids.push_back(static_cast<pid_t>(query.value(0).toInt()));
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return pids;
}

TEST(StoreKeeper, WhileTheDatabaseStopsAnsweringOtherTablesDealAndLoginsAreAnsweredWithinASecond) {
    if (const QString why = PostgresServer::unavailable(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    const struct {
        const char* name;
        bool linkDown; // else the keeper's backend stopped
    } cases[] = {{"the backend stopped", false}, {"the link down", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (const QString why = hosttest::namespacesUnavailable(); c.linkDown && !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        // The link row: the server in one namespace, the keeper's thread in the other.
        hosttest::TwoMachines machines;
        if (c.linkDown) ASSERT_EQ(machines.make(), QString());
        PostgresServer server;
        QString error;
        {
            std::optional<hosttest::InNamespace> in;
            if (c.linkDown) {
                in.emplace(machines.person);
                ASSERT_TRUE(in->entered);
                server.setAddress(machines.personAddress);
            }
            ASSERT_TRUE(server.start(&error)) << error.toStdString();
        }
        std::unique_ptr<tablehost::StoreKeeper> keeper;
        {
            std::optional<hosttest::InNamespace> in;
            if (c.linkDown) in.emplace(machines.host);
            auto store =
                tablehost::HostStore::open({.database = server.url(), .hostId = QStringLiteral("host")}, &error);
            ASSERT_TRUE(store) << error.toStdString();
            for (const QString& name : support::kPlayers) ASSERT_TRUE(store->login(name));
            store.reset();
            // Its thread, and so its connection, in the keeper's namespace.
            keeper = tablehost::StoreKeeper::open({.database = server.url(), .hostId = QStringLiteral("host")}, &error);
            ASSERT_TRUE(keeper) << error.toStdString();
        }
        QStringList log;
        tablehost::HostListener listener(*keeper, {});
        listener.log = [&log](const QString& line) { log << line; };
        auto first = std::make_unique<ScriptedTable>();
        auto second = std::make_unique<ScriptedTable>();
        ScriptedTable& table1 = *first;
        ScriptedTable& table2 = *second;
        listener.addTable(std::move(first), QStringLiteral("ONECODE"));
        listener.addTable(std::move(second), QStringLiteral("TWOCODE"));
        ASSERT_TRUE(table1.playHand(support::handOf(1)));
        ASSERT_TRUE(waitUntil([&] { return listener.unsavedHands() == 0; }, 10000)) << log.join(u'\n').toStdString();

        // The outage, with the host's thread watched for stalls.
        std::vector<pid_t> stopped;
        if (c.linkDown) {
            ASSERT_EQ(hosttest::ip(QStringLiteral("-n %1 link set eth0 down").arg(machines.person)), QString());
        } else {
            stopped = otherBackends(server.url());
            ASSERT_FALSE(stopped.empty());
            for (const pid_t pid : stopped) ::kill(pid, SIGSTOP);
        }
        QElapsedTimer sinceTick;
        sinceTick.start();
        qint64 longestStall = 0;
        QTimer ticks;
        QObject::connect(&ticks, &QTimer::timeout, [&] { longestStall = std::max(longestStall, sinceTick.restart()); });
        ticks.start(20);

        ASSERT_TRUE(table1.playHand(support::handOf(2)));
        waitUntil([] { return false; }, 300);
        EXPECT_TRUE(table2.playHand(support::handOf(1))) << "another table dealt no hand";
        QByteArray sent;
        QPointer<HostConnection> login(
            &listener.adopt(std::make_unique<MemoryWire>(sent), QStringLiteral("127.0.0.9")));
        QElapsedTimer answer;
        answer.start();
        login->receive(hosttest::loginBytes(QStringLiteral("newcomer"), QStringLiteral("TWOCODE")));
        ASSERT_TRUE(waitUntil(
            [&] {
                return !login || (login->phase() != HostConnection::Phase::AwaitLogin &&
                                  login->phase() != HostConnection::Phase::Admitting);
            },
            5000));
        EXPECT_LT(answer.elapsed(), 1200) << "the login waited for the database";
        EXPECT_EQ(sent.size(), 272) << "the enter-table result";
        EXPECT_TRUE(waitUntil([&] { return !table1.calls.empty(); }, 10000))
            << "table 1 never waited for its records: " << log.join(u'\n').toStdString();
        EXPECT_LT(longestStall, 500) << "the host's thread stalled";

        // Back: every hand is saved once.
        if (c.linkDown)
            ASSERT_EQ(hosttest::ip(QStringLiteral("-n %1 link set eth0 up").arg(machines.person)), QString());
        for (const pid_t pid : stopped) ::kill(pid, SIGCONT);
        ASSERT_TRUE(
            waitUntil([&] { return listener.unsavedHands() == 0 && !table1.waiting() && !table2.waiting(); }, 40000))
            << log.join(u'\n').toStdString();
        EXPECT_LT(longestStall, 500) << "the host's thread stalled";
        ticks.stop();
        listener.close();
        std::optional<hosttest::InNamespace> in;
        if (c.linkDown) in.emplace(machines.host);
        auto reader =
            tablehost::HostStore::open({.database = server.url(), .hostId = QStringLiteral("reader")}, &error);
        ASSERT_TRUE(reader) << error.toStdString();
        EXPECT_EQ(reader->settledHands(), 3) << log.join(u'\n').toStdString();
        std::map<QString, double> gold;
        for (const tablehost::Settlement& hand : {support::handOf(1), support::handOf(2), support::handOf(1)})
            for (const auto& seat : hand.seats) gold[seat.account] += seat.goldChange;
        for (const tablehost::Account& account : reader->accounts()) {
            if (!support::kPlayers.contains(account.name)) continue;
            EXPECT_EQ(account.gold, 10000 + gold[account.name]) << account.name.toStdString();
            EXPECT_EQ(account.handsPlayed, 3) << account.name.toStdString();
        }
    }
}

} // namespace
