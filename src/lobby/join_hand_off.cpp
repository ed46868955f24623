#include "lobby/join_hand_off.h"

#include "platform/lobby_link.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

namespace lobbyapp {

namespace {

QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Waits for `fd` to be ready for `events` until `withinMs` have passed on `clock`; false on time-out or error.
bool waitFor(int fd, short events, const QElapsedTimer& clock, int withinMs) {
    for (;;) {
        const qint64 left = withinMs - clock.elapsed();
        if (left <= 0) return false;
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, static_cast<int>(left));
        if (n > 0) return true;
        if (n < 0 && errno != EINTR) return false;
    }
}

} // namespace

QString JoinHandOff::defaultFolder() {
    // Asked first in any case: without a runtime folder this makes the run's own,
    // which the lobby and the client that this join starts share.
    const QString lobbyFolder = platform::lobby::defaultFolder();
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) return lobbyFolder;
    const QString shared = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!shared.isEmpty() && platform::lobby::folderFitsEndpoints(shared) &&
        platform::lobby::prepareFolder(shared, ::geteuid()))
        return shared;
    return lobbyFolder;
}

JoinHandOff::JoinHandOff(QString folder, QObject* parent) : QObject(parent), m_folder(std::move(folder)) {}

JoinHandOff::~JoinHandOff() {
    if (m_server) {
        m_server->close();
        QFile::remove(socketPath());
    }
    if (m_lockFd >= 0) ::close(m_lockFd);
}

QString JoinHandOff::socketPath() const { return m_folder + QStringLiteral("/orvane-join"); }
QString JoinHandOff::lockPath() const { return m_folder + QStringLiteral("/orvane-join.lock"); }

JoinHandOff::Outcome JoinHandOff::claimOrHandOn(const QString& link, QString* error) {
    if (!platform::lobby::prepareFolder(m_folder, ::geteuid(), error)) return Outcome::Failed;
    const QByteArray lock = QFile::encodeName(lockPath());
    m_lockFd = ::open(lock.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (m_lockFd < 0) {
        if (error) *error = QStringLiteral("%1 cannot be opened: %2").arg(lockPath(), systemError());
        return Outcome::Failed;
    }
    // The lock is held as long as this join runs (the system lets it go at any end).
    if (::flock(m_lockFd, LOCK_EX | LOCK_NB) == 0) return Outcome::First;
    const bool held = errno == EWOULDBLOCK;
    ::close(m_lockFd);
    m_lockFd = -1;
    if (!held) {
        if (error) *error = QStringLiteral("%1 cannot be locked: %2").arg(lockPath(), systemError());
        return Outcome::Failed;
    }
    return handOn(link, error) ? Outcome::HandedOn : Outcome::Failed;
}

bool JoinHandOff::listen(QString* error) {
    if (m_lockFd < 0) {
        if (error) *error = QStringLiteral("the join's lock is not held");
        return false;
    }
    // The lock is ours: a socket file there is one that a join left behind.
    QLocalServer::removeServer(socketPath());
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(socketPath())) {
        if (error) *error = QStringLiteral("cannot listen at %1: %2").arg(socketPath(), m_server->errorString());
        delete m_server;
        m_server = nullptr;
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &JoinHandOff::accept);
    return true;
}

void JoinHandOff::accept() {
    while (QLocalSocket* peer = m_server->nextPendingConnection()) {
        // The folder keeps other users out; the peer's user is checked all the same.
        if (!platform::lobby::peerHasUid(peer->socketDescriptor(), ::geteuid())) {
            peer->abort();
            peer->deleteLater();
            continue;
        }
        auto buffer = std::make_shared<QByteArray>();
        QPointer<QLocalSocket> guarded(peer);
        // A peer that says nothing in time is dropped.
        QTimer::singleShot(kAnswerMs, peer, [guarded] {
            if (guarded) guarded->abort();
        });
        connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        connect(peer, &QLocalSocket::readyRead, this, [this, peer, buffer] {
            *buffer += peer->readAll();
            const qsizetype end = buffer->indexOf('\n');
            if (end < 0 && buffer->size() <= kMaxLinkBytes) return;
            if (end < 0) {
                peer->abort();
                return;
            }
            // One link a connection: what comes after it is not read.
            disconnect(peer, &QLocalSocket::readyRead, this, nullptr);
            peer->write("ok\n");
            peer->flush();
            peer->disconnectFromServer();
            emit handed(QString::fromUtf8(buffer->left(end)));
        });
    }
}

bool JoinHandOff::handOn(const QString& link, QString* error) const {
    const auto fail = [&](const QString& why) {
        if (error) *error = QStringLiteral("an orvane-join runs already, but the link could not go to it: %1").arg(why);
        return false;
    };
    const QByteArray path = QFile::encodeName(socketPath());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= static_cast<qsizetype>(sizeof address.sun_path))
        return fail(QStringLiteral("the path %1 is too long for a local socket").arg(socketPath()));
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));

    QElapsedTimer clock;
    clock.start();
    int fd = -1;
    // The running join may be starting: its socket comes a moment after its lock.
    while (fd < 0) {
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return fail(systemError());
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) break;
        const QString why = systemError();
        ::close(fd);
        fd = -1;
        if (clock.elapsed() >= kAnswerMs) return fail(why);
        ::usleep(100 * 1000);
    }
    const auto closeAndFail = [&](const QString& why) {
        ::close(fd);
        return fail(why);
    };
    if (!platform::lobby::peerHasUid(fd, ::geteuid())) return closeAndFail(QStringLiteral("it runs as another user"));
    const QByteArray line = link.toUtf8() + '\n';
    for (qsizetype sent = 0; sent < line.size();) {
        const ssize_t n =
            ::send(fd, line.constData() + sent, static_cast<std::size_t>(line.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return closeAndFail(systemError());
        sent += n;
    }
    QByteArray answer;
    while (!answer.contains('\n')) {
        if (!waitFor(fd, POLLIN, clock, kAnswerMs + 1000)) return closeAndFail(QStringLiteral("it did not answer"));
        char buffer[64];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return closeAndFail(QStringLiteral("it closed the connection"));
        answer.append(buffer, n);
    }
    ::close(fd);
    if (!answer.startsWith("ok\n")) return fail(QString::fromUtf8(answer.trimmed()));
    return true;
}

} // namespace lobbyapp
