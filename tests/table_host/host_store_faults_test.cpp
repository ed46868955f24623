// The host's store and its settlement path under the faults every host meets: a
// disk that fills during play, stores that are not the host's (another program's
// tables, a newer layout) or of the first released layout, a settlement saved again.
// The listener runs with the real store on a real SQLite file; the table behind it
// is a script that deals a hand only while its records are saved (the seam's rule).
#include "table_host/host_listener.h"
#include "table_host/host_store.h"
#include "table_host/store_checks.h"
#include "table_host/store_keeper.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <sys/mount.h>

using support::handOf;
using support::kPlayers;
using support::ScriptedTable;
using tablehost::Account;
using tablehost::HostStore;
using tablehost::Settlement;

namespace {

using support::waitUntil;

constexpr double kStartingGold = 10000;

// Runs statements on an SQLite file as another program would.
void execOn(const QString& file, const QStringList& statements) {
    const QString connection = QStringLiteral("store-faults-exec");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        for (const QString& statement : statements) {
            QSqlQuery query(db);
            EXPECT_TRUE(query.exec(statement))
                << statement.toStdString() << ": " << query.lastError().text().toStdString();
        }
    }
    QSqlDatabase::removeDatabase(connection);
}

class HostStoreFaults : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    void TearDown() override {
        if (!m_mounted.isEmpty()) ::umount2(QFile::encodeName(m_mounted).constData(), MNT_DETACH);
    }

    QString database() const { return HostStore::defaultDatabase(m_dir.filePath(QStringLiteral("data"))); }

    // A file system of `size` of the test's own under the temporary folder; empty
    // when none can be mounted here (the reason in `why`).
    QString mountSmall(const char* size, QString* why) {
        const QString where = m_dir.filePath(QStringLiteral("small"));
        QDir().mkpath(where);
        const QByteArray options = QByteArray("mode=0700,size=") + size;
        if (::mount("tmpfs", QFile::encodeName(where).constData(), "tmpfs", 0, options.constData()) != 0) {
            *why = QStringLiteral("no small file system can be mounted here (%1): run as root to test a full disk")
                       .arg(QString::fromLocal8Bit(std::strerror(errno)));
            return {};
        }
        m_mounted = where;
        return where;
    }

    // The host's store on a small file system of the test's own, its players logged in
    // and locked, a listener logging to `log` and a scripted table at it.
    struct OnSmallDisk {
        QString folder;
        QString file; // the store's SQLite file
        std::unique_ptr<HostStore> store;
        std::unique_ptr<tablehost::StoreKeeper> keeper; // the listener's, of the same run
        QStringList log;                                // outlives the listener, which may log as it goes
        std::unique_ptr<tablehost::HostListener> listener;
        ScriptedTable* table = nullptr;
    };
    // Skips the test when no file system can be mounted here.
    void openOnSmallDisk(OnSmallDisk& disk) {
        QString why;
        disk.folder = mountSmall("1m", &why);
        if (disk.folder.isEmpty()) GTEST_SKIP() << why.toStdString();
        disk.file = HostStore::defaultDatabase(disk.folder + QStringLiteral("/data"));
        QString error;
        disk.store = HostStore::open({.database = disk.file, .hostId = QStringLiteral("host")}, &error);
        ASSERT_TRUE(disk.store) << error.toStdString();
        for (const QString& name : kPlayers) ASSERT_TRUE(disk.store->login(name) && disk.store->lock(name));
        disk.keeper = tablehost::StoreKeeper::open({.database = disk.file, .hostId = QStringLiteral("host")}, &error);
        ASSERT_TRUE(disk.keeper) << error.toStdString();
        disk.listener = std::make_unique<tablehost::HostListener>(*disk.keeper, tablehost::ListenerOptions{});
        disk.listener->log = [&disk](const QString& line) { disk.log << line; };
        auto owned = std::make_unique<ScriptedTable>();
        disk.table = owned.get();
        disk.listener->addTable(std::move(owned), QStringLiteral("CODE"));
    }

    QTemporaryDir m_dir;
    QString m_mounted;
};

