// Watching at the host. The real orvane-host takes no watcher without --watchers, and
// with it a watcher only by the table's watch code and a seated person's user id (the
// link it prints as that person sits). Concealed kongs, by computer players and by
// persons, reach no other connection before the reveal, and a watcher gets no concealed
// tile at all (its client lays every hand face down until the reveal). The real client,
// started by the real lobby on a virtual display with the lobby line for watching,
// follows two whole hands of a scripted person from that seat, and is sent away when the
// person leaves, before anything of the next person's hand; coming during a hand, it
// follows that hand to its sheet and the next one.
#include "concealed_tiles.h"
#include "host_processes.h"

#include "protocol/command_catalogue.h"
#include "support/screen.h"
#include "support/virtual_display.h"
#include "table_host/host_codes.h"
#include "table_host/host_listener.h"
#include "table_host/host_tables.h"
#include "table_host/store_keeper.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>
#include <memory>

namespace {

using namespace hosttest;
using namespace protocol;

const QString kHost = QStringLiteral("127.0.0.121");
const QString kPersons = QStringLiteral("127.0.0.122");
const QString kProxies = QStringLiteral("127.0.0.123");

// The user id the host's log gives `account` as it sits.
QString userIdIn(const QString& log, const QString& account) {
    const QRegularExpression seated(QStringLiteral("%1 sits at table \\d+ with user id (\\d+)").arg(account));
    return seated.match(log).captured(1);
}

// --- The gate: who may watch ------------------------------------------------------------

struct WatchLogin {
    const char* name;
    bool watchers;          // the host runs with --watchers
    const char* credential; // %1 the invite code, %2 the watch code, %3 ann's user id
    int result;             // the enter-table result's value(3)
    const char* logged;     // what the host's log says of it
};

class WatchGate : public ::testing::TestWithParam<WatchLogin> {};

TEST_P(WatchGate, TheWatchCodeAloneWatchesAndNeverSeats) {
    const WatchLogin& c = GetParam();
    QTemporaryDir dir;
    QStringList extra;
    if (c.watchers) extra << QStringLiteral("--watchers");
    HostProcess host(kHost, dir.filePath(QStringLiteral("data")), extra);
    ASSERT_TRUE(host.started()) << host.log().toStdString();
    // ann sits and waits (not ready): the watched person.
    RawPerson ann(kHost, host.port(), QStringLiteral("ann"), host.codes()[0], kPersons, false);
    ASSERT_TRUE(host.waitForLog(QStringLiteral("seated ann at table 1"), 20000)) << host.log().toStdString();
    // With watchers the log names ann's user id as she sits (the first account's).
    const QString annId = QStringLiteral("100001");
    const QString sits = QStringLiteral("ann sits at table 1 with user id %1").arg(annId);
    if (c.watchers) host.waitForLog(sits, 5000);
    EXPECT_EQ(host.logCount(sits), c.watchers ? 1 : 0) << host.log().toStdString();

    // The watch code apart from the invite code, and ann's watch link as she sat.
    const QString out = host.output();
    const QString watchCode = QRegularExpression(QStringLiteral("table 1: watch code (\\S+)")).match(out).captured(1);
    EXPECT_EQ(watchCode.isEmpty(), !c.watchers) << out.toStdString();
    if (c.watchers) {
        EXPECT_NE(watchCode, host.codes()[0]);
        ASSERT_TRUE(waitFor(
            [&] {
                return host.output().contains(QStringLiteral("table 1: watch ann: orvane://%1:%2/%3:%4")
                                                  .arg(kHost)
                                                  .arg(host.port())
                                                  .arg(watchCode, annId));
            },
            5000))
            << host.output().toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("--token %1:USERID --watch USERID").arg(watchCode)))
            << out.toStdString();
    }
    // No code is ever logged.
    EXPECT_FALSE(host.log().contains(host.codes()[0]));
    if (!watchCode.isEmpty()) EXPECT_FALSE(host.log().contains(watchCode));

    const QString credential = QString::fromLatin1(c.credential)
                                   .replace(QLatin1String("%1"), host.codes()[0])
                                   .replace(QLatin1String("%2"), watchCode)
                                   .replace(QLatin1String("%3"), annId);
    RawPerson carl(kHost, host.port(), QStringLiteral("carl"), credential, kPersons, false);
    ASSERT_TRUE(waitFor([&] { return carl.count(CmdEnterTable) > 0; }, 10000)) << host.log().toStdString();
    const auto result = std::find_if(carl.received.begin(), carl.received.end(),
                                     [](const QByteArray& f) { return commandOf(f) == CmdEnterTable; });
    EXPECT_EQ(hosttest::valueOf(*result, 3), c.result);
    EXPECT_TRUE(host.waitForLog(QString::fromLatin1(c.logged), 5000)) << host.log().toStdString();
    EXPECT_EQ(host.logCount(QStringLiteral("seated carl")), 0) << host.log().toStdString();
}

