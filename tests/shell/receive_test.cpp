#include "client/client.h"
#include "support/fakes.h"
#include "support/frame_builder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using frames::FrameBuilder;
using protocol::kFrameSize;
using protocol::kRingSize;

class Receive : public ::testing::Test {
protected:
    Receive() { sh.g_bLinkReady = -1; }

    int bytesWaiting() const { return protocol::ringBytesWaiting(sh.g_lRecvWrite, sh.g_lRecvRead); }

    // Delivers one frame and takes it, as the scheduler's receive task would.
    void receive(const FrameBuilder& frame) {
        platform.gameSocket.deliver(frame.data());
        ASSERT_GE(bytesWaiting(), kFrameSize);
        sh.ReceiveFrame(sh.ReceiveRing);
    }

    fakes::FakePlatform platform;
    Client client{platform.services()};
    shell::Shell& sh = client.shell;
};

// --- Arrivals and the ring ---------------------------------------------------------

struct ArrivalCase {
    const char* name;
    std::vector<int> pieces;
    int frames;
};

void PrintTo(const ArrivalCase& c, std::ostream* os) { *os << c.name; }

class Arrivals : public Receive, public ::testing::WithParamInterface<ArrivalCase> {};

TEST_P(Arrivals, StoreEveryByteAndYieldWholeFramesInOrder) {
    const ArrivalCase& c = GetParam();
    QByteArray stream;
    for (int f = 0; f < c.frames; ++f) stream += FrameBuilder(30 + f).byte(100, f + 1).echoTag(f, f + 7).data();

    qsizetype at = 0;
    for (int piece : c.pieces) {
        sh.g_vRecvOn = false;
        sh.g_vRecvTicks = 5;
        platform.gameSocket.deliver(stream.mid(at, piece));
        at += piece;
        EXPECT_EQ(bytesWaiting(), at);
        EXPECT_TRUE(sh.g_vRecvOn);
        EXPECT_EQ(sh.g_vRecvTicks, 0);
    }
    for (int f = 0; f < c.frames; ++f) {
        ASSERT_GE(bytesWaiting(), kFrameSize);
        sh.ReceiveFrame(sh.ReceiveRing);
        EXPECT_EQ(frames::toBytes(sh.Msg), stream.mid(f * kFrameSize, kFrameSize));
        EXPECT_EQ(sh.info.cmd, 30 + f);
        EXPECT_EQ(sh.g_byEchoTag[0], f);
        EXPECT_EQ(sh.g_byEchoTag[1], f + 7);
        EXPECT_EQ(sh.g_lRecvRead % kFrameSize, 0);
    }
    EXPECT_EQ(bytesWaiting(), 0);
}

