// The host's store on a real SQLite file in a folder of the test's own: accounts,
// refills on the store's clock, settlements as one transaction (also when the
// process settling is killed), seat locks between two stores on one file, the
// file's and folder's modes, and what an open that fails says.
#include "table_host/host_store.h"
#include "table_host/store_checks.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <sys/stat.h>

using tablehost::Account;
using tablehost::HostStore;
using tablehost::Settlement;

namespace {

constexpr double kStartingGold = 10000;
constexpr std::int64_t kHour = 3600;
constexpr std::int64_t kStart = 1'800'000'000;

int modeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// A hand of `accounts` (empty: a computer player), each seat's change and gold after it.
Settlement handOf(int hand, std::array<QString, 4> accounts, std::array<double, 4> changes,
                  std::array<double, 4> goldAfter) {
    Settlement settlement{.table = 2, .hand = hand};
    for (int seat = 0; seat < 4; ++seat) settlement.seats[seat] = {accounts[seat], changes[seat], goldAfter[seat]};
    return settlement;
}

class HostStoreFile : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString folder() const { return m_dir.path() + QStringLiteral("/data"); }
    QString database() const { return HostStore::defaultDatabase(folder()); }

    // A store on the test's file, on the test's clock.
    std::unique_ptr<HostStore> open(const QString& hostId = QStringLiteral("first")) {
        QString error;
        auto store =
            HostStore::open({.database = database(), .hostId = hostId, .now = [this] { return m_now; }}, &error);
        EXPECT_TRUE(store) << error.toStdString();
        return store;
    }

    Account login(HostStore& store, const QString& name) {
        const auto account = store.login(name);
        EXPECT_TRUE(account) << store.lastError().toStdString();
        return account.value_or(Account{});
    }

    QTemporaryDir m_dir;
    std::int64_t m_now = kStart;
};

TEST_F(HostStoreFile, NewAccountsStartWithTheStartingGoldAndKeepTheirUserIds) {
    {
        auto store = open();
        ASSERT_TRUE(store);
        const Account east = login(*store, QStringLiteral("east"));
        EXPECT_EQ(east.userId, 100001);
        EXPECT_EQ(east.gold, kStartingGold);
        EXPECT_EQ(east.handsPlayed, 0);
        EXPECT_EQ(login(*store, QStringLiteral("south")).userId, 100002);
        EXPECT_EQ(login(*store, QStringLiteral("east")).userId, 100001);
    }
    auto again = open();
    ASSERT_TRUE(again);
    EXPECT_EQ(login(*again, QStringLiteral("west")).userId, 100003);
    const std::vector<Account> all = again->accounts();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].name, QStringLiteral("east"));
    EXPECT_EQ(all[1].name, QStringLiteral("south"));
    EXPECT_EQ(all[2].userId, 100003);
    // The last-seen time is the store's clock at each login.
    EXPECT_EQ(support::rowsOf(database(), "SELECT last_seen FROM accounts WHERE name = 'east'"),
              (support::Rows{{QStringLiteral("1800000000")}}));
}

TEST_F(HostStoreFile, SettlementWritesGoldHandsPlayedAndTheHandsRow) {
    auto store = open();
    ASSERT_TRUE(store);
    for (const char* name : {"east", "south", "west"}) login(*store, QString::fromLatin1(name));
    m_now = kStart + 60;
    ASSERT_TRUE(
        store->settle(handOf(7, {"east", "south", "", "west"}, {1200, -800, -100, -300}, {11200, 9200, 4100, 9700})))
        << store->lastError().toStdString();

    const std::vector<Account> all = store->accounts();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].gold, 11200);
    EXPECT_EQ(all[1].gold, 9200);
    EXPECT_EQ(all[2].gold, 9700);
    for (const Account& account : all) EXPECT_EQ(account.handsPlayed, 1) << account.name.toStdString();
    EXPECT_EQ(store->settledHands(), 1);
    EXPECT_EQ(support::rowsOf(database(),
                              "SELECT id, host, table_number, hand, settled_at, seat1_account, seat1_change,"
                              " seat2_account, seat2_change, seat3_account, seat3_change,"
                              " seat4_account, seat4_change FROM settled_hands"),
              (support::Rows{QString("1 first 2 7 1800000060 east 1200 south -800 NULL -100 west -300").split(' ')}));

    // A hand naming an account the store does not know is refused whole: the other
    // seat's gold stays, no row is written.
    EXPECT_FALSE(store->settle(handOf(8, {"east", "nobody", "", ""}, {100, -100, 0, 0}, {11300, 0, 0, 0})));
    EXPECT_TRUE(store->lastError().contains(QStringLiteral("nobody"))) << store->lastError().toStdString();
    EXPECT_EQ(store->accounts()[0].gold, 11200);
    EXPECT_EQ(store->accounts()[0].handsPlayed, 1);
    EXPECT_EQ(store->settledHands(), 1);
}

