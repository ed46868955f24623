// The game connection: a QTcpSocket behind the socket-control interface.
#pragma once

#include "platform/platform.h"

#include <QAbstractSocket>
#include <QPointer>

#include <vector>

class QTcpSocket;

namespace platform {

// States follow the socket control: 0 closed, 4 resolving the host, 6 connecting,
// 7 connected, 9 after an error (until Close or the next Connect). When the peer
// closes, the state becomes 0 and the Close event fires, after a last DataArrival
// for any bytes that came with the close. Bytes that arrived stay for GetData
// through a close or an error, until the next Connect. A connected link carries
// keep-alive probes and a time limit on unacknowledged data, so that a peer gone
// without a word (its close lost with the network) is found.
//
// Events run on the UI thread from Qt's event loop (or a processEvents turn).
// A handler may call Close() or Connect(): the events of the connection it
// replaces stop at once. Every connection gets a fresh QTcpSocket, so nothing of
// an old connection leaks into the next.
class QtTcpSocket : public TcpSocket {
public:
    QtTcpSocket() = default;
    ~QtTcpSocket() override;
    QtTcpSocket(const QtTcpSocket&) = delete;
    QtTcpSocket& operator=(const QtTcpSocket&) = delete;

    int State() const override { return m_state; }
    // Drops any current connection and starts a new one. A port outside 1..65535
    // fails through the Error event (10049) like an unreachable address.
    void Connect(const QString& remoteHost, int remotePort) override;
    // Sends what is already written, then closes the connection in order (what the
    // system holds unread is dropped; what arrived already stays for GetData); no
    // Close event follows.
    void Close() override;
    // Hands the bytes to the system at once. Raises run-time error 40006 when not
    // connected (state other than 7), as the socket control does.
    void SendData(const QByteArray& data) override;
    QByteArray GetData(qsizetype maxBytes) override;
    qsizetype BytesWaiting() const override { return m_pending.size(); }

    // The socket control's error number for a Qt socket error.
    static int errorNumber(QAbstractSocket::SocketError error);

    // Error numbers raised or reported here.
    static constexpr int kWrongState = 40006;
    static constexpr int kAddressNotAvailable = 10049;

private:
    void retire();
    // Takes and drops what the peer sent that was not read yet (up to 4 MB).
    static void dropUnread(QTcpSocket& socket);
    void onStateChanged(QTcpSocket* socket, QAbstractSocket::SocketState state);
    void onConnected(QTcpSocket* socket);
    void onReadyRead(QTcpSocket* socket);
    void onDisconnected(QTcpSocket* socket);
    void onErrorOccurred(QTcpSocket* socket, QAbstractSocket::SocketError error);
    void fail(int number, const QString& description);
    // Takes what the socket holds into the pending bytes and raises DataArrival.
    // False when a handler closed or replaced the connection meanwhile.
    bool drain(QTcpSocket* socket);

    QTcpSocket* m_socket = nullptr;
    std::vector<QPointer<QTcpSocket>> m_retired;
    int m_state = Closed;
    QByteArray m_pending;
};

} // namespace platform
