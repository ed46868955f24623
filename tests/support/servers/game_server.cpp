#include "servers/game_server.h"

#include <QTest>

namespace loopback {

GameServer::GameServer(QObject* parent) : QObject(parent) {
    connect(&m_server, &QTcpServer::newConnection, this, &GameServer::acceptPending);
}

GameServer::~GameServer() {
    if (m_client) m_client->abort();
}

bool GameServer::listen(quint16 port) {
    if (!m_server.listen(QHostAddress::LocalHost, port)) return false;
    m_port = m_server.serverPort();
    return true;
}

void GameServer::stopListening() { m_server.close(); }

void GameServer::acceptPending() {
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        // One client at a time: a new connection replaces the old one, as a
        // reconnecting client's does.
        if (m_client) {
            m_client->abort();
            m_client->deleteLater();
        }
        m_client = socket;
        m_partial.clear();
        ++m_accepted;
        connect(socket, &QTcpSocket::readyRead, this, &GameServer::readClient);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        if (onClientConnected) onClientConnected();
    }
}

void GameServer::readClient() {
    if (!m_client) return;
    m_partial.append(m_client->readAll());
    while (m_partial.size() >= kFrameSize) {
        QByteArray frame = m_partial.left(kFrameSize);
        m_partial.remove(0, kFrameSize);
        m_frames.push_back(frame);
        if (onFrame) onFrame(frame);
    }
}

bool GameServer::send(const QByteArray& bytes) {
    if (!hasClient()) return false;
    return m_client->write(bytes) == bytes.size() && m_client->flush();
}

void GameServer::dropClient() {
    if (!m_client) return;
    m_client->disconnectFromHost();
    if (m_client && m_client->state() != QAbstractSocket::UnconnectedState) m_client->abort();
}

bool GameServer::waitFor(const std::function<bool()>& pred, int timeoutMs) {
    return QTest::qWaitFor(pred, timeoutMs);
}

} // namespace loopback