TEST_F(HostStoreFile, AnAccountOutOfGoldIsRefilledAtALoginAfterTheRefillTimeAndNotBefore) {
    auto store = open();
    ASSERT_TRUE(store);
    login(*store, QStringLiteral("east"));
    login(*store, QStringLiteral("south"));
    ASSERT_TRUE(store->settle(handOf(1, {"east", "south", "", ""}, {-10000, 10000, 0, 0}, {0, 20000, 0, 0})));

    // A login just before the time leaves it without gold (and does not start the time again).
    m_now = kStart + 24 * kHour - 1;
    EXPECT_EQ(login(*store, QStringLiteral("east")).gold, 0);
    m_now = kStart + 24 * kHour;
    const Account refilled = login(*store, QStringLiteral("east"));
    EXPECT_EQ(refilled.gold, kStartingGold);
    EXPECT_EQ(refilled.handsPlayed, 1);
    // An account with gold keeps it.
    EXPECT_EQ(login(*store, QStringLiteral("south")).gold, 20000);

    // One set to 0 gold by hand, without the time it ran out, waits its refill time
    // from the first login that finds it so, as any other.
    support::rowsOf(database(), "UPDATE accounts SET gold = 0, out_of_gold_since = NULL WHERE name = 'south'");
    EXPECT_EQ(login(*store, QStringLiteral("south")).gold, 0);
    m_now += 24 * kHour;
    EXPECT_EQ(login(*store, QStringLiteral("south")).gold, kStartingGold);
}

TEST_F(HostStoreFile, AnAccountIsLockedToOneTableOfAllTheHostsOnTheFile) {
    auto first = open(QStringLiteral("first"));
    auto second = open(QStringLiteral("second"));
    ASSERT_TRUE(first && second);

    EXPECT_TRUE(first->lock(QStringLiteral("east")));
    EXPECT_FALSE(second->lock(QStringLiteral("east")));
    EXPECT_FALSE(first->lock(QStringLiteral("east"))) << "another table of the same host";
    EXPECT_TRUE(second->lastError().isEmpty())
        << "a lock held elsewhere is an answer, not a failure: " << second->lastError().toStdString();
    second->unlock(QStringLiteral("east")); // not the second's to free
    EXPECT_FALSE(second->lock(QStringLiteral("east")));
    first->unlock(QStringLiteral("east"));
    EXPECT_TRUE(second->lock(QStringLiteral("east")));
}

TEST_F(HostStoreFile, LeasesAreJudgedByTheFilesClockAndTheirHoldersPeriod) {
    support::leasesAreJudgedByTheDatabase(database());
}

TEST_F(HostStoreFile, TheFileAndItsFolderAreTheHostUsersAlone) {
    auto store = open();
    ASSERT_TRUE(store);
    login(*store, QStringLiteral("east"));
    EXPECT_EQ(modeOf(folder()), 0700);
    EXPECT_EQ(modeOf(database()), 0600);
    EXPECT_EQ(modeOf(database() + QStringLiteral("-wal")), 0600) << "the write-ahead log takes the file's mode";
    store.reset();

    // A file found open to others is set to 0600; a folder open to others is refused.
    ASSERT_EQ(::chmod(QFile::encodeName(database()).constData(), 0644), 0);
    ASSERT_TRUE(open());
    EXPECT_EQ(modeOf(database()), 0600);
    ASSERT_EQ(::chmod(QFile::encodeName(folder()).constData(), 0755), 0);
    QString error;
    EXPECT_FALSE(HostStore::open({.database = database()}, &error));
    EXPECT_TRUE(error.contains(folder()) && error.contains(QStringLiteral("0755"))) << error.toStdString();
}

