// Hostile connections against a running host: the listener, a real table and the
// real store over loopback, with a scripted person at the table who plays hand
// after hand. Each case comes from a raw socket of an address of its own; each
// gets its refusal or is closed, with its line in the log, and the person plays
// on. The host's time to log in is shortened so that a silent connection's close
// comes within the test. Churn against a late login goes to the real orvane-host.
#include "host_processes.h"

#include "protocol/command_catalogue.h"
#include "servers/game_server.h"
#include "support/peers/scripted_player.h"
#include "table_host/host_codes.h"
#include "table_host/host_listener.h"
#include "table_host/host_tables.h"
#include "table_host/store_keeper.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <thread>

namespace {

using namespace protocol;
using demotable::commandOf;
using demotable::ScriptedPlayer;
using demotable::valueOf;
using loopback::GameServer;
namespace off = protocol::frame_offset;

// The host's address, and the one every hostile connection comes from.
const QHostAddress kHost(QStringLiteral("127.0.0.61"));
const QHostAddress kHostileAddress(QStringLiteral("127.0.0.62"));
constexpr int kLoginMs = 800;
constexpr int kStaleMs = 400;

QByteArray loginBytes(const QString& account, const QString& credential) {
    CommandFrame frame;
    writeLoginFrame(frame, account, credential);
    return frameBytes(frame);
}

// A socket from `from` to the host's port (at `to`), connected without the event loop (the
// loopback's connection is made by the kernel before the host takes it): -1 when it cannot be.
int connectWithoutTheLoop(const QHostAddress& from, quint16 port, bool wait = true, const QHostAddress& to = kHost) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (wait ? 0 : SOCK_NONBLOCK), 0);
    if (fd < 0) return -1;
    sockaddr_in here{};
    here.sin_family = AF_INET;
    here.sin_addr.s_addr = htonl(from.toIPv4Address());
    sockaddr_in there{};
    there.sin_family = AF_INET;
    there.sin_port = htons(port);
    there.sin_addr.s_addr = htonl(to.toIPv4Address());
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&here), sizeof here) != 0 ||
        (::connect(fd, reinterpret_cast<const sockaddr*>(&there), sizeof there) != 0 && wait)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A raw socket from the hostile address: whatever it sends, what it receives.
class Hostile {
public:
    explicit Hostile(quint16 port, const QHostAddress& from = kHostileAddress) {
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { received += socket.readAll(); });
        socket.bind(from, 0);
        socket.connectToHost(kHost, port);
        GameServer::waitFor([this] { return socket.state() == QAbstractSocket::ConnectedState; });
    }
    // Connected, and `bytes` sent, before the host's event loop turns again: what a
    // host under load finds waiting in its sockets as it takes them in.
    Hostile(quint16 port, const QHostAddress& from, const QByteArray& bytes) {
        const int fd = connectWithoutTheLoop(from, port);
        if (fd >= 0 && !bytes.isEmpty()) ::send(fd, bytes.constData(), static_cast<std::size_t>(bytes.size()), 0);
        if (fd >= 0) socket.setSocketDescriptor(fd);
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { received += socket.readAll(); });
    }
    void send(const QByteArray& bytes) {
        socket.write(bytes);
        socket.flush();
    }
    bool closed() const { return socket.state() == QAbstractSocket::UnconnectedState; }
    std::vector<QByteArray> frames() const {
        std::vector<QByteArray> out;
        for (qsizetype at = 0; at + kFrameSize <= received.size(); at += kFrameSize)
            out.push_back(received.mid(at, kFrameSize));
        return out;
    }
    // The first frame of `command` received; empty when none came.
    QByteArray first(int command) const {
        for (const QByteArray& f : frames())
            if (commandOf(f) == command) return f;
        return {};
    }
    // The seat bit the table gave `account`: its seat-name frame.
    int seatBitOf(const QString& account) const {
        for (const QByteArray& f : frames())
            if (commandOf(f) == CmdSeatName && f.mid(layout::kAccount, account.size()) == account.toLatin1())
                return static_cast<unsigned char>(f[off::kSeatBit]);
        return 0;
    }

    QTcpSocket socket;
    QByteArray received;
};

class HostAtTable;

struct HostileCase {
    const char* name;
    // Does its worst; returns the hostile connections it opened, the one that
    // must be refused or closed last.
    std::function<std::vector<std::unique_ptr<Hostile>>(HostAtTable&)> act;
    // The frame the host answers with before the close (0: none), and its value(3).
    int answer = 0;
    int answerValue3 = -1;
    // What the log's "refused 127.0.0.62: …" line says.
    const char* reason;
};

// A case prints as its name.
void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

