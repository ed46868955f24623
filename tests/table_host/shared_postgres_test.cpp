// Two orvane-host programs on one real PostgreSQL server (a cluster of the test's own,
// run as an ordinary user; skipped with the reason where PostgreSQL is not installed):
// one account plays a hand at the first host, is refused at the second while it sits
// at the first (value(3) 2), then plays a hand at the second; its gold, as each host
// lists it, is the starting gold and the two hands' changes. A host stopped past its
// leases loses the account to the other host.
#include "host_processes.h"

#include "protocol/command_catalogue.h"
#include "support/postgres_server.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace {

using namespace hosttest;
using namespace protocol;
using support::PostgresServer;

constexpr double kStartingGold = 10000;
const QString kFirst = QStringLiteral("127.0.0.110");
const QString kSecond = QStringLiteral("127.0.0.111");
const QString kPersons = QStringLiteral("127.0.0.112");

// `account`'s change in the log's settlement line of hand `hand` at table 1.
double changeOf(const QString& log, int hand, const QString& account) {
    const QRegularExpression line(QStringLiteral("^[-\\d]+ [:\\d]+ hand %1 at table 1 settled: .*\\b%2 ([-+]?\\d+)")
                                      .arg(hand)
                                      .arg(QRegularExpression::escape(account)),
                                  QRegularExpression::MultilineOption);
    return line.match(log).captured(1).toDouble();
}

// Four persons seated, who leave the table between hands instead of readying.
std::vector<std::unique_ptr<RawPerson>> seat(HostProcess& host, const QStringList& names) {
    bool ok = false;
    auto persons = seatPersons(host, names, kPersons, 1, &ok);
    EXPECT_TRUE(ok) << host.log().toStdString();
    for (auto& p : persons) p->readyAfterHand = false;
    return persons;
}