// Each fault case opens a store the host did not make as it is today: another
// program's, a newer host's, a store of the first release (brought up to date, its
// accounts, hands and ids kept).
TEST_F(HostStoreFaults, AStoreIsCheckedAtOpenRefusedWhenNotTheHostsAndUpgradedFromTheFirstLayout) {
    const QStringList firstLayout{
        "CREATE TABLE accounts (name TEXT PRIMARY KEY, user_id BIGINT NOT NULL UNIQUE, gold DOUBLE PRECISION NOT"
        " NULL, hands_played BIGINT NOT NULL, last_seen BIGINT NOT NULL, out_of_gold_since BIGINT)",
        "CREATE TABLE settled_hands (id BIGINT PRIMARY KEY, host TEXT NOT NULL, table_number INTEGER NOT NULL,"
        " hand INTEGER NOT NULL, settled_at BIGINT NOT NULL, seat1_account TEXT, seat1_change DOUBLE PRECISION NOT"
        " NULL, seat2_account TEXT, seat2_change DOUBLE PRECISION NOT NULL, seat3_account TEXT, seat3_change DOUBLE"
        " PRECISION NOT NULL, seat4_account TEXT, seat4_change DOUBLE PRECISION NOT NULL)",
        "CREATE TABLE seat_locks (account TEXT PRIMARY KEY, host TEXT NOT NULL, since BIGINT NOT NULL)",
        "CREATE TABLE counters (name TEXT PRIMARY KEY, value BIGINT NOT NULL)",
        "INSERT INTO counters VALUES ('user id', 100002), ('hand', 2)",
        "INSERT INTO accounts VALUES ('east', 100001, 10500, 1, 1, NULL), ('south', 100002, 9500, 1, 1, NULL)",
        // A hand booked twice, as the first layout's key let it be: both rows are kept.
        "INSERT INTO settled_hands VALUES (1, 'old 127.0.0.1:7600', 1, 1, 1, 'east', 500, 'south', -500, NULL, 0,"
        " NULL, 0), (2, 'old 127.0.0.1:7600', 1, 1, 1, 'east', 500, 'south', -500, NULL, 0, NULL, 0)",
        "INSERT INTO seat_locks VALUES ('east', 'old 127.0.0.1:7600', 1)",
    };
    const struct {
        const char* name;
        QStringList statements; // on an empty file, or a store made now when the first is "made"
        QString refusal;        // empty: opens
    } cases[] = {
        {"another program's accounts table",
         {"CREATE TABLE accounts (id INTEGER PRIMARY KEY, email TEXT, password_hash TEXT)"},
         QStringLiteral("not this host's store")},
        {"a newer host's layout",
         {"made", "UPDATE store_layout SET version = version + 1"},
         QStringLiteral("a store of a newer orvane-host")},
        {"the host's tables without one of their columns",
         {"made", "ALTER TABLE settled_hands DROP COLUMN seat4_change"},
         QStringLiteral("not this host's store")},
        {"the first released layout", firstLayout, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(m_dir.filePath(QStringLiteral("data"))).removeRecursively();
        QDir().mkpath(m_dir.filePath(QStringLiteral("data")));
        QFile::setPermissions(m_dir.filePath(QStringLiteral("data")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QStringList statements = c.statements;
        if (statements.value(0) == QLatin1String("made")) {
            statements.removeFirst();
            QString error;
            ASSERT_TRUE(HostStore::open({.database = database()}, &error)) << error.toStdString();
        }
        execOn(database(), statements);
        QString error;
        auto store = HostStore::open({.database = database(), .hostId = QStringLiteral("new run")}, &error);
        if (!c.refusal.isEmpty()) {
            EXPECT_FALSE(store);
            EXPECT_TRUE(error.contains(c.refusal) && error.contains(database())) << error.toStdString();
            continue;
        }
        ASSERT_TRUE(store) << error.toStdString();
        const std::vector<Account> kept = store->accounts();
        ASSERT_EQ(kept.size(), 2u);
        EXPECT_EQ(kept[0].gold, 10500);
        EXPECT_EQ(kept[1].handsPlayed, 1);
        EXPECT_EQ(store->login(QStringLiteral("west")).value_or(Account{}).userId, 100003);
        Settlement next{.table = 1, .hand = 1};
        next.seats[0] = {QStringLiteral("east"), 100, 0};
        next.seats[1] = {QStringLiteral("south"), -100, 0};
        ASSERT_TRUE(store->settle(next)) << store->lastError().toStdString();
        // The old run's lock is a lease (three periods from the upgrade): nothing is
        // booked for its account meanwhile, and nobody else takes it.
        EXPECT_EQ(store->unbooked(), QStringList{QStringLiteral("east")});
        // The key holds from the upgrade on: the hand saved again is booked once.
        ASSERT_TRUE(store->settle(next)) << store->lastError().toStdString();
        EXPECT_EQ(
            support::rowsOf(database(), "SELECT id, host, hand FROM settled_hands ORDER BY id"),
            (support::Rows{{"1", "old 127.0.0.1:7600", "1"}, {"2", "old 127.0.0.1:7600", "1"}, {"3", "new run", "1"}}));
        EXPECT_EQ(store->accounts()[0].gold, 10500);
        EXPECT_EQ(store->accounts()[1].gold, 9400);
        EXPECT_FALSE(store->lock(QStringLiteral("east")));
        // A second open finds the layout up to date.
        EXPECT_TRUE(HostStore::open({.database = database()}, &error)) << error.toStdString();
    }
}

// A settlement whose answer was lost and is saved again books nothing twice; gold is
// booked as the change on the gold the account has, whatever the table thought it was.
TEST_F(HostStoreFaults, ASettlementSavedAgainIsBookedOnceAsTheChange) {
    QString error;
    auto store = HostStore::open({.database = database(), .hostId = QStringLiteral("run")}, &error);
    ASSERT_TRUE(store) << error.toStdString();
    for (const QString& name : kPlayers) ASSERT_TRUE(store->login(name));
    execOn(database(), {"UPDATE accounts SET gold = 2000 WHERE name = 'south'"});
    for (int attempt = 0; attempt < 2; ++attempt) ASSERT_TRUE(store->settle(handOf(1)));
    EXPECT_EQ(store->settledHands(), 1);
    const std::vector<Account> all = store->accounts();
    EXPECT_EQ(all[0].gold, kStartingGold + 101);
    EXPECT_EQ(all[1].gold, 2000 - 41);
    EXPECT_EQ(all[0].handsPlayed, 1);
    // The same hand number at another table, or of another run, is a hand of its own.
    Settlement other = handOf(1);
    other.table = 2;
    ASSERT_TRUE(store->settle(other));
    auto nextRun = HostStore::open({.database = database(), .hostId = QStringLiteral("next run")}, &error);
    ASSERT_TRUE(nextRun && nextRun->settle(handOf(1)));
    EXPECT_EQ(store->settledHands(), 3);
}

// The data folder on a small file system filled during play, then freed: the hand
// that could not be saved is kept and tried again, the later one behind it; the
// table waits meanwhile; the accounts of the unsaved hands keep their locks even
// when their person leaves; once saved, every hand is there once, in order, and
// every account's gold is the starting gold and its hands' changes.
TEST_F(HostStoreFaults, AFullDiskKeepsTheTableWaitingUntilEveryHandIsSavedOnceInOrder) {
    OnSmallDisk disk;
    openOnSmallDisk(disk);
    if (IsSkipped() || HasFatalFailure()) return;
    const QString& small = disk.folder;
    const QString& file = disk.file;
    const std::unique_ptr<HostStore>& store = disk.store;
    tablehost::HostListener& listener = *disk.listener;
    const QStringList& log = disk.log;
    ScriptedTable& table = *disk.table;
    QString error;
    int hand = 0;
    ASSERT_TRUE(table.playHand(handOf(++hand)));
    ASSERT_TRUE(waitUntil([&] { return listener.unsavedHands() == 0; }, 5000)) << log.join(u'\n').toStdString();

    // Filled: the hands go on until one cannot be saved.
    QFile filler(small + QStringLiteral("/filler"));
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    const QByteArray block(4096, 'x');
    while (filler.write(block) == block.size() && filler.flush()) {}
    while (hand < 500 && !table.waiting()) {
        ASSERT_TRUE(table.playHand(handOf(++hand)));
        waitUntil([&] { return listener.unsavedHands() == 0 || table.waiting(); }, 5000);
    }
    ASSERT_TRUE(table.waiting()) << "every hand was saved on a full disk: " << log.join(u'\n').toStdString();
    const int unsaved = hand;
    // A hand the table had under way when it was told ends behind it.
    table.onSettled(handOf(++hand));
    EXPECT_EQ(listener.unsavedHands(), 2);
    // West leaves meanwhile: its lock stays while its hands are unsaved.
    table.onLeft(QStringLiteral("west"), tablehost::LeaveReason::Left);
    auto other = HostStore::open({.database = file, .hostId = QStringLiteral("other host")}, &error);
    ASSERT_TRUE(other) << error.toStdString();
    EXPECT_FALSE(other->lock(QStringLiteral("west")));
    // Tried again while full: the table still waits and deals nothing.
    waitUntil([] { return false; }, 1200);
    EXPECT_EQ(table.calls, std::vector<bool>{true});
    EXPECT_FALSE(table.playHand(handOf(hand + 1)));

    filler.close();
    ASSERT_TRUE(filler.remove());
    ASSERT_TRUE(waitUntil([&] { return !table.waiting(); }, 20000)) << log.join(u'\n').toStdString();
    EXPECT_EQ(table.calls, (std::vector<bool>{true, false}));
    EXPECT_EQ(listener.unsavedHands(), 0);
    EXPECT_TRUE(waitUntil([&] { return other->lock(QStringLiteral("west")); }, 5000))
        << "let go once its hands are saved";
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const QString& line) {
        return line.contains(QStringLiteral("hand %1 at table 1 could not be saved").arg(unsaved)) &&
               line.contains(QStringLiteral("the table waits for its records"));
    })) << log.join(u'\n').toStdString();

    const support::Rows hands = support::rowsOf(file, "SELECT hand FROM settled_hands ORDER BY id");
    ASSERT_EQ(int(hands.size()), hand);
    std::map<QString, double> gold;
    for (int h = 1; h <= hand; ++h) {
        EXPECT_EQ(hands[h - 1][0].toInt(), h) << "each hand once, in order";
        for (const auto& seat : handOf(h).seats) gold[seat.account] += seat.goldChange;
    }
    for (const Account& account : store->accounts()) {
        SCOPED_TRACE(account.name.toStdString());
        EXPECT_EQ(account.gold, kStartingGold + gold[account.name]);
        EXPECT_EQ(account.handsPlayed, hand);
    }
}

