// Building command frames and queuing them on the send ring.
#include "shell/shell.h"

#include "client/client.h"
#include "runtime/gbk.h"

#include <algorithm>

namespace shell {
namespace {

constexpr int kChatMaxChars = 100;

void putValue(CommandFrame& frame, int offset, rt::Integer value) {
    const auto bits = static_cast<std::uint16_t>(value);
    frame[offset] = static_cast<rt::Byte>(bits >> 8);
    frame[offset + 1] = static_cast<rt::Byte>(bits & 0xFF);
}

} // namespace

void Shell::armSendTask() {
    g_vSendOn = true;
    g_vSendTicks = 0;
}

// Appends one whole frame. A frame that does not fit (127 frames already wait)
// is dropped: unsent frames are never overwritten.
void Shell::appendToSendRing(const CommandFrame& frame) {
    if (ringBytesWaiting(g_lSendWrite, g_lSendRead) + kFrameSize >= kRingSize) return;
    // The write index stays a multiple of 272, so a frame never runs past the end.
    rt::checkIndex(g_lSendWrite, 0, kRingSize - kFrameSize);
    std::copy(frame.begin(), frame.end(), SendRing.begin() + g_lSendWrite);
    g_lSendWrite = (g_lSendWrite + kFrameSize) % kRingSize;
}

void Shell::SendCommand(const CommandRecord& rec) {
    using namespace frame_offset;
    CommandFrame frame;
    const auto cmd = static_cast<std::uint16_t>(rec.cmd);
    frame[kCmdHigh] = static_cast<rt::Byte>(cmd >> 8);
    frame[kCmdLow] = static_cast<rt::Byte>(cmd & 0xFF);
    frame[kByteA] = rec.ByteA;
    frame[kSeatBit] = rec.SeatBit;
    frame[kByteB] = rec.ByteB;
    for (int i = 0; i < 4; ++i) putValue(frame, kValues + 2 * i, rec.value[i]);

    if (frame[kCmdLow] == 19) {
        if (g_sChatText.isEmpty()) return;
        const QByteArray text = gbk::encode(g_sChatText.left(kChatMaxChars));
        for (qsizetype i = 0; i < text.size(); ++i)
            frame[kPayload + i] = static_cast<rt::Byte>(text[i]);
        g_sChatText.clear();
    }
    if (frame[kCmdLow] == 7) {
        frame[17] = g_byOperationExtra;
        g_byOperationExtra = 0;
    }
    frame[kEchoTag] = g_byEchoTag[0];
    frame[kEchoTag + 1] = g_byEchoTag[1];
    appendToSendRing(frame);
    armSendTask();
}

void Shell::QueueRawFrame(CommandFrame& frame) {
    frame[frame_offset::kEchoTag] = g_byEchoTag[0];
    frame[frame_offset::kEchoTag + 1] = g_byEchoTag[1];
    appendToSendRing(frame);
    armSendTask();
}

} // namespace shell
