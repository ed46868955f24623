// Building command frames and queuing them on the send ring.
#include "shell/shell.h"

#include "client/client.h"
#include "dispatch/command_catalogue.h"
#include "runtime/gbk.h"

#include <algorithm>

namespace shell {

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
    namespace layout = dispatch::layout;
    CommandFrame frame = dispatch::frameFromRecord(rec);

    if (frame[kCmdLow] == dispatch::CmdChat) {
        if (g_sChatText.isEmpty()) return;
        const QByteArray text = gbk::encode(g_sChatText.left(layout::kChatMaxChars));
        for (qsizetype i = 0; i < text.size(); ++i)
            frame[layout::kChatText + i] = static_cast<rt::Byte>(text[i]);
        g_sChatText.clear();
    }
    if (frame[kCmdLow] == dispatch::CmdOperation) {
        frame[layout::kOperationExtra] = g_byOperationExtra;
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
