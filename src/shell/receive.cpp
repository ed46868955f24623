// The receive ring: bytes from the game socket, and taking one frame at a time
// into Msg and info. Command 3 (seat names) is handled here, command 19 (chat)
// by the chat receiver.
#include "shell/shell.h"

#include "client/client.h"
#include "protocol/command_catalogue.h"
#include "shell/general.h"

#include <algorithm>

namespace shell {
namespace {

constexpr int kProxyRingSize = 1024;

} // namespace

void Shell::ResetNetBuffers() {
    g_lRecvRead = 0;
    g_lRecvWrite = 0;
    g_lSendRead = 0;
    g_lSendWrite = 0;
}

// The socket keeps what the ring has no room for yet: a backlog larger than the ring
// (a client that was stopped, or a link held, for a minute mid-hand) comes in as the
// receive task takes frames, in order, instead of overflowing the ring.
void Shell::TakeArrivedFrames() {
    platform::TcpSocket* sock = m_client.services().gameSocket;
    if (!sock || g_bLinkReady == 0) return;
    const qsizetype room = protocol::kRingSize - 1 - protocol::ringBytesWaiting(g_lRecvWrite, g_lRecvRead);
    if (room <= 0) return;
    const QByteArray data = sock->GetData(room);
    if (!data.isEmpty()) AppendToReceiveRing(data);
}

void Shell::AppendToReceiveRing(const QByteArray& data) {
    // The ring holds at most kRingSize - 1 bytes: the byte that would bring the
    // write index onto the read index ends the program.
    rt::checkIndex(g_lRecvWrite, 0, protocol::kRingSize - 1);
    const qsizetype room = protocol::kRingSize - 1 - protocol::ringBytesWaiting(g_lRecvWrite, g_lRecvRead);
    const bool overflows = data.size() > room;
    const auto* bytes = reinterpret_cast<const rt::Byte*>(data.constData());
    qsizetype left = overflows ? room + 1 : data.size();
    while (left > 0) {
        const qsizetype n = std::min<qsizetype>(left, protocol::kRingSize - g_lRecvWrite);
        std::copy(bytes, bytes + n, ReceiveRing.begin() + g_lRecvWrite);
        bytes += n;
        left -= n;
        g_lRecvWrite = static_cast<rt::Long>((g_lRecvWrite + n) % protocol::kRingSize);
    }
    if (overflows)
        RestoreLobbyAndEnd(QStringLiteral("the receive ring is full: frames came faster than they were taken"));
    g_vRecvOn = true;
    g_vRecvTicks = 0;
}

void Shell::Winsock1_DataArrival(int /*bytesTotal*/) {
    platform::TcpSocket* sock = m_client.services().gameSocket;
    if (!sock) return;
    if (g_bLinkReady != 0) {
        TakeArrivedFrames();
        return;
    }
    const QByteArray data = sock->GetData(-1);
    for (char c : data) {
        g_byProxyRing[g_vProxyWrite] = static_cast<rt::Byte>(c);
        g_vProxyWrite = static_cast<rt::Integer>((g_vProxyWrite + 1) % kProxyRingSize);
        if (g_vProxyWrite == g_lProxyRead) RestoreLobbyAndEnd(QStringLiteral("the proxy's reply overflowed its ring"));
    }
    OnProxyReply(g_byProxyStep);
}

void Shell::Winsock1_Close() {
    if (platform::TcpSocket* sock = m_client.services().gameSocket) sock->Close();
}

void Shell::ReceiveFrame(protocol::FrameRing& ring) {
    const rt::Long p = g_lRecvRead;
    // The read index stays a multiple of 272, so a frame never runs past the end.
    rt::checkIndex(p, 0, protocol::kRingSize - protocol::kFrameSize);
    std::copy(ring.begin() + p, ring.begin() + p + protocol::kFrameSize, Msg.begin());
    // The read index moves on first, so a frame whose handling fails part-way
    // still leaves it at the next frame boundary.
    g_lRecvRead = (p + protocol::kFrameSize) % protocol::kRingSize;
    g_byEchoTag[0] = Msg[protocol::frame_offset::kEchoTag];
    g_byEchoTag[1] = Msg[protocol::frame_offset::kEchoTag + 1];
    info = protocol::recordFromFrame(Msg);
    if (info.cmd == protocol::CmdSeatName)
        receiveSeatName();
    else if (info.cmd == protocol::CmdChat && m_client.chat.ReceiveChat())
        g_iChatBlink = 8;
}

void Shell::receiveSeatName() {
    QString& name = g_sSeatName[SeatBitIndex(info.SeatBit)];
    name.append(protocol::bytesAsChars(Msg, protocol::layout::kAccount, protocol::layout::kAccountBytes));
}

} // namespace shell
