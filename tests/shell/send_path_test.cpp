#include "client/client.h"
#include "support/fakes.h"
#include "support/frame_builder.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

using protocol::kFrameSize;
using protocol::kRingSize;

class SendPath : public ::testing::Test {
protected:
    fakes::FakePlatform platform;
    Client client{platform.services()};
    shell::Shell& sh = client.shell;

    int framesWaiting() const { return protocol::ringBytesWaiting(sh.g_lSendWrite, sh.g_lSendRead) / kFrameSize; }

    // The n-th waiting frame of the send ring.
    QByteArray waitingFrame(int n) const {
        QByteArray out(kFrameSize, '\0');
        const long long start = (sh.g_lSendRead + static_cast<long long>(n) * kFrameSize) % kRingSize;
        for (int i = 0; i < kFrameSize; ++i) out[i] = static_cast<char>(sh.SendRing[start + i]);
        return out;
    }
};

protocol::CommandRecord record(int cmd, int byteA, int seatBit, int byteB, std::array<int, 4> values) {
    protocol::CommandRecord rec;
    rec.cmd = static_cast<rt::Integer>(cmd);
    rec.ByteA = static_cast<rt::Byte>(byteA);
    rec.SeatBit = static_cast<rt::Byte>(seatBit);
    rec.ByteB = static_cast<rt::Byte>(byteB);
    for (int i = 0; i < 4; ++i) rec.value[i] = static_cast<rt::Integer>(values[static_cast<std::size_t>(i)]);
    return rec;
}

struct FrameCase {
    const char* name;
    protocol::CommandRecord rec;
    // Every byte not listed here must be 0.
    std::map<int, int> bytes;
};

void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

