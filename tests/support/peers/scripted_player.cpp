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
int seatOf(const QByteArray& f) { return static_cast<unsigned char>(f[off::kSeatBit]); }
std::int64_t amountOf(const QByteArray& f) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(f[layout::kHandEndAmount + i]);
    return static_cast<std::int64_t>(v);
}

ScriptedPlayer::ScriptedPlayer(rt::Byte seatBit) {
    m_rule.seatBit = seatBit;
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
    if (commandOf(f) == CmdTurnPrompt && seatOf(f) == m_rule.seatBit && autoPlay && answerPrompt && answerPrompt(f))
        return;
    m_rule.play = autoPlay;
    m_rule.readyWhenSeated = autoReady;
    m_rule.readyAfterHand = autoReady && readyAfterHand;
    m_rule.callTou = callTou;
    m_rule.callMo = callMo;
    for (const CommandRecord& answer : m_rule.answer(f)) send(answer);
}

} // namespace demotable