// A running host with one table and a scripted person, alice, playing at it.
class HostAtTable : public testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        tablehost::StoreOptions storeOptions;
        storeOptions.database = dir.filePath(QStringLiteral("accounts.sqlite"));
        storeOptions.hostId = QStringLiteral("hostile-test");
        QString error;
        store = tablehost::StoreKeeper::open(storeOptions, &error);
        ASSERT_TRUE(store) << error.toStdString();
        tablehost::ListenerOptions options;
        options.maxConnections = maxConnections;
        options.limits.loginMs = loginMs;
        options.limits.staleMs = kStaleMs;
        options.limits.silenceMs = silenceMs;
        listener = std::make_unique<tablehost::HostListener>(*store, options);
        listener->log = [this](const QString& line) {
            log << line;
            if (qEnvironmentVariableIsSet("HOST_TRACE")) fprintf(stderr, "%s\n", qPrintable(line));
        };
        table.seed = 17;
        table.computerDelayMs = 0;
        table.dealDelayMs = 0;
        table.turnSeconds = 1;
        table.graceSeconds = 0;
        code = tablehost::makeInviteCode();
        listener->addTable(tablehost::makeHostTable(1, table), code);
        ASSERT_TRUE(listener->listen(kHost, 0));

        person.socket.connectToHost(kHost, listener->port());
        ASSERT_TRUE(GameServer::waitFor([&] { return person.socket.state() == QAbstractSocket::ConnectedState; }));
        person.socket.write(loginBytes(QStringLiteral("alice"), code));
        ASSERT_TRUE(playsOn()) << log.join(u'\n').toStdString();
    }

    // A hand settles after this call, with the person still at the table.
    bool playsOn() {
        const qsizetype before = settled();
        const bool played = GameServer::waitFor([&] { return settled() > before; }, 30000);
        return played && person.socket.state() == QAbstractSocket::ConnectedState;
    }
    qsizetype settled() const {
        return std::count_if(log.begin(), log.end(),
                             [](const QString& l) { return l.contains(QLatin1String(" settled: ")); });
    }
    std::unique_ptr<Hostile> connect(const QHostAddress& from = kHostileAddress) {
        return std::make_unique<Hostile>(listener->port(), from);
    }
    // A hostile person seated at the table (or waiting for the hand's end).
    std::unique_ptr<Hostile> seated(const QString& account) {
        auto h = connect();
        h->send(loginBytes(account, code));
        GameServer::waitFor([&] { return !h->first(CmdEnterTable).isEmpty(); });
        EXPECT_EQ(valueOf(h->first(CmdEnterTable), 3), EnterAccepted);
        return h;
    }
    QByteArray frame(const CommandRecord& record) const { return frameBytes(frameFromRecord(record)); }
    // The reconnect id of the person's hand under way: its next-table frame.
    std::uint32_t reconnectId() const {
        for (auto it = person.received.rbegin(); it != person.received.rend(); ++it)
            if (commandOf(*it) == CmdContinue && valueOf(*it, 3) == ContinueNextTable) {
                std::uint32_t id = 0;
                for (int i = 3; i >= 0; --i) id = id << 8 | static_cast<unsigned char>((*it)[layout::kReconnectId + i]);
                return id;
            }
        return 0;
    }
    // The person's reconnection frame for that hand.
    QByteArray reconnection() const { return reconnection(code, reconnectId()); }
    static QByteArray reconnection(const QString& credential, std::uint32_t id) {
        CommandFrame frame;
        writeLoginFrame(frame, QStringLiteral("alice"), credential);
        writeReconnectFrame(frame, {0, 0}, static_cast<rt::Long>(id));
        return frameBytes(frame);
    }
    bool logHas(const QString& head) const {
        return std::any_of(log.begin(), log.end(), [&](const QString& l) { return l.startsWith(head); });
    }
    // Mid-hand (the second: the first has settled): a tile drawn since its round setup.
    bool personMidHand() {
        if (!GameServer::waitFor([&] { return person.count(CmdRoundSetup) >= 2; })) return false;
        const int draws = person.count(CmdDrawTile);
        return GameServer::waitFor([&] { return person.count(CmdDrawTile) > draws; }) && reconnectId() != 0;
    }
    rt::Byte personSeatBit() const { return 1; }

    QTemporaryDir dir;
    std::unique_ptr<tablehost::StoreKeeper> store;
    std::unique_ptr<tablehost::HostListener> listener;
    tablehost::TableOptions table;
    QString code;
    ScriptedPlayer person{1};
    QStringList log;
    int silenceMs = 60000;
    int maxConnections = 64;
    int loginMs = kLoginMs;
};

using Opened = std::vector<std::unique_ptr<Hostile>>;

Opened one(std::unique_ptr<Hostile> h) {
    Opened out;
    out.push_back(std::move(h));
    return out;
}

