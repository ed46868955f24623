// A friend whose link comes back after the host took the seat for lost: the real client
// (orvane by its orvane-lobby, on a virtual display) in a network namespace of its own,
// the host's listener (in this process, with a short time for unacknowledged frames) in
// another, a veth pair between them. Mid-hand the client's link goes down (frames
// dropped, no close and no reset reaches either end) until the host has taken the seat
// for lost and let it go at the hand's end, then comes back. The client finds the dead
// link by itself (its keep-alive probe meets the host's reset), reconnects, is refused,
// and ends with the server's words. Persons at the table show the hand (dan) and ask bob's
// client to ready (cid's leave, then eve's seating).
#include "host_processes.h"
#include "network_namespace.h"

#include "protocol/command_catalogue.h"
#include "support/peers/scripted_player.h"
#include "support/virtual_display.h"
#include "table_host/host_codes.h"
#include "table_host/host_listener.h"
#include "table_host/host_tables.h"
#include "table_host/store_keeper.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

namespace {

using namespace protocol;
using demotable::ScriptedPlayer;
using hosttest::InNamespace;
using hosttest::TwoMachines;
using hosttest::waitFor;

// The host's time for unacknowledged frames here (its own is 90 s).
constexpr int kUnacknowledgedMs = 3000;
// What the client is given to find the dead link once it is back.
constexpr int kFoundWithinMs = 90000;
// The computer players' pause before they act.
constexpr int kComputerPauseMs = 1500;

// Presses Return in the client's newest window with the program's name (its message box) on `display`.
void pressReturnInTheBox(const QString& display) {
    const auto xdotool = [&](const QStringList& arguments) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("xdotool"), arguments);
        if (!p.waitForFinished(5000)) p.kill();
        p.waitForFinished(1000);
        return QString::fromLatin1(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    };
    const QStringList windows = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                         QStringLiteral("--name"), QStringLiteral("^orvane$")});
    if (windows.size() < 2) return; // the table window alone: no box yet
    xdotool({QStringLiteral("windowfocus"), windows.last(), QStringLiteral("key"), QStringLiteral("Return")});
}

