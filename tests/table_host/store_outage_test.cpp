// orvane-host on a real PostgreSQL server that stops during play and comes back:
// two persons play at the table (computer players in the other seats); the hand
// settled while the server is out is kept and saved once it is back, a login
// meanwhile is refused with value(3) 2 and its log line, and one after is admitted.
// Each person's gold and hands played, as --accounts lists them, are the starting
// gold and the changes of every hand the log settled, each once. A host ended while
// the server is stopped ends at once and names the hands it could not save.
#include "host_processes.h"

#include "protocol/command_catalogue.h"
#include "support/postgres_server.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <memory>

namespace {

using namespace hosttest;
using namespace protocol;
using support::PostgresServer;

constexpr double kStartingGold = 10000;
const QString kHost = QStringLiteral("127.0.0.175");
const QString kPersons = QStringLiteral("127.0.0.176");
const QStringList kNames{QStringLiteral("ann"), QStringLiteral("bob")};

// The settlement lines of a log: how many, and each person's gold change in all.
std::pair<int, std::map<QString, double>> settledIn(const QString& log) {
    static const QRegularExpression line(QStringLiteral("\\d hand \\d+ at table 1 settled: (.*)$"),
                                         QRegularExpression::MultilineOption);
    int hands = 0;
    std::map<QString, double> change;
    for (auto it = line.globalMatch(log); it.hasNext();) {
        ++hands;
        for (const QString& part : it.next().captured(1).split(QStringLiteral(", ")))
            change[part.section(u' ', 0, 0)] += part.section(u' ', 1, 1).toDouble();
    }
    return {hands, change};
}

// The server's processes: the postmaster and every process it started.
std::vector<pid_t> serverProcesses(pid_t postmaster) {
    std::vector<pid_t> pids{postmaster};
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray line = stat.readAll();
        // "pid (name) state ppid ...": the name may hold spaces and parentheses.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1].toInt() == postmaster) pids.push_back(entry.toInt());
    }
    return pids;
}

// value(3) of the enter-table result a login at `host` gets (-1 for none).
int loginAnswer(HostProcess& host, const QString& name) {
    RawPerson person(host.address, host.port(), name, host.codes()[0], kPersons, false);
    waitFor([&] { return person.count(CmdEnterTable) >= 1 || person.closed(); }, 20000);
    for (const QByteArray& f : person.received)
        if (commandOf(f) == CmdEnterTable) return valueOf(f, 3);
    return -1;
}

