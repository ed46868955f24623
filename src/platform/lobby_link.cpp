#include "platform/lobby_link.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QtEndian>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

namespace lobby {

namespace {

QByteArray encodeRecord(Kind kind, const WindowMessage& m) {
    QByteArray out(kRecordSize, '\0');
    auto* p = reinterpret_cast<uchar*>(out.data());
    qToLittleEndian<quint32>(static_cast<quint32>(kind), p);
    qToLittleEndian<quint32>(m.msg, p + 4);
    qToLittleEndian<quint32>(m.wParam, p + 8);
    qToLittleEndian<quint32>(m.lParam, p + 12);
    return out;
}

// Runs the event loop until `done` holds, the socket drops or the time is up.
// Events keep flowing meanwhile, so an endpoint in this same process answers.
template <typename Done>
bool waitFor(QLocalSocket& socket, int timeoutMs, Done done) {
    if (done()) return true;
    if (socket.state() == QLocalSocket::UnconnectedState) return false;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    auto check = [&] {
        if (done() || socket.state() == QLocalSocket::UnconnectedState) loop.quit();
    };
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QLocalSocket::readyRead, &loop, check);
    QObject::connect(&socket, &QLocalSocket::bytesWritten, &loop, check);
    QObject::connect(&socket, &QLocalSocket::disconnected, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QLocalSocket::errorOccurred, &loop, &QEventLoop::quit);
    deadline.start(timeoutMs);
    loop.exec();
    return done();
}

QString endpointPath(const QString& folder, const QString& name) {
    return folder + u'/' + name;
}

} // namespace

QString defaultFolder() {
    const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtimeDir.isEmpty()) return runtimeDir + QStringLiteral("/orvane-lobby");
    return QStringLiteral("/tmp/orvane-lobby-%1").arg(::getuid());
}

bool prepareFolder(const QString& path, uid_t uid, QString* error) {
    auto fail = [&](const QString& why) {
        if (error) *error = path + QStringLiteral(": ") + why;
        return false;
    };
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0) {
        if (errno != ENOENT) return fail(QString::fromLocal8Bit(std::strerror(errno)));
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
            return fail(QString::fromLocal8Bit(std::strerror(errno)));
        if (::lstat(native.constData(), &st) != 0)
            return fail(QString::fromLocal8Bit(std::strerror(errno)));
        // The umask may have taken bits away; the folder is ours, so set them.
        if (st.st_uid == uid && S_ISDIR(st.st_mode) && (st.st_mode & 07777) != 0700 &&
            ::chmod(native.constData(), 0700) == 0)
            st.st_mode = (st.st_mode & ~07777) | 0700;
    }
    if (!S_ISDIR(st.st_mode)) return fail(QStringLiteral("not a folder"));
    if (st.st_uid != uid) return fail(QStringLiteral("owned by another user"));
    if ((st.st_mode & 07777) != 0700) return fail(QStringLiteral("mode is not 0700"));
    return true;
}

QString windowEndpointName(const QString& title) {
    const QByteArray hash = QCryptographicHash::hash(title.toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("w-") + QString::fromLatin1(hash.toHex().left(40));
}

QString clientEndpointName(qint64 pid) {
    return QStringLiteral("c-%1").arg(pid);
}

bool peerHasUid(qintptr fd, uid_t uid) {
    struct ucred cred {};
    socklen_t length = sizeof cred;
    if (::getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0) return false;
    return length == sizeof cred && cred.uid == uid;
}

bool deliver(const QString& folder, const QString& name, Kind kind, const WindowMessage& message,
             int timeoutMs, std::int32_t* result) {
    QLocalSocket socket;
    socket.connectToServer(endpointPath(folder, name));
    if (!waitFor(socket, timeoutMs, [&] { return socket.state() == QLocalSocket::ConnectedState; }))
        return false;
    if (!peerHasUid(socket.socketDescriptor(), ::geteuid())) return false;

    socket.write(encodeRecord(kind, message));
    if (!waitFor(socket, timeoutMs, [&] { return socket.bytesToWrite() == 0; })) return false;
    if (kind == Kind::Post) {
        socket.disconnectFromServer();
        return true;
    }
    if (!waitFor(socket, timeoutMs, [&] { return socket.bytesAvailable() >= kAnswerSize; }))
        return false;
    const QByteArray answer = socket.read(kAnswerSize);
    if (result) *result = qFromLittleEndian<qint32>(answer.constData());
    socket.disconnectFromServer();
    return true;
}

} // namespace lobby

// --- LobbyEndpoint ------------------------------------------------------------

LobbyEndpoint::LobbyEndpoint(QString folder, QObject* parent)
    : QObject(parent), m_folder(std::move(folder)) {}

