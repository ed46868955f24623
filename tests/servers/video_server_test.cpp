// The loopback video server over real UDP sockets on 127.0.0.0/8, its silences on
// virtual time: an id belongs to the address that logged in with it until that
// address logs out or has been silent for 100 s; silent ids are forgotten by a
// sweep at most once a second; one host holds at most four ids, whatever ports it
// sends from.
#include "servers/video_server.h"

#include "ocumo/datagram.h"
#include "support/fakes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QThread>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace {

namespace dg = ocumo::datagram;
using loopback::VideoServer;

// One client address (a port of `host`): sends to the server and keeps what comes back.
struct End {
    explicit End(const char* host = "127.0.0.1") {
        socket.bind(QHostAddress(QString::fromLatin1(host)), 0);
        QObject::connect(&socket, &QUdpSocket::readyRead, &socket, [this] {
            while (socket.hasPendingDatagrams()) {
                const QNetworkDatagram d = socket.receiveDatagram();
                if (!d.isValid()) break;
                received.push_back(d.data());
            }
        });
    }
    int acks() const {
        int n = 0;
        for (const QByteArray& d : received) n += d.startsWith('\x02') ? 1 : 0;
        return n;
    }
    QUdpSocket socket;
    std::vector<QByteArray> received;
};

class VideoServerIds : public ::testing::Test {
public:
    void SetUp() override {
        server.setClock([this] { return clock.milliseconds(); });
        ASSERT_TRUE(server.listen());
    }

