// Two transport controls and the loopback video server: log in, link directly
// or through the relay, exchange a frame; a peer leaving; the server gone.
// Timers run on virtual time; datagrams cross the loopback between its steps.
#include "ocumo/p2p_socket_control.h"

#include "ocumo/datagram.h"
#include "servers/video_server.h"
#include "transport_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

namespace dg = ocumo::datagram;
using ocumo::P2PSocketControl;

// One side of a video link: a control with its events recorded.
struct Side {
    Side(ocumo::VirtualTimerDriver& timers, quint16 serverPort, QString name) : id(std::move(name)) {
        socket = std::make_unique<P2PSocketControl>(P2PSocketControl::Environment{&timers, [](const QString&) {}, {}});
        socket->setServerHost(QStringLiteral("127.0.0.1"));
        socket->setServerPort(serverPort);
        socket->setUserCount(3);
        socket->StateChange = [this](rt::Integer s) { states.push_back(s); };
        socket->UserStateChange = [this](rt::Integer i, rt::Integer s) { linkEvents.emplace_back(i, s); };
        socket->DataArrival = [this](rt::Integer i, QByteArray& d) { frames.emplace_back(i, d); };
        socket->FormatChange = [this](rt::Integer i, QByteArray& d) { formats.emplace_back(i, d); };
        socket->RateChange = [this](rt::Integer i, rt::Integer r) { rates.emplace_back(i, r); };
    }

    QString id;
    std::unique_ptr<P2PSocketControl> socket;
    std::vector<rt::Integer> states;
    std::vector<std::pair<int, int>> linkEvents;
    std::vector<std::pair<int, QByteArray>> frames;
    std::vector<std::pair<int, QByteArray>> formats;
    std::vector<std::pair<int, int>> rates;
};

QByteArray testFrame(int size) {
    QByteArray f(size, '\0');
    for (int i = 0; i < size; ++i) f[i] = static_cast<char>((i * 31) ^ (i >> 8));
    return f;
}

class TransportLoopback : public ::testing::Test {
protected:
    // The server's port is known only once it listens.
    void SetUp() override {
        ASSERT_TRUE(server.listen());
        alice.socket->setServerPort(server.port());
        bob.socket->setServerPort(server.port());
    }

    bool pump(const std::function<bool()>& pred, int maxSteps) {
        return transport_test::pumpUntil(timers, pred, maxSteps);
    }
    bool linked(const Side& side, rt::Integer slot) const { return side.socket->state(slot) > 9; }

    // Both log in; alice calls bob in her slot 1.
    void logInAndCall() {
        alice.socket->Login(alice.id);
        bob.socket->Login(bob.id);
        ASSERT_TRUE(pump([&] { return alice.socket->state(0) == 2 && bob.socket->state(0) == 2; }, 10));
        EXPECT_EQ(alice.states, std::vector<rt::Integer>{2});
        alice.socket->Connect(1, bob.id);
    }

    // A frame and the video description each way over the link, slot 1 at both ends.
    void exchange(const QByteArray& frame) {
        rt::Integer slot = 1;
        ASSERT_EQ(bob.socket->FindUser(alice.id), 1);
        alice.socket->MakeFormat(slot, QByteArray(45, 'F'));
        alice.socket->MakeRate(slot, 8);
        alice.socket->SendFrame(slot, frame);
        bob.socket->SendFrame(slot, frame.left(100));
        ASSERT_TRUE(pump([&] { return !bob.frames.empty() && !alice.frames.empty(); }, 5));
        EXPECT_EQ(bob.frames, (std::vector<std::pair<int, QByteArray>>{{1, frame}}));
        EXPECT_EQ(alice.frames, (std::vector<std::pair<int, QByteArray>>{{1, frame.left(100)}}));
        EXPECT_EQ(bob.formats, (std::vector<std::pair<int, QByteArray>>{{1, QByteArray(44, 'F')}}));
        EXPECT_EQ(bob.rates, (std::vector<std::pair<int, int>>{{1, 8}}));
    }

    ocumo::VirtualTimerDriver timers;
    loopback::VideoServer server;
    Side alice{timers, 0, QStringLiteral("alice")};
    Side bob{timers, 0, QStringLiteral("bob")};
};

TEST_F(TransportLoopback, LinkDirectlyAndExchangeAFrame) {
    logInAndCall();
    ASSERT_TRUE(pump([&] { return alice.socket->state(1) == 15 && bob.socket->state(1) == 15; }, 20));
    EXPECT_EQ(alice.linkEvents, (std::vector<std::pair<int, int>>{{1, 15}}));
    EXPECT_EQ(bob.linkEvents, (std::vector<std::pair<int, int>>{{1, 15}}));
    EXPECT_EQ(alice.socket->userSlot(1).relayed, 0);
    exchange(testFrame(3000));
    EXPECT_EQ(server.relayed(), 0);
    EXPECT_GE(server.received(16), 2); // link reports
    EXPECT_GE(server.received(18), 2); // answered reports
}