const WatchLogin kWatchLogins[] = {
    {"InviteCodeWithoutWatchers", false, "%1:%3", EnterStartRefused,
     "refused 127.0.0.122: a watching login: table 1 takes no watchers"},
    {"InviteCodeWithWatchers", true, "%1:%3", EnterStartRefused,
     "refused 127.0.0.122: a watching login with the invite code of table 1"},
    {"WatchCodeAlone", true, "%2", EnterStartRefused,
     "refused 127.0.0.122: a login with the watch code of table 1 and no user id: it never seats"},
    {"WatchCodeOfNobody", true, "%2:99999", EnterStartRefused, "a watching line that names nobody at table 1"},
    {"WatchCodeAndUserId", true, "%2:%3", EnterAccepted, "carl watches table 1, seat 0"},
};

INSTANTIATE_TEST_SUITE_P(Host, WatchGate, ::testing::ValuesIn(kWatchLogins),
                         [](const auto& info) { return std::string(info.param.name); });

// Watchers never take a person's room: a few of them watch one person, and watchers in
// all leave the host's room for persons. Watch logins from three addresses, one after
// another or all sent at once (the store answers each later: the ones waiting for it
// count too), at a host of 16 connections; then a person with the invite code sits.
TEST(WatcherRoom, WatchersOfOnePersonOrOfManyNeverKeepAPersonOut) {
    const QStringList three{QStringLiteral("ann"), QStringLiteral("bea"), QStringLiteral("cid")};
    const struct {
        const char* name;
        QStringList watched; // seated first; the watch logins go to each in turn
        int watchersAtMost;
        bool atOnce;
    } cases[] = {
        {"twenty watchers of one person", {QStringLiteral("ann")}, 3, false},
        // 16 connections less 4 not logged in and 4 persons: 8.
        {"twenty watchers of three persons", three, 8, false},
        {"twenty watchers of one person at once", {QStringLiteral("ann")}, 3, true},
        {"twenty watchers of three persons at once", three, 8, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        HostProcess host(kHost, dir.filePath(QStringLiteral("data")),
                         {QStringLiteral("--watchers"), QStringLiteral("--max-connections"), QStringLiteral("16")});
        ASSERT_TRUE(host.started()) << host.log().toStdString();
        std::vector<std::unique_ptr<RawPerson>> persons;
        QStringList ids;
        for (const QString& name : c.watched) {
            persons.push_back(std::make_unique<RawPerson>(kHost, host.port(), name, host.codes()[0], kPersons, false));
            ASSERT_TRUE(host.waitForLog(QStringLiteral("seated %1 at table 1").arg(name), 20000))
                << host.log().toStdString();
            ids << userIdIn(host.log(), name);
        }
        const QString watchCode =
            QRegularExpression(QStringLiteral("table 1: watch code (\\S+)")).match(host.output()).captured(1);
        ASSERT_FALSE(watchCode.isEmpty()) << host.output().toStdString();
        std::vector<std::unique_ptr<RawPerson>> watchers;
        const auto answered = [](const RawPerson& w) { return w.count(CmdEnterTable) > 0 || w.closed(); };
        for (int i = 0; i < 20; ++i) {
            const QString from = QStringLiteral("127.0.0.%1").arg(124 + i % 3);
            const QString id = ids[i % ids.size()];
            watchers.push_back(std::make_unique<RawPerson>(kHost, host.port(), QStringLiteral("watcher%1").arg(i),
                                                           watchCode + u':' + id, from, false));
            if (!c.atOnce) waitFor([&] { return answered(*watchers.back()); }, 5000);
        }
        waitFor([&] { return std::all_of(watchers.begin(), watchers.end(), [&](auto& w) { return answered(*w); }); },
                10000);
        const int watching = static_cast<int>(std::count_if(watchers.begin(), watchers.end(), [](auto& w) {
            const auto result = std::find_if(w->received.begin(), w->received.end(),
                                             [](const QByteArray& f) { return commandOf(f) == CmdEnterTable; });
            return result != w->received.end() && hosttest::valueOf(*result, 3) == EnterAccepted;
        }));
        EXPECT_LE(watching, c.watchersAtMost) << host.log().toStdString();
        EXPECT_GE(watching, std::min(c.watchersAtMost, 3)) << host.log().toStdString();

        RawPerson dan(kHost, host.port(), QStringLiteral("dan"), host.codes()[0], kPersons, false);
        ASSERT_TRUE(waitFor([&] { return dan.count(CmdEnterTable) > 0 || dan.closed(); }, 10000))
            << host.log().toStdString();
        EXPECT_TRUE(host.waitForLog(QStringLiteral("seated dan at table 1"), 5000)) << host.log().toStdString();
    }
}

// --- A host in this process: the listener, real tables and the store ---------------------

class HostHere {
public:
    explicit HostHere(std::uint32_t seed, int computerDelayMs = 0) {
        tablehost::StoreOptions storeOptions;
        storeOptions.database = dir.filePath(QStringLiteral("accounts.sqlite"));
        storeOptions.hostId = QStringLiteral("watching-test");
        QString error;
        store = tablehost::StoreKeeper::open(storeOptions, &error);
        if (!store) return;
        tablehost::ListenerOptions options;
        // With no pause at the table the scripted persons answer faster than any person plays.
        options.limits.framesPerSecond = 0;
        listener = std::make_unique<tablehost::HostListener>(*store, options);
        listener->log = [this](const QString& line) {
            log << line;
            if (qEnvironmentVariableIsSet("HOST_TRACE")) fprintf(stderr, "%s\n", qPrintable(line));
        };
        tablehost::TableOptions table;
        table.seed = seed;
        table.computerDelayMs = computerDelayMs;
        table.dealDelayMs = computerDelayMs / 4;
        table.turnSeconds = 4;
        table.graceSeconds = 1;
        // The kongs' hands come one after the other; a real watcher gets the host's pause.
        table.watcherSheetMs = computerDelayMs == 0 ? 0 : -1;
        code = tablehost::makeInviteCode();
        watchCode = tablehost::makeInviteCode();
        std::unique_ptr<tablehost::HostTable> made = tablehost::makeHostTable(1, table);
        // As the program logs it with --watchers.
        made->onSeated = [this](const QString& account, double userId) {
            log << QStringLiteral("%1 sits at table 1 with user id %2").arg(account).arg(userId, 0, 'f', 0);
        };
        listener->addTable(std::move(made), code, watchCode);
        listener->listen(QHostAddress(kHost), 0);
    }
    bool up() const { return listener && listener->port() != 0; }
    quint16 port() const { return listener->port(); }
    int count(const QString& text) const {
        return static_cast<int>(
            std::count_if(log.begin(), log.end(), [&](const QString& l) { return l.contains(text); }));
    }
    QString text() const { return log.join(u'\n'); }

    QTemporaryDir dir;
    std::unique_ptr<tablehost::StoreKeeper> store;
    std::unique_ptr<tablehost::HostListener> listener;
    QStringList log;
    QString code, watchCode;
};

// A scripted person who plays by the client's time-out rule, and lays every concealed
// kong it is offered.
class KongingPerson {
public:
    KongingPerson(const QString& host, quint16 port, const QString& account, const QString& credential)
        : m_rule(account) {
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { read(); });
        QObject::connect(&socket, &QTcpSocket::connected,
                         [this, account, credential] { socket.write(loginBytes(account, credential)); });
        socket.bind(QHostAddress(kPersons), 0);
        socket.connectToHost(host, port);
    }
    std::vector<QByteArray> received;
    int kongs = 0;
    QTcpSocket socket;

private:
    void read() {
        m_partial += socket.readAll();
        while (m_partial.size() >= kFrameSize) {
            const QByteArray f = m_partial.left(kFrameSize);
            m_partial.remove(0, kFrameSize);
            received.push_back(f);
            act(f);
        }
    }
    void send(const CommandRecord& record) { socket.write(frameBytes(frameFromRecord(record))); }
    void act(const QByteArray& f) {
        const bool own = seatBitOf(f) == m_rule.seatBit && m_rule.seatBit != 0;
        std::vector<int>& hand = m_rule.hand;
        if (own && commandOf(f) == CmdOperation && hosttest::valueOf(f, 0) == OpConcealedKong) {
            const int t = hosttest::valueOf(f, 1);
            for (int k = 0; k < 4; ++k) hand.erase(std::find(hand.begin(), hand.end(), t));
        }
        if (own && commandOf(f) == CmdTurnPrompt && (hosttest::valueOf(f, 0) & OpConcealedKong) != 0)
            for (int t : hand)
                if (std::count(hand.begin(), hand.end(), t) == 4) {
                    ++kongs;
                    send(operationRecord(m_rule.seatBit, OpConcealedKong, t, t, t));
                    return;
                }
        for (const CommandRecord& answer : m_rule.answer(f)) send(answer);
    }
    peers::TimeOutRule m_rule;
    QByteArray m_partial;
};