    // Sends and lets the datagram and its answers arrive.
    void send(End& from, const QByteArray& bytes) {
        from.socket.writeDatagram(bytes, QHostAddress::LocalHost, server.port());
        for (int i = 0; i < 6; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::usleep(300);
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    void login(End& from, const QString& id) { send(from, dg::login(id, QStringLiteral("127.0.0.1"), 0)); }
    quint16 holderPort(const QString& id) const {
        const auto it = server.users().find(id);
        return it == server.users().end() ? 0 : it->second.port;
    }

    fakes::FakeClock clock;
    VideoServer server;
    // The newcomer is another port of the holder's host; the peer is another host.
    End holder, newcomer, peer{"127.0.0.2"};
};

struct TakeOverCase {
    const char* name;
    // What happens between the holder's login and the newcomer's.
    std::function<void(VideoServerIds&)> between;
    bool taken;
};

class TakeOver : public VideoServerIds, public ::testing::WithParamInterface<TakeOverCase> {};

TEST_P(TakeOver, ALoginUnderAHeldIdWaitsForTheHolderToLeave) {
    const QString ann = QStringLiteral("ann");
    login(holder, ann);
    ASSERT_EQ(holder.acks(), 1);
    GetParam().between(*this);
    login(peer, QStringLiteral("bob"));
    login(newcomer, ann);

    const End& owner = GetParam().taken ? newcomer : holder;
    EXPECT_EQ(newcomer.acks(), GetParam().taken ? 1 : 0);
    EXPECT_EQ(server.refusedLogins(), GetParam().taken ? 0 : 1);
    EXPECT_EQ(holderPort(ann), owner.socket.localPort());

    // Frames relayed to ann reach the owner only; the other end cannot relay in ann's name.
    const QByteArray frame = dg::fragment(1, 1, 1, QStringLiteral("bob"), "x", 1);
    holder.received.clear();
    newcomer.received.clear();
    send(peer, dg::relay(ann, frame));
    EXPECT_EQ(owner.received, std::vector<QByteArray>{frame});
    EXPECT_EQ((GetParam().taken ? holder : newcomer).received, std::vector<QByteArray>{});
    const int refused = server.refused();
    End& other = GetParam().taken ? holder : newcomer;
    send(other, dg::relay(QStringLiteral("bob"), dg::fragment(1, 1, 1, ann, "y", 1)));
    EXPECT_EQ(server.refused(), refused + 1);
    EXPECT_EQ(server.relayedFramesTo(QStringLiteral("bob")), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TakeOver,
    testing::Values(TakeOverCase{"HolderActive", [](VideoServerIds&) {}, false},
                    // Keep-alives come every 30 s: one lost leaves 60 s of silence, two 90 s.
                    TakeOverCase{"HolderSilentFor60s", [](VideoServerIds& t) { t.clock.advance(60000); }, false},
                    TakeOverCase{"HolderSilentJustUnder100s", [](VideoServerIds& t) { t.clock.advance(99999); }, false},
                    TakeOverCase{"HolderSilentFor100s", [](VideoServerIds& t) { t.clock.advance(100000); }, true},
                    // The keep-alive at 30 s lost, the one at 60 s heard: silent for only 90 s at 150 s.
                    TakeOverCase{"HolderKeptAliveAfterALostKeepAlive",
                                 [](VideoServerIds& t) {
                                     t.clock.advance(60000);
                                     t.send(t.holder, dg::keepAlive(QStringLiteral("ann")));
                                     t.clock.advance(90000);
                                 },
                                 false},
                    // A keep-alive in ann's name from another address is no sign of ann's life.
                    TakeOverCase{"KeepAliveFromAnotherAddress",
                                 [](VideoServerIds& t) {
                                     t.clock.advance(60000);
                                     t.send(t.newcomer, dg::keepAlive(QStringLiteral("ann")));
                                     t.clock.advance(40000);
                                 },
                                 true},
                    TakeOverCase{"HolderLoggedOut",
                                 [](VideoServerIds& t) { t.send(t.holder, dg::logout(QStringLiteral("ann"))); }, true},
                    // Only the holder's address logs the id out.
                    TakeOverCase{"LogoutFromAnotherAddress",
                                 [](VideoServerIds& t) { t.send(t.newcomer, dg::logout(QStringLiteral("ann"))); },
                                 false}),
    [](const testing::TestParamInfo<TakeOverCase>& info) { return std::string(info.param.name); });

// The holder logging in again from its own address is answered and keeps the id.
TEST_F(VideoServerIds, TheHolderMayLogInAgain) {
    login(holder, QStringLiteral("ann"));
    clock.advance(99000);
    login(holder, QStringLiteral("ann"));
    EXPECT_EQ(holder.acks(), 2);
    clock.advance(99000);
    login(newcomer, QStringLiteral("ann"));
    EXPECT_EQ(newcomer.acks(), 0);
    EXPECT_EQ(holderPort(QStringLiteral("ann")), holder.socket.localPort());
}

// Ids silent for 100 s are forgotten, whichever address holds them; calls, link
// reports and keep-alives keep an id.
TEST_F(VideoServerIds, SilentIdsAreForgotten) {
    for (int i = 0; i < 3; ++i) login(holder, QStringLiteral("id%1").arg(i));
    login(peer, QStringLiteral("bob"));
    login(newcomer, QStringLiteral("cat"));
    ASSERT_EQ(server.users().size(), 5u);
    clock.advance(50000);
    send(peer, dg::call(QStringLiteral("bob"), QStringLiteral("cat")));
    send(newcomer, dg::linkReport(QStringLiteral("cat"), QStringLiteral("bob")));
    send(holder, dg::keepAlive(QStringLiteral("id2")));
    clock.advance(50000);
    send(peer, dg::keepAlive(QStringLiteral("bob")));
    std::vector<QString> ids;
    for (const auto& [id, user] : server.users()) ids.push_back(id);
    EXPECT_EQ(ids, (std::vector<QString>{QStringLiteral("bob"), QStringLiteral("cat"), QStringLiteral("id2")}));

    clock.advance(50000);
    send(peer, dg::keepAlive(QStringLiteral("bob")));
    ids.clear();
    for (const auto& [id, user] : server.users()) ids.push_back(id);
    EXPECT_EQ(ids, std::vector<QString>{QStringLiteral("bob")});
    // A call to a forgotten id fails as for one never seen.
    peer.received.clear();
    send(peer, dg::call(QStringLiteral("bob"), QStringLiteral("cat")));
    ASSERT_EQ(peer.received.size(), 1u);
    EXPECT_EQ(static_cast<unsigned char>(peer.received[0][0]), dg::MsgCallFailed);
}

// A silent id is forgotten by the sweep, which a datagram runs only when the last
// sweep is a second old: until then the id stays held past its 100 s.
TEST_F(VideoServerIds, ExpiryWaitsForTheSweep) {
    login(holder, QStringLiteral("ann"));
    clock.advance(99500);
    login(peer, QStringLiteral("bob"));
    const int sweeps = server.sweeps();
    clock.advance(500);
    login(newcomer, QStringLiteral("ann"));
    send(peer, dg::keepAlive(QStringLiteral("bob")));
    EXPECT_EQ(server.sweeps(), sweeps);
    EXPECT_EQ(newcomer.acks(), 0);
    EXPECT_EQ(holderPort(QStringLiteral("ann")), holder.socket.localPort());

    clock.advance(500);
    login(newcomer, QStringLiteral("ann"));
    EXPECT_EQ(server.sweeps(), sweeps + 1);
    EXPECT_EQ(newcomer.acks(), 1);
    EXPECT_EQ(holderPort(QStringLiteral("ann")), newcomer.socket.localPort());
}

// The ways a host's place for an id comes free, or does not.
struct FreePlaceCase {
    const char* name;
    // Done to the four ids that ports[0..3] of one host hold.
    std::function<void(VideoServerIds&, std::vector<std::unique_ptr<End>>&)> free;
    bool freed;
};

class HostIds : public VideoServerIds, public ::testing::WithParamInterface<FreePlaceCase> {};

// One host holds four ids, whatever ports it sends from: a fifth login from it is
// refused (unanswered) from a new port and from one that holds an id, until one of
// its ids is freed, and then only one more gets in. Logging in again under a held id
// is no new id, and another host is not limited by it.
TEST_P(HostIds, AHostHoldsAtMostFourIdsWhateverItsPorts) {
    std::vector<std::unique_ptr<End>> ports;
    for (int i = 0; i < 8; ++i) ports.push_back(std::make_unique<End>());
    const auto id = [](int i) { return QStringLiteral("id%1").arg(i); };
    for (int i = 0; i < 4; ++i) login(*ports[static_cast<std::size_t>(i)], id(i));
    for (const auto& port : ports) login(*port, QStringLiteral("extra"));
    for (int i = 0; i < 8; ++i) EXPECT_EQ(ports[static_cast<std::size_t>(i)]->acks(), i < 4 ? 1 : 0) << i;
    EXPECT_EQ(server.refusedLogins(), 8);
    EXPECT_EQ(server.users().count(QStringLiteral("extra")), 0u);
    login(*ports[1], id(1));
    EXPECT_EQ(ports[1]->acks(), 2);
    login(peer, QStringLiteral("bob"));
    EXPECT_EQ(peer.acks(), 1);

    GetParam().free(*this, ports);
    login(*ports[7], QStringLiteral("late"));
    EXPECT_EQ(ports[7]->acks(), GetParam().freed ? 1 : 0);
    login(*ports[6], QStringLiteral("later"));
    EXPECT_EQ(ports[6]->acks(), 0);
    EXPECT_EQ(server.users().count(QStringLiteral("late")), GetParam().freed ? 1u : 0u);
}

// Keep-alives for the ids of ports 0, 1 and 3 after `keptAt` ms, then `silentFor` ms
// of silence of id2 in all.
void keepAllButId2(VideoServerIds& t, std::vector<std::unique_ptr<End>>& ports, int keptAt, int silentFor) {
    t.clock.advance(keptAt);
    for (int i : {0, 1, 3}) t.send(*ports[static_cast<std::size_t>(i)], dg::keepAlive(QStringLiteral("id%1").arg(i)));
    t.clock.advance(silentFor - keptAt);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HostIds,
    testing::Values(FreePlaceCase{"Nothing", [](VideoServerIds&, std::vector<std::unique_ptr<End>>&) {}, false},
                    FreePlaceCase{"OneLogsOut",
                                  [](VideoServerIds& t, std::vector<std::unique_ptr<End>>& ports) {
                                      t.send(*ports[2], dg::logout(QStringLiteral("id2")));
                                  },
                                  true},
                    // Only the holder's address logs an id out, not another port of its host.
                    FreePlaceCase{"LogoutFromAnotherPortOfTheHost",
                                  [](VideoServerIds& t, std::vector<std::unique_ptr<End>>& ports) {
                                      t.send(*ports[5], dg::logout(QStringLiteral("id2")));
                                  },
                                  false},
                    FreePlaceCase{"OneSilentFor100s",
                                  [](VideoServerIds& t, std::vector<std::unique_ptr<End>>& ports) {
                                      keepAllButId2(t, ports, 50000, 100000);
                                  },
                                  true},
                    FreePlaceCase{"OneSilentJustUnder100s",
                                  [](VideoServerIds& t, std::vector<std::unique_ptr<End>>& ports) {
                                      keepAllButId2(t, ports, 50000, 99999);
                                  },
                                  false}),
    [](const testing::TestParamInfo<FreePlaceCase>& info) { return std::string(info.param.name); });

// Many logins cost no scan of every id each: 20 001 ids from 5 001 hosts (four
// each, every host one socket) over 20 s of virtual time take at most
// one sweep a second, and serving them stays well within its bound.
TEST_F(VideoServerIds, ManyLoginsStayFast) {
    constexpr int kLogins = 20001;
    constexpr int kAddressesABatch = 25;
    QElapsedTimer elapsed;
    elapsed.start();
    // The time the server took, apart from making the sockets and sending.
    qint64 served = 0;
    for (int first = 0; first < kLogins; first += 4 * kAddressesABatch) {
        const int last = std::min(kLogins, first + 4 * kAddressesABatch);
        std::vector<std::unique_ptr<QUdpSocket>> batch;
        for (int i = first; i < last; ++i) {
            const int address = i / 4;
            if (i % 4 == 0) {
                batch.push_back(std::make_unique<QUdpSocket>());
                const QHostAddress host(QStringLiteral("127.1.%1.%2").arg(address / 250).arg(address % 250 + 1));
                ASSERT_TRUE(batch.back()->bind(host, 0)) << host.toString().toStdString();
            }
            batch.back()->writeDatagram(dg::login(QStringLiteral("u%1").arg(i), QStringLiteral("127.0.0.1"), 0),
                                        QHostAddress::LocalHost, server.port());
            clock.advance(1);
        }
        QElapsedTimer serving;
        serving.start();
        for (int spin = 0; spin < 1000 && server.received(dg::MsgLogin) < last; ++spin)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        served += serving.elapsed();
        ASSERT_EQ(server.received(dg::MsgLogin), last);
    }
    EXPECT_EQ(server.users().size(), static_cast<std::size_t>(kLogins));
    EXPECT_EQ(server.refusedLogins(), 0);
    EXPECT_GE(server.sweeps(), 1);
    // One sweep a second of the clock at most, not a scan of every id at every
    // datagram (which took four times as long here). The count, not the time
    // taken, is the check: a loaded machine makes any time bound unreliable.
    EXPECT_LE(server.sweeps(), 21) << "serving took " << served << " ms of " << elapsed.elapsed() << " ms";
}

} // namespace

// The host's video server knows its tables: ann and bob sit at table 1, cid at table 2,
// each from the address of its game connection. A login is taken only for such a
// person from that address; calls and envelopes pass only within a table, and stop
// once a person has left it.
class VideoServerOfTables : public VideoServerIds {
public:
    void SetUp() override {
        VideoServerIds::SetUp();
        server.tableOf = [this](const QString& id, const QHostAddress& from) -> std::optional<int> {
            const auto it = seats.find(id);
            if (it == seats.end() || !QHostAddress(QString::fromLatin1(it->second.second)).isEqual(from))
                return std::nullopt;
            return it->second.first;
        };
    }
    bool called(const End& end, int kind) const {
        return std::any_of(end.received.begin(), end.received.end(),
                           [kind](const QByteArray& d) { return !d.isEmpty() && d[0] == static_cast<char>(kind); });
    }
    // Account to its table and game connection's address.
    std::map<QString, std::pair<int, const char*>> seats{{QStringLiteral("ann"), {1, "127.0.0.1"}},
                                                         {QStringLiteral("bob"), {1, "127.0.0.2"}},
                                                         {QStringLiteral("cid"), {2, "127.0.0.3"}}};
    End ann{"127.0.0.1"}, bob{"127.0.0.2"}, cid{"127.0.0.3"};
};

TEST_F(VideoServerOfTables, TakesOnlyItsPeopleFromTheirAddressesAndPassesOnlyWithinATable) {
    const struct {
        const char* name;
        End& from;
        const char* id;
        bool taken;
    } logins[] = {
        {"ann from her game connection's address", ann, "ann", true},
        {"bob from his", bob, "bob", true},
        {"cid at the other table from his", cid, "cid", true},
        {"a name nobody at a table has", peer, "zed", false},
        {"a seated person's name from another address", peer, "ann", false},
        {"bob's name from ann's address", newcomer, "bob", false},
    };
    for (const auto& c : logins) {
        const int acks = c.from.acks();
        login(c.from, QString::fromLatin1(c.id));
        EXPECT_EQ(c.from.acks(), acks + (c.taken ? 1 : 0)) << c.name;
    }
    EXPECT_EQ(server.refusedLogins(), 3);
    EXPECT_EQ(holderPort(QStringLiteral("ann")), ann.socket.localPort());
    EXPECT_EQ(holderPort(QStringLiteral("bob")), bob.socket.localPort());

    // Within table 1 as ever: the call is passed on, an envelope relayed.
    send(ann, dg::call(QStringLiteral("ann"), QStringLiteral("bob")));
    EXPECT_TRUE(called(bob, dg::MsgCall));
    EXPECT_TRUE(called(ann, dg::MsgCallReturn));
    const QByteArray toBob = dg::fragment(1, 1, 1, QStringLiteral("ann"), "a", 1);
    send(ann, dg::relay(QStringLiteral("bob"), toBob));
    EXPECT_EQ(bob.received.back(), toBob);

    // Across tables: the call answered as one to an id not logged in, the envelope refused.
    send(ann, dg::call(QStringLiteral("ann"), QStringLiteral("cid")));
    EXPECT_TRUE(called(ann, dg::MsgCallFailed));
    EXPECT_FALSE(called(cid, dg::MsgCall));
    const int refused = server.refused();
    send(ann, dg::relay(QStringLiteral("cid"), dg::fragment(1, 1, 1, QStringLiteral("ann"), "c", 1)));
    send(cid, dg::relay(QStringLiteral("ann"), dg::fragment(1, 1, 1, QStringLiteral("cid"), "d", 1)));
    EXPECT_EQ(server.refused(), refused + 2);
    EXPECT_EQ(server.relayedFramesTo(QStringLiteral("cid")), 0);
    EXPECT_EQ(server.relayedFramesTo(QStringLiteral("ann")), 0);

    // Ann leaves her table: bob gets nothing more from her.
    seats.erase(QStringLiteral("ann"));
    send(ann, dg::relay(QStringLiteral("bob"), dg::fragment(2, 1, 1, QStringLiteral("ann"), "e", 1)));
    EXPECT_EQ(server.refused(), refused + 3);
    EXPECT_EQ(server.relayedFramesTo(QStringLiteral("bob")), 1);
}
