#include "platform/lobby_link.h"

#include "platform/private_folder.h"

#include <QCryptographicHash>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QVariant>
#include <QtEndian>

#include <dirent.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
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

// A local stream socket connected to `path`, closed when it goes out of scope.
// Blocking calls on it are bounded by the timeouts given to connectTo; none of
// them runs the caller's event loop.
class PeerSocket {
public:
    PeerSocket() = default;
    PeerSocket(const PeerSocket&) = delete;
    PeerSocket& operator=(const PeerSocket&) = delete;
    ~PeerSocket() {
        if (m_fd >= 0) ::close(m_fd);
    }

    // Connects within timeoutMs to an endpoint whose process runs as this user.
    bool connectTo(const QString& path, int timeoutMs) {
        const QByteArray native = QFile::encodeName(path);
        sockaddr_un address{};
        if (native.size() >= static_cast<qsizetype>(sizeof address.sun_path)) return false;
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, native.constData(), static_cast<std::size_t>(native.size()));
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_fd < 0) return false;
        // The send time-out also bounds a connect that waits for the listener's backlog.
        const timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
        ::setsockopt(m_fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        int rc;
        do rc = ::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        while (rc != 0 && errno == EINTR);
        return rc == 0 && peerHasUid(m_fd, ::geteuid());
    }

    bool writeAll(const QByteArray& bytes) {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n =
                ::send(m_fd, bytes.constData() + done, static_cast<std::size_t>(bytes.size() - done), MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += n;
        }
        return true;
    }

    // Reads exactly `count` bytes unless the peer closes or timeoutMs passes.
    QByteArray readExactly(int count, int timeoutMs) {
        QByteArray out;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        char buffer[kAnswerSize];
        while (out.size() < count) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd p{m_fd, POLLIN, 0};
            const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) break;
            const ssize_t n = ::recv(m_fd, buffer, std::min<std::size_t>(sizeof buffer, count - out.size()), 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            out.append(buffer, n);
        }
        return out;
    }

private:
    int m_fd = -1;
};

QString endpointPath(const QString& folder, const QString& name) { return folder + u'/' + name; }

} // namespace

namespace {

// The longest endpoint name: a window's, "w-" and 40 hex digits.
constexpr qsizetype kLongestName = 42;
// The longest path the local socket listener takes: two bytes short of sun_path
// (it keeps room for the closing NUL and one byte more).
constexpr qsizetype kLongestEndpointPath = static_cast<qsizetype>(sizeof(sockaddr_un::sun_path)) - 2;
constexpr qsizetype kLongestFolder = kLongestEndpointPath - 1 - kLongestName;

QString runtimeFolder() {
    const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return runtimeDir.isEmpty() ? QString() : runtimeDir + QStringLiteral("/orvane-lobby");
}

QByteArray& madePrivateFolder() {
    static QByteArray made;
    return made;
}

// The private folder this run made is emptied and removed as the run ends; the
// programs it started are gone by then.
void removeMadePrivateFolder() {
    const QByteArray& folder = madePrivateFolder();
    if (folder.isEmpty()) return;
    if (DIR* entries = ::opendir(folder.constData())) {
        while (const dirent* entry = ::readdir(entries)) {
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
            ::unlinkat(::dirfd(entries), entry->d_name, 0);
        }
        ::closedir(entries);
    }
    ::rmdir(folder.constData());
}

// Without a runtime folder: a folder under /tmp with a random name, made 0700 by
// the first program of the run and handed down to the programs it starts (the
// lobby, the client) in the environment, so no other user can make it first.
QString privateTmpFolder() {
    static const QString folder = [] {
        const QString inherited = qEnvironmentVariable(kFolderVariable);
        if (!inherited.isEmpty()) return inherited;
        QByteArray name = "/tmp/orvane-lobby-XXXXXX";
        if (::mkdtemp(name.data()) == nullptr) return QString();
        madePrivateFolder() = name;
        std::atexit(removeMadePrivateFolder);
        qputenv(kFolderVariable, name);
        return QFile::decodeName(name);
    }();
    return folder;
}

} // namespace

bool folderFitsEndpoints(const QString& folder) {
    // The path, the slash and the name, as the listener takes them.
    return QFile::encodeName(folder).size() <= kLongestFolder;
}

QString defaultFolder() {
    const QString runtime = runtimeFolder();
    if (!runtime.isEmpty() && folderFitsEndpoints(runtime)) return runtime;
    const QString made = privateTmpFolder();
    // No folder could be made: the user's fixed name, which prepareFolder still checks.
    return made.isEmpty() ? QStringLiteral("/tmp/orvane-lobby-%1").arg(::getuid()) : made;
}

void removeClientEndpoint(const QString& folder, qint64 pid) {
    const QString path = endpointPath(folder, clientEndpointName(pid));
    // Only a file left behind: nobody answers at it any more.
    PeerSocket probe;
    if (QFile::exists(path) && !probe.connectTo(path, 500)) QLocalServer::removeServer(path);
}

QString defaultFolderNote() {
    const QString runtime = runtimeFolder();
    if (runtime.isEmpty() || folderFitsEndpoints(runtime)) return {};
    return QStringLiteral("the runtime folder's path %1 is too long for a local socket: the lobby link uses %2 "
                          "instead")
        .arg(runtime, defaultFolder());
}

