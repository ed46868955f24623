#include "platform/qt_socket.h"

#include "runtime/runtime.h"

#include <QTcpSocket>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

namespace platform {

namespace {

// A link that went away without a word (the peer's machine took the connection for
// lost while the network was down, and its close never came) is found by itself: an
// idle link is probed after 30 s and then every 10 s, and the first probe after the
// network's return meets the peer's reset; probes or sent frames unanswered for two
// minutes end the link.
constexpr int kKeepIdleSeconds = 30;
constexpr int kKeepProbeSeconds = 10;
constexpr int kKeepProbes = 12;
constexpr unsigned kUnacknowledgedMs = 120000;

void findDeadLinks(QTcpSocket& socket) {
    const int fd = static_cast<int>(socket.socketDescriptor());
    if (fd < 0) return;
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &kKeepIdleSeconds, sizeof kKeepIdleSeconds);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &kKeepProbeSeconds, sizeof kKeepProbeSeconds);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &kKeepProbes, sizeof kKeepProbes);
    ::setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &kUnacknowledgedMs, sizeof kUnacknowledgedMs);
}

} // namespace

QtTcpSocket::~QtTcpSocket() {
    // Deleted here rather than later: no event may reach this object once it is gone.
    // The current socket is let go first, so that its last events are ignored.
    QTcpSocket* current = m_socket;
    m_socket = nullptr;
    delete current;
    for (auto& old : m_retired) delete old.data();
}

int QtTcpSocket::errorNumber(QAbstractSocket::SocketError error) {
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError: return 10061;
    case QAbstractSocket::RemoteHostClosedError: return 10053;
    case QAbstractSocket::HostNotFoundError: return 11001;
    case QAbstractSocket::SocketAccessError: return 10013;
    case QAbstractSocket::SocketResourceError: return 10055;
    case QAbstractSocket::SocketTimeoutError: return 10060;
    case QAbstractSocket::NetworkError: return 10050;
    case QAbstractSocket::AddressInUseError: return 10048;
    case QAbstractSocket::SocketAddressNotAvailableError: return kAddressNotAvailable;
    case QAbstractSocket::UnsupportedSocketOperationError: return 10045;
    default: return 10053;
    }
}

void QtTcpSocket::retire() {
    QTcpSocket* old = m_socket;
    if (!old) return;
    // From here on every event of the old socket is ignored (see the handlers).
    m_socket = nullptr;
    if (old->state() == QAbstractSocket::ConnectedState) {
        old->flush();
        dropUnread(*old);
        // An orderly close: the peer reads what was sent last (the leave frame) and
        // then the end of the stream.
        old->disconnectFromHost();
    }
    if (old->state() != QAbstractSocket::ClosingState) old->abort();
    old->deleteLater();
    m_retired.erase(std::remove(m_retired.begin(), m_retired.end(), nullptr), m_retired.end());
    m_retired.emplace_back(old);
}

void QtTcpSocket::dropUnread(QTcpSocket& socket) {
    // Closing on bytes nobody read resets the connection, and a peer that writes
    // before it reads then loses what it had not read yet: what this end sent last.
    socket.readAll();
    const int fd = static_cast<int>(socket.socketDescriptor());
    if (fd < 0) return;
    char sink[65536];
    for (int i = 0; i < 64; ++i) {
        const ssize_t n = ::recv(fd, sink, sizeof sink, MSG_DONTWAIT);
        if (n > 0) continue;
        if (n < 0 && errno == EINTR) continue;
        return;
    }
}

void QtTcpSocket::Connect(const QString& remoteHost, int remotePort) {
    retire();
    m_pending.clear();
    auto* socket = new QTcpSocket();
    m_socket = socket;
    m_state = Connecting;

    QObject::connect(socket, &QAbstractSocket::stateChanged, socket,
                     [this, socket](QAbstractSocket::SocketState s) { onStateChanged(socket, s); });
    QObject::connect(socket, &QAbstractSocket::connected, socket, [this, socket] { onConnected(socket); });
    QObject::connect(socket, &QIODevice::readyRead, socket, [this, socket] { onReadyRead(socket); });
    QObject::connect(socket, &QAbstractSocket::disconnected, socket, [this, socket] { onDisconnected(socket); });
    QObject::connect(socket, &QAbstractSocket::errorOccurred, socket,
                     [this, socket](QAbstractSocket::SocketError e) { onErrorOccurred(socket, e); });

    if (remotePort < 1 || remotePort > 65535) {
        // Reported from the event loop, as every other connect failure is.
        QMetaObject::invokeMethod(
            socket,
            [this, socket] {
                if (socket == m_socket) fail(kAddressNotAvailable, QStringLiteral("Invalid remote port"));
            },
            Qt::QueuedConnection);
        return;
    }
    socket->connectToHost(remoteHost, static_cast<quint16>(remotePort));
}

void QtTcpSocket::Close() {
    retire();
    // What arrived before the close is still the receiver's to take: the last of it
    // may be the peer's word on why it closed.
    m_state = Closed;
}

void QtTcpSocket::SendData(const QByteArray& data) {
    if (m_state != Connected || !m_socket) rt::raise(kWrongState);
    m_socket->write(data);
    m_socket->flush();
}

QByteArray QtTcpSocket::GetData(qsizetype maxBytes) {
    QByteArray out;
    if (maxBytes < 0 || maxBytes >= m_pending.size()) {
        out.swap(m_pending);
        return out;
    }
    out = m_pending.left(maxBytes);
    m_pending.remove(0, maxBytes);
    return out;
}

void QtTcpSocket::onStateChanged(QTcpSocket* socket, QAbstractSocket::SocketState state) {
    if (socket != m_socket || m_state == Error) return;
    if (state == QAbstractSocket::HostLookupState)
        m_state = ResolvingHost;
    else if (state == QAbstractSocket::ConnectingState)
        m_state = Connecting;
}

void QtTcpSocket::onConnected(QTcpSocket* socket) {
    if (socket != m_socket) return;
    findDeadLinks(*socket);
    m_state = Connected;
    if (onConnect) onConnect();
}

void QtTcpSocket::onReadyRead(QTcpSocket* socket) {
    if (socket != m_socket) return;
    drain(socket);
}

bool QtTcpSocket::drain(QTcpSocket* socket) {
    const QByteArray bytes = socket->readAll();
    if (bytes.isEmpty()) return true;
    m_pending.append(bytes);
    if (onDataArrival) onDataArrival(static_cast<int>(std::min<qsizetype>(m_pending.size(), INT32_MAX)));
    return socket == m_socket;
}

void QtTcpSocket::onDisconnected(QTcpSocket* socket) {
    if (socket != m_socket) return;
    if (!drain(socket)) return;
    if (m_state == Error) return;
    m_state = Closed;
    if (onClose) onClose();
}

void QtTcpSocket::onErrorOccurred(QTcpSocket* socket, QAbstractSocket::SocketError error) {
    if (socket != m_socket) return;
    // The peer closing is no error: the Close event reports it.
    if (error == QAbstractSocket::RemoteHostClosedError) return;
    if (!drain(socket)) return;
    fail(errorNumber(error), socket->errorString());
}

void QtTcpSocket::fail(int number, const QString& description) {
    m_state = Error;
    if (onError) onError(number, description);
}

} // namespace platform