LobbyEndpoint::~LobbyEndpoint() {
    close();
}

bool LobbyEndpoint::open(const QString& name, QString* error) {
    close();
    if (!lobby::prepareFolder(m_folder, ::geteuid(), error)) return false;
    const QString path = m_folder + u'/' + name;
    // A live endpoint of the same name keeps it; a file left behind by an
    // endpoint that is gone is replaced. The folder alone keeps other users out.
    if (QFile::exists(path)) {
        QLocalSocket probe;
        probe.connectToServer(path);
        const bool answered = probe.waitForConnected(500);
        probe.abort();
        if (answered) {
            if (error) *error = QStringLiteral("a window of this name is already open");
            return false;
        }
        QLocalServer::removeServer(path);
    }
    m_server = new QLocalServer(this);
    if (!m_server->listen(path)) {
        if (error) *error = m_server->errorString();
        close();
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &LobbyEndpoint::accept);
    return true;
}

void LobbyEndpoint::close() {
    if (!m_server) return;
    m_server->close();
    m_server->deleteLater();
    m_server = nullptr;
}

bool LobbyEndpoint::isOpen() const {
    return m_server && m_server->isListening();
}

QString LobbyEndpoint::path() const {
    return m_server ? m_server->fullServerName() : QString();
}

void LobbyEndpoint::accept() {
    while (m_server && m_server->hasPendingConnections()) {
        QLocalSocket* socket = m_server->nextPendingConnection();
        if (!lobby::peerHasUid(socket->socketDescriptor(), ::geteuid())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRecord(socket); });
        if (socket->bytesAvailable() > 0) readRecord(socket);
    }
}

void LobbyEndpoint::readRecord(QLocalSocket* socket) {
    // One record per connection; anything else closes it.
    if (socket->property("handled").toBool() || socket->bytesAvailable() < lobby::kRecordSize) return;
    socket->setProperty("handled", true);
    const QByteArray record = socket->read(lobby::kRecordSize);
    const auto* p = reinterpret_cast<const uchar*>(record.constData());
    const auto kind = static_cast<lobby::Kind>(qFromLittleEndian<quint32>(p));
    if (kind != lobby::Kind::Post && kind != lobby::Kind::Send) {
        socket->abort();
        return;
    }
    const WindowMessage message{qFromLittleEndian<quint32>(p + 4), qFromLittleEndian<quint32>(p + 8),
                                qFromLittleEndian<quint32>(p + 12)};
    const bool sent = kind == lobby::Kind::Send;
    // The handler may run a nested event loop; the socket may be gone afterwards.
    QPointer<QLocalSocket> guard(socket);
    const std::int32_t result = handler ? handler(message, sent) : 0;
    if (!guard) return;
    if (sent) {
        QByteArray answer(lobby::kAnswerSize, '\0');
        qToLittleEndian<qint32>(result, answer.data());
        guard->write(answer);
        guard->flush();
    }
    guard->disconnectFromServer();
}

// --- QtLobbyLink --------------------------------------------------------------

QtLobbyLink::QtLobbyLink(QString folder, int timeoutMs)
    : m_folder(std::move(folder)), m_timeoutMs(timeoutMs), m_own(m_folder) {
    m_own.handler = [this](const WindowMessage& message, bool) -> std::int32_t {
        return onMessage ? onMessage(message) : 0;
    };
}

bool QtLobbyLink::folderReady() {
    return lobby::prepareFolder(m_folder, ::geteuid());
}

bool QtLobbyLink::findWindow(const QString& title) {
    if (!folderReady()) return false;
    QLocalSocket socket;
    socket.connectToServer(m_folder + u'/' + lobby::windowEndpointName(title));
    const bool found = socket.waitForConnected(m_timeoutMs) &&
                       lobby::peerHasUid(socket.socketDescriptor(), ::geteuid());
    socket.abort();
    return found;
}

bool QtLobbyLink::sendSystemCommand(const QString& title, std::uint32_t command) {
    if (!folderReady()) return false;
    return lobby::deliver(m_folder, lobby::windowEndpointName(title), lobby::Kind::Send,
                          {kWmSysCommand, command, 0}, m_timeoutMs);
}

bool QtLobbyLink::restore(const QString& title) {
    return sendSystemCommand(title, kScRestore);
}

bool QtLobbyLink::minimize(const QString& title) {
    return sendSystemCommand(title, kScMinimize);
}

bool QtLobbyLink::post(const QString& title, const WindowMessage& message) {
    if (!folderReady()) return false;
    return lobby::deliver(m_folder, lobby::windowEndpointName(title), lobby::Kind::Post, message,
                          m_timeoutMs);
}

bool QtLobbyLink::listen() {
    return m_own.open(lobby::clientEndpointName(::getpid()));
}

} // namespace platform