bool prepareFolder(const QString& path, uid_t uid, QString* error) {
    return platform::preparePrivateFolder(path, uid, {}, error);
}

QString windowEndpointName(const QString& title) {
    const QByteArray hash = QCryptographicHash::hash(title.toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("w-") + QString::fromLatin1(hash.toHex().left(40));
}

QString clientEndpointName(qint64 pid) { return QStringLiteral("c-%1").arg(pid); }

bool peerHasUid(qintptr fd, uid_t uid) {
    struct ucred cred {};
    socklen_t length = sizeof cred;
    if (::getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0) return false;
    return length == sizeof cred && cred.uid == uid;
}

Delivery deliver(const QString& folder, const QString& name, Kind kind, const WindowMessage& message, int timeoutMs,
                 std::int32_t* result) {
    PeerSocket socket;
    if (!socket.connectTo(endpointPath(folder, name), timeoutMs)) return Delivery::NoEndpoint;
    // The record is small enough for the socket's buffer: writing it never waits
    // for the endpoint to read it.
    if (!socket.writeAll(encodeRecord(kind, message)) || kind == Kind::Post) return Delivery::Delivered;
    const QByteArray answer = socket.readExactly(kAnswerSize, timeoutMs);
    if (answer.size() < kAnswerSize) return Delivery::Delivered;
    if (result) *result = qFromLittleEndian<qint32>(answer.constData());
    return Delivery::Answered;
}

} // namespace lobby

// --- LobbyEndpoint ------------------------------------------------------------

LobbyEndpoint::LobbyEndpoint(QString folder, QObject* parent) : QObject(parent), m_folder(std::move(folder)) {}

LobbyEndpoint::~LobbyEndpoint() { close(); }

bool LobbyEndpoint::open(const QString& name, QString* error) {
    close();
    if (!lobby::folderFitsEndpoints(m_folder)) {
        if (error)
            *error = QStringLiteral("the folder's path %1 is too long for a local socket (at most %2 bytes)")
                         .arg(m_folder)
                         .arg(lobby::kLongestFolder);
        return false;
    }
    if (!lobby::prepareFolder(m_folder, ::geteuid(), error)) return false;
    const QString path = m_folder + u'/' + name;
    // A live endpoint of the same name keeps it; a file left behind by an
    // endpoint that is gone is replaced. The folder alone keeps other users out.
    if (QFile::exists(path)) {
        lobby::PeerSocket probe;
        if (probe.connectTo(path, 500)) {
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

bool LobbyEndpoint::isOpen() const { return m_server && m_server->isListening(); }

QString LobbyEndpoint::path() const { return m_server ? m_server->fullServerName() : QString(); }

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
    QPointer<QLocalSocket> guard(socket);
    // A poster does not wait: its connection is done with.
    if (!sent) socket->disconnectFromServer();
    // The handler runs from the event loop, not inside this socket's signal: it may
    // let events run, during which the connection can go away.
    QMetaObject::invokeMethod(
        this,
        [this, message, sent, guard] {
            const std::int32_t result = handler ? handler(message, sent) : 0;
            if (!sent || !guard) return;
            QByteArray answer(lobby::kAnswerSize, '\0');
            qToLittleEndian<qint32>(result, answer.data());
            guard->write(answer);
            guard->flush();
            guard->disconnectFromServer();
        },
        Qt::QueuedConnection);
}

// --- QtLobbyLink --------------------------------------------------------------

QtLobbyLink::QtLobbyLink(QString folder, int timeoutMs)
    : m_folder(std::move(folder)), m_timeoutMs(timeoutMs), m_own(m_folder) {
    m_own.handler = [this](const WindowMessage& message, bool) -> std::int32_t {
        return onMessage ? onMessage(message) : 0;
    };
}

bool QtLobbyLink::folderReady() { return lobby::prepareFolder(m_folder, ::geteuid()); }

bool QtLobbyLink::findWindow(const QString& title) {
    if (!folderReady()) return false;
    lobby::PeerSocket socket;
    return socket.connectTo(m_folder + u'/' + lobby::windowEndpointName(title), m_timeoutMs);
}

bool QtLobbyLink::sendSystemCommand(const QString& title, std::uint32_t command) {
    if (!folderReady()) return false;
    // A window that exists but answers late is still there: the client goes on.
    return lobby::deliver(m_folder, lobby::windowEndpointName(title), lobby::Kind::Send, {kWmSysCommand, command, 0},
                          m_timeoutMs) != lobby::Delivery::NoEndpoint;
}

bool QtLobbyLink::restore(const QString& title) { return sendSystemCommand(title, kScRestore); }

bool QtLobbyLink::minimize(const QString& title) { return sendSystemCommand(title, kScMinimize); }

bool QtLobbyLink::post(const QString& title, const WindowMessage& message) {
    if (!folderReady()) return false;
    return lobby::deliver(m_folder, lobby::windowEndpointName(title), lobby::Kind::Post, message, m_timeoutMs) !=
           lobby::Delivery::NoEndpoint;
}

bool QtLobbyLink::listen() { return m_own.open(lobby::clientEndpointName(::getpid())); }

} // namespace platform
