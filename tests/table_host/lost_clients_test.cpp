// Clients lost during a hand, with the real programs: two real clients (orvane by its
// orvane-lobby --console, behind recording proxies that hurry them: each client
// plays its own turns at its one-second countdown) and two raw-socket persons at
// one orvane-host table.
// - The network drops one client's connection mid-hand: the client's hidden
//   reconnection comes back within the hand with the reconnection frame (28), the
//   host takes it back and sends the snapshot with its concealed tiles, and it plays on.
// - The other client's program is killed (SIGKILL) mid-hand: the table goes on, the
//   hand settles with that person charged, and its seat is free afterwards. (A killed
//   client keeps no reconnect id: the lobby's start order starts a new client, whose
//   login is refused while the hand that charges the account runs, and seated after.)
#include "concealed_tiles.h"
#include "host_processes.h"

#include "protocol/command_catalogue.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace {

using namespace hosttest;
using namespace protocol;
namespace layout = protocol::layout;

const QString kHost = QStringLiteral("127.0.0.100");
const QString kProxies = QStringLiteral("127.0.0.101");
const QString kPersons = QStringLiteral("127.0.0.102");

int count(const std::vector<QByteArray>& frames, int command) {
    return static_cast<int>(
        std::count_if(frames.begin(), frames.end(), [&](const QByteArray& f) { return commandOf(f) == command; }));
}

// Frames of `command` since the last hand start.
int sinceHandStart(const std::vector<QByteArray>& frames, int command) {
    int n = 0;
    for (const QByteArray& f : frames) {
        if (commandOf(f) == CmdHandStart) n = 0;
        if (commandOf(f) == command) ++n;
    }
    return n;
}

TEST(LostClients, OneComesBackWithinTheHandAndOneKilledIsChargedWhileTheTablePlaysOn) {
    QTemporaryDir dir;
    // The seed deals to a raw person first (its call takes no countdown), and the
    // computer player in the killed client's seat wins a few turns later, whichever of
    // the two clients sat first. The computer players keep a pause of their own: the
    // one that plays ann's seat while her client comes back must not end the hand first.
    HostProcess host(kHost, dir.filePath(QStringLiteral("data")),
                     {QStringLiteral("--turn-seconds"), QStringLiteral("6"), QStringLiteral("--seed"),
                      QStringLiteral("406"), QStringLiteral("--pause-ms"), QStringLiteral("800")});
    ASSERT_TRUE(host.started()) << host.log().toStdString();
    RecordingProxy annProxy(kProxies, kHost, host.port());
    RecordingProxy bobProxy(kProxies, kHost, host.port());
    annProxy.hurryClient = bobProxy.hurryClient = true;
    RealClient ann(QStringLiteral("ann"), kProxies, annProxy.port(), host.codes()[0]);
    RealClient bob(QStringLiteral("bob"), kProxies, bobProxy.port(), host.codes()[0]);
    const auto dump = [&] {
        std::string links;
        for (const auto& link : annProxy.links()) {
            links += "ann's link: " + std::to_string(link->up.size()) + " frames up (first command " +
                     std::to_string(link->up.empty() ? 0 : commandOf(link->up.front())) + "), " +
                     std::to_string(link->down.size()) + " down\n";
        }
        links += "ann's client process: " + std::to_string(ann.clientPid()) + "\n";
        return links + host.log().toStdString() + "\n--- ann\n" + ann.lines().toStdString() + "\n--- bob\n" +
               bob.lines().toStdString();
    };
    ASSERT_TRUE(host.waitForLog(QStringLiteral("seated ann at table 1"), 60000)) << dump();
    ASSERT_TRUE(host.waitForLog(QStringLiteral("seated bob at table 1"), 60000)) << dump();
    bool ok = false;
    auto persons = seatPersons(host, {QStringLiteral("cid"), QStringLiteral("dan")}, kPersons, 1, &ok);
    ASSERT_TRUE(ok) << dump();
    // The clients saw the persons' arrivals, which ended their seating: they ready by
    // the countdown that started.

    // Mid-hand (a few draws into it), the network drops ann's connection.
    ASSERT_TRUE(waitFor(
        [&] { return annProxy.current() && sinceHandStart(annProxy.current()->down, CmdDrawTile) >= 8; }, 90000))
        << dump();
    const int settledBefore = host.settled();
    annProxy.cut();
    ASSERT_TRUE(host.waitForLog(QStringLiteral("ann is back at table 1"), 60000)) << dump();
    EXPECT_EQ(host.settled(), settledBefore) << "back within the hand";
    ASSERT_EQ(annProxy.links().size(), 2u);
    RecordingProxy::Link& back = *annProxy.links()[1];
    ASSERT_FALSE(back.up.empty());
    EXPECT_EQ(commandOf(back.up.front()), CmdReconnect) << "the client's hidden reconnection";
    ASSERT_TRUE(waitFor([&] { return count(back.down, CmdTableSnapshot) >= 4; }, 10000)) << dump();
    EXPECT_EQ(count(back.down, CmdReconnectResult), 1);
    // Its own snapshot names its concealed tiles; another seat's names none.
    int ownTiles = 0;
    for (const QByteArray& f : back.down) {
        if (commandOf(f) != CmdTableSnapshot || seatBitOf(f) != back.seatBit) continue;
        for (int i = layout::kSnapshotTiles; i < layout::kSnapshotTilesLast; i += 2)
            if ((static_cast<unsigned char>(f[i]) & 0xF0) == layout::kSnapshotConcealedTag && f[i + 1] != 0) ++ownTiles;
    }
    EXPECT_GE(ownTiles, 1);
    EXPECT_EQ(concealedTileFault(back.down, back.account, back.seatBit), "");

    // Still in that hand: bob's program is killed.
    ASSERT_EQ(host.settled(), settledBefore) << dump();
    const qint64 bobPid = bob.clientPid();
    ASSERT_GT(bobPid, 0);
    ::kill(static_cast<pid_t>(bobPid), SIGKILL);
    // The table goes on: the hand settles with bob in it, bob's seat is let go at its end.
    ASSERT_TRUE(waitFor([&] { return host.settled() > settledBefore; }, 120000)) << dump();
    ASSERT_TRUE(host.waitForLog(QStringLiteral("left bob from table 1 (lost)"), 10000)) << dump();
    const QString log = host.log();
    const QString settledLine =
        log.mid(log.indexOf(QStringLiteral("hand %1 at table 1 settled: ").arg(settledBefore + 1)))
            .section(u'\n', 0, 0);
    EXPECT_TRUE(settledLine.contains(QLatin1String("bob "))) << settledLine.toStdString();
    EXPECT_TRUE(settledLine.contains(QLatin1String("ann "))) << settledLine.toStdString();
    // ann played on through its new connection: the next hand deals to it there.
    EXPECT_TRUE(waitFor([&] { return count(back.down, CmdHandStart) >= 1; }, 60000)) << dump();
    EXPECT_EQ(count(back.down, CmdServerNotice), 0);

    // The lobby's start order: a new client, seated now that the hand that charged bob is over.
    bob.order(QStringLiteral("start"));
    EXPECT_TRUE(waitFor(
        [&] {
            return host.logCount(QStringLiteral("seated bob at table 1")) >= 2 ||
                   host.logCount(QStringLiteral("bob waits for the hand's end")) >= 1;
        },
        60000))
        << dump();
    EXPECT_TRUE(host.terminate()) << dump();
}

} // namespace