const HostileCase kCases[] = {
    {"AWrongCode",
     [](HostAtTable& t) {
         auto h = t.connect();
         h->send(loginBytes(QStringLiteral("mallory"), QStringLiteral("WRONGCODE7")));
         return one(std::move(h));
     },
     CmdEnterTable, 0, "a wrong code"},
    {"AWatchingLineWithAWrongCode",
     [](HostAtTable& t) {
         auto h = t.connect();
         h->send(loginBytes(QStringLiteral("mallory"), QStringLiteral("WRONGCODE7:1001")));
         return one(std::move(h));
     },
     CmdEnterTable, 0, "a wrong code"},
    {"TheAccountOfThePersonAtTheTable",
     [](HostAtTable& t) {
         auto h = t.connect();
         h->send(loginBytes(QStringLiteral("alice"), t.code));
         return one(std::move(h));
     },
     CmdEnterTable, EnterStartRefused, "alice is connected already"},
    {"AnAccountTheLoginCannotCarry",
     [](HostAtTable& t) {
         auto h = t.connect();
         h->send(loginBytes(QStringLiteral("mal$lory"), t.code));
         return one(std::move(h));
     },
     CmdEnterTable, EnterStartRefused, "an account name the login frame cannot carry"},
    {"GarbageBytes",
     [](HostAtTable& t) {
         auto h = t.connect();
         h->send(QByteArray(kFrameSize, '\xA5'));
         return one(std::move(h));
     },
     0, -1, "a frame the protocol does not have"},
    {"AFrameBeforeTheLogin",
     [](HostAtTable& t) {
         auto h = t.connect();
         h->send(t.frame(keepAliveRecord(1)));
         return one(std::move(h));
     },
     0, -1, "command 24 before the login"},
    {"HalfAFrameThenSilence",
     [](HostAtTable& t) {
         auto h = t.connect();
         h->send(loginBytes(QStringLiteral("mallory"), t.code).left(kFrameSize / 2));
         return one(std::move(h));
     },
     0, -1, "no login within"},
    {"ALoginFloodFromOneAddress",
     [](HostAtTable& t) {
         Opened opened;
         for (int i = 0; i < 5; ++i) opened.push_back(t.connect());
         // Two wait for their login at a time: the older give way to the newer.
         GameServer::waitFor([&] { return opened[2]->closed(); });
         for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(opened[i]->closed(), i < 3) << i;
         std::rotate(opened.begin(), opened.begin() + 1, opened.end());
         return opened;
     },
     0, -1, "no login yet, and a newer connection needs its room"},
    {"AReconnectionWithAWrongId",
     [](HostAtTable& t) {
         auto h = t.connect();
         CommandFrame frame;
         writeLoginFrame(frame, QStringLiteral("alice"), t.code);
         writeReconnectFrame(frame, {0, 0}, 0x12345678);
         h->send(frameBytes(frame));
         return one(std::move(h));
     },
     CmdReconnectResult, -1, "a reconnection with an id no seat keeps"},
    {"FramesForAnotherSeat",
     [](HostAtTable& t) {
         auto h = t.seated(QStringLiteral("mallory"));
         for (int i = 0; i < 20; ++i) h->send(t.frame(discardRecord(t.personSeatBit(), 0x11)));
         return one(std::move(h));
     },
     0, -1, "20 refused frames"},
    {"ClaimsNeverOffered",
     [](HostAtTable& t) {
         auto h = t.seated(QStringLiteral("mallory"));
         // Its own seat bit: the seat names come with its seating (at the hand's end at the latest).
         GameServer::waitFor([&] { return h->seatBitOf(QStringLiteral("mallory")) != 0; }, 20000);
         const auto bit = static_cast<rt::Byte>(h->seatBitOf(QStringLiteral("mallory")));
         EXPECT_NE(bit, 0);
         // One of them may meet a claim the table offers: the rest are refused.
         for (int i = 0; i < 25; ++i) h->send(t.frame(operationRecord(bit, OpPung, 0x2011, 0x2011, 0x2011)));
         return one(std::move(h));
     },
     0, -1, "20 refused frames"},
    {"TwoHundredFramesAtOnce",
     [](HostAtTable& t) {
         auto h = t.seated(QStringLiteral("mallory"));
         QByteArray flood;
         for (int i = 0; i < 200; ++i) flood += t.frame(dealerCallRecord(t.personSeatBit(), 5, 5));
         h->send(flood);
         return one(std::move(h));
     },
     0, -1, "20 refused frames"},
    {"TwoHundredKeepAlivesInASecond",
     [](HostAtTable& t) {
         auto h = t.seated(QStringLiteral("mallory"));
         QByteArray flood;
         for (int i = 0; i < 200; ++i) flood += t.frame(keepAliveRecord(0));
         h->send(flood);
         return one(std::move(h));
     },
     0, -1, "more than 50 frames in one second"},
    {"AnAccountEndingInABlank",
     [](HostAtTable& t) {
         auto h = t.connect();
         h->send(loginBytes(QStringLiteral("alice "), t.code));
         return one(std::move(h));
     },
     CmdEnterTable, EnterStartRefused, "an account name the login frame cannot carry"},
    {"AComputerPlayersName",
     [](HostAtTable& t) {
         auto h = t.connect();
         h->send(loginBytes(QStringLiteral("bailu"), t.code));
         return one(std::move(h));
     },
     CmdEnterTable, EnterStartRefused, "bailu is a computer player's name"},
    {"AComputerPlayersNameInCapitals",
     [](HostAtTable& t) {
         auto h = t.connect();
         h->send(loginBytes(QStringLiteral("QingZhu"), t.code));
         return one(std::move(h));
     },
     CmdEnterTable, EnterStartRefused, "QingZhu is a computer player's name"},
    {"ACommandNoClientSends",
     [](HostAtTable& t) {
         auto h = t.seated(QStringLiteral("mallory"));
         h->send(frameBytes(server::handEnd(1, 100000)));
         return one(std::move(h));
     },
     0, -1, "command 9, which no client sends"},
};