TEST(SharedPostgres, OneAccountPlaysAtTwoHostsInTurnAndSitsAtOneTableAtATime) {
    if (const QString why = PostgresServer::unavailable(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    PostgresServer server;
    QString error;
    ASSERT_TRUE(server.start(&error)) << error.toStdString();
    QTemporaryDir dir;
    const QStringList shared{QStringLiteral("--database"), server.url(), QStringLiteral("--seed"),
                             QStringLiteral("51")};
    HostProcess first(kFirst, dir.filePath(QStringLiteral("a")), shared);
    HostProcess second(kSecond, dir.filePath(QStringLiteral("b")), shared);
    ASSERT_TRUE(first.started()) << first.log().toStdString();
    ASSERT_TRUE(second.started()) << second.log().toStdString();

    auto atFirst =
        seat(first, {QStringLiteral("ann"), QStringLiteral("bob"), QStringLiteral("cid"), QStringLiteral("dan")});
    // Seated at the first: a login at the second is refused as "启动游戏失败".
    RawPerson again(kSecond, second.port(), QStringLiteral("ann"), second.codes()[0], kPersons);
    ASSERT_TRUE(waitFor([&] { return again.count(CmdEnterTable) >= 1; }, 20000)) << second.log().toStdString();
    for (const QByteArray& f : again.received)
        if (commandOf(f) == CmdEnterTable) EXPECT_EQ(valueOf(f, 3), EnterStartRefused);
    EXPECT_TRUE(waitFor([&] { return again.closed(); }, 10000));
    EXPECT_TRUE(second.waitForLog(QStringLiteral("ann is at a table already"), 5000)) << second.log().toStdString();

    // The hand at the first host; then everybody leaves between hands.
    ASSERT_TRUE(first.waitForLog(QStringLiteral(" settled: "), 90000)) << first.log().toStdString();
    const double change1 = changeOf(first.log(), 1, QStringLiteral("ann"));
    ASSERT_TRUE(waitFor([&] { return atFirst[0]->count(CmdContinue) >= 1 && atFirst[0]->seatBit != 0; }, 10000));
    for (auto& p : atFirst) p->socket.write(frameBytes(leaveFrame(p->seatBit)));
    ASSERT_TRUE(first.waitForLog(QStringLiteral("left ann from table 1 (left)"), 10000)) << first.log().toStdString();
    for (const QStringList& store : {QStringList{QStringLiteral("--database"), server.url()}}) {
        const auto listed = accounts(store);
        ASSERT_TRUE(listed.count(QStringLiteral("ann")));
        EXPECT_EQ(listed.at(QStringLiteral("ann")).gold, kStartingGold + change1);
        EXPECT_EQ(listed.at(QStringLiteral("ann")).hands, 1);
    }

    // The same account at the second host: seated with the gold the first left it, one more hand.
    auto atSecond =
        seat(second, {QStringLiteral("ann"), QStringLiteral("eve"), QStringLiteral("fay"), QStringLiteral("gus")});
    ASSERT_TRUE(second.waitForLog(QStringLiteral(" settled: "), 90000)) << second.log().toStdString();
    const double change2 = changeOf(second.log(), 1, QStringLiteral("ann"));
    const auto listed = accounts({QStringLiteral("--database"), server.url()});
    ASSERT_TRUE(listed.count(QStringLiteral("ann")));
    EXPECT_EQ(listed.at(QStringLiteral("ann")).gold, kStartingGold + change1 + change2);
    EXPECT_EQ(listed.at(QStringLiteral("ann")).hands, 2);
    EXPECT_EQ(listed.size(), 7u);
    EXPECT_TRUE(first.terminate());
    EXPECT_TRUE(second.terminate());
}

// A host stopped (SIGSTOP) past its leases while its person plays: another host
// seats the account meanwhile; let go on, the stopped host finds at its next refresh
// that the lease is another's, sends its person away with the server's notice and
// books nothing more for the account, which stays at the other host's table.
TEST(SharedPostgres, AHostStoppedPastItsLeasesSendsItsPersonAwayAndBooksNothingMore) {
    if (const QString why = PostgresServer::unavailable(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    PostgresServer server;
    QString error;
    ASSERT_TRUE(server.start(&error)) << error.toStdString();
    QTemporaryDir dir;
    const QStringList shared{QStringLiteral("--database"),      server.url(),
                             QStringLiteral("--lease-seconds"), QStringLiteral("1"),
                             QStringLiteral("--turn-seconds"),  QStringLiteral("2")};
    HostProcess stopped(kFirst, dir.filePath(QStringLiteral("a")), shared);
    HostProcess other(kSecond, dir.filePath(QStringLiteral("b")), shared);
    ASSERT_TRUE(stopped.started()) << stopped.log().toStdString();
    ASSERT_TRUE(other.started()) << other.log().toStdString();
    const QString name = QStringLiteral("leasex");
    RawPerson atStopped(kFirst, stopped.port(), name, stopped.codes()[0], kPersons);
    ASSERT_TRUE(stopped.waitForLog(QStringLiteral(" settled: "), 60000)) << stopped.log().toStdString();

    ASSERT_EQ(::kill(static_cast<pid_t>(stopped.processId()), SIGSTOP), 0);
    const int settledBefore = stopped.settled();
    // Past three periods the lease is free: the other host seats the account. The
    // stopped host may have been stopped inside a transaction on the account's row
    // (its hand's settlement), which the server ends after 10 s idle: until then a
    // login there is refused, and the person logs in again, as people do.
    waitFor([] { return false; }, 3500);
    std::unique_ptr<RawPerson> tried;
    bool seatedAtOther = false;
    for (int attempt = 0; attempt < 8 && !seatedAtOther; ++attempt) {
        tried = std::make_unique<RawPerson>(kSecond, other.port(), name, other.codes()[0], kPersons, false);
        waitFor([&] { return other.logCount(QStringLiteral("seated leasex at table 1")) >= 1 || tried->closed(); },
                5000);
        seatedAtOther = other.logCount(QStringLiteral("seated leasex at table 1")) >= 1;
    }
    RawPerson& atOther = *tried;
    ::kill(static_cast<pid_t>(stopped.processId()), SIGCONT);
    ASSERT_TRUE(seatedAtOther) << other.log().toStdString();

    ASSERT_TRUE(stopped.waitForLog(QStringLiteral("the seat lease of leasex is gone"), 10000))
        << stopped.log().toStdString();
    EXPECT_TRUE(stopped.waitForLog(QStringLiteral("left leasex from table 1 (another host seats the account)"), 10000))
        << stopped.log().toStdString();
    EXPECT_TRUE(waitFor([&] { return atStopped.count(CmdServerNotice) >= 1; }, 10000));
    EXPECT_TRUE(atOther.count(CmdEnterTable) >= 1 && !atOther.closed()) << "still at the other host";
    // A hand the stopped host had under way may settle after it went on: nothing of it
    // is booked for the account, nor anything after.
    waitFor([] { return false; }, 3000);
    const auto listed = accounts({QStringLiteral("--database"), server.url()});
    ASSERT_TRUE(listed.count(name));
    EXPECT_LE(listed.at(name).hands, settledBefore) << stopped.log().toStdString();
    EXPECT_GE(listed.at(name).hands, settledBefore - 1) << stopped.log().toStdString();
    EXPECT_GE(listed.at(name).gold, 0);
    EXPECT_TRUE(stopped.terminate());
    EXPECT_TRUE(other.terminate());
}

} // namespace
