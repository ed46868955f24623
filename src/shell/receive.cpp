// The receive ring: bytes from the game socket, and taking one frame at a time
// into Msg and info. Commands 3 (seat names) and 19 (chat) are handled here.
#include "shell/shell.h"

#include "client/client.h"
#include "dispatch/command_catalogue.h"
#include "runtime/gbk.h"
#include "shell/general.h"

#include <algorithm>
#include <span>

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

void Shell::AppendToReceiveRing(const QByteArray& data) {
    // The ring holds at most kRingSize - 1 bytes: the byte that would bring the
    // write index onto the read index ends the program.
    rt::checkIndex(g_lRecvWrite, 0, kRingSize - 1);
    const qsizetype room = kRingSize - 1 - ringBytesWaiting(g_lRecvWrite, g_lRecvRead);
    const bool overflows = data.size() > room;
    const auto* bytes = reinterpret_cast<const rt::Byte*>(data.constData());
    qsizetype left = overflows ? room + 1 : data.size();
    while (left > 0) {
        const qsizetype n = std::min<qsizetype>(left, kRingSize - g_lRecvWrite);
        std::copy(bytes, bytes + n, ReceiveRing.begin() + g_lRecvWrite);
        bytes += n;
        left -= n;
        g_lRecvWrite = static_cast<rt::Long>((g_lRecvWrite + n) % kRingSize);
    }
    if (overflows) RestoreLobbyAndEnd();
    g_vRecvOn = true;
    g_vRecvTicks = 0;
}

void Shell::Winsock1_DataArrival(int /*bytesTotal*/) {
    platform::TcpSocket* sock = m_client.services().gameSocket;
    if (!sock) return;
    const QByteArray data = sock->GetData();
    if (g_bLinkReady != 0) {
        AppendToReceiveRing(data);
        return;
    }
    for (char c : data) {
        g_byProxyRing[g_vProxyWrite] = static_cast<rt::Byte>(c);
        g_vProxyWrite = static_cast<rt::Integer>((g_vProxyWrite + 1) % kProxyRingSize);
        if (g_vProxyWrite == g_lProxyRead) RestoreLobbyAndEnd();
    }
    OnProxyReply(g_byProxyStep);
}

void Shell::Winsock1_Close() {
    if (platform::TcpSocket* sock = m_client.services().gameSocket) sock->Close();
}

void Shell::ReceiveFrame(FrameRing& ring) {
    const rt::Long p = g_lRecvRead;
    // The read index stays a multiple of 272, so a frame never runs past the end.
    rt::checkIndex(p, 0, kRingSize - kFrameSize);
    std::copy(ring.begin() + p, ring.begin() + p + kFrameSize, Msg.begin());
    // The read index moves on first, so a frame whose handling fails part-way
    // still leaves it at the next frame boundary.
    g_lRecvRead = (p + kFrameSize) % kRingSize;
    g_byEchoTag[0] = Msg[frame_offset::kEchoTag];
    g_byEchoTag[1] = Msg[frame_offset::kEchoTag + 1];
    decodeHeader();
    if (info.cmd == dispatch::CmdSeatName) receiveSeatName();
    else if (info.cmd == dispatch::CmdChat) receiveChat();
}

void Shell::decodeHeader() {
    using namespace frame_offset;
    info.cmd = Msg[kCmdLow];
    info.ByteA = Msg[kByteA];
    info.SeatBit = Msg[kSeatBit] & 0x0F;
    info.ByteB = Msg[kByteB];
    const bool signedValues = info.cmd == dispatch::CmdRevealHands || info.cmd == dispatch::CmdHandResult;
    for (int i = 0; i < 4; ++i) {
        const rt::Byte hi = Msg[kValues + 2 * i];
        const rt::Byte lo = Msg[kValues + 2 * i + 1];
        info.value[i] = signedValues ? static_cast<rt::Integer>(static_cast<std::uint16_t>(hi << 8 | lo))
                                     : static_cast<rt::Integer>(lo);
    }
}