// A host ended while a hand is unsaved (the disk still full): a last try, then
// each unsaved hand named in its last lines; its accounts keep their leases.
TEST_F(HostStoreFaults, AHostEndedWithUnsavedHandsNamesThem) {
    OnSmallDisk disk;
    openOnSmallDisk(disk);
    if (IsSkipped() || HasFatalFailure()) return;
    const QString& small = disk.folder;
    const QString& file = disk.file;
    tablehost::HostListener& listener = *disk.listener;
    const QStringList& log = disk.log;
    ScriptedTable& table = *disk.table;
    QString error;
    QFile filler(small + QStringLiteral("/filler"));
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    const QByteArray block(4096, 'x');
    while (filler.write(block) == block.size() && filler.flush()) {}
    int hand = 0;
    while (hand < 500 && !table.waiting()) {
        ASSERT_TRUE(table.playHand(handOf(++hand)));
        waitUntil([&] { return listener.unsavedHands() == 0 || table.waiting(); }, 5000);
    }
    ASSERT_TRUE(table.waiting());
    for (const QString& name : kPlayers) table.onLeft(name, tablehost::LeaveReason::HostClosing);

    listener.close();
    const QStringList named = log.filter(QStringLiteral("is not saved (the host ends)"));
    ASSERT_EQ(named.size(), 1) << log.join(u'\n').toStdString();
    EXPECT_TRUE(
        named[0].startsWith(QStringLiteral("error: hand %1 at table 1 is not saved (the host ends): ").arg(hand)))
        << named[0].toStdString();
    filler.close();
    filler.remove();
    auto other = HostStore::open({.database = file, .hostId = QStringLiteral("other host")}, &error);
    ASSERT_TRUE(other) << error.toStdString();
    EXPECT_FALSE(other->lock(kPlayers[0])) << "left to its lease";
    EXPECT_EQ(other->settledHands(), hand - 1);
}

