// Two transport controls and the loopback video server: log in, link directly
// or through the relay, exchange a frame; a peer leaving or coming back from a
// new program; the server gone; a camera's frames carried whole. Timers run on
// virtual time; datagrams cross the loopback between its steps.
#include "ocumo/p2p_socket_control.h"

#include "ocumo/bitmap_info.h"
#include "ocumo/capture.h"
#include "ocumo/datagram.h"
#include "ocumo/frame_sources.h"
#include "platform/video_library.h"
#include "servers/video_server.h"
#include "test_host.h"
#include "transport_support.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// Bob's program ends without a logout and starts again from another port. Once
// the server has let his id go he calls alice again: his link is made anew and
// his first frame, counted from 1 again, shows although alice saw higher numbers
// from him before.
TEST_F(TransportLoopback, APeerBackFromANewPortShowsItsFirstFrame) {
    server.setClock([this] { return timers.now(); });
    logInAndCall();
    ASSERT_TRUE(pump([&] { return alice.socket->state(1) == 15 && bob.socket->state(1) == 15; }, 20));
    for (int n = 0; n < 5; ++n) bob.socket->SendFrame(1, testFrame(100 + n));
    ASSERT_TRUE(pump([&] { return alice.frames.size() == 5; }, 5));
    const int oldPort = bob.socket->Port();
    bob.socket.reset();

    // Alice's keep-alives hold her id; bob's falls silent and is let go.
    transport_test::pumpUntil(
        timers, [] { return false; }, 110, 1000);
    Side newBob{timers, server.port(), QStringLiteral("bob")};
    newBob.socket->Login(newBob.id);
    ASSERT_TRUE(pump([&] { return newBob.socket->state(0) == 2; }, 10)) << "refused " << server.refusedLogins();
    ASSERT_NE(newBob.socket->Port(), oldPort);
    newBob.socket->Connect(1, alice.id);
    ASSERT_TRUE(pump([&] { return alice.socket->state(1) == 15 && newBob.socket->state(1) == 15; }, 20))
        << "alice " << alice.socket->state(1) << ", bob " << newBob.socket->state(1);

    const QByteArray first = testFrame(2000);
    newBob.socket->SendFrame(1, first);
    alice.socket->SendFrame(1, testFrame(300));
    ASSERT_TRUE(pump([&] { return alice.frames.size() == 6 && !newBob.frames.empty(); }, 5));
    EXPECT_EQ(alice.frames.back(), (std::pair<int, QByteArray>{1, first}));
    EXPECT_EQ(newBob.frames, (std::vector<std::pair<int, QByteArray>>{{1, testFrame(300)}}));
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

// A camera that gives only 640 x 480: the moving pattern with a fine grain, as a
// real camera's picture has, which at that size makes a JPEG of far more than 20
// parts.
class LargeOnlyCamera final : public OcumoShow::FrameSource {
public:
    explicit LargeOnlyCamera(OcumoShow::Host& host) : m_timer(host.createTimer()) {
        m_timer->Timer = [this] { tick(); };
    }
    bool connect() override { return m_connected = true; }
    void disconnect() override {
        stopPreview();
        m_connected = false;
    }
    bool connected() const override { return m_connected; }
    void requestSize(int, int) override {}
    int width() const override { return kWidth; }
    int height() const override { return kHeight; }
    void startPreview(int milliseconds) override { m_timer->setInterval(milliseconds); }
    void stopPreview() override { m_timer->setInterval(0); }

private:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 480;
    void tick() {
        OcumoShow::TestPattern::draw(m_bits, kWidth, kHeight, m_frame++);
        std::uint32_t grain = 2463534242u + static_cast<std::uint32_t>(m_frame);
        for (std::uint8_t& b : m_bits) {
            grain ^= grain << 13, grain ^= grain >> 17, grain ^= grain << 5;
            b = static_cast<std::uint8_t>(std::clamp(int(b) + int(grain % 49) - 24, 0, 255));
        }
        if (Frame) Frame(m_bits.data(), static_cast<int>(m_bits.size()));
    }

    std::unique_ptr<OcumoShow::HostTimer> m_timer;
    bool m_connected = false;
    int m_frame = 0;
    std::vector<std::uint8_t> m_bits;
};

// The capture makes the camera's pictures the size the wire carries, so every
// frame it raises reaches the peer whole.
TEST_F(TransportLoopback, ACameraGivingOnly640x480ReachesThePeerFrameByFrame) {
    logInAndCall();
    ASSERT_TRUE(pump([&] { return alice.socket->state(1) == 15 && bob.socket->state(1) == 15; }, 20));
    ocumo_test::ScopedSettings settings;
    platform::VideoLibrary library{QStringLiteral(ORVANE_OCUMO_LIBRARY)};
    ocumo_test::TestHost host;
    host.camera = [&] { return std::make_unique<LargeOnlyCamera>(host); };
    const std::unique_ptr<OcumoShow::ocumo> capture = library.create<OcumoShow::ocumo>(host);
    ASSERT_TRUE(capture);
    std::vector<QByteArray> sent;
    capture->Frame = [&](OcumoShow::ByteArray& data) {
        sent.push_back(data);
        alice.socket->SendFrame(1, data);
    };
    capture->Init();
    capture->setUseJPG(true);
    ASSERT_EQ(capture->StartCapture(), 0);
    for (int step = 0; step < 20 && sent.size() < 4; ++step) {
        host.advance(250);
        transport_test::settle();
    }
    capture->StopCapture();
    ASSERT_GE(sent.size(), 4u);
    EXPECT_TRUE(pump([&] { return bob.frames.size() >= sent.size(); }, 5));
    ASSERT_EQ(bob.frames.size(), sent.size());
    for (std::size_t i = 0; i < sent.size(); ++i) EXPECT_EQ(bob.frames[i].second, sent[i]) << i;
    OcumoShow::BitmapInfo format;
    format.copyFrom(capture->BitmapFormat()->constData(), OcumoShow::BitmapInfo::kSize);
    EXPECT_EQ(format, OcumoShow::BitmapInfo::rgb24(160, 120, 480));
    EXPECT_EQ(capture->Width(), 160 * 15);
}

} // namespace