class HostileConnections : public HostAtTable, public testing::WithParamInterface<HostileCase> {};

TEST_P(HostileConnections, IsRefusedOrClosedAndThePersonPlaysOn) {
    const HostileCase& c = GetParam();
    Opened opened = c.act(*this);
    ASSERT_FALSE(opened.empty());
    Hostile& last = *opened.back();
    EXPECT_TRUE(GameServer::waitFor([&] { return last.closed(); }, kLoginMs + 3000));
    if (c.answer != 0) {
        const QByteArray answer = last.first(c.answer);
        ASSERT_FALSE(answer.isEmpty()) << "no answer " << c.answer;
        if (c.answerValue3 >= 0) EXPECT_EQ(valueOf(answer, 3), c.answerValue3);
        if (c.answer == CmdReconnectResult) EXPECT_EQ(answer[layout::kReconnectAccepted], 0);
    }
    const QString line = QStringLiteral("refused %1: %2").arg(kHostileAddress.toString(), QLatin1String(c.reason));
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const QString& l) { return l.startsWith(line); }))
        << line.toStdString() << "\n"
        << log.join(u'\n').toStdString();
    // No code in any line.
    for (const QString& l : log) EXPECT_FALSE(l.contains(code)) << l.toStdString();
    opened.clear();
    EXPECT_TRUE(playsOn()) << log.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Host, HostileConnections, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<HostileCase>& info) { return info.param.name; });

// A person whose link died without a word comes back on a new connection before the
// host has noticed: the old one, silent past the stale time, is taken for lost, and the
// reconnection with the hand's id gets the seat back with the snapshot. While the old
// one is live, the same reconnection is refused and the person keeps its connection.
TEST_F(HostAtTable, AReconnectionTakesTheSeatFromAStaleConnectionOnly) {
    ASSERT_TRUE(personMidHand());
    person.autoPlay = false;
    person.autoReady = false;

    auto early = connect();
    early->send(reconnection());
    EXPECT_TRUE(GameServer::waitFor([&] { return early->closed(); }));
    EXPECT_EQ(early->first(CmdReconnectResult)[layout::kReconnectAccepted], 0);
    EXPECT_EQ(person.socket.state(), QAbstractSocket::ConnectedState);

    QThread::msleep(kStaleMs + 100);
    auto back = connect();
    back->send(reconnection());
    ASSERT_TRUE(GameServer::waitFor([&] { return !back->first(CmdTableSnapshot).isEmpty(); }))
        << log.join(u'\n').toStdString();
    EXPECT_EQ(back->first(CmdReconnectResult)[layout::kReconnectAccepted], 1);
    EXPECT_TRUE(GameServer::waitFor([&] { return person.socket.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_TRUE(log.contains(QStringLiteral("alice is back at table 1, seat 0"))) << log.join(u'\n').toStdString();
    EXPECT_FALSE(back->closed());
}

// A reconnection naming the seated person, who is quiet (past the stale time), with
// an id the person's seat does not keep at the table of the code it carries: refused,
// and nothing changes for the person, who plays on.
TEST_F(HostAtTable, AReconnectionThatTheSeatDoesNotKeepLeavesTheSeatedConnectionAlone) {
    const QString otherCode = tablehost::makeInviteCode();
    listener->addTable(tablehost::makeHostTable(2, table), otherCode);
    ASSERT_TRUE(personMidHand());
    person.autoPlay = false;
    person.autoReady = false;
    const struct {
        const char* name;
        QString code;
        bool seatsId;
    } cases[] = {
        {"this table's code, a wrong id", code, false},
        {"another table's code, the seat's id", otherCode, true},
        {"another table's code, a wrong id", otherCode, false},
    };
    for (const auto& c : cases) {
        QThread::msleep(kStaleMs + 100);
        auto h = connect();
        const std::uint32_t id = c.seatsId ? reconnectId() : reconnectId() ^ 0x0F0F0F0Fu;
        h->send(reconnection(c.code, id));
        EXPECT_TRUE(GameServer::waitFor([&] { return h->closed(); })) << c.name;
        ASSERT_FALSE(h->first(CmdReconnectResult).isEmpty()) << c.name;
        EXPECT_EQ(h->first(CmdReconnectResult)[layout::kReconnectAccepted], 0) << c.name;
        EXPECT_EQ(person.socket.state(), QAbstractSocket::ConnectedState) << c.name;
    }
    EXPECT_TRUE(logHas(QStringLiteral("refused 127.0.0.62: a reconnection with an id no seat keeps")));
    EXPECT_FALSE(logHas(QStringLiteral("left alice"))) << log.join(u'\n').toStdString();
    person.autoPlay = true;
    person.autoReady = true;
    EXPECT_TRUE(playsOn()) << log.join(u'\n').toStdString();
}

// Frames that an honest client sends when they cross the table's moves (here readies
// after the deal, 25 of them over a hand) are refused, each logged (one line a second,
// with the count of those held back), and never close the connection.
TEST_F(HostAtTable, FramesThatCrossTheTablesMovesAreNotCounted) {
    ASSERT_TRUE(personMidHand());
    for (int burst = 0; burst < 5; ++burst) {
        for (int i = 0; i < 5; ++i) person.send(readyRecord(personSeatBit()));
        person.socket.flush();
        GameServer::waitFor([] { return false; }, 300);
    }
    EXPECT_TRUE(playsOn()) << log.join(u'\n').toStdString();
    EXPECT_TRUE(
        logHas(QStringLiteral("refused a frame of alice at table 1: command 16 (a ready) comes after the deal")))
        << log.join(u'\n').toStdString();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const QString& l) {
        return l.contains(
            QLatin1String(" more lines like this in that second, not written; the last: refused a frame"));
    })) << log.join(u'\n').toStdString();
}