// Another host writing the same SQLite file (a write transaction held open): a
// settlement or a login here fails within a fraction of a second instead of holding
// the host's thread; tried again once the file is free, the hand is saved once.
TEST_F(HostStoreFaults, ABusyFileIsAFailedStepNotAStoppedHost) {
    QString error;
    auto store = HostStore::open({.database = database(), .hostId = QStringLiteral("host")}, &error);
    ASSERT_TRUE(store) << error.toStdString();
    for (const QString& name : kPlayers) ASSERT_TRUE(store->login(name));
    const QString connection = QStringLiteral("other host's writer");
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        other.setDatabaseName(database());
        ASSERT_TRUE(other.open());
        QSqlQuery hold(other);
        ASSERT_TRUE(hold.exec(QStringLiteral("BEGIN IMMEDIATE"))) << hold.lastError().text().toStdString();
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(store->settle(handOf(1)));
        EXPECT_FALSE(store->login(QStringLiteral("newcomer")));
        EXPECT_LT(clock.elapsed(), 1500) << "the host's thread waited for the other host";
        EXPECT_TRUE(hold.exec(QStringLiteral("ROLLBACK")));
    }
    QSqlDatabase::removeDatabase(connection);
    EXPECT_TRUE(store->settle(handOf(1))) << store->lastError().toStdString();
    EXPECT_TRUE(store->login(QStringLiteral("newcomer")));
    EXPECT_EQ(store->settledHands(), 1);
}

} // namespace
