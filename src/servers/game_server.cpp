#include "servers/game_server.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>

namespace loopback {

GameServer::GameServer(QObject* parent) : QObject(parent) {
    connect(&m_server, &QTcpServer::newConnection, this, &GameServer::acceptPending);
}

GameServer::~GameServer() {
    if (m_client) m_client->abort();
}

bool GameServer::listen(quint16 port, const QHostAddress& address) {
    if (!m_server.listen(address, port)) return false;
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
        if (m_lowDelay) socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        m_partial.clear();
        ++m_accepted;
        connect(socket, &QTcpSocket::readyRead, this, &GameServer::readClient);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        if (onClientConnected) onClientConnected();
    }
}

void GameServer::setLowDelay(bool on) {
    m_lowDelay = on;
    if (m_client) m_client->setSocketOption(QAbstractSocket::LowDelayOption, on ? 1 : 0);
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
    // pred() runs once between passes of the event loop: a caller's predicate may
    // consume what it finds, and one pass at a time lets every party (the server,
    // a client socket, timers) move before pred() looks again.
    if (pred()) return true;
    const QDeadlineTimer deadline(timeoutMs, Qt::PreciseTimer);
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // Sockets closed meanwhile are deleted here, as the main loop would.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (pred()) return true;
        QThread::msleep(static_cast<unsigned long>(std::clamp<qint64>(deadline.remainingTime(), 0, 10)));
    } while (!deadline.hasExpired());
    return pred();
}

} // namespace loopback
