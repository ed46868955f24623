// Two hosts' stores on one real PostgreSQL server the test starts: the accounts,
// their gold and the seat locks are shared; the URL's password reaches the server
// and no message shows it. The faults: the server restarted between two
// settlements and during one, a host's connection held inside a settlement, a store
// of the first released layout.
#include "support/postgres_server.h"
#include "table_host/host_listener.h"
#include "table_host/host_store.h"
#include "table_host/store_checks.h"
#include "table_host/store_keeper.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <gtest/gtest.h>

#include <csignal>
#include <future>
#include <thread>

using support::PostgresServer;
using tablehost::Account;
using tablehost::HostStore;
using tablehost::Settlement;

namespace {

// Whether process `pid` still runs (an ended one not yet reaped counts as ended).
bool processRuns(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && close + 2 < line.size() && line[close + 2] != 'Z';
}

using support::waitUntil;

// A session of the test's own on the server, in the thread that makes it: another
// program, or a host's connection stopped inside a settlement.
class Session {
public:
    explicit Session(const QString& url) : m_name(QStringLiteral("test-session-%1").arg(++s_count)) {
        const QUrl address(url);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
        db.setHostName(address.host());
        db.setPort(address.port());
        db.setUserName(address.userName());
        db.setPassword(address.password());
        db.setDatabaseName(address.path().mid(1));
        m_open = db.open();
        if (!m_open) m_error = db.lastError().text();
    }
    ~Session() {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    bool open() const { return m_open; }
    const QString& name() const { return m_name; }
    QString error() const { return m_error; }
    // False (the reason kept) when a statement fails.
    bool exec(const QStringList& statements) {
        for (const QString& statement : statements) {
            QSqlQuery query(QSqlDatabase::database(m_name, false));
            if (!query.exec(statement)) {
                m_error = statement + QStringLiteral(": ") + query.lastError().text();
                return false;
            }
        }
        return true;
    }

private:
    static inline std::atomic<int> s_count{0};
    QString m_name;
    bool m_open = false;
    QString m_error;
};

class HostStoreOnPostgres : public ::testing::Test {
protected:
    void SetUp() override {
        if (const QString why = PostgresServer::unavailable(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
        QString error;
        ASSERT_TRUE(m_server.start(&error)) << error.toStdString();
    }

    std::unique_ptr<HostStore> open(const QString& hostId) {
        QString error;
        auto store = HostStore::open({.database = m_server.url(), .hostId = hostId}, &error);
        EXPECT_TRUE(store) << error.toStdString();
        return store;
    }

    // Logs `name` in at `store`, seats it (the lock), settles one hand of it with
    // `change` beside a computer player, and frees it; the gold it had before.
    double playAHand(HostStore& store, const QString& name, int hand, double change) {
        const auto account = store.login(name);
        EXPECT_TRUE(account) << store.lastError().toStdString();
        if (!account) return 0;
        EXPECT_TRUE(store.lock(name));
        Settlement settlement{.table = 1, .hand = hand};
        settlement.seats[0] = {name, change, account->gold + change};
        settlement.seats[1] = {QString(), -change, 0};
        EXPECT_TRUE(store.settle(settlement)) << store.lastError().toStdString();
        store.unlock(name);
        return account->gold;
    }

    PostgresServer m_server;
};

// The server stopped between two settlements, then again (at once) while a
// settlement waits for a row: each time the hand is kept, the
// table waits, logins are refused meanwhile and admitted again once the server is
// back; every hand is saved once and the gold is right.
TEST_F(HostStoreOnPostgres, AServerRestartedBetweenAndDuringSettlementsLosesNothing) {
    std::unique_ptr<HostStore> store = open(QStringLiteral("host"));
    ASSERT_TRUE(store);
    for (const QString& name : support::kPlayers) ASSERT_TRUE(store->login(name) && store->lock(name));
    QString error;
    const auto keeper =
        tablehost::StoreKeeper::open({.database = m_server.url(), .hostId = QStringLiteral("host")}, &error);
    ASSERT_TRUE(keeper) << error.toStdString();
    tablehost::HostListener listener(*keeper, {});
    QStringList log;
    listener.log = [&log](const QString& line) { log << line; };
    auto owned = std::make_unique<support::ScriptedTable>();
    support::ScriptedTable& table = *owned;
    listener.addTable(std::move(owned), QStringLiteral("CODE"));
    ASSERT_TRUE(table.playHand(support::handOf(1)));
    // A person seated between hands, who leaves while the server is out.
    ASSERT_TRUE(store->login(QStringLiteral("guest")) && store->lock(QStringLiteral("guest")));

    {
        SCOPED_TRACE("stopped between two settlements");
        m_server.stop();
        ASSERT_TRUE(table.playHand(support::handOf(2)));
        EXPECT_TRUE(waitUntil([&] { return table.waiting(); }, 10000)) << log.join(u'\n').toStdString();
        EXPECT_FALSE(store->login(QStringLiteral("late")));
        EXPECT_FALSE(store->lastError().isEmpty());
        table.onLeft(QStringLiteral("guest"), tablehost::LeaveReason::Left);
        EXPECT_TRUE(waitUntil(
            [&] { return !log.filter(QStringLiteral("the seat lock of guest could not be let go")).isEmpty(); }, 10000))
            << log.join(u'\n').toStdString();
        ASSERT_TRUE(m_server.startAgain(&error)) << error.toStdString();
        ASSERT_TRUE(waitUntil([&] { return !table.waiting(); }, 30000)) << log.join(u'\n').toStdString();
        EXPECT_TRUE(store->login(QStringLiteral("late"))) << store->lastError().toStdString();
        auto other = open(QStringLiteral("other host"));
        ASSERT_TRUE(other);
        EXPECT_TRUE(waitUntil([&] { return other->lock(QStringLiteral("guest")); }, 10000))
            << "the failed unlock was tried again: " << log.join(u'\n').toStdString();
    }
    {
        SCOPED_TRACE("stopped while a settlement waits for a row");
        const qint64 serverPid = m_server.processId();
        std::promise<void> locked;
        std::thread holder([&, url = m_server.url()] {
            Session session(url);
            const bool held = session.exec({"BEGIN", "SELECT gold FROM accounts WHERE name = 'east' FOR UPDATE"});
            EXPECT_TRUE(held) << session.error().toStdString();
            locked.set_value();
            if (!held) return;
            // Once the host's statement waits for the row, the server stops at once.
            for (int poll = 0; poll < 100; ++poll) {
                QSqlQuery waiting(QSqlDatabase::database(session.name(), false));
                if (waiting.exec(QStringLiteral("SELECT 1 FROM pg_stat_activity WHERE wait_event_type = 'Lock'")) &&
                    waiting.next())
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            ::kill(static_cast<pid_t>(serverPid), SIGQUIT);
            // The row stays locked until the server has ended: a session closed first
            // would let the host's statement through before its backend is stopped.
            for (int poll = 0; poll < 500 && processRuns(serverPid); ++poll)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        });
        locked.get_future().wait();
        ASSERT_TRUE(table.playHand(support::handOf(3)));
        holder.join();
        EXPECT_TRUE(waitUntil([&] { return table.waiting(); }, 10000)) << log.join(u'\n').toStdString();
        ASSERT_TRUE(m_server.startAgain(&error)) << error.toStdString();
        ASSERT_TRUE(waitUntil([&] { return !table.waiting(); }, 30000)) << log.join(u'\n').toStdString();
    }
    EXPECT_EQ(table.calls, (std::vector<bool>{true, false, true, false}));
    // Read on a connection of its own: the test's was cut by the server's end.
    store = open(QStringLiteral("reader"));
    ASSERT_TRUE(store);
    EXPECT_EQ(store->settledHands(), 3) << store->lastError().toStdString() << log.join(u'\n').toStdString();
    std::map<QString, double> gold;
    for (int hand = 1; hand <= 3; ++hand)
        for (const auto& seat : support::handOf(hand).seats) gold[seat.account] += seat.goldChange;
    for (const Account& account : store->accounts()) {
        if (!support::kPlayers.contains(account.name)) continue;
        EXPECT_EQ(account.gold, 10000 + gold[account.name]) << account.name.toStdString();
        EXPECT_EQ(account.handsPlayed, 3) << account.name.toStdString();
    }
}

// A host whose connection is held inside a settlement (a transaction left open
// holding what a settlement holds): the other host settles at once; the held host's
// own settlement fails within the lock time-out instead of waiting, and is saved
// once when tried again after the transaction ends.
TEST_F(HostStoreOnPostgres, AHostHeldInsideASettlementNeverFreezesAnother) {
    auto first = open(QStringLiteral("first"));
    auto second = open(QStringLiteral("second"));
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(first->login(QStringLiteral("ann")) && second->login(QStringLiteral("bob")));
    std::promise<void> held;
    std::promise<void> release;
    std::thread holder([&, url = m_server.url()] {
        Session session(url);
        QStringList statements{"BEGIN", "SELECT gold FROM accounts WHERE name = 'bob' FOR UPDATE"};
        // A store that takes its ids from a shared row holds that row too.
        if (session.exec({"SELECT 1 FROM counters WHERE 1 = 0"}))
            statements << "UPDATE counters SET value = value WHERE name = 'hand'";
        else
            session.exec({"ROLLBACK"});
        EXPECT_TRUE(session.exec(statements)) << session.error().toStdString();
        held.set_value();
        release.get_future().wait_for(std::chrono::seconds(10));
        session.exec({"ROLLBACK"});
    });
    held.get_future().wait();
    tablehost::Settlement ann{.table = 1, .hand = 1};
    ann.seats[0] = {QStringLiteral("ann"), 300, 0};
    tablehost::Settlement bob{.table = 1, .hand = 1};
    bob.seats[0] = {QStringLiteral("bob"), -200, 0};
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(first->settle(ann)) << first->lastError().toStdString();
    EXPECT_LT(clock.elapsed(), 2000) << "the other host waited for the held one";
    clock.restart();
    EXPECT_FALSE(second->settle(bob));
    EXPECT_LT(clock.elapsed(), 4000) << "a settlement waited past the time-out";
    EXPECT_TRUE(second->lastError().contains(QStringLiteral("lock"))) << second->lastError().toStdString();
    release.set_value();
    holder.join();
    EXPECT_TRUE(second->settle(bob)) << second->lastError().toStdString();
    EXPECT_TRUE(second->settle(bob)) << "saved again: booked once";
    EXPECT_EQ(second->settledHands(), 2);
    const std::vector<Account> all = first->accounts();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].gold, 10300);
    EXPECT_EQ(all[1].gold, 9800);
}

// A store of the first release on the server: opened and brought up to date, its
// accounts and hands kept (a hand booked twice too), its ids going on past the
// highest in use.
TEST_F(HostStoreOnPostgres, AStoreOfTheFirstLayoutIsUpgradedInPlace) {
    {
        Session session(m_server.url());
        ASSERT_TRUE(session.open()) << session.error().toStdString();
        ASSERT_TRUE(session.exec(
            {"CREATE TABLE accounts (name TEXT PRIMARY KEY, user_id BIGINT NOT NULL UNIQUE, gold DOUBLE PRECISION"
             " NOT NULL, hands_played BIGINT NOT NULL, last_seen BIGINT NOT NULL, out_of_gold_since BIGINT)",
             "CREATE TABLE settled_hands (id BIGINT PRIMARY KEY, host TEXT NOT NULL, table_number INTEGER NOT NULL,"
             " hand INTEGER NOT NULL, settled_at BIGINT NOT NULL, seat1_account TEXT, seat1_change DOUBLE PRECISION"
             " NOT NULL, seat2_account TEXT, seat2_change DOUBLE PRECISION NOT NULL, seat3_account TEXT,"
             " seat3_change DOUBLE PRECISION NOT NULL, seat4_account TEXT, seat4_change DOUBLE PRECISION NOT NULL)",
             "CREATE TABLE seat_locks (account TEXT PRIMARY KEY, host TEXT NOT NULL, since BIGINT NOT NULL)",
             "CREATE TABLE counters (name TEXT PRIMARY KEY, value BIGINT NOT NULL)",
             "INSERT INTO counters VALUES ('user id', 100002), ('hand', 7)",
             "INSERT INTO accounts VALUES ('east', 100001, 10500, 1, 1, NULL), ('south', 100002, 9500, 1, 1, NULL)",
             // A hand booked twice, as the first layout's key let it be.
             "INSERT INTO settled_hands VALUES (6, 'old', 1, 1, 1, 'east', 500, 'south', -500, NULL, 0, NULL, 0),"
             " (7, 'old', 1, 1, 1, 'east', 500, 'south', -500, NULL, 0, NULL, 0)"}))
            << session.error().toStdString();
    }
    auto store = open(QStringLiteral("new run"));
    ASSERT_TRUE(store);
    EXPECT_EQ(store->login(QStringLiteral("west")).value_or(Account{}).userId, 100003);
    Settlement next{.table = 1, .hand = 1};
    next.seats[0] = {QStringLiteral("east"), 100, 0};
    // Every row kept, and the key unique from the upgrade on.
    for (int attempt = 0; attempt < 2; ++attempt) ASSERT_TRUE(store->settle(next)) << store->lastError().toStdString();
    EXPECT_EQ(store->settledHands(), 3);
    EXPECT_EQ(store->accounts()[0].gold, 10600);
    // Another program's tables or a newer layout are refused.
    Session session(m_server.url());
    ASSERT_TRUE(session.exec({"UPDATE store_layout SET version = version + 1"})) << session.error().toStdString();
    QString error;
    EXPECT_FALSE(HostStore::open({.database = m_server.url()}, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("a store of a newer orvane-host"))) << error.toStdString();
}

// A database that takes no writes (a standby server, or one set read-only) holding a
// store: the host does not start its tables on it, saying why; its accounts are still
// read (the listing).
TEST_F(HostStoreOnPostgres, AStoreThatTakesNoWritesIsRefusedForTablesAndStillRead) {
    ASSERT_TRUE(open(QStringLiteral("first"))->login(QStringLiteral("east")));
    Session session(m_server.url());
    ASSERT_TRUE(session.exec({"ALTER DATABASE orvane SET default_transaction_read_only = on"}))
        << session.error().toStdString();
    QString error;
    EXPECT_FALSE(tablehost::StoreKeeper::open({.database = m_server.url()}, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("the store takes no writes")) &&
                error.contains(QStringLiteral("read-only transaction")))
        << error.toStdString();
    EXPECT_FALSE(error.contains(QStringLiteral("orvane-test-password"))) << error.toStdString();
    auto store = open(QStringLiteral("listing"));
    ASSERT_TRUE(store);
    ASSERT_EQ(store->accounts().size(), 1u) << store->lastError().toStdString();
    EXPECT_FALSE(store->takesWrites());
}

TEST_F(HostStoreOnPostgres, TwoHostsShareAccountsGoldAndSeatLocks) {
    auto first = open(QStringLiteral("first"));
    auto second = open(QStringLiteral("second"));
    ASSERT_TRUE(first && second);

    // One account plays a hand at each host in turn: each reads the gold the other settled.
    EXPECT_EQ(playAHand(*first, QStringLiteral("east"), 1, 500), 10000);
    EXPECT_EQ(playAHand(*second, QStringLiteral("east"), 1, -1200), 10500);
    EXPECT_EQ(playAHand(*first, QStringLiteral("east"), 2, 100), 9300);
    const Account east = second->login(QStringLiteral("east")).value_or(Account{});
    EXPECT_EQ(east.gold, 9400);
    EXPECT_EQ(east.handsPlayed, 3);
    EXPECT_EQ(east.userId, 100001);
    EXPECT_EQ(second->login(QStringLiteral("south")).value_or(Account{}).userId, 100002);
    EXPECT_EQ(first->settledHands(), 3);
    EXPECT_EQ(first->accounts().size(), 2u);

    // Seated at the first host, refused at the second until the first frees it.
    ASSERT_TRUE(first->lock(QStringLiteral("east")));
    EXPECT_FALSE(second->lock(QStringLiteral("east")));
    EXPECT_TRUE(second->lastError().isEmpty()) << second->lastError().toStdString();
    first->unlockAll();
    EXPECT_TRUE(second->lock(QStringLiteral("east")));

    // A settlement refused whole (an unknown account) leaves the connection usable
    // and nothing written.
    Settlement broken{.table = 1, .hand = 3};
    broken.seats[0] = {QStringLiteral("east"), 50, 9450};
    broken.seats[1] = {QStringLiteral("nobody"), -50, 0};
    EXPECT_FALSE(second->settle(broken));
    EXPECT_EQ(second->login(QStringLiteral("east")).value_or(Account{}).gold, 9400);
    EXPECT_EQ(second->settledHands(), 3);
}

TEST_F(HostStoreOnPostgres, LeasesAreJudgedByTheServersClockAndTheirHoldersPeriod) {
    support::leasesAreJudgedByTheDatabase(m_server.url());
}

TEST_F(HostStoreOnPostgres, ARetryOfASettlementCommittedMeanwhileBooksOnce) {
    support::aRetryOfACommittedSettlementBooksOnce<Session>(m_server.url());
}

TEST_F(HostStoreOnPostgres, TwoHostsSettlingAtOnceKeepEveryHand) {
    ASSERT_TRUE(open(QStringLiteral("first"))); // the tables, before the two race
    support::settleFromTwoHostsAtOnce(m_server.url(), 40);
}

TEST_F(HostStoreOnPostgres, AWrongPasswordIsRefusedWithoutBeingShown) {
    QString url = m_server.url();
    url.replace(QStringLiteral(":orvane-test-password@"), QStringLiteral(":wrong-s3cret@"));
    QString error;
    EXPECT_FALSE(HostStore::open({.database = url}, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("password authentication failed"))) << error.toStdString();
    EXPECT_FALSE(error.contains(QStringLiteral("s3cret"))) << error.toStdString();
}

} // namespace