// --- Concealed kongs ------------------------------------------------------------------------

// Concealed kongs laid by computer players and by persons among the frames of a connection.
struct Kongs {
    int byComputers = 0;
    int byPersons = 0;
};
Kongs kongsIn(const std::vector<QByteArray>& frames, const std::vector<int>& personBits) {
    Kongs k;
    for (const QByteArray& f : frames) {
        if (commandOf(f) != CmdOperation || hosttest::valueOf(f, 0) != OpConcealedKong) continue;
        const bool person = std::find(personBits.begin(), personBits.end(), seatBitOf(f)) != personBits.end();
        ++(person ? k.byPersons : k.byComputers);
    }
    return k;
}

int seatBitNamed(const std::vector<QByteArray>& frames, const QString& account) {
    for (const QByteArray& f : frames)
        if (commandOf(f) == CmdSeatName && seatNameOf(f) == account) return seatBitOf(f);
    return 0;
}

// For each seed: two persons who kong whatever they may and a watcher of one of them,
// hand after hand until the persons' gold runs out or 40 hands are settled. No other
// seat's concealed tile reached any of the three connections before its reveal, the
// kongs' among them, and the watcher none of the watched seat's either; over the seeds,
// computer players and persons laid concealed kongs. Which hands a seed deals depends
// on the moment bob sits (before the first deal or at its end), so further seeds are
// played, a bounded number, until both kinds of kong were seen.
TEST(ConcealedKongs, ReachNoOtherSeatBeforeTheReveal) {
    Kongs seen;
    std::vector<std::uint32_t> seeds{200u, 77u, 5u, 31u};
    for (std::uint32_t more = 1; more <= 16; ++more) seeds.push_back(1000u + more);
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        if (i >= 4 && seen.byComputers > 0 && seen.byPersons > 0) break;
        const std::uint32_t seed = seeds[i];
        SCOPED_TRACE(seed);
        HostHere host(seed);
        ASSERT_TRUE(host.up()) << host.text().toStdString();
        KongingPerson ann(kHost, host.port(), QStringLiteral("ann"), host.code);
        ASSERT_TRUE(waitFor([&] { return host.count(QStringLiteral("seated ann")) == 1; }, 10000))
            << host.text().toStdString();
        KongingPerson bob(kHost, host.port(), QStringLiteral("bob"), host.code);
        ASSERT_TRUE(waitFor([&] { return host.count(QStringLiteral("seated bob")) == 1; }, 10000))
            << host.text().toStdString();
        const QString annId = userIdIn(host.text(), QStringLiteral("ann"));
        KongingPerson carl(kHost, host.port(), QStringLiteral("carl"), host.watchCode + u':' + annId);
        ASSERT_TRUE(waitFor([&] { return host.count(QStringLiteral("carl watches table 1")) == 1; }, 10000))
            << host.text().toStdString();
        waitFor(
            [&] {
                return host.count(QStringLiteral(" settled: ")) >= 40 ||
                       host.count(QStringLiteral("(no gold left)")) > 0;
            },
            30000);

        const Kongs k = kongsIn(carl.received, {seatBitNamed(ann.received, QStringLiteral("ann")),
                                                seatBitNamed(bob.received, QStringLiteral("bob"))});
        seen.byComputers += k.byComputers;
        seen.byPersons += k.byPersons;
        EXPECT_EQ(concealedTileFault(ann.received, QStringLiteral("ann")), "");
        EXPECT_EQ(concealedTileFault(bob.received, QStringLiteral("bob")), "");
        // The watcher sees none of ann's concealed tiles either, her concealed kongs included.
        EXPECT_EQ(concealedTileFault(carl.received, QString()), "") << "the watcher";
        EXPECT_EQ(host.count(QStringLiteral("refused")), 0) << host.text().toStdString();
    }
    EXPECT_GT(seen.byComputers, 0);
    EXPECT_GT(seen.byPersons, 0);
}