TEST_F(TransportLoopback, WithDirectTrafficDroppedTheRelayCarriesTheFrame) {
    server.setRelayOnly(true);
    logInAndCall();
    // 100 unanswered hellos at 200 ms, then each side probes the other through the server.
    ASSERT_TRUE(pump([&] { return alice.socket->state(1) == 14 && bob.socket->state(1) == 14; }, 130));
    EXPECT_EQ(alice.linkEvents, (std::vector<std::pair<int, int>>{{1, 14}}));
    EXPECT_EQ(bob.linkEvents, (std::vector<std::pair<int, int>>{{1, 14}}));
    EXPECT_EQ(alice.socket->userSlot(1).relayed, -1);
    EXPECT_GE(server.dropped(), 200);
    const int relayedBefore = server.relayed();
    exchange(testFrame(3000));
    EXPECT_EQ(server.relayed() - relayedBefore, 3 + 1 + 1 + 1); // three fragments, format, rate, bob's frame
}

// A third user logged in at the server tries to speak for alice through the
// relay, wraps envelopes in envelopes and sends alice envelopes of its own.
TEST_F(TransportLoopback, ForgedAndNestedEnvelopesReachNobody) {
    server.setRelayOnly(true);
    logInAndCall();
    ASSERT_TRUE(pump([&] { return alice.socket->state(1) == 14 && bob.socket->state(1) == 14; }, 130));
    transport_test::ScriptedEnd mallory;
    mallory.send(dg::login("mallory", "127.0.0.1", mallory.port()), server.port());
    ASSERT_TRUE(pump([&] { return !mallory.ofKind(dg::MsgLogin).empty(); }, 5));

    const QByteArray forged = dg::fragment(900, 1, 1, "alice", "forged", 6);
    const QByteArray own = dg::fragment(901, 1, 1, "mallory", "own", 3);
    const struct {
        const char* name;
        quint16 to;
        QByteArray envelope;
        int relayed;
    } cases[] = {
        {"alice's frame through the server", server.port(), dg::relay("bob", forged), 0},
        {"bob's rate through the server", server.port(), dg::relay("alice", dg::rate("bob", 9)), 0},
        {"an envelope in an envelope", server.port(), dg::relay("bob", dg::relay("alice", own)), 0},
        {"its own frame through the server", server.port(), dg::relay("bob", own), 1},
        {"an envelope straight to alice", static_cast<quint16>(alice.socket->Port()), dg::relay("bob", forged), 0},
    };
    for (const auto& c : cases) {
        const int relayedBefore = server.relayed();
        mallory.send(c.envelope, c.to);
        pump([] { return false; }, 3);
        EXPECT_EQ(server.relayed() - relayedBefore, c.relayed) << c.name;
        EXPECT_TRUE(alice.frames.empty() && alice.rates.empty() && bob.frames.empty() && bob.rates.empty()) << c.name;
    }
    EXPECT_EQ(server.refused(), 3);
    // The real link still carries alice's frames.
    exchange(testFrame(2000));
}

TEST_F(TransportLoopback, APeerLeavingFreesItsSlot) {
    logInAndCall();
    ASSERT_TRUE(pump([&] { return linked(alice, 1) && linked(bob, 1); }, 20));
    EXPECT_EQ(bob.socket->UserExit(), 0);
    ASSERT_TRUE(pump([&] { return alice.socket->state(1) == 0; }, 5));
    EXPECT_EQ(alice.socket->userSlot(1).UserID, QString());
    EXPECT_EQ(alice.socket->state(0), 2);
    EXPECT_EQ(bob.states, (std::vector<rt::Integer>{2, 0}));
    EXPECT_EQ(server.users().count(QStringLiteral("bob")), 0u);
}

TEST_F(TransportLoopback, ServerGoneDirectLinkGoesOnAndANewLoginIsGivenUp) {
    logInAndCall();
    ASSERT_TRUE(pump([&] { return alice.socket->state(1) == 15 && bob.socket->state(1) == 15; }, 20));
    const quint16 serverPort = server.port();
    server.close();
    // Keep-alives go unanswered; the direct link still carries frames.
    pump([] { return false; }, 160); // 32 s
    const QByteArray frame = testFrame(3000);
    alice.socket->SendFrame(1, frame);
    ASSERT_TRUE(pump([&] { return !bob.frames.empty(); }, 5));
    EXPECT_EQ(bob.frames.back().second, frame);

    // A new login finds no server: given up after 100 repeats at 400 ms.
    Side carol{timers, serverPort, QStringLiteral("carol")};
    carol.socket->Login(carol.id);
    ASSERT_TRUE(pump([&] { return !carol.states.empty(); }, 250));
    EXPECT_EQ(carol.states, std::vector<rt::Integer>{0});
    EXPECT_EQ(carol.socket->state(0), 0);
}

} // namespace
