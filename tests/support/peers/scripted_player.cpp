#include "support/peers/scripted_player.h"

#include <algorithm>

namespace demotable {

using namespace protocol;
namespace off = protocol::frame_offset;

int valueOf(const QByteArray& f, int i) {
    return static_cast<unsigned char>(f[off::kValues + 2 * i]) << 8 |
           static_cast<unsigned char>(f[off::kValues + 2 * i + 1]);
}
int commandOf(const QByteArray& f) { return static_cast<unsigned char>(f[off::kCmdLow]); }
// The seat byte of the own profile.
constexpr int kOwnProfile = 15;

int seatOf(const QByteArray& f) { return static_cast<unsigned char>(f[off::kSeatBit]); }
std::int64_t amountOf(const QByteArray& f) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(f[layout::kHandEndAmount + i]);
    return static_cast<std::int64_t>(v);
}

ScriptedPlayer::ScriptedPlayer(rt::Byte seatBit) : m_seat(seatBit) {
    QObject::connect(&socket, &QTcpSocket::readyRead, [this] { read(); });
}

void ScriptedPlayer::connectTo(quint16 port) { socket.connectToHost(QHostAddress::LocalHost, port); }

void ScriptedPlayer::login() {
    protocol::CommandFrame frame;
    writeLoginFrame(frame, QStringLiteral("demo"), QStringLiteral("token"));
    send(frame);
}

void ScriptedPlayer::send(const protocol::CommandFrame& frame) {
    socket.write(frameBytes(frame));
    socket.flush();
}

int ScriptedPlayer::count(int command) const {
    return static_cast<int>(
        std::count_if(received.begin(), received.end(), [&](const QByteArray& f) { return commandOf(f) == command; }));
}

void ScriptedPlayer::read() {
    while (socket.bytesAvailable() >= protocol::kFrameSize) {
        const QByteArray f = socket.read(protocol::kFrameSize);
        received.push_back(f);
        act(f);
    }
}

void ScriptedPlayer::act(const QByteArray& f) {
    const bool own = seatOf(f) == m_seat;
    switch (commandOf(f)) {
    case CmdDealFour:
        if (own)
            for (int i = 0; i < 4; ++i) hand.push_back(valueOf(f, i) & 0xFF);
        break;
    case CmdDrawTile:
        if (own) hand.push_back(valueOf(f, 3) & 0xFF);
        break;
    case CmdDiscard:
        // A watcher's seat was dealt before it came: its hand holds only the later draws.
        if (const auto it = std::find(hand.begin(), hand.end(), valueOf(f, 3) & 0xFF); own && it != hand.end())
            hand.erase(it);
        break;
    case CmdHandStart:
        hand.clear();
        m_callFrames = 0;
        break;
    case CmdDealerCall:
        if (++m_callFrames == 1 && own && autoPlay)
            send(dealerCallRecord(m_seat, static_cast<rt::Integer>(callTou), static_cast<rt::Integer>(callMo)));
        break;
    case CmdTurnPrompt:
        if (!own || !autoPlay) break;
        if (answerPrompt && answerPrompt(f)) break;
        send(passRecord(m_seat));
        if (hand.size() % 3 == 2) send(discardRecord(m_seat, static_cast<rt::Integer>(hand.back())));
        break;
    case CmdUserLeft:
        // As the client: another's leave between hands forgets the seating, and the own
        // profile that follows frees the start button, pressed again with seat bit 0.
        m_readyAgain = m_profiles >= 5;
        break;
    case CmdUserInfo:
        // Seated (the own profile and one a seat): the start button.
        if (++m_profiles == 5 && autoReady) send(readyRecord(m_seat));
        if (m_readyAgain && seatOf(f) == kOwnProfile && autoReady) {
            m_readyAgain = false;
            send(readyRecord(0));
        }
        break;
    case CmdContinue:
        if (valueOf(f, 3) == ContinueAsk && autoReady && readyAfterHand) send(readyRecord(m_seat));
        break;
    default: break;
    }
}

} // namespace demotable
