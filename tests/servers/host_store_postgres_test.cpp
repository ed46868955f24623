// Two hosts' stores on one real PostgreSQL server the test starts: the accounts,
// their gold and the seat locks are shared; the URL's password reaches the server
// and no message shows it.
#include "servers/host_store.h"
#include "servers/store_checks.h"
#include "support/postgres_server.h"

#include <gtest/gtest.h>

using support::PostgresServer;
using tablehost::Account;
using tablehost::HostStore;
using tablehost::Settlement;

namespace {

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