INSTANTIATE_TEST_SUITE_P(Pieces, Arrivals,
                         ::testing::Values(ArrivalCase{"two_halves", {136, 136}, 1},
                                           ArrivalCase{"two_frames_at_once", {544}, 2},
                                           ArrivalCase{"odd_length_then_one", {271, 1}, 1},
                                           ArrivalCase{"frame_split_over_three", {100, 300, 144}, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Receive, FramesWrapAroundTheEndOfTheRing) {
    sh.g_lRecvRead = sh.g_lRecvWrite = kRingSize - kFrameSize;
    receive(FrameBuilder(40).echoTag(1, 2));
    EXPECT_EQ(sh.g_lRecvRead, 0);
    receive(FrameBuilder(41).echoTag(3, 4));
    EXPECT_EQ(sh.info.cmd, 41);
    EXPECT_EQ(sh.g_lRecvRead, kFrameSize);
}

// A backlog larger than the ring (a client stopped for a minute mid-hand, its link held)
// is no overflow: the ring takes what it has room for, the rest waits in the socket and
// follows as the receive task takes frames, every frame in order, wherever the read index
// stands, also when the peer closed behind it. (The whole path with a real socket and the
// scheduler: tests/shell/reconnect_loopback_test.cpp.)
TEST_F(Receive, ABacklogLargerThanTheRingWaitsInTheSocketAndFollowsInOrder) {
    for (const int readAt : {0, 10 * kFrameSize}) {
        SCOPED_TRACE(testing::Message() << "read at " << readAt);
        fakes::FakePlatform fresh;
        Client other(fresh.services());
        shell::Shell& s = other.shell;
        s.g_bLinkReady = -1;
        s.g_lRecvRead = s.g_lRecvWrite = readAt;
        constexpr int kBacklog = 3 * kRingSize / kFrameSize; // three rings' worth of frames
        QByteArray backlog;
        for (int f = 0; f < kBacklog; ++f) backlog += FrameBuilder(30 + f % 20).echoTag(f % 256, f / 256).data();
        fresh.gameSocket.state = platform::TcpSocket::Connected;
        fresh.gameSocket.deliver(backlog);
        fresh.gameSocket.peerCloses();
        EXPECT_EQ(protocol::ringBytesWaiting(s.g_lRecvWrite, s.g_lRecvRead), kRingSize - 1) << "the ring is full";
        EXPECT_FALSE(fresh.terminator.ended);
        for (int f = 0; f < kBacklog; ++f) {
            ASSERT_TRUE(s.ReceivedWaiting()) << "frame " << f;
            ASSERT_GE(protocol::ringBytesWaiting(s.g_lRecvWrite, s.g_lRecvRead), kFrameSize) << "frame " << f;
            s.ReceiveFrame(s.ReceiveRing);
            ASSERT_EQ(frames::toBytes(s.Msg), backlog.mid(static_cast<qsizetype>(f) * kFrameSize, kFrameSize))
                << "frame " << f;
            s.TakeArrivedFrames(); // as the receive task does after each frame
        }
        EXPECT_EQ(protocol::ringBytesWaiting(s.g_lRecvWrite, s.g_lRecvRead), 0);
        EXPECT_TRUE(fresh.gameSocket.pending.isEmpty());
        EXPECT_FALSE(s.ReceivedWaiting());
        EXPECT_FALSE(fresh.terminator.ended);
    }
}

TEST_F(Receive, DuringTheProxyHandshakeBytesGoToTheProxyRing) {
    sh.g_bLinkReady = 0;
    platform.gameSocket.deliver(QByteArray("\x05\x02", 2));
    EXPECT_EQ(bytesWaiting(), 0);
    EXPECT_FALSE(sh.g_vRecvOn);
    EXPECT_EQ(sh.g_vProxyWrite, 2);
    EXPECT_EQ(sh.g_byProxyRing[0], 5);
    EXPECT_EQ(sh.g_byProxyRing[1], 2);

    platform.gameSocket.deliver(QByteArray(1021, 'p'));
    EXPECT_EQ(sh.g_vProxyWrite, 1023);
    EXPECT_THROW(platform.gameSocket.deliver(QByteArray(1, 'p')), platform::ProgramEnded);
    EXPECT_EQ(platform.terminator.exitCode, 1);
    EXPECT_EQ(platform.terminator.reason, QStringLiteral("the proxy's reply overflowed its ring"));
}

TEST_F(Receive, ResetNetBuffersEmptiesBothRings) {
    platform.gameSocket.deliver(QByteArray(300, 'x'));
    sh.SendCommand(protocol::CommandRecord{});
    sh.ResetNetBuffers();
    EXPECT_EQ(sh.g_lRecvRead, 0);
    EXPECT_EQ(sh.g_lRecvWrite, 0);
    EXPECT_EQ(sh.g_lSendRead, 0);
    EXPECT_EQ(sh.g_lSendWrite, 0);
}

TEST_F(Receive, TheServerClosingTheConnectionClosesTheSocket) {
    platform.gameSocket.state = platform::TcpSocket::Connected;
    platform.gameSocket.peerCloses();
    EXPECT_EQ(platform.gameSocket.closes, 1);
    EXPECT_EQ(platform.gameSocket.State(), platform::TcpSocket::Closed);
}

// --- Header decoding -------------------------------------------------------------------

struct ValueCase {
    int cmd;
    int hi;
    int lo;
    int expected;
};

void PrintTo(const ValueCase& c, std::ostream* os) { *os << "cmd " << c.cmd << " bytes " << c.hi << "," << c.lo; }

class ValueDecoding : public Receive, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(ValueDecoding, LowByteAloneExceptSignedValuesOfCommands15And17) {
    const ValueCase& c = GetParam();
    FrameBuilder frame(c.cmd);
    for (int i = 0; i < 4; ++i) frame.byte(8 + 2 * i, c.hi).byte(9 + 2 * i, c.lo);
    receive(frame);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(sh.info.value[i], c.expected) << "value " << i;
}

INSTANTIATE_TEST_SUITE_P(Values, ValueDecoding,
                         ::testing::Values(ValueCase{2, 1, 2, 2}, ValueCase{17, 1, 2, 258}, ValueCase{2, 255, 254, 254},
                                           ValueCase{15, 255, 254, -2}, ValueCase{17, 0x80, 0, -32768},
                                           ValueCase{15, 0x7F, 0xFF, 32767}, ValueCase{1, 0x20, 0x13, 0x13}));

TEST_F(Receive, HeaderTakesByte3AsTheCommandAndTheLowNibbleOfTheSeat) {
    receive(FrameBuilder(0x0105).byteA(7).seatBit(0xF4).byteB(9));
    EXPECT_EQ(sh.info.cmd, 5);
    EXPECT_EQ(sh.info.ByteA, 7);
    EXPECT_EQ(sh.info.SeatBit, 4);
    EXPECT_EQ(sh.info.ByteB, 9);
}

TEST_F(Receive, SeatNamesAppendToTheEntryOfTheirSeat) {
    receive(FrameBuilder(3).seatBit(4).text(16, QStringLiteral("alice")));
    EXPECT_EQ(sh.g_sSeatName[2], QStringLiteral("alice"));
    receive(FrameBuilder(3).seatBit(4).text(16, QStringLiteral("bob")));
    EXPECT_EQ(sh.g_sSeatName[2], QStringLiteral("alicebob"));
    receive(FrameBuilder(3).seatBit(8).bytes(16, QByteArray(20, 'z')));
    EXPECT_EQ(sh.g_sSeatName[3], QString(16, u'z'));
}

} // namespace

namespace {

TEST(ReceiveSocket, EventsStopReachingTheClientOnceItIsGone) {
    fakes::FakePlatform platform;
    {
        Client client(platform.services());
        client.shell.g_bLinkReady = -1;
        platform.gameSocket.deliver(QByteArray(10, 'x'));
        EXPECT_TRUE(client.shell.g_vRecvOn);
    }
    platform.gameSocket.deliver(QByteArray(10, 'x'));
    platform.gameSocket.peerCloses();
    EXPECT_EQ(platform.gameSocket.closes, 0);
}

} // namespace
