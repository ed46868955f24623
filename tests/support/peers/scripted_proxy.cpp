#include "support/peers/scripted_proxy.h"

#include "servers/small_port.h"

#include <QHostAddress>

namespace loopback {

ScriptedProxy::ScriptedProxy(QObject* parent) : QObject(parent) {
    connect(&m_server, &QTcpServer::newConnection, this, &ScriptedProxy::acceptPending);
    // Each byte of a trickled reply goes out in its own segment, a few ms apart,
    // so that the client sees one arrival per byte.
    m_trickleTimer.setInterval(5);
    connect(&m_trickleTimer, &QTimer::timeout, this, &ScriptedProxy::trickle);
}

ScriptedProxy::~ScriptedProxy() {
    if (m_client) m_client->abort();
}

bool ScriptedProxy::listen() {
    return listenOnSmallPort([this](quint16 port) { return m_server.listen(QHostAddress::LocalHost, port); }) != 0;
}

void ScriptedProxy::script(std::vector<Reply> replies) { m_script.assign(replies.begin(), replies.end()); }

QByteArray ScriptedProxy::connectReplyIPv4(quint8 status) {
    QByteArray reply = QByteArray::fromHex("050000017f0000010438");
    reply[1] = static_cast<char>(status);
    return reply;
}

void ScriptedProxy::acceptPending() {
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        if (m_client) {
            // One client at a time; a later one replaces the first.
            m_client->abort();
            m_client->deleteLater();
        }
        m_client = socket;
        ++m_accepted;
        m_expect = Expect::Greeting;
        m_buffer.clear();
        connect(socket, &QTcpSocket::readyRead, this, &ScriptedProxy::readClient);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

qsizetype ScriptedProxy::requestLength() const {
    const auto at = [this](qsizetype i) { return static_cast<quint8>(m_buffer.at(i)); };
    const qsizetype n = m_buffer.size();
    switch (m_expect) {
    case Expect::Greeting:
        // VER NMETHODS METHODS...
        return n >= 2 && n >= 2 + at(1) ? 2 + at(1) : 0;
    case Expect::Auth: {
        // VER ULEN USER PLEN PASS
        if (n < 2) return 0;
        const qsizetype plenAt = 2 + at(1);
        if (n <= plenAt) return 0;
        const qsizetype total = plenAt + 1 + at(plenAt);
        return n >= total ? total : 0;
    }
    case Expect::Connect: {
        // VER CMD RSV ATYP ADDR PORT
        if (n < 5) return 0;
        qsizetype total = 0;
        switch (at(3)) {
        case 1: total = 10; break;
        case 3: total = 7 + at(4); break;
        case 4: total = 22; break;
        default: total = 4; break;
        }
        return n >= total ? total : 0;
    }
    case Expect::Tunnel: return 0;
    }
    return 0;
}

void ScriptedProxy::readClient() {
    if (!m_client) return;
    m_buffer.append(m_client->readAll());
    while (m_expect != Expect::Tunnel) {
        const qsizetype length = requestLength();
        if (length == 0) return;
        m_requests.push_back(m_buffer.left(length));
        m_buffer.remove(0, length);
        Reply reply;
        if (!m_script.empty()) {
            reply = m_script.front();
            m_script.pop_front();
        }
        if (m_expect == Expect::Greeting)
            m_expect =
                reply.bytes.size() >= 2 && static_cast<quint8>(reply.bytes.at(1)) == 2 ? Expect::Auth : Expect::Connect;
        else if (m_expect == Expect::Auth)
            m_expect = Expect::Connect;
        else
            m_expect = Expect::Tunnel;
        answer(reply);
        if (!m_client) return;
    }
    m_tunnel.append(m_buffer);
    m_buffer.clear();
}

void ScriptedProxy::answer(const Reply& reply) {
    if (reply.oneByteAtATime) {
        m_trickle.append(reply.bytes);
        m_closeAfterTrickle = reply.closeAfter;
        m_trickleTimer.start();
        return;
    }
    if (!reply.bytes.isEmpty()) send(reply.bytes);
    if (reply.closeAfter && m_client) m_client->disconnectFromHost();
}

void ScriptedProxy::trickle() {
    if (!m_client || m_trickle.isEmpty()) {
        m_trickleTimer.stop();
        return;
    }
    send(m_trickle.left(1));
    m_trickle.remove(0, 1);
    if (m_trickle.isEmpty()) {
        m_trickleTimer.stop();
        if (m_closeAfterTrickle && m_client) m_client->disconnectFromHost();
    }
}

bool ScriptedProxy::send(const QByteArray& bytes) {
    if (!m_client || m_client->state() != QAbstractSocket::ConnectedState) return false;
    return m_client->write(bytes) == bytes.size() && m_client->flush();
}

} // namespace loopback