// Refused connections write one line a second for each reason, and the count of the
// lines held back.
TEST_F(HostAtTable, RefusedConnectionsAreLoggedOneLineASecondPerReason) {
    for (int i = 0; i < 10; ++i) {
        auto h = connect();
        h->send(loginBytes(QStringLiteral("mallory"), QStringLiteral("WRONGCODE7")));
        GameServer::waitFor([&] { return h->closed(); });
    }
    const QString line = QStringLiteral("refused 127.0.0.62: a wrong code");
    GameServer::waitFor([&] { return logHas(QStringLiteral("9 more lines like this")); }, 3000);
    const auto written = std::count(log.begin(), log.end(), line);
    EXPECT_GE(written, 1);
    EXPECT_LE(written, 3) << "ten refusals in about a second";
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const QString& l) {
        return l.contains(QLatin1String("more lines like this in that second, not written; the last: ") + line);
    })) << log.join(u'\n').toStdString();
}

// Connections reset by their peers before the host takes them in (a stranger that
// connects and aborts at once, over and over) are gone: none is counted, answered or
// logged as a refusal without an address.
TEST_F(HostAtTable, ConnectionsResetBeforeTheyAreTakenInLeaveNoLine) {
    for (int i = 0; i < 30; ++i) {
        const int fd = connectWithoutTheLoop(kHostileAddress, listener->port());
        ASSERT_GE(fd, 0);
        const linger abort{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        ::close(fd);
    }
    GameServer::waitFor([] { return false; }, 1500);
    EXPECT_FALSE(logHas(QStringLiteral("refused :"))) << log.join(u'\n').toStdString();
    EXPECT_FALSE(std::any_of(log.begin(), log.end(), [](const QString& l) {
        return l.contains(QLatin1String("the last: refused :"));
    })) << log.join(u'\n').toStdString();
    EXPECT_EQ(listener->connections(), 1) << "the person's alone";
    EXPECT_TRUE(playsOn()) << log.join(u'\n').toStdString();
}

// Strangers without the code hold as many connections open as the host lets them, from
// loopback addresses and from one IPv6 /64: those that have not logged in are few (two an
// address, a quarter of the connections in all), and a person with the code who comes
// meanwhile logs in and sits.
class HostWithFewConnections : public HostAtTable {
public:
    HostWithFewConnections() { maxConnections = 12; }
};

// A connection's end that keeps what it is sent: a stranger from an address of the test's choosing.
class SilentWire : public tablehost::ConnectionWire {
public:
    void write(const QByteArray&) override {}
    qint64 backlog() const override { return 0; }
    void close() override {}
};

TEST_F(HostWithFewConnections, StrangersHoldingConnectionsOpenNeverKeepAPersonWithTheCodeOut) {
    Opened strangers;
    for (const char* from : {"127.0.0.62", "127.0.0.64", "127.0.0.65"})
        for (int i = 0; i < 4; ++i) strangers.push_back(connect(QHostAddress(QString::fromLatin1(from))));
    std::vector<QPointer<tablehost::HostConnection>> sixtyFour;
    for (int i = 1; i <= 6; ++i)
        sixtyFour.emplace_back(
            listener->accept(std::make_unique<SilentWire>(), QStringLiteral("fd00:77:0:1::%1").arg(i, 0, 16)));
    GameServer::waitFor([] { return false; }, 200);
    const auto open = [&](const char* from) {
        return std::count_if(strangers.begin(), strangers.end(), [&](const std::unique_ptr<Hostile>& h) {
            return !h->closed() && h->socket.localAddress() == QHostAddress(QString::fromLatin1(from));
        });
    };
    for (const char* from : {"127.0.0.62", "127.0.0.64", "127.0.0.65"}) EXPECT_LE(open(from), 2) << from;
    const auto awaiting = std::count_if(sixtyFour.begin(), sixtyFour.end(), [](const auto& c) {
        return c && c->phase() == tablehost::HostConnection::Phase::AwaitLogin;
    });
    EXPECT_LE(awaiting, 2) << "the /64 counts as one address";
    EXPECT_LE(open("127.0.0.62") + open("127.0.0.64") + open("127.0.0.65") + awaiting, 3) << "a quarter of 12";

    auto bob = std::make_unique<Hostile>(listener->port(), QHostAddress(QStringLiteral("127.0.0.66")));
    bob->send(loginBytes(QStringLiteral("bob"), code));
    ASSERT_TRUE(GameServer::waitFor([&] { return !bob->first(CmdEnterTable).isEmpty(); }))
        << log.join(u'\n').toStdString();
    EXPECT_EQ(valueOf(bob->first(CmdEnterTable), 3), EnterAccepted);
    EXPECT_FALSE(bob->closed());
    EXPECT_TRUE(playsOn()) << log.join(u'\n').toStdString();
}

// An IPv6 site counts by its /48 too: strangers from ten /64s of one /48 push out one
// another, never the connection from another site that came before them.
TEST_F(HostWithFewConnections, StrangersFromManyNetworksOfOneSiteGiveWayToOneAnother) {
    QPointer<tablehost::HostConnection> first =
        listener->accept(std::make_unique<SilentWire>(), QStringLiteral("2001:db8:1::1"));
    ASSERT_TRUE(first);
    for (int n = 1; n <= 10; ++n) {
        listener->accept(std::make_unique<SilentWire>(), QStringLiteral("2001:db8:2:%1::1").arg(n, 0, 16));
        ASSERT_TRUE(first && first->phase() == tablehost::HostConnection::Phase::AwaitLogin)
            << n << "\n"
            << log.join(u'\n').toStdString();
    }
}

// The client keeps alive from its table entry, and from another's leave, until its
// seating comes; seated, it is silent between its own moves, for minutes at times. A
// seated person who says nothing is kept; one whose seating a newcomer's arrival ended,
// whose client would keep alive now, and who stays silent is lost.
class HostWithShortSilence : public HostAtTable {
public:
    HostWithShortSilence() { silenceMs = 1500; }
};

TEST_F(HostWithShortSilence, CountsOnlyWhileTheClientKeepsAlive) {
    auto bob = seated(QStringLiteral("bob"));
    // Seated at the hand's end (its seat names came), it says nothing from here on.
    ASSERT_TRUE(GameServer::waitFor([&] { return bob->seatBitOf(QStringLiteral("bob")) != 0; }, 30000))
        << log.join(u'\n').toStdString();
    EXPECT_FALSE(GameServer::waitFor([&] { return bob->closed(); }, 3 * silenceMs)) << log.join(u'\n').toStdString();

    auto carol = seated(QStringLiteral("carol"));
    EXPECT_TRUE(GameServer::waitFor([&] { return bob->closed(); }, 3 * silenceMs)) << log.join(u'\n').toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("left bob from table 1 (lost)"))) << log.join(u'\n').toStdString();
    EXPECT_EQ(person.socket.state(), QAbstractSocket::ConnectedState);
}

