// orvane-host killed (SIGKILL) mid-hand, and again right after a settlement, with four
// raw-socket persons at its table: started again on the same data folder,
// the database holds each hand settled before, once (each person's hands played and
// gold as the settlement lines of the log add them up), nothing of the hand that was
// under way, and the persons sit down again once the killed run's seat leases have
// ended (short lease periods here). A settlement is saved on the store keeper's
// thread as the table goes on: the host killed as a hand ends may lose that hand
// (whole), never anything before it.
#include "host_processes.h"

#include "protocol/command_catalogue.h"
#include "table_host/host_store.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

using namespace hosttest;
using namespace protocol;

constexpr double kStartingGold = 10000;
const QString kHost = QStringLiteral("127.0.0.80");
const QString kPersons = QStringLiteral("127.0.0.81");
const QStringList kNames{QStringLiteral("ann"), QStringLiteral("bob"), QStringLiteral("cid"), QStringLiteral("dan")};
// A lease period of a second: a killed run's leases end three seconds after its last
// refresh (counted in whole seconds), at most a second before the kill.
constexpr int kLeaseEndMs = 5000;

// The settlement lines of a log: how many, and each person's gold change in all.
struct Settled {
    int hands = 0;
    std::map<QString, double> change;
    std::map<QString, double> lastChange; // the last hand's
};
Settled settledIn(const QString& log) {
    Settled out;
    static const QRegularExpression line(QStringLiteral("^[-\\d]+ [:\\d]+ hand \\d+ at table 1 settled: (.*)$"),
                                         QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(log); it.hasNext();) {
        ++out.hands;
        out.lastChange.clear();
        for (const QString& part : it.next().captured(1).split(QStringLiteral(", "))) {
            const QString name = part.section(u' ', 0, 0);
            if (!kNames.contains(name)) continue;
            out.change[name] += part.section(u' ', 1, 1).toDouble();
            out.lastChange[name] = part.section(u' ', 1, 1).toDouble();
        }
    }
    return out;
}

std::vector<std::unique_ptr<RawPerson>> seatFour(HostProcess& host) {
    bool ok = false;
    auto persons = seatPersons(host, kNames, kPersons, 1, &ok);
    EXPECT_TRUE(ok) << host.log().toStdString();
    return persons;
}

// What the store holds, read as the host reads it: every hand the log settled, or
// (`lastMayBeLost`) every one but the last, whose save was under way at the kill.
void expectStored(const QString& data, Settled settled, bool lastMayBeLost = false) {
    QString error;
    tablehost::StoreOptions options;
    options.database = tablehost::HostStore::defaultDatabase(data);
    options.hostId = QStringLiteral("the test's reader");
    std::unique_ptr<tablehost::HostStore> store = tablehost::HostStore::open(options, &error);
    ASSERT_TRUE(store) << error.toStdString();
    if (lastMayBeLost && store->settledHands() == settled.hands - 1) {
        --settled.hands;
        for (const auto& [name, change] : settled.lastChange) settled.change[name] -= change;
    }
    EXPECT_EQ(store->settledHands(), settled.hands);
    const std::vector<tablehost::Account> accounts = store->accounts();
    ASSERT_EQ(accounts.size(), 4u);
    for (const tablehost::Account& a : accounts) {
        SCOPED_TRACE(a.name.toStdString());
        EXPECT_EQ(a.handsPlayed, settled.hands);
        EXPECT_EQ(a.gold, kStartingGold + settled.change.at(a.name));
    }
}

TEST(HostKilled, KeepsEverySettledHandOnceAndNothingOfTheHandUnderWay) {
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data"));
    Settled before;
    {
        SCOPED_TRACE("killed mid-hand");
        // A pause after each discard keeps the second hand under way while the test sees
        // its draws and kills the host (without one a loaded machine sees it settled first).
        HostProcess host(kHost, data,
                         {QStringLiteral("--seed"), QStringLiteral("21"), QStringLiteral("--lease-seconds"),
                          QStringLiteral("1"), QStringLiteral("--pause-ms"), QStringLiteral("200")});
        ASSERT_TRUE(host.started()) << host.log().toStdString();
        auto persons = seatFour(host);
        // Killed in the second hand, a few draws after its deal.
        ASSERT_TRUE(waitFor(
            [&] {
                const auto& got = persons[0]->received;
                const auto ask = std::find_if(got.rbegin(), got.rend(), [](const QByteArray& f) {
                    return commandOf(f) == CmdContinue && valueOf(f, 3) == ContinueAsk;
                });
                return ask != got.rend() && std::count_if(got.rbegin(), ask, [](const QByteArray& f) {
                                                return commandOf(f) == CmdDrawTile;
                                            }) >= 6;
            },
            90000))
            << host.log().toStdString();
        host.kill();
        before = settledIn(host.log());
        ASSERT_EQ(before.hands, 1) << host.log().toStdString();
        expectStored(data, before);
    }
    {
        SCOPED_TRACE("killed right after a settlement");
        // The killed run's seat leases end unrefreshed; then its persons sit again.
        waitFor([] { return false; }, kLeaseEndMs);
        HostProcess host(
            kHost, data,
            {QStringLiteral("--seed"), QStringLiteral("22"), QStringLiteral("--lease-seconds"), QStringLiteral("1")});
        ASSERT_TRUE(host.started()) << host.log().toStdString();
        auto persons = seatFour(host);
        for (auto& p : persons) p->readyAfterHand = false;
        // The request to continue follows the hand's settlement: killed as it comes.
        ASSERT_TRUE(waitFor(
            [&] {
                const auto& got = persons[0]->received;
                const auto start = std::find_if(got.rbegin(), got.rend(),
                                                [](const QByteArray& f) { return commandOf(f) == CmdHandStart; });
                return std::any_of(got.rbegin(), start, [](const QByteArray& f) {
                    return commandOf(f) == CmdContinue && valueOf(f, 3) == ContinueAsk;
                });
            },
            90000))
            << host.log().toStdString();
        host.kill();
        Settled after = settledIn(host.log());
        ASSERT_GE(after.hands, 1);
        after.hands += before.hands;
        for (const auto& [name, change] : before.change) after.change[name] += change;
        expectStored(data, after, true);
    }
}

} // namespace
