#include "servers/video_server.h"

#include "ocumo/datagram.h"
#include "runtime/gbk.h"

#include <QNetworkDatagram>

namespace loopback {

namespace dg = ocumo::datagram;

VideoServer::VideoServer(QObject* parent) : QObject(parent) {
    m_ownClock.start();
    connect(&m_socket, &QUdpSocket::readyRead, this, &VideoServer::readDatagrams);
    connect(&m_sink, &QUdpSocket::readyRead, this, &VideoServer::readSink);
}

VideoServer::~VideoServer() = default;

bool VideoServer::listen(quint16 port, const QHostAddress& address) {
    return m_socket.bind(address, port) && m_sink.bind(address, 0);
}

void VideoServer::close() {
    m_socket.close();
    m_sink.close();
    m_users.clear();
    m_idsHeld.clear();
}

int VideoServer::received(int kind) const {
    const auto it = m_received.find(kind);
    return it == m_received.end() ? 0 : it->second;
}

int VideoServer::relayedFramesTo(const QString& id) const {
    const auto it = m_relayedFramesTo.find(id);
    return it == m_relayedFramesTo.end() ? 0 : it->second;
}

void VideoServer::note(const QString& line) const {
    if (log) log(line);
}

void VideoServer::readDatagrams() {
    while (m_socket.hasPendingDatagrams()) {
        const QNetworkDatagram d = m_socket.receiveDatagram();
        if (!d.isValid()) break;
        handle(d.data(), d.senderAddress(), static_cast<quint16>(d.senderPort()));
    }
}

void VideoServer::readSink() {
    while (m_sink.hasPendingDatagrams()) {
        if (!m_sink.receiveDatagram().isValid()) break;
        ++m_dropped;
    }
}

std::int64_t VideoServer::now() const { return m_clock ? m_clock() : m_ownClock.elapsed(); }

void VideoServer::sweepSilentUsers() {
    const std::int64_t at = now();
    if (m_swept && at - m_lastSweep < kSweepMs && at >= m_lastSweep) return;
    m_swept = true;
    m_lastSweep = at;
    ++m_sweeps;
    for (auto it = m_users.begin(); it != m_users.end();) {
        if (at - it->second.heardAt < kSilenceMs) {
            ++it;
            continue;
        }
        note(QStringLiteral("forgot %1 (silent)").arg(it->first));
        it = forget(it);
    }
}

QString VideoServer::hostOf(const User& user) {
    bool isV4 = false;
    const QHostAddress v4(user.address.toIPv4Address(&isV4));
    return (isV4 ? v4 : user.address).toString();
}

std::map<QString, VideoServer::User>::iterator VideoServer::forget(std::map<QString, User>::iterator it) {
    const auto held = m_idsHeld.find(hostOf(it->second));
    if (held != m_idsHeld.end() && --held->second <= 0) m_idsHeld.erase(held);
    return m_users.erase(it);
}

bool VideoServer::heardFrom(const QString& id, const User& sender) {
    const auto it = m_users.find(id);
    if (it == m_users.end() || it->second.port != sender.port ||
        !it->second.address.isEqual(sender.address, QHostAddress::TolerantConversion))
        return false;
    it->second.heardAt = now();
    return true;
}

QString VideoServer::addressText(const QString& id, const User& user) const {
    if (m_relayOnly)
        return QStringLiteral("%1@%2:%3").arg(id, m_sink.localAddress().toString()).arg(m_sink.localPort());
    return QStringLiteral("%1@%2:%3").arg(id, hostOf(user)).arg(user.port);
}

void VideoServer::sendText(int kind, const QString& text, const User& to) {
    QByteArray bytes(1, static_cast<char>(kind));
    bytes.append(gbk::encode(text));
    m_socket.writeDatagram(bytes, to.address, to.port);
}

void VideoServer::handle(const QByteArray& bytes, const QHostAddress& from, quint16 fromPort) {
    if (bytes.isEmpty()) return;
    const int kind = static_cast<unsigned char>(bytes[0]);
    ++m_received[kind];
    const User sender{from, fromPort, now()};
    sweepSilentUsers();
    switch (kind) {
    case dg::MsgLogin: {
        const auto id = dg::idAt(bytes, 1);
        if (!id || id->isEmpty()) return;
        login(*id, sender);
        break;
    }
    case dg::MsgKeepAlive:
    case dg::MsgAnswer:
    case dg::MsgAnswered: {
        // Signs of life; no answer.
        if (const auto id = dg::idAt(bytes, 1)) heardFrom(*id, sender);
        break;
    }
    case dg::MsgLogout: {
        const auto id = dg::idAt(bytes, 1);
        // Only the user's own address logs it out.
        if (!id || !heardFrom(*id, sender)) return;
        forget(m_users.find(*id));
        for (const auto& [other, user] : m_users) sendText(dg::MsgLogout, *id, user);
        note(QStringLiteral("logout %1").arg(*id));
        break;
    }
    case dg::MsgCall: {
        const auto caller = dg::idAt(bytes, 1);
        const auto callee = dg::idAt(bytes, 17);
        if (!caller || !callee || !heardFrom(*caller, sender)) return;
        const auto it = m_users.find(*callee);
        // Across tables, as to an id not logged in: a call tells nothing of who is elsewhere.
        if (it == m_users.end() || !atOneTable(*caller, sender, *callee, it->second)) {
            sendText(dg::MsgCallFailed, QStringLiteral("offline"), sender);
            note(QStringLiteral("call %1 -> %2: not logged in").arg(*caller, *callee));
            return;
        }
        sendText(dg::MsgCall, addressText(*caller, sender), it->second);
        sendText(dg::MsgCallReturn, addressText(*callee, it->second), sender);
        note(QStringLiteral("call %1 -> %2").arg(*caller, *callee));
        break;
    }
    case dg::MsgRelay: {
        // Relayed for logged-in users only, in their own name, to the address the
        // target logged in from.
        const auto envelope = dg::parseRelay(bytes);
        const auto relayedFrom = envelope ? dg::relayedSender(envelope->inner) : std::nullopt;
        if (!relayedFrom || !heardFrom(*relayedFrom, sender)) {
            ++m_refused;
            return;
        }
        const auto it = m_users.find(envelope->targetId);
        if (it == m_users.end()) return;
        if (!atOneTable(*relayedFrom, sender, envelope->targetId, it->second)) {
            ++m_refused;
            return;
        }
        m_socket.writeDatagram(envelope->inner, it->second.address, it->second.port);
        ++m_relayed;
        if (static_cast<unsigned char>(envelope->inner[0]) == dg::MsgFrame) ++m_relayedFramesTo[envelope->targetId];
        break;
    }
    default: // bind and unknown kinds need no answer
        break;
    }
}

QString VideoServer::endpointOf(const User& user) {
    return QStringLiteral("%1:%2").arg(user.address.toString()).arg(user.port);
}

void VideoServer::refuseLogin(const QString& id, const User& sender, const QString& why) {
    ++m_refusedLogins;
    note(QStringLiteral("login %1 from %2 refused: %3").arg(id, endpointOf(sender), why));
}

bool VideoServer::atOneTable(const QString& id, const User& user, const QString& otherId, const User& other) const {
    if (!tableOf) return true;
    const std::optional<int> table = tableOf(id, user.address);
    return table && table == tableOf(otherId, other.address);
}

void VideoServer::login(const QString& id, const User& sender) {
    if (tableOf && !tableOf(id, sender.address))
        return refuseLogin(id, sender, QStringLiteral("no person at a table by that name from this address"));
    const auto held = m_users.find(id);
    if (held != m_users.end()) {
        // The holder logging in again keeps its id; anybody else waits.
        if (!heardFrom(id, sender))
            return refuseLogin(id, sender, QStringLiteral("held by %1").arg(endpointOf(held->second)));
    } else {
        // Counted by host: a host's other ports take no more places.
        int& ids = m_idsHeld[hostOf(sender)];
        if (ids >= kIdsPerHost)
            return refuseLogin(id, sender, QStringLiteral("the host holds %1 ids").arg(kIdsPerHost));
        ++ids;
        m_users[id] = sender;
    }
    m_socket.writeDatagram(QByteArray("\x02OK", 3), sender.address, sender.port);
    note(QStringLiteral("login %1 from %2").arg(id, endpointOf(sender)));
}

} // namespace loopback