class SendCommandBytes : public SendPath, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(SendCommandBytes, WritesTheRecordBigEndianAndLeavesEverythingElseZero) {
    const FrameCase& c = GetParam();
    sh.SendCommand(c.rec);
    ASSERT_EQ(framesWaiting(), 1);
    const QByteArray frame = waitingFrame(0);
    for (int i = 0; i < kFrameSize; ++i) {
        const auto it = c.bytes.find(i);
        const int expected = it == c.bytes.end() ? 0 : it->second;
        EXPECT_EQ(static_cast<rt::Byte>(frame[i]), expected) << "byte " << i;
    }
    EXPECT_TRUE(sh.g_vSendOn);
    EXPECT_EQ(sh.g_vSendTicks, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Records, SendCommandBytes,
    ::testing::Values(
        FrameCase{"discard", record(2, 0, 4, 0, {0, 0, 0, 0x4015}), {{3, 2}, {6, 4}, {14, 0x40}, {15, 0x15}}},
        FrameCase{"negative_and_wide_values",
                  record(8, 0, 1, 0, {-1, -32768, 256, 0x2000}),
                  {{3, 8}, {6, 1}, {8, 0xFF}, {9, 0xFF}, {10, 0x80}, {12, 1}, {14, 0x20}}},
        FrameCase{"small_fields", record(23, 3, 8, 9, {0, 1, 0, 0}), {{3, 23}, {5, 3}, {6, 8}, {7, 9}, {11, 1}}},
        FrameCase{"command_above_255", record(0x012C, 0, 2, 0, {0, 0, 0, 0}), {{2, 1}, {3, 0x2C}, {6, 2}}},
        FrameCase{"negative_command", record(-2, 0, 0, 0, {0, 0, 0, 0}), {{2, 0xFF}, {3, 0xFE}}},
        FrameCase{"all_zero", record(0, 0, 0, 0, {0, 0, 0, 0}), {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SendPath, EchoTagIsZeroUntilAFrameArrivesThenTheLastReceived) {
    sh.SendCommand(record(24, 0, 1, 0, {0, 0, 0, 0}));
    EXPECT_EQ(waitingFrame(0).mid(260, 2), QByteArray(2, '\0'));

    sh.g_bLinkReady = -1;
    platform.gameSocket.deliver(frames::FrameBuilder(5).echoTag(0xAB, 0xCD).data() +
                                frames::FrameBuilder(6).echoTag(0x12, 0x34).data());
    sh.ReceiveFrame(sh.ReceiveRing);
    sh.SendCommand(record(24, 0, 1, 0, {0, 0, 0, 0}));
    EXPECT_EQ(waitingFrame(1).mid(260, 2), QByteArray("\xAB\xCD"));
    sh.ReceiveFrame(sh.ReceiveRing);
    sh.SendCommand(record(24, 0, 1, 0, {0, 0, 0, 0}));
    EXPECT_EQ(waitingFrame(2).mid(260, 2), QByteArray("\x12\x34"));
}

TEST_F(SendPath, ChatWithoutTextQueuesNothingAndDoesNotArmTheSendTask) {
    sh.SendCommand(record(19, 0, 1, 0, {0, 0, 0, 0}));
    EXPECT_EQ(framesWaiting(), 0);
    EXPECT_FALSE(sh.g_vSendOn);
    // 0x0113 is command 19 too: the receiver and the builder look at byte 3 alone.
    sh.SendCommand(record(0x0113, 0, 1, 0, {0, 0, 0, 0}));
    EXPECT_EQ(framesWaiting(), 0);
}

struct ChatCase {
    const char* name;
    QString text;
    // The payload bytes 16..271 as sent.
    QByteArray payload;
};

void PrintTo(const ChatCase& c, std::ostream* os) { *os << c.name; }

class ChatText : public SendPath, public ::testing::WithParamInterface<ChatCase> {};

TEST_P(ChatText, IsSentAsGbkFromByte16CutTo100Characters) {
    sh.g_sChatText = GetParam().text;
    sh.SendCommand(record(19, 0, 2, 0, {1, 0, 0, 3}));
    ASSERT_EQ(framesWaiting(), 1);
    QByteArray payload = GetParam().payload;
    payload.append(QByteArray(256 - payload.size(), '\0'));
    EXPECT_EQ(waitingFrame(0).mid(16, 244), payload.left(244));
    EXPECT_EQ(waitingFrame(0)[8], 0);
    EXPECT_EQ(waitingFrame(0)[9], 1);
    EXPECT_EQ(waitingFrame(0)[15], 3);
    EXPECT_TRUE(sh.g_sChatText.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Texts, ChatText,
                         ::testing::Values(ChatCase{"mixed", QStringLiteral("Ab麻将"),
                                                    QByteArray("Ab\xC2\xE9\xBD\xAB")},
                                           ChatCase{"cut_at_100_characters", QString(150, u'x'), QByteArray(100, 'x')},
                                           ChatCase{"hundred_double_byte_characters_fill_16_to_215",
                                                    QString(120, QChar(0x9EBB)), QByteArray("\xC2\xE9").repeated(100)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SendPath, OperationByteGoesIntoByte17OfCommand7OnceAndOnlyThere) {
    sh.g_byOperationExtra = 5;
    sh.SendCommand(record(2, 0, 1, 0, {0, 0, 0, 0}));
    sh.SendCommand(record(7, 0, 1, 0, {1, 0, 0, 0}));
    sh.SendCommand(record(7, 0, 1, 0, {1, 0, 0, 0}));
    EXPECT_EQ(waitingFrame(0)[17], 0);
    EXPECT_EQ(waitingFrame(1)[17], 5);
    EXPECT_EQ(waitingFrame(2)[17], 0);
    EXPECT_EQ(sh.g_byOperationExtra, 0);
}

TEST_F(SendPath, QueueRawFrameStampsTheEchoTagIntoTheCallersFrame) {
    sh.g_byEchoTag[0] = 0x0A;
    sh.g_byEchoTag[1] = 0x0B;
    protocol::CommandFrame frame = frames::FrameBuilder(46).byte(100, 0x77).echoTag(0xEE, 0xFF).frame();
    sh.QueueRawFrame(frame);
    EXPECT_EQ(frame[260], 0x0A);
    EXPECT_EQ(frame[261], 0x0B);
    ASSERT_EQ(framesWaiting(), 1);
    EXPECT_EQ(waitingFrame(0), frames::toBytes(frame));
    EXPECT_TRUE(sh.g_vSendOn);
}

TEST_F(SendPath, AFullRingDropsTheNewestFrameAndKeepsTheWaitingOnes) {
    // Start away from index 0 so that the ring wraps.
    sh.g_lSendRead = sh.g_lSendWrite = 5 * kFrameSize;
    for (int i = 0; i < 127; ++i) sh.SendCommand(record(2, 0, 1, 0, {0, 0, 0, i}));
    ASSERT_EQ(framesWaiting(), 127);
    sh.SendCommand(record(2, 0, 1, 0, {0, 0, 0, 999}));
    protocol::CommandFrame raw = frames::FrameBuilder(46).frame();
    sh.QueueRawFrame(raw);
    EXPECT_EQ(framesWaiting(), 127);
    EXPECT_EQ(static_cast<rt::Byte>(waitingFrame(0)[15]), 0);
    EXPECT_EQ(static_cast<rt::Byte>(waitingFrame(126)[15]), 126);

    // Once the send task took a frame, there is room again.
    sh.g_lSendRead = (sh.g_lSendRead + kFrameSize) % kRingSize;
    sh.SendCommand(record(2, 0, 1, 0, {0, 0, 0, 200}));
    EXPECT_EQ(framesWaiting(), 127);
    EXPECT_EQ(static_cast<rt::Byte>(waitingFrame(126)[15]), 200);
}

} // namespace
