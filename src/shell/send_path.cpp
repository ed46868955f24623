// Building command frames and queuing them on the send ring, for the scheduler's
// send task. Nothing is queued for a table the client has left; a frame that does
// not fit is dropped, never one that waits.
#include "shell/shell.h"

#include "client/client.h"
#include "protocol/command_catalogue.h"
#include "runtime/gbk.h"

#include <algorithm>

namespace shell {

namespace layout = protocol::layout;

void Shell::armSendTask() {
    g_vSendOn = true;
    g_vSendTicks = 0;
}

// Appends one whole frame. A frame that does not fit (127 frames already wait)
// is dropped: unsent frames are never overwritten.
void Shell::appendToSendRing(const protocol::CommandFrame& frame) {
    if (protocol::ringBytesWaiting(g_lSendWrite, g_lSendRead) + protocol::kFrameSize >= protocol::kRingSize) return;
    // The write index stays a multiple of 272, so a frame never runs past the end.
    rt::checkIndex(g_lSendWrite, 0, protocol::kRingSize - protocol::kFrameSize);
    std::copy(frame.begin(), frame.end(), SendRing.begin() + g_lSendWrite);
    g_lSendWrite = (g_lSendWrite + protocol::kFrameSize) % protocol::kRingSize;
}

void Shell::SendCommand(const protocol::CommandRecord& rec) {
    // Nothing more goes to a table the client has left.
    if (m_tableLeft) return;
    using namespace protocol::frame_offset;
    namespace layout = protocol::layout;
    protocol::CommandFrame frame = protocol::frameFromRecord(rec);

    if (frame[kCmdLow] == protocol::CmdChat) {
        if (g_sChatText.isEmpty()) return;
        const QByteArray text = gbk::encode(g_sChatText.left(layout::kChatMaxChars));
        for (qsizetype i = 0; i < text.size(); ++i) frame[layout::kChatText + i] = static_cast<rt::Byte>(text[i]);
        g_sChatText.clear();
    }
    if (frame[kCmdLow] == protocol::CmdOperation) {
        frame[layout::kOperationExtra] = g_byOperationExtra;
        g_byOperationExtra = 0;
    }
    frame[kEchoTag] = g_byEchoTag[0];
    frame[kEchoTag + 1] = g_byEchoTag[1];
    appendToSendRing(frame);
    armSendTask();
}

void Shell::QueueRawFrame(protocol::CommandFrame& frame) {
    if (m_tableLeft) return;
    frame[protocol::frame_offset::kEchoTag] = g_byEchoTag[0];
    frame[protocol::frame_offset::kEchoTag + 1] = g_byEchoTag[1];
    appendToSendRing(frame);
    armSendTask();
}

} // namespace shell
