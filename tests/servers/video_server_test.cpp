// The loopback video server over real UDP sockets on 127.0.0.1, its silences on
// virtual time: an id belongs to the address that logged in with it until that
// address logs out or has been silent for 60 s; silent ids are forgotten.
#include "servers/video_server.h"

#include "ocumo/datagram.h"
#include "support/fakes.h"

#include <QCoreApplication>
#include <QNetworkDatagram>
#include <QThread>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <functional>

namespace {

namespace dg = ocumo::datagram;
using loopback::VideoServer;

// One client address: sends to the server and keeps what comes back.
struct End {
    End() {
        socket.bind(QHostAddress::LocalHost, 0);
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
    End holder, newcomer, peer;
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
                    TakeOverCase{"HolderSilentJustUnder60s", [](VideoServerIds& t) { t.clock.advance(59999); }, false},
                    TakeOverCase{"HolderSilentFor60s", [](VideoServerIds& t) { t.clock.advance(60000); }, true},
                    // A keep-alive at 50 s: silent for only 50 s at 100 s.
                    TakeOverCase{"HolderKeptAlive",
                                 [](VideoServerIds& t) {
                                     t.clock.advance(50000);
                                     t.send(t.holder, dg::keepAlive(QStringLiteral("ann")));
                                     t.clock.advance(50000);
                                 },
                                 false},
                    // A keep-alive in ann's name from another address is no sign of ann's life.
                    TakeOverCase{"KeepAliveFromAnotherAddress",
                                 [](VideoServerIds& t) {
                                     t.clock.advance(50000);
                                     t.send(t.newcomer, dg::keepAlive(QStringLiteral("ann")));
                                     t.clock.advance(10000);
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
    clock.advance(59000);
    login(holder, QStringLiteral("ann"));
    EXPECT_EQ(holder.acks(), 2);
    clock.advance(59000);
    login(newcomer, QStringLiteral("ann"));
    EXPECT_EQ(newcomer.acks(), 0);
    EXPECT_EQ(holderPort(QStringLiteral("ann")), holder.socket.localPort());
}

// Ids silent for 60 s are forgotten, however many one address logged in with;
// calls, link reports and keep-alives keep an id.
TEST_F(VideoServerIds, SilentIdsAreForgotten) {
    for (int i = 0; i < 50; ++i) login(holder, QStringLiteral("id%1").arg(i));
    login(peer, QStringLiteral("bob"));
    login(newcomer, QStringLiteral("cat"));
    ASSERT_EQ(server.users().size(), 52u);
    clock.advance(30000);
    send(peer, dg::call(QStringLiteral("bob"), QStringLiteral("cat")));
    send(newcomer, dg::linkReport(QStringLiteral("cat"), QStringLiteral("bob")));
    send(holder, dg::keepAlive(QStringLiteral("id7")));
    clock.advance(30000);
    send(peer, dg::keepAlive(QStringLiteral("bob")));
    std::vector<QString> ids;
    for (const auto& [id, user] : server.users()) ids.push_back(id);
    EXPECT_EQ(ids, (std::vector<QString>{QStringLiteral("bob"), QStringLiteral("cat"), QStringLiteral("id7")}));

    clock.advance(30000);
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

} // namespace