// --- A real watcher ---------------------------------------------------------------------

// The real lobby (--console) and the client it starts, watching with the lobby line a
// host prints for watching, on a virtual display of its own; its files in folders of its
// own, video off.
class RealWatcher {
public:
    RealWatcher(const QString& account, const QString& host, quint16 port, const QString& watchCode,
                const QString& userId)
        : m_client(account, host, port, watchCode + u':' + userId, {QStringLiteral("--watch"), userId},
                   display.name()) {}
    const QString& lines() { return m_client.lines(); }
    QString historyFile() const { return m_client.historyFile(); }

    support::VirtualDisplay display{1024, 768};

private:
    RealClient m_client;
};

int handStarts(const std::vector<QByteArray>& frames) {
    return static_cast<int>(
        std::count_if(frames.begin(), frames.end(), [](const QByteArray& f) { return commandOf(f) == CmdHandStart; }));
}

// A scripted person, ann, plays two whole hands with computer players while the real
// client watches her with the lobby line for watching; bob comes during the first and
// takes a computer player's seat at its end. The watcher follows both hands from ann's
// seat (her deals and draws without tiles, as the others'), takes bob's arrival
// as a new seating, ends on no frame and shows no error. Then ann leaves and dave sits in
// her place: the watcher is sent away with ann's leave and gets nothing of dave.
TEST(RealWatcher, FollowsTwoHandsFromTheSeatAndGoesWhenThePersonLeaves) {
    if (!support::VirtualDisplay::available()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh installs it)";
    HostHere host(9, 250);
    ASSERT_TRUE(host.up()) << host.text().toStdString();
    RawPerson ann(kHost, host.port(), QStringLiteral("ann"), host.code, kPersons, false);
    ASSERT_TRUE(waitFor([&] { return host.count(QStringLiteral("seated ann")) == 1 && ann.seatBit != 0; }, 10000))
        << host.text().toStdString();
    RecordingProxy proxy(kProxies, kHost, host.port());
    RealWatcher watcher(QStringLiteral("carl"), kProxies, proxy.port(), host.watchCode,
                        userIdIn(host.text(), QStringLiteral("ann")));
    ASSERT_FALSE(watcher.display.name().isEmpty()) << watcher.display.messages().toStdString();
    const auto dump = [&] { return host.text().toStdString() + "\n--- watcher\n" + watcher.lines().toStdString(); };
    ASSERT_TRUE(waitFor([&] { return host.count(QStringLiteral("carl watches table 1, seat 0")) == 1; }, 30000))
        << dump();
    ann.ready();
    ASSERT_TRUE(waitFor([&] { return proxy.current() && handStarts(proxy.current()->down) >= 1; }, 30000)) << dump();
    RawPerson bob(kHost, host.port(), QStringLiteral("bob"), host.code, kPersons);
    ASSERT_TRUE(waitFor([&] { return host.count(QStringLiteral("bob waits for the hand's end")) == 1; }, 10000))
        << dump();

    // Two whole hands; a look at the watcher's table in the second.
    const auto discardsInHand = [&](int hand) {
        if (!proxy.current()) return 0;
        const std::vector<QByteArray>& down = proxy.current()->down;
        int hands = 0, discards = 0;
        for (const QByteArray& f : down) {
            hands += commandOf(f) == CmdHandStart ? 1 : 0;
            discards += hands == hand && commandOf(f) == CmdDiscard ? 1 : 0;
        }
        return discards;
    };
    ASSERT_TRUE(waitFor([&] { return discardsInHand(2) >= 8 || host.count(QStringLiteral(" settled: ")) >= 2; }, 90000))
        << dump();
    const QImage shot = watcher.display.grab();
    EXPECT_FALSE(shot.isNull());
    if (!support::screenshotFolder().isEmpty())
        EXPECT_TRUE(support::saveScreenshot(shot, QStringLiteral("host_watcher.png")));
    ASSERT_TRUE(waitFor([&] { return host.count(QStringLiteral(" settled: ")) >= 2; }, 60000)) << dump();
    // The client took both hands' ends: its round history holds their sheets, four seats each.
    ASSERT_TRUE(waitFor([&] { return readHistory(watcher.historyFile()).size() >= 2; }, 30000)) << dump();
    const std::vector<HistoryHand> sheets = readHistory(watcher.historyFile());
    for (const HistoryHand& sheet : sheets) EXPECT_TRUE(sheet.names.contains(u"ann"));
    EXPECT_TRUE(sheets.back().names.contains(u"bob"));
    const QImage sheetShot = watcher.display.grab();
    if (!support::screenshotFolder().isEmpty())
        EXPECT_TRUE(support::saveScreenshot(sheetShot, QStringLiteral("host_watcher_sheet.png")));
    RecordingProxy::Link& link = *proxy.current();
    EXPECT_TRUE(link.open) << dump();
    EXPECT_EQ(concealedTileFault(link.down, QString()), "");
    const int annBit = ann.seatBit;
    EXPECT_FALSE(watcher.lines().contains(QLatin1String("error"), Qt::CaseInsensitive)) << dump();
    EXPECT_EQ(host.count(QStringLiteral("refused")), 0) << dump();

    // ann leaves between hands; dave sits in her place.
    ann.play = false;
    ann.socket.write(frameBytes(leaveFrame(static_cast<rt::Byte>(annBit))));
    ASSERT_TRUE(waitFor([&] { return host.count(QStringLiteral("left ann from table 1")) == 1; }, 20000)) << dump();
    EXPECT_EQ(host.count(QStringLiteral("the watch of carl at table 1 ends")), 1) << dump();
    RawPerson dave(kHost, host.port(), QStringLiteral("dave"), host.code, kPersons);
    ASSERT_TRUE(waitFor([&] { return host.count(QStringLiteral("seated dave at table 1, seat 0")) == 1; }, 20000))
        << dump();
    ASSERT_TRUE(waitFor([&] { return dave.count(CmdDrawTile) > 0; }, 30000)) << dump();
    // The watcher's client ends its watch at ann's leave: its connection goes.
    EXPECT_TRUE(waitFor([&] { return !link.open; }, 20000)) << dump();
    const auto left = std::find_if(link.down.begin(), link.down.end(), [](const QByteArray& f) {
        return commandOf(f) == CmdUserLeft && seatNameOf(f) == QLatin1String("ann");
    });
    ASSERT_NE(left, link.down.end());
    EXPECT_EQ(left + 1, link.down.end()) << "frames after ann's leave";
    for (const QByteArray& f : link.down) EXPECT_FALSE(f.contains("dave"));
    if (qEnvironmentVariableIsSet("HOST_TRACE")) {
        std::map<int, int> sent;
        for (const QByteArray& f : link.up) ++sent[commandOf(f)];
        for (const auto& [command, n] : sent) fprintf(stderr, "the watcher sent command %d x%d\n", command, n);
        fprintf(stderr, "%s\n", dump().c_str());
    }
}