// Back through its reconnection, the client keeps alive no more than before the loss.
TEST_F(HostWithShortSilence, DoesNotCountForAClientBackThroughItsReconnection) {
    ASSERT_TRUE(personMidHand());
    person.autoPlay = false;
    person.autoReady = false;
    QThread::msleep(kStaleMs + 100);
    auto back = connect();
    back->send(reconnection());
    ASSERT_TRUE(GameServer::waitFor([&] { return !back->first(CmdTableSnapshot).isEmpty(); }))
        << log.join(u'\n').toStdString();
    EXPECT_FALSE(GameServer::waitFor([&] { return back->closed(); }, 3 * silenceMs)) << log.join(u'\n').toStdString();
}

// --- The gate under a crowd ------------------------------------------------------------

// A table of its own for each case, so that the persons of one never fill another's.
QString tableOfItsOwn(HostAtTable& t) {
    const QString code = tablehost::makeInviteCode();
    t.listener->addTable(tablehost::makeHostTable(t.listener->tables() + 1, t.table), code);
    return code;
}

// The value(3) of the enter-table result a connection got; -1 when none came.
int entryResult(const Hostile& h) {
    const QByteArray result = h.first(CmdEnterTable);
    return result.isEmpty() ? -1 : valueOf(result, 3);
}

