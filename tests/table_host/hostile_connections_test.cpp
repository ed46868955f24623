// Hostile connections against a running host: the listener, a real table and the
// real store over loopback, with a scripted person at the table who plays hand
// after hand. Each case comes from a raw socket of an address of its own; each
// gets its refusal or is closed, with its line in the log, and the person plays
// on. The host's time to log in is shortened so that a silent connection's close
// comes within the test.
#include "protocol/command_catalogue.h"
#include "servers/game_server.h"
#include "servers/host_codes.h"
#include "servers/host_listener.h"
#include "servers/host_store.h"
#include "servers/host_tables.h"
#include "support/peers/scripted_player.h"

#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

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

// A raw socket from the hostile address: whatever it sends, what it receives.
class Hostile {
public:
    explicit Hostile(quint16 port) {
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { received += socket.readAll(); });
        socket.bind(kHostileAddress, 0);
        socket.connectToHost(kHost, port);
        GameServer::waitFor([this] { return socket.state() == QAbstractSocket::ConnectedState; });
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
        store = tablehost::HostStore::open(storeOptions, &error);
        ASSERT_TRUE(store) << error.toStdString();
        tablehost::ListenerOptions options;
        options.limits.loginMs = kLoginMs;
        options.limits.staleMs = kStaleMs;
        options.limits.silenceMs = silenceMs;
        listener = std::make_unique<tablehost::HostListener>(*store, options);
        listener->log = [this](const QString& line) {
            log << line;
            if (qEnvironmentVariableIsSet("HOST_TRACE")) fprintf(stderr, "%s\n", qPrintable(line));
        };
        tablehost::TableOptions table;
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
    std::unique_ptr<Hostile> connect() { return std::make_unique<Hostile>(listener->port()); }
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
    QByteArray reconnection() const {
        CommandFrame frame;
        writeLoginFrame(frame, QStringLiteral("alice"), code);
        writeReconnectFrame(frame, {0, 0}, static_cast<rt::Long>(reconnectId()));
        return frameBytes(frame);
    }
    // Mid-hand (the second: the first has settled): a tile drawn since its round setup.
    bool personMidHand() {
        if (!GameServer::waitFor([&] { return person.count(CmdRoundSetup) >= 2; })) return false;
        const int draws = person.count(CmdDrawTile);
        return GameServer::waitFor([&] { return person.count(CmdDrawTile) > draws; }) && reconnectId() != 0;
    }
    rt::Byte personSeatBit() const { return 1; }

    QTemporaryDir dir;
    std::unique_ptr<tablehost::HostStore> store;
    std::unique_ptr<tablehost::HostListener> listener;
    QString code;
    ScriptedPlayer person{1};
    QStringList log;
    int silenceMs = 60000;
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
         for (int i = 0; i < 9; ++i) opened.push_back(t.connect());
         GameServer::waitFor([&] { return opened.back()->closed(); });
         // The eight before it stay until their time to log in is over.
         for (int i = 0; i < 8; ++i) EXPECT_FALSE(opened[static_cast<std::size_t>(i)]->closed()) << i;
         return opened;
     },
     0, -1, "8 connections from this address already"},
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

} // namespace