TEST(StoreOutage, TwoPersonsPlayOnThroughAPostgresRestartAndEveryHandIsSavedOnce) {
    if (const QString why = PostgresServer::unavailable(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    PostgresServer server;
    QString error;
    ASSERT_TRUE(server.start(&error)) << error.toStdString();
    QTemporaryDir dir;
    HostProcess host(kHost, dir.filePath(QStringLiteral("data")),
                     {QStringLiteral("--database"), server.url(), QStringLiteral("--seed"), QStringLiteral("75"),
                      QStringLiteral("--turn-seconds"), QStringLiteral("2")});
    ASSERT_TRUE(host.started()) << host.log().toStdString();
    bool ok = false;
    auto persons = seatPersons(host, kNames, kPersons, 1, &ok);
    ASSERT_TRUE(ok) << host.log().toStdString();

    // Out during the first hand: its settlement cannot be saved.
    server.stop();
    ASSERT_TRUE(host.waitForLog(QStringLiteral("could not be saved"), 60000)) << host.log().toStdString();
    EXPECT_EQ(loginAnswer(host, QStringLiteral("cid")), EnterStartRefused);
    EXPECT_TRUE(host.waitForLog(QStringLiteral("the accounts cannot be read"), 5000)) << host.log().toStdString();

    ASSERT_TRUE(server.startAgain(&error)) << error.toStdString();
    ASSERT_TRUE(host.waitForLog(QStringLiteral("deals again: its records are saved"), 30000))
        << host.log().toStdString();
    EXPECT_NE(loginAnswer(host, QStringLiteral("dan")), EnterStartRefused) << host.log().toStdString();
    EXPECT_TRUE(host.terminate()) << host.log().toStdString();
    EXPECT_FALSE(host.log().contains(QStringLiteral("is not saved"))) << host.log().toStdString();

    const auto [hands, change] = settledIn(host.log());
    const auto listed = accounts({QStringLiteral("--database"), server.url()});
    for (const QString& name : kNames) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(listed.count(name));
        EXPECT_EQ(listed.at(name).gold, kStartingGold + change.at(name));
        EXPECT_EQ(listed.at(name).hands, hands);
    }
}

// SIGTERM while the server is stopped (the postmaster and its backends: its machine
// still acknowledges, so no link fails) and hands of two tables wait for their
// records: the host ends within seconds, naming each hand not saved, and says
// nothing of them after.
TEST(StoreOutage, AHostEndedWhileTheServerIsStoppedEndsAtOnceAndNamesTheUnsavedHands) {
    if (const QString why = PostgresServer::unavailable(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    PostgresServer server;
    QString error;
    ASSERT_TRUE(server.start(&error)) << error.toStdString();
    QTemporaryDir dir;
    const QString address = QStringLiteral("127.0.0.155"), persons = QStringLiteral("127.0.0.156");
    HostProcess host(address, dir.filePath(QStringLiteral("data")),
                     {QStringLiteral("--database"), server.url(), QStringLiteral("--tables"), QStringLiteral("2"),
                      QStringLiteral("--turn-seconds"), QStringLiteral("2"), QStringLiteral("--pause-ms"),
                      QStringLiteral("0")});
    ASSERT_TRUE(host.started()) << host.log().toStdString();
    bool first = false, second = false;
    auto atFirst = seatPersons(host, kNames, persons, 1, &first);
    auto atSecond = seatPersons(host, {QStringLiteral("cid")}, persons, 2, &second);
    ASSERT_TRUE(first && second) << host.log().toStdString();
    ASSERT_TRUE(host.waitForLog(QStringLiteral(" settled: "), 60000)) << host.log().toStdString();

    const std::vector<pid_t> stopped = serverProcesses(static_cast<pid_t>(server.processId()));
    for (const pid_t pid : stopped) ::kill(pid, SIGSTOP);
    const bool bothWait = host.waitForLog(QStringLiteral("deals no new hand until its records are saved"), 60000, 2);
    // Let retries of the unsaved hands be under way as the host ends.
    waitFor([] { return false; }, 2000);
    QElapsedTimer ending;
    ending.start();
    const bool ended = host.terminate();
    const qint64 endedMs = ending.elapsed();
    for (const pid_t pid : stopped) ::kill(pid, SIGCONT);
    ASSERT_TRUE(bothWait) << host.log().toStdString();
    EXPECT_TRUE(ended) << endedMs << " ms\n" << host.log().toStdString();
    EXPECT_LT(endedMs, 8000) << host.log().toStdString();

    // Each hand that could not be saved is named at the end, and nothing of it comes
    // after; one whose try got no answer (the server may have saved it) as such.
    const QString log = host.log();
    const qsizetype end = log.indexOf(QStringLiteral("(the host ends)"));
    ASSERT_GE(end, 0) << log.toStdString();
    static const QRegularExpression unsaved(
        QStringLiteral("error: (hand \\d+ at table \\d) could not be saved: ([^\\n]*)"));
    int unanswered = 0;
    for (auto it = unsaved.globalMatch(log); it.hasNext();) {
        const QRegularExpressionMatch hand = it.next();
        SCOPED_TRACE(hand.captured(0).toStdString());
        const QString mayBeSaved = hand.captured(1) + QStringLiteral(" may not be saved (the host ends)");
        if (hand.captured(2).startsWith(QStringLiteral("the database did not answer"))) {
            ++unanswered;
            EXPECT_TRUE(log.contains(mayBeSaved)) << log.toStdString();
        } else {
            EXPECT_TRUE(log.contains(mayBeSaved) ||
                        log.contains(hand.captured(1) + QStringLiteral(" is not saved (the host ends)")))
                << log.toStdString();
        }
    }
    EXPECT_GE(unanswered, 1) << log.toStdString();
    EXPECT_FALSE(log.mid(end).contains(QStringLiteral("still not saved"))) << log.toStdString();
}

} // namespace