// A login that has arrived keeps its room: the gate reads a connection that has not
// logged in before it makes it give way. Here every connection is made, and every
// login sent, before the host's event loop turns: the host takes them all in one go.
TEST_F(HostAtTable, ALoginThatHasArrivedIsNeverPushedOut) {
    const struct {
        const char* name;
        QStringList persons; // from 127.0.0.66, in this order, then the strangers
        int strangers;       // bare connections, two from each address
    } cases[] = {
        {"a login, then 16 strangers' bare connections", {QStringLiteral("bob")}, 16},
        {"three logins from one address", {QStringLiteral("carol"), QStringLiteral("dave"), QStringLiteral("erin")}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString tableCode = tableOfItsOwn(*this);
        Opened persons, strangers;
        for (const QString& account : c.persons)
            persons.push_back(std::make_unique<Hostile>(listener->port(), QHostAddress(QStringLiteral("127.0.0.66")),
                                                        loginBytes(account, tableCode)));
        for (int i = 0; i < c.strangers; ++i)
            strangers.push_back(std::make_unique<Hostile>(
                listener->port(), QHostAddress(QStringLiteral("127.0.1.%1").arg(1 + i / 2)), QByteArray()));
        for (std::size_t i = 0; i < persons.size(); ++i) {
            EXPECT_TRUE(GameServer::waitFor([&] { return entryResult(*persons[i]) >= 0 || persons[i]->closed(); }))
                << c.persons[static_cast<qsizetype>(i)].toStdString();
            EXPECT_EQ(entryResult(*persons[i]), EnterAccepted)
                << c.persons[static_cast<qsizetype>(i)].toStdString() << "\n"
                << log.join(u'\n').toStdString();
        }
    }
}

// Strangers' connections made on a thread of their own by `run`, which counts each in
// `made` and ends when `stop` is set (at the end of the scope) or after 60 s.
class StrangerThread {
public:
    using Run = std::function<void(const std::atomic<bool>& stop, std::chrono::steady_clock::time_point end,
                                   std::atomic<int>& made)>;
    explicit StrangerThread(Run run)
        : m_thread([this, run = std::move(run)] {
              run(m_stop, std::chrono::steady_clock::now() + std::chrono::seconds(60), made);
          }) {}
    ~StrangerThread() {
        m_stop = true;
        m_thread.join();
    }
    std::atomic<int> made{0};

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Strangers who reconnect as fast as they can, sending nothing, from `addresses`
// addresses (127.0.1.1 on): each connection is dropped a moment later, as the host may
// close it first.
class Churn : public StrangerThread {
public:
    Churn(quint16 port, int addresses)
        : StrangerThread([port, addresses](const std::atomic<bool>& stop, auto end, std::atomic<int>& made) {
              std::deque<int> open;
              for (int i = 0; !stop && std::chrono::steady_clock::now() < end; ++i) {
                  const QHostAddress from(QStringLiteral("127.0.1.%1").arg(1 + i % addresses));
                  if (const int fd = connectWithoutTheLoop(from, port, false); fd >= 0) open.push_back(fd);
                  ++made;
                  if (open.size() > 200) {
                      ::close(open.front());
                      open.pop_front();
                  }
                  // At most about 2,500 a second: more than a sanitized host on two loaded cores
                  // accepts, so the listen queue itself would hold a person's connection back.
                  if (i % 10 == 9) std::this_thread::sleep_for(std::chrono::milliseconds(4));
              }
              for (const int fd : open) ::close(fd);
          }) {}
};

// Strangers who each hold one connection to `to`, from `addresses` addresses (127.0.2.1
// on), and make a new one as soon as the host has closed or refused theirs.
class ChurnWhenClosed : public StrangerThread {
public:
    ChurnWhenClosed(const QHostAddress& to, quint16 port, int addresses)
        : StrangerThread([to, port, addresses](const std::atomic<bool>& stop, auto end, std::atomic<int>& made) {
              std::vector<int> fds(static_cast<std::size_t>(addresses), -1);
              while (!stop && std::chrono::steady_clock::now() < end) {
                  for (std::size_t i = 0; i < fds.size(); ++i) {
                      char byte = 0;
                      const ssize_t got = fds[i] < 0 ? 0 : ::recv(fds[i], &byte, 1, MSG_DONTWAIT);
                      if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
                      if (fds[i] >= 0) ::close(fds[i]);
                      fds[i] =
                          connectWithoutTheLoop(QHostAddress(QStringLiteral("127.0.2.%1").arg(i + 1)), port, false, to);
                      ++made;
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
              for (const int fd : fds)
                  if (fd >= 0) ::close(fd);
          }) {}
};

class HostUnderChurn : public HostAtTable {
public:
    // The host's own time to log in: a host busy with strangers answers a login late.
    HostUnderChurn() { loginMs = 5000; }
};

// Strangers churning from 24 addresses never keep persons out: the connection that
// gives way comes from the address with the most connections not logged in (those it
// had closed lately counted), not the person's, whose client sends its login a little
// after its connection is made, as it does over a network.
TEST_F(HostUnderChurn, StrangersFromManyAddressesNeverKeepPersonsOut) {
    QStringList codes;
    for (int i = 0; i < 10; ++i) codes << tableOfItsOwn(*this);
    Churn churn(listener->port(), 24);
    ASSERT_TRUE(GameServer::waitFor([&] { return churn.made > 500; }, 5000));
    int seated = 0;
    for (int i = 0; i < 10; ++i) {
        Hostile person(listener->port(), QHostAddress(QStringLiteral("127.0.0.%1").arg(100 + i)));
        GameServer::waitFor([] { return false; }, 50);
        person.send(loginBytes(QStringLiteral("person%1").arg(i), codes[i]));
        GameServer::waitFor([&] { return entryResult(person) >= 0 || person.closed(); }, 8000);
        if (entryResult(person) == EnterAccepted) ++seated;
    }
    EXPECT_EQ(seated, 10) << churn.made << " strangers' connections";
    EXPECT_GT(churn.made, 1000);
    EXPECT_TRUE(playsOn()) << log.join(u'\n').toStdString();
}

// A person whose login comes late (a lost packet sent again, a slow link) is not the
// one that gives way: strangers on 29 addresses who each reconnect as soon as the real
// host has closed or refused their connection weigh on their addresses for the
// refusals too, so a quiet address never weighs the most.
TEST(HostProgramUnderChurn, APersonWhoseLoginComesLateIsNotTheOneThatGivesWay) {
    QTemporaryDir dir;
    const QString address = QStringLiteral("127.0.0.68");
    // Room for 6 connections not logged in: fewer than the strangers' addresses.
    hosttest::HostProcess host(address, dir.filePath(QStringLiteral("data")),
                               {QStringLiteral("--max-connections"), QStringLiteral("24")});
    ASSERT_TRUE(host.started()) << host.log().toStdString();
    ChurnWhenClosed churn(QHostAddress(address), host.port(), 29);
    ASSERT_TRUE(GameServer::waitFor([&] { return churn.made > 500; }, 5000));
    // Past the gate's first seconds: the weight of the connections it closed at first has gone.
    GameServer::waitFor([] { return false; }, 3000);
    std::vector<std::unique_ptr<QTcpSocket>> persons;
    for (int i = 0; i < 4; ++i) {
        persons.push_back(std::make_unique<QTcpSocket>());
        persons.back()->setSocketDescriptor(connectWithoutTheLoop(
            QHostAddress(QStringLiteral("127.0.0.%1").arg(100 + i)), host.port(), true, QHostAddress(address)));
    }
    GameServer::waitFor([] { return false; }, 2500);
    for (int i = 0; i < 4; ++i) {
        persons[i]->write(loginBytes(QStringLiteral("late%1").arg(i), host.codes()[0]));
        persons[i]->flush();
    }
    for (auto& person : persons) {
        GameServer::waitFor([&] { return person->bytesAvailable() >= kFrameSize || !person->isOpen(); }, 8000);
        const QByteArray answer = person->read(kFrameSize);
        ASSERT_EQ(answer.size(), kFrameSize) << churn.made << " strangers' connections\n" << host.log().toStdString();
        EXPECT_EQ(commandOf(answer), CmdEnterTable);
        EXPECT_EQ(valueOf(answer, 3), EnterAccepted) << host.log().toStdString();
    }
}

// More than 50 frames in one second close a connection as a flood: 50 do not, the 51st does.
TEST_F(HostAtTable, TheFloodLimitClosesAtTheFiftyFirstFrameInASecond) {
    for (const int frames : {50, 51}) {
        SCOPED_TRACE(frames);
        auto h = seated(QStringLiteral("flood%1").arg(frames));
        // The login's frame is out of the second before the burst.
        GameServer::waitFor([] { return false; }, 1100);
        QByteArray burst;
        for (int i = 0; i < frames; ++i) burst += frame(keepAliveRecord(0));
        h->send(burst);
        EXPECT_EQ(GameServer::waitFor([&] { return h->closed(); }, 1000), frames > 50) << log.join(u'\n').toStdString();
    }
    EXPECT_TRUE(logHas(QStringLiteral("refused 127.0.0.62: more than 50 frames in one second")));
}

// Refusals are throttled by their kind, whatever account they name: a login under a
// computer player's name in ten spellings within a second writes one line and a count,
// as do frames of two persons that the table refuses alike.
TEST_F(HostAtTable, RefusalsThatNameAccountsAreThrottledByTheirKind) {
    const QStringList spellings{QStringLiteral("bailu"), QStringLiteral("Bailu"), QStringLiteral("bAilu"),
                                QStringLiteral("baIlu"), QStringLiteral("baiLu"), QStringLiteral("bailU"),
                                QStringLiteral("BAilu"), QStringLiteral("BaIlu"), QStringLiteral("BaiLu"),
                                QStringLiteral("BailU")};
    for (const QString& name : spellings) {
        auto h = connect();
        h->send(loginBytes(name, code));
        GameServer::waitFor([&] { return h->closed(); });
    }
    const auto written = [&](const QString& head, const QString& about) {
        return std::count_if(log.begin(), log.end(),
                             [&](const QString& l) { return l.startsWith(head) && l.contains(about); });
    };
    EXPECT_LE(written(QStringLiteral("refused 127.0.0.62: "), QStringLiteral(" is a computer player's name")), 2)
        << log.join(u'\n').toStdString();

    auto mallory = seated(QStringLiteral("mallory"));
    auto trudy = seated(QStringLiteral("trudy"));
    for (const char* name : {"mallory", "trudy"})
        ASSERT_TRUE(GameServer::waitFor(
            [&] { return (name[0] == 'm' ? mallory : trudy)->seatBitOf(QString::fromLatin1(name)) != 0; }, 20000))
            << name;
    const qsizetype before = log.size();
    for (Hostile* h : {mallory.get(), trudy.get()})
        for (int i = 0; i < 3; ++i) h->send(frame(discardRecord(personSeatBit(), 0x11)));
    GameServer::waitFor([&] { return logHas(QStringLiteral("5 more lines like this")); }, 3000);
    const QStringList since = log.mid(before);
    EXPECT_EQ(std::count_if(since.begin(), since.end(),
                            [](const QString& l) { return l.startsWith(QLatin1String("refused a frame of ")); }),
              1)
        << since.join(u'\n').toStdString();
}

} // namespace