TEST(DeadLink, AClientWhoseSeatWasTakenForLostFindsItWhenItsLinkReturnsAndEndsWithTheServersWords) {
    if (const QString why = hosttest::namespacesUnavailable(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    if (!support::VirtualDisplay::available()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh installs it)";
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) GTEST_SKIP() << "xdotool is not installed";
    TwoMachines machines;
    ASSERT_EQ(machines.make(), QString());
    support::VirtualDisplay display(1024, 768);
    ASSERT_FALSE(display.name().isEmpty()) << display.messages().toStdString();

    QTemporaryDir dir;
    tablehost::StoreOptions storeOptions;
    storeOptions.database = dir.filePath(QStringLiteral("accounts.sqlite"));
    storeOptions.hostId = QStringLiteral("dead-link-test");
    QString error;
    const std::unique_ptr<tablehost::StoreKeeper> store = tablehost::StoreKeeper::open(storeOptions, &error);
    ASSERT_TRUE(store) << error.toStdString();
    tablehost::ListenerOptions options;
    options.limits.unacknowledgedMs = kUnacknowledgedMs;
    // Every frame the host receives is logged: what bob's client sent.
    options.logFrames = true;
    tablehost::HostListener listener(*store, options);
    QStringList log;
    // After bob's seat was taken for lost the hand is hurried to its end (computer players without their pause).
    bool hurry = true;
    ScriptedPlayer dan{1};
    listener.log = [&](const QString& line) {
        log << line;
        if (qEnvironmentVariableIsSet("HOST_TRACE")) std::fprintf(stderr, "%s\n", qPrintable(line));
        if (line.contains(QLatin1String("seat 1 was lost during the hand"))) hurry = true;
    };
    const auto logged = [&](const QString& text) {
        return std::any_of(log.begin(), log.end(), [&](const QString& l) { return l.contains(text); });
    };
    tablehost::TableOptions table;
    table.seed = 23;
    table.computerDelayMs = kComputerPauseMs;
    table.after = [&](int ms, std::function<void()> work) {
        // Timers of the listener's own: none runs once the table is gone.
        QTimer::singleShot(hurry && ms == kComputerPauseMs ? 0 : ms, &listener, std::move(work));
    };
    table.dealDelayMs = 0;
    table.turnSeconds = 2;
    table.graceSeconds = 0;
    const QString code = tablehost::makeInviteCode();
    listener.addTable(tablehost::makeHostTable(1, table), code);
    {
        const InNamespace in(machines.host);
        ASSERT_TRUE(in.entered);
        ASSERT_TRUE(listener.listen(QHostAddress(machines.hostAddress), 0)) << listener.errorString().toStdString();
    }
    // A person who plays at once, from the host's side of the link: dan, seat 0.
    const auto person = [&](ScriptedPlayer& p, const QString& account) {
        const int fd = hosttest::connectFrom(machines.host, machines.hostAddress, listener.port());
        if (fd < 0 || !p.socket.setSocketDescriptor(fd)) return false;
        p.socket.write(hosttest::loginBytes(account, code));
        return waitFor([&] { return logged(QStringLiteral("seated %1 at table 1").arg(account)); }, 10000);
    };
    // dan readies only once bob sits, so that the first hand is dealt to both.
    dan.autoReady = false;
    ASSERT_TRUE(person(dan, QStringLiteral("dan"))) << log.join(u'\n').toStdString();

    // bob's client, its programs started in the person's namespace: seat 1.
    std::optional<hosttest::RealClient> bob;
    {
        const InNamespace in(machines.person);
        ASSERT_TRUE(in.entered);
        bob.emplace(QStringLiteral("bob"), machines.hostAddress, listener.port(), code, QStringList{}, display.name());
    }
    const auto dump = [&] { return log.join(u'\n').toStdString() + "\n--- bob\n" + bob->lines().toStdString(); };
    ASSERT_TRUE(waitFor([&] { return logged(QStringLiteral("seated bob at table 1")); }, 60000)) << dump();
    // cid sits and leaves again: bob's client readies by its countdown after a leave.
    ScriptedPlayer cid{4};
    cid.autoReady = false;
    ASSERT_TRUE(person(cid, QStringLiteral("cid"))) << dump();
    cid.send(leaveFrame(4));
    ASSERT_TRUE(waitFor([&] { return logged(QStringLiteral("left cid from table 1")); }, 10000)) << dump();
    // eve sits: the readies go and everybody is asked again, which ends the keep-alives.
    ScriptedPlayer eve{4};
    ASSERT_TRUE(person(eve, QStringLiteral("eve"))) << dump();
    dan.send(readyRecord(1));
    dan.autoReady = true;
    // What bob's connection sent, by the host's log of every frame.
    QString bobConnection;
    for (const QString& line : log)
        if (line.endsWith(QStringLiteral(" from %1").arg(machines.personAddress)))
            bobConnection = line.section(u' ', 0, 1);
    ASSERT_FALSE(bobConnection.isEmpty()) << dump();
    const auto bobSent = [&](const QString& command) {
        return std::count_if(log.begin(), log.end(), [&](const QString& l) {
            return l.startsWith(bobConnection + QStringLiteral(": frame")) && l.contains(command);
        });
    };

    // The hand: bob's client kept alive only until it was asked to ready again, and the
    // table plays its turns at the host's countdown: it sends nothing. A few draws into the
    // hand its link goes down (no frame of it lost on the way), until the host took the
    // seat for lost and the hand is over.
    ASSERT_TRUE(waitFor([&] { return dan.count(CmdHandStart) >= 1; }, 90000)) << dump();
    hurry = false;
    const int drawsBefore = dan.count(CmdDrawTile);
    const auto sentBefore = bobSent(QString());
    ASSERT_TRUE(waitFor([&] { return dan.count(CmdDrawTile) >= drawsBefore + 4; }, 30000)) << dump();
    ASSERT_EQ(machines.personLink(false), QString());
    EXPECT_EQ(bobSent(QString()), sentBefore) << "bob's client is silent in the hand\n" << dump();
    ASSERT_TRUE(waitFor([&] { return logged(QStringLiteral("left bob from table 1 (lost)")); }, 30000)) << dump();
    ASSERT_EQ(machines.personLink(true), QString());
    const QDeadlineTimer back(kFoundWithinMs);

    // Found and reconnected; refused, as the seat is no longer kept for it.
    const QString refused =
        QStringLiteral("refused %1: a reconnection with an id no seat keeps").arg(machines.personAddress);
    ASSERT_TRUE(waitFor([&] { return logged(refused); }, kFoundWithinMs)) << dump();
    EXPECT_FALSE(back.hasExpired());
    // The server's words in a box at the table; once read, the client ends saying why.
    const QString end = QStringLiteral("the game server refused the reconnection");
    EXPECT_TRUE(waitFor(
        [&] {
            if (bob->lines().contains(end)) return true;
            pressReturnInTheBox(display.name());
            return bob->lines().contains(end);
        },
        20000))
        << dump();
    EXPECT_TRUE(waitFor([&] { return bob->clientPid() == 0; }, 10000)) << "the client ended\n" << dump();
}

} // namespace