// The real client comes to watch bob while the first hand is under way: it lays that
// hand from the snapshot, follows it to its sheet and the next hand to its sheet, and
// shows no error. Nothing it is sent names a concealed tile of any seat before the
// reveal, bob's included: its screen shows them all face down. (Once a snapshot is laid,
// the client shows each watched discard for a second, so it joins late in the hand.)
TEST(RealWatcher, ArrivesDuringAHandAndFollowsItToItsSheetAndTheNext) {
    if (!support::VirtualDisplay::available()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh installs it)";
    HostHere host(9, 200);
    ASSERT_TRUE(host.up()) << host.text().toStdString();
    RawPerson ann(kHost, host.port(), QStringLiteral("ann"), host.code, kPersons, false);
    ASSERT_TRUE(waitFor([&] { return host.count(QStringLiteral("seated ann")) == 1; }, 10000));
    RawPerson bob(kHost, host.port(), QStringLiteral("bob"), host.code, kPersons);
    ASSERT_TRUE(waitFor([&] { return host.count(QStringLiteral("seated bob")) == 1; }, 10000));
    ann.ready();
    ASSERT_TRUE(waitFor([&] { return ann.count(CmdDiscard) >= 20; }, 30000)) << host.text().toStdString();
    RecordingProxy proxy(kProxies, kHost, host.port());
    RealWatcher watcher(QStringLiteral("carl"), kProxies, proxy.port(), host.watchCode,
                        userIdIn(host.text(), QStringLiteral("bob")));
    ASSERT_FALSE(watcher.display.name().isEmpty()) << watcher.display.messages().toStdString();
    const auto dump = [&] { return host.text().toStdString() + "\n--- watcher\n" + watcher.lines().toStdString(); };
    ASSERT_TRUE(waitFor([&] { return host.count(QStringLiteral("carl watches table 1, seat 1")) == 1; }, 30000))
        << dump();
    ASSERT_EQ(host.count(QStringLiteral(" settled: ")), 0) << "the first hand ended before the watcher came";

    ASSERT_TRUE(waitFor([&] { return readHistory(watcher.historyFile()).size() >= 2; }, 80000)) << dump();
    for (const HistoryHand& sheet : readHistory(watcher.historyFile())) EXPECT_TRUE(sheet.names.contains(u"bob"));
    if (!support::screenshotFolder().isEmpty())
        EXPECT_TRUE(support::saveScreenshot(watcher.display.grab(), QStringLiteral("host_watcher_mid_hand.png")));
    EXPECT_FALSE(watcher.lines().contains(QLatin1String("error"), Qt::CaseInsensitive)) << dump();
    RecordingProxy::Link& link = *proxy.current();
    EXPECT_TRUE(link.open) << dump();
    EXPECT_EQ(std::count_if(link.down.begin(), link.down.end(),
                            [](const QByteArray& f) { return commandOf(f) == CmdTableSnapshot; }),
              4);
    EXPECT_EQ(concealedTileFault(link.down, QString()), "");
    EXPECT_EQ(host.count(QStringLiteral("refused")), 0) << dump();
}

} // namespace
