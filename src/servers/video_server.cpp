#include "servers/video_server.h"

#include "ocumo/datagram.h"
#include "runtime/gbk.h"

#include <QNetworkDatagram>

namespace loopback {

namespace dg = ocumo::datagram;

VideoServer::VideoServer(QObject* parent) : QObject(parent) {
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

QString VideoServer::userAt(const QHostAddress& from, quint16 fromPort) const {
    for (const auto& [id, user] : m_users) {
        if (user.port == fromPort && user.address.isEqual(from, QHostAddress::TolerantConversion)) return id;
    }
    return {};
}

QString VideoServer::addressText(const QString& id, const User& user) const {
    if (m_relayOnly)
        return QStringLiteral("%1@%2:%3").arg(id, m_sink.localAddress().toString()).arg(m_sink.localPort());
    bool isV4 = false;
    const QHostAddress v4(user.address.toIPv4Address(&isV4));
    return QStringLiteral("%1@%2:%3").arg(id, (isV4 ? v4 : user.address).toString()).arg(user.port);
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
    const User sender{from, fromPort};
    switch (kind) {
    case dg::MsgLogin: {
        const auto id = dg::idAt(bytes, 1);
        if (!id || id->isEmpty()) return;
        m_users[*id] = sender;
        m_socket.writeDatagram(QByteArray("\x02OK", 3), from, fromPort);
        note(QStringLiteral("login %1 from %2:%3").arg(*id, from.toString()).arg(fromPort));
        break;
    }
    case dg::MsgLogout: {
        const auto id = dg::idAt(bytes, 1);
        // Only the user's own address logs it out.
        if (!id || userAt(from, fromPort) != *id) return;
        m_users.erase(*id);
        for (const auto& [other, user] : m_users) sendText(dg::MsgLogout, *id, user);
        note(QStringLiteral("logout %1").arg(*id));
        break;
    }
    case dg::MsgCall: {
        const auto caller = dg::idAt(bytes, 1);
        const auto callee = dg::idAt(bytes, 17);
        if (!caller || !callee || userAt(from, fromPort) != *caller) return;
        const auto it = m_users.find(*callee);
        if (it == m_users.end()) {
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
        const QString sender = userAt(from, fromPort);
        if (!envelope || sender.isEmpty() || dg::relayedSender(envelope->inner) != sender) {
            ++m_refused;
            return;
        }
        const auto it = m_users.find(envelope->targetId);
        if (it == m_users.end()) return;
        m_socket.writeDatagram(envelope->inner, it->second.address, it->second.port);
        ++m_relayed;
        if (static_cast<unsigned char>(envelope->inner[0]) == dg::MsgFrame) ++m_relayedFramesTo[envelope->targetId];
        break;
    }
    default: // bind, keep-alive and the link reports need no answer
        break;
    }
}

} // namespace loopback