// What an open that fails says: the file or server and why, never the password.
TEST_F(HostStoreFile, AnOpenThatFailsSaysWhy) {
    const QString notAFolder = m_dir.filePath(QStringLiteral("plain"));
    const QString notADatabase = m_dir.filePath(QStringLiteral("garbage.sqlite"));
    for (const auto& [path, content] :
         {std::pair{notAFolder, QByteArray("x")}, std::pair{notADatabase, QByteArray(4096, 'x')}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    ASSERT_EQ(::mkdir(QFile::encodeName(folder()).constData(), 0700), 0);
    QTcpServer closed; // a port that nothing listens on once closed
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 refusedPort = closed.serverPort();
    closed.close();

    const struct {
        QString database;
        QString says;
    } cases[] = {
        {notAFolder + QStringLiteral("/accounts.sqlite"), QStringLiteral("plain: not a folder")},
        {m_dir.path() + QStringLiteral("/data/"), QStringLiteral("Is a directory")},
        {notADatabase, QStringLiteral("garbage.sqlite: file is not a database")},
        {QStringLiteral("mysql://user:s3cret@127.0.0.1/db"), QStringLiteral("only postgresql://")},
        {QStringLiteral("postgresql://user:s3cret@127.0.0.1"), QStringLiteral("names no database")},
        {QStringLiteral("postgresql://user:s3cret@127.0.0.1:%1/db").arg(refusedPort),
         QStringLiteral("cannot open postgresql://user@127.0.0.1:%1/db: ").arg(refusedPort)},
        {QString(), QStringLiteral("no database given")},
        // A password holding a character the URL reserves, unescaped: none of it is shown.
        {QStringLiteral("postgresql://user:12/s3cret@127.0.0.1/db"), QStringLiteral("percent-encoded")},
        {QStringLiteral("postgresql://user:12#s3cret@127.0.0.1/db"), QStringLiteral("percent-encoded")},
        {QStringLiteral("postgresql://user:12?s3cret@127.0.0.1/db"), QStringLiteral("percent-encoded")},
        {QStringLiteral("postgresql://user:p@s3cret@127.0.0.1/db"), QStringLiteral("percent-encoded")},
        {QStringLiteral("postgresql://user:s3cret@127.0.0.1/db?sslmode=disable"),
         QStringLiteral("postgresql://user@127.0.0.1/db?sslmode=disable: the URL has options")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.database.toStdString());
        QString error;
        EXPECT_FALSE(HostStore::open({.database = c.database}, &error));
        EXPECT_TRUE(error.contains(c.says)) << error.toStdString();
        EXPECT_FALSE(error.contains(QStringLiteral("s3cret"))) << error.toStdString();
    }
}

TEST_F(HostStoreFile, TwoHostsSettlingAtOnceKeepEveryHand) {
    ASSERT_TRUE(open()); // the folder and the tables, before the two race
    support::settleFromTwoHostsAtOnce(database(), 40);
}

// A process that settles hands one after the other, killed at a random moment,
// three times over: the file keeps each hand it reported settled, once, and the
// accounts agree with the hands' rows (nothing of a hand half written).
TEST_F(HostStoreFile, AProcessKilledWhileSettlingLeavesEachSettledHandOnce) {
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/host_store_settle_loop");
    int settledBefore = 0;
    for (int round = 0; round < 3; ++round) {
        QProcess loop;
        loop.start(program, {database(), QStringLiteral("100000")});
        ASSERT_TRUE(loop.waitForStarted());
        QElapsedTimer clock;
        clock.start();
        QByteArray output;
        while (!output.contains("settled") && clock.elapsed() < 30000) {
            loop.waitForReadyRead(100);
            output += loop.readAllStandardOutput();
        }
        ASSERT_EQ(loop.state(), QProcess::Running) << loop.readAllStandardError().toStdString();
        const int delayMs = QRandomGenerator::global()->bounded(300);
        SCOPED_TRACE("killed " + std::to_string(delayMs) + " ms after its first settlement");
        clock.restart();
        while (clock.elapsed() < delayMs) loop.waitForReadyRead(5);
        loop.kill();
        ASSERT_TRUE(loop.waitForFinished(10000));
        output += loop.readAllStandardOutput();
        const QList<QByteArray> lines = output.trimmed().split('\n');
        const int reported = lines.last().startsWith("settled ") ? lines.last().mid(8).toInt() : settledBefore;

        const support::Rows hands =
            support::rowsOf(database(), "SELECT id, hand, seat1_account, seat1_change, seat2_account, seat2_change,"
                                        " seat3_account, seat3_change FROM settled_hands ORDER BY id");
        const int settled = int(hands.size());
        EXPECT_GE(settled, reported);
        EXPECT_LE(settled, reported + 1) << "only the hand being settled at the kill may be there unreported";
        std::map<QString, double> gold;
        for (int i = 0; i < settled; ++i) {
            EXPECT_EQ(hands[i][0].toInt(), i + 1);
            EXPECT_EQ(hands[i][1].toInt(), i + 1) << "each hand once";
            for (int seat = 0; seat < 3; ++seat) gold[hands[i][2 + 2 * seat]] += hands[i][3 + 2 * seat].toDouble();
        }
        auto store = open();
        ASSERT_TRUE(store);
        for (const Account& account : store->accounts()) {
            EXPECT_EQ(account.handsPlayed, settled) << account.name.toStdString();
            EXPECT_EQ(account.gold, kStartingGold + gold[account.name]) << account.name.toStdString();
        }
        EXPECT_GT(settled, settledBefore) << "the loop settled hands this round";
        settledBefore = settled;
    }
}

} // namespace