void Shell::receiveSeatName() {
    QString& name = g_sSeatName[SeatBitIndex(info.SeatBit)];
    name.append(bytesAsChars(Msg, dispatch::layout::kAccount, dispatch::layout::kAccountBytes));
}

void Shell::receiveChat() {
    chat::Chat& chat = m_client.chat;

    // A props message travels inside a chat frame, marked by its length in bytes 236-239.
    constexpr int m = dispatch::layout::kChatPropsMarker;
    const std::uint32_t marker = static_cast<std::uint32_t>(Msg[m]) << 24 |
                                 static_cast<std::uint32_t>(Msg[m + 1]) << 16 |
                                 static_cast<std::uint32_t>(Msg[m + 2]) << 8 | Msg[m + 3];
    if (marker == 272 || marker == 260) {
        if (m_client.props.Prop_GameDllState > 0) m_client.props.Rec_MSG(Msg);
        return;
    }

    // The text fills bytes 16..215; a double-byte character starting at 215 takes 216 too.
    int end = frame_offset::kPayload;
    while (end <= 215) end += Msg[end] >= 0x80 ? 2 : 1;
    QString text = gbk::decode(std::span<const rt::Byte>(Msg.begin() + frame_offset::kPayload,
                                                         static_cast<std::size_t>(end - frame_offset::kPayload)));

    const rt::Byte ownSeatBit = m_client.table.Players[0].SeatBit;
    const int pos = m_client.table.viewOfSeat(info.SeatBit);
    info.SeatBit = static_cast<rt::Byte>(pos);
    const UserInfo& sender = Users[pos];

    // A quick phrase of another player: bubble and the sender's voice.
    const rt::Integer list = info.value[0];
    const rt::Integer phraseNo = info.value[3];
    if (ownSeatBit != 0 && pos != 0 && (list == 1 || list == 2)) {
        const ui::ListBox& phrases = list == 1 ? chat.huifu().List1 : chat.huifu().List2;
        const QString phrase = phrases.List(phraseNo - 1);
        if (!phrase.isEmpty() && m_client.MainForm.WindowState() == 0) {
            chat.ShowSpeakBox(pos);
            if (chat::SpeakBoxForm* box = chat.findSpeakBox(QStringLiteral("speak") + QString::number(pos)))
                box->showMe(pos, phrase, 210, 8, 4, 2000);
            if (chat.g_bSoundOn == -1) {
                const QString suffix = (list == 1 ? QStringLiteral("0010") : QStringLiteral("0020")) +
                                       QString::number(phraseNo) + QStringLiteral(".wav");
                chat.PlayChannelSound(chat.VoiceFileName(sender, suffix), pos);
            }
        }
    }
    if (list == 1 && pos != 0) {
        chat.StopSound();
        const QChar letter(static_cast<char16_t>(info.value[2]));
        const QString suffix = QString(letter) + QString::number(phraseNo) + QStringLiteral(".wav");
        chat.PlaySoundFile(chat::isSafeFileNamePart(QString(letter)) ? chat.VoiceFileName(sender, suffix) : QString(), 0);
        chat.SetSoundVolume(3000);
    }

    // The local player's own name reads as "你": "[title]nickname" everywhere (with
    // no nickname yet, "[title]"), then the nickname's first occurrence. With
    // neither known there is nothing to replace.
    const QString& title = Users[0].Title;
    const QString& nickname = Users[0].Nickname;
    if (!title.isEmpty() || !nickname.isEmpty())
        text.replace(u'[' + title + u']' + nickname, QStringLiteral("你"));
    if (!nickname.isEmpty() && !text.startsWith(QStringLiteral("系统提示"))) {
        const qsizetype at = text.indexOf(nickname);
        if (at >= 0) text.replace(at, nickname.size(), QStringLiteral("你"));
    }

    text = chat::Chat::FilterChat(text);
    chat.AddHistoryLines(text, 46);
    chat.PutSystemMessageLine(text);
    if (pos > 0) g_iChatBlink = 8;
}

} // namespace shell
