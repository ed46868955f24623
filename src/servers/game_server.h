// A loopback game server: a real QTcpServer on 127.0.0.1 that accepts the
// client, records every 272-byte frame it receives and sends frames by script.
// The integration tests and the local demo table are built on it. It links no
// test framework: `waitFor` is its own bounded wait on the event loop.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <vector>

namespace loopback {

constexpr int kFrameSize = 272;

class GameServer : public QObject {
    Q_OBJECT

public:
    explicit GameServer(QObject* parent = nullptr);
    ~GameServer() override;

    // Listens on `address` (127.0.0.1 unless given); port 0 picks a free port.
    // False when the port is taken.
    bool listen(quint16 port = 0, const QHostAddress& address = QHostAddress(QHostAddress::LocalHost));
    // Stops accepting new connections (an existing one stays).
    void stopListening();
    quint16 port() const { return m_port; }
    bool isListening() const { return m_server.isListening(); }

    bool hasClient() const { return m_client && m_client->state() == QAbstractSocket::ConnectedState; }
    int connectionsAccepted() const { return m_accepted; }

    // Frames received from the client, whole frames only, in arrival order.
    const std::vector<QByteArray>& frames() const { return m_frames; }
    // Bytes of a frame still incomplete.
    qsizetype pendingBytes() const { return m_partial.size(); }
    void clearFrames() { m_frames.clear(); }

    // Sends raw bytes (a frame, part of a frame, several frames) to the client.
    bool send(const QByteArray& bytes);
    // Closes the client's connection from the server side.
    void dropClient();

    // Each frame goes out at once, not held back until the client has acknowledged
    // the one before (TCP_NODELAY), for this connection and the next ones. For a test
    // whose virtual clock runs far faster than the real one, where the client's late
    // acknowledgement would hold a frame for seconds of its time.
    void setLowDelay(bool on);

    // Runs for every whole frame received (after it is recorded).
    std::function<void(const QByteArray& frame)> onFrame;
    // Runs when a client connects.
    std::function<void()> onClientConnected;

    // Runs the Qt event loop until pred() holds or timeoutMs passes; returns pred().
    static bool waitFor(const std::function<bool()>& pred, int timeoutMs = 5000);

private:
    void acceptPending();
    void readClient();

    QTcpServer m_server;
    QPointer<QTcpSocket> m_client;
    quint16 m_port = 0;
    int m_accepted = 0;
    bool m_lowDelay = false;
    QByteArray m_partial;
    std::vector<QByteArray> m_frames;
};

} // namespace loopback
