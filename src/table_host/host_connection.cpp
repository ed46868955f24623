#include "table_host/host_connection.h"

#include "protocol/command_catalogue.h"
#include "table_host/host_listener.h"

#include <algorithm>

namespace tablehost {
namespace {

using protocol::CommandFrame;
namespace off = protocol::frame_offset;
using namespace protocol;

// What a client sends once it is at a table; 18 and 28 come before only.
bool sentAtTable(int command) {
    switch (command) {
    case CmdDiscard:
    case CmdOperation:
    case CmdDealerCall:
    case CmdContinue:
    case CmdChat:
    case CmdKeepAlive:
    case CmdPropsMessage: return true;
    default: return false;
    }
}

} // namespace

HostConnection::HostConnection(HostListener& listener, int id, std::unique_ptr<ConnectionWire> wire, QString address,
                               const ConnectionLimits& limits)
    : m_listener(listener), m_id(id), m_wire(std::move(wire)), m_address(std::move(address)), m_limits(limits) {
    m_loginTimer.setSingleShot(true);
    m_silenceTimer.setSingleShot(true);
    // A login that has arrived by then is answered: a busy host may not have read it yet.
    connect(&m_loginTimer, &QTimer::timeout, this, [this] {
        readArrived();
        if (m_phase == Phase::AwaitLogin) close(QStringLiteral("no login within %1 s").arg(m_limits.loginMs / 1000));
    });
    // Silent at a table: lost, as a dropped link is (the table plays on for it).
    connect(&m_silenceTimer, &QTimer::timeout, this, [this] { close(); });
    m_loginTimer.start(m_limits.loginMs);
    m_lastFrame.setRemainingTime(m_limits.staleMs);
    m_clock.start();
    m_arrivals.assign(static_cast<std::size_t>(std::max(m_limits.framesPerSecond, 1)), -1000);
}

HostConnection::~HostConnection() = default;

void HostConnection::receive(QByteArrayView bytes) {
    if (m_phase == Phase::Closing) return;
    m_partial.append(bytes);
    qsizetype at = 0;
    while (m_phase != Phase::Closing && m_partial.size() - at >= kFrameSize) {
        CommandFrame f;
        for (int i = 0; i < kFrameSize; ++i) f[i] = static_cast<rt::Byte>(m_partial[at + i]);
        at += kFrameSize;
        frame(f);
    }
    m_partial.remove(0, m_phase == Phase::Closing ? m_partial.size() : at);
}

void HostConnection::frame(const CommandFrame& f) {
    m_listener.logFrame(*this, f);
    m_lastFrame.setRemainingTime(m_limits.staleMs);
    if (flooded()) return close(QStringLiteral("more than %1 frames in one second").arg(m_limits.framesPerSecond));
    if (m_phase == Phase::AtTable && m_keepsAlive) m_silenceTimer.start(m_limits.silenceMs);
    // Every command a client sends is below 256: byte 2 is always 0.
    if (f[off::kCmdHigh] != 0) return close(QStringLiteral("a frame the protocol does not have"));
    switch (m_phase) {
    case Phase::AwaitLogin: return beforeLogin(f);
    case Phase::Admitting: return; // its login is answered first
    case Phase::AtTable: return atTable(f);
    case Phase::Released: return; // the table let it go: what it still sends changes nothing
    case Phase::Closing: return;
    }
}

void HostConnection::beforeLogin(const CommandFrame& f) {
    const int command = f[off::kCmdLow];
    if (command == CmdEnterTable && f[layout::kLoginMark] == 1) return m_listener.admit(*this, f);
    if (command == CmdReconnect) return m_listener.readmit(*this, f);
    close(QStringLiteral("command %1 before the login").arg(command));
}

void HostConnection::atTable(const CommandFrame& f) {
    const int command = f[off::kCmdLow];
    if (command == CmdEnterTable || command == CmdReconnect) return refuse();
    if (!sentAtTable(command)) return close(QStringLiteral("command %1, which no client sends").arg(command));
    HostTable* table = m_listener.tableAt(m_table);
    // A frame that crossed the table's move is refused and logged by the table, not counted.
    if (!table || table->frameFrom(*this, f) == FrameVerdict::Refused) refuse();
}

bool HostConnection::flooded() {
    if (m_limits.framesPerSecond <= 0) return false;
    // A ring of the last `limit` arrival times: the slot overwritten now holds the one
    // `limit` frames before this one, so this frame is the limit + 1st within a second
    // when that one came less than a second ago.
    const qint64 now = m_clock.elapsed();
    const qint64 oldest = m_arrivals[m_nextArrival];
    m_arrivals[m_nextArrival] = now;
    m_nextArrival = (m_nextArrival + 1) % m_arrivals.size();
    return now - oldest < 1000;
}

void HostConnection::sendFrame(const CommandFrame& f) {
    if (m_phase == Phase::Closing) return;
    followKeepAlive(f[off::kCmdLow]);
    m_wire->write(frameBytes(f));
    if (m_wire->backlog() > m_limits.backlogBytes) close(QStringLiteral("it reads none of its frames"));
}

void HostConnection::awaitStore() {
    m_phase = Phase::Admitting;
    m_loginTimer.stop();
}

void HostConnection::enterTable(int table, const QString& account) {
    m_table = table;
    m_account = account;
    m_phase = Phase::AtTable;
    m_loginTimer.stop();
}

// The client sends its keep-alive every 5 s from its table entry and from a leave (21)
// until the seat names (3) or a continue frame (16) come: silence counts only then. A
// seated client is silent between its own moves, which may be minutes apart, and so is
// one back through its reconnection (no frame of these switches its keep-alive on); a
// link that dies meanwhile ends with its socket (the peer's close, or the keep-alive
// probes of the host's TCP).
void HostConnection::followKeepAlive(int command) {
    if (m_phase != Phase::AtTable) return;
    if (command == CmdEnterTable || command == CmdUserLeft) {
        if (!m_keepsAlive) m_silenceTimer.start(m_limits.silenceMs);
        m_keepsAlive = true;
    } else if (command == CmdSeatName || command == CmdContinue) {
        m_keepsAlive = false;
        m_silenceTimer.stop();
    }
}

void HostConnection::release() {
    if (m_phase != Phase::AtTable) return;
    // The table keeps it no more: it closes when its client goes, or after the
    // silence time, whatever it sends meanwhile.
    m_phase = Phase::Released;
    m_table = 0;
    m_silenceTimer.start(m_limits.silenceMs);
}

void HostConnection::readArrived() {
    if (m_phase == Phase::AwaitLogin) receive(m_wire->takeArrived());
}

void HostConnection::refuse() {
    if (++m_refusals >= m_limits.refusals) close(QStringLiteral("%1 refused frames").arg(m_refusals));
}

void HostConnection::close(const QString& reason, const QString& kind) {
    if (m_phase == Phase::Closing) return;
    if (!reason.isEmpty())
        m_listener.noteRefusal(QStringLiteral("refused %1: %2").arg(m_address, reason), kind.isEmpty() ? reason : kind);
    m_phase = Phase::Closing;
    m_loginTimer.stop();
    m_silenceTimer.stop();
    m_wire->close();
    // The table may be in the middle of a step with this link: it hears of the
    // loss, and the connection goes, once that step is over.
    m_listener.forgetLater(*this);
}

} // namespace tablehost
