#include "table_host/host_listener.h"

#include "table_engine/log_text.h"
#include "table_host/host_tables.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace tablehost {

void chooseHostEventLoop() {
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB")) qputenv("QT_NO_GLIB", "1");
}
namespace {

using protocol::CommandFrame;
namespace off = protocol::frame_offset;

// The persons a table seats: the room the host keeps for each table's.
constexpr int kSeatsPerTable = 4;
// A refused connection that reads nothing is cut after this.
constexpr int kLingerMs = 5000;
// The unsaved settlements' last try at the host's close.
constexpr int kLastTryMs = 3000;

// A seated client is silent between its moves: a peer that vanishes without a word
// (its machine gone, its network cut) is found by TCP's keep-alive probes, after a
// minute of silence and three unanswered probes ten seconds apart.
void probeWhenSilent(QTcpSocket& socket) {
    socket.setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    const auto fd = static_cast<int>(socket.socketDescriptor());
    if (fd < 0) return;
    const int idleSeconds = 60, probeSeconds = 10, probes = 3;
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idleSeconds, sizeof idleSeconds);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &probeSeconds, sizeof probeSeconds);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
}

// The host always has frames for a seated client: a peer that vanished while they
// wait is never silent enough for the probes, and TCP would retransmit for a quarter
// of an hour. Frames unacknowledged this long end the link.
void giveUpUnacknowledged(QTcpSocket& socket, int ms) {
    const auto fd = static_cast<int>(socket.socketDescriptor());
    if (fd < 0 || ms <= 0) return;
    const auto timeout = static_cast<unsigned>(ms);
    ::setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &timeout, sizeof timeout);
}

// A connection's socket. Closing lets what was written go first; a peer that
// reads nothing is cut after kLingerMs. The socket outlives the wire while it
// flushes.
class SocketWire : public ConnectionWire {
public:
    explicit SocketWire(QTcpSocket* socket) : m_socket(socket) {}
    ~SocketWire() override {
        if (!m_socket) return;
        m_socket->disconnect();
        if (m_socket->state() == QAbstractSocket::UnconnectedState) {
            m_socket->deleteLater();
            return;
        }
        QObject::connect(m_socket, &QTcpSocket::disconnected, m_socket, &QObject::deleteLater);
        QTimer::singleShot(kLingerMs, m_socket, [s = m_socket.data()] {
            s->abort();
            s->deleteLater();
        });
        m_socket->disconnectFromHost();
    }
    void write(const QByteArray& bytes) override {
        if (m_socket) m_socket->write(bytes);
    }
    qint64 backlog() const override { return m_socket ? m_socket->bytesToWrite() : 0; }
    void close() override {
        // Reading stops now; the socket closes when the connection goes.
        if (m_socket) m_socket->disconnect();
    }
    QByteArray takeArrived() override {
        if (!m_socket) return {};
        QByteArray bytes = m_socket->readAll();
        // What the event loop has not read yet waits in the socket: taken without waiting
        // (a login is one frame; more waits for the event loop).
        const auto fd = static_cast<int>(m_socket->socketDescriptor());
        char buffer[4096];
        const ssize_t got = fd < 0 ? 0 : ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got > 0) bytes.append(buffer, got);
        return bytes;
    }

private:
    QPointer<QTcpSocket> m_socket;
};

} // namespace

HostListener::HostListener(StoreKeeper& keeper, ListenerOptions options, QObject* parent)
    : QObject(parent), m_keeper(keeper), m_options(std::move(options)),
      m_gate({m_options.perAddress, m_options.maxConnections, m_options.awaitingLoginPerAddress},
             [this](const QString& line) { note(line); }),
      m_login(keeper, {[this](int number) { return tableAt(number); }, [this] { return watcherRoom(); }}) {
    m_sinceStart.start();
    connect(&m_server, &QTcpServer::newConnection, this, &HostListener::acceptPending);
    m_keeper.log = [this](const QString& line) { note(line); };
    m_keeper.onTableWaits = [this](int number, bool waiting) {
        // The table logs that it waits, or deals again.
        if (HostTable* table = tableAt(number); table && !m_closing) table->waitForRecords(waiting);
    };
    m_keeper.onLeaseLost = [this](const QString& account) { m_login.seatTaken(account); };
}

HostListener::~HostListener() {
    m_keeper.log = nullptr;
    m_keeper.onTableWaits = nullptr;
    m_keeper.onLeaseLost = nullptr;
    // The tables first: they may still hold links.
    m_tables.clear();
    m_connections.clear();
}

int HostListener::addTable(std::unique_ptr<HostTable> table, const QString& code, const QString& watchCode) {
    const int number = static_cast<int>(m_tables.size()) + 1;
    table->onSettled = [this, number](Settlement settlement) {
        settlement.table = number;
        m_keeper.settle(settlement);
    };
    table->onLeft = [this](const QString& account, LeaveReason) { m_login.accountLeft(account); };
    table->log = [this](const QString& line) {
        if (line.startsWith(QLatin1String("refused ")))
            noteRefusal(line, refusalKind(line));
        else
            note(line);
    };
    m_tables.push_back(std::move(table));
    m_login.addCodes(number, code, watchCode);
    return number;
}

int HostListener::watcherRoom() const {
    return std::max(0, m_options.maxConnections - m_gate.awaitingRoom() - kSeatsPerTable * tables());
}

HostTable* HostListener::tableAt(int number) const {
    if (number < 1 || number > tables()) return nullptr;
    return m_tables[static_cast<std::size_t>(number - 1)].get();
}

bool HostListener::listen(const QHostAddress& address, quint16 port) { return m_server.listen(address, port); }

void HostListener::note(const QString& line) const {
    if (log) log(line);
}

void HostListener::logFrame(const HostConnection& connection, const CommandFrame& frame) const {
    if (!m_options.logFrames) return;
    // The frame's line names its command, seat bit and values: never the login's credential.
    note(QStringLiteral("connection %1: %2")
             .arg(connection.id())
             .arg(demotable::frameLogLine(frame, m_sinceStart.elapsed())));
}

void HostListener::acceptPending() {
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        // A peer that reset its connection before it was taken in has no address any
        // more: it is gone, with nothing to count, answer or log.
        if (socket->peerAddress().isNull()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        const QString address = addressText(socket->peerAddress());
        if (!m_gate.letIn(address)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Each frame goes out at once: a turn's prompt is never held back.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        probeWhenSilent(*socket);
        giveUpUnacknowledged(*socket, m_options.limits.unacknowledgedMs);
        HostConnection& connection = adopt(std::make_unique<SocketWire>(socket), address);
        QPointer<HostConnection> alive(&connection);
        connect(socket, &QTcpSocket::readyRead, &connection, [socket, alive] {
            if (alive) alive->receive(socket->readAll());
        });
        // Queued: a socket may report its end within a write that a table makes.
        connect(
            socket, &QTcpSocket::disconnected, &connection,
            [alive] {
                if (alive) alive->close();
            },
            Qt::QueuedConnection);
        // A link that failed (its frames unacknowledged, the probes unanswered): lost, as a
        // closed one is, with a line that says why.
        connect(
            socket, &QTcpSocket::errorOccurred, &connection,
            [this, alive, socket, address](QAbstractSocket::SocketError error) {
                if (!alive || socket->state() == QAbstractSocket::ConnectedState) return;
                if (error != QAbstractSocket::RemoteHostClosedError)
                    note(QStringLiteral("lost %1 (%2): %3")
                             .arg(address, alive->account().isEmpty() ? QStringLiteral("no login") : alive->account(),
                                  socket->errorString()));
                alive->close();
            },
            Qt::QueuedConnection);
        if (socket->bytesAvailable() > 0) connection.receive(socket->readAll());
        if (m_options.logFrames) note(QStringLiteral("connection %1 from %2").arg(connection.id()).arg(address));
    }
}

HostConnection* HostListener::accept(std::unique_ptr<ConnectionWire> wire, const QString& address) {
    if (!m_gate.letIn(address)) {
        wire->close();
        return nullptr;
    }
    return &adopt(std::move(wire), address);
}

HostConnection& HostListener::adopt(std::unique_ptr<ConnectionWire> wire, const QString& address) {
    auto connection = std::make_unique<HostConnection>(*this, m_nextId++, std::move(wire), address, m_options.limits);
    HostConnection* raw = connection.get();
    m_connections.emplace(raw, std::move(connection));
    m_gate.count(*raw);
    return *raw;
}

std::optional<HostListener::Whereabouts> HostListener::seatOf(const QString& account) const {
    const HostConnection* connection = m_login.connectionOf(account);
    if (!connection || connection->table() == 0) return std::nullopt;
    return Whereabouts{connection->table(), connection->peerAddress()};
}

void HostListener::forgetLater(HostConnection& connection) {
    // Its address's count goes down at once: a closed connection holds no room.
    m_gate.uncount(connection);
    QPointer<HostConnection> alive(&connection);
    QMetaObject::invokeMethod(
        this,
        [this, alive] {
            if (alive) forget(alive.data());
        },
        Qt::QueuedConnection);
}

void HostListener::forget(HostConnection* connection) {
    const auto it = m_connections.find(connection);
    if (it == m_connections.end()) return;
    if (HostTable* table = tableAt(connection->table()); table && !m_closing) table->lost(*connection);
    m_login.forget(*connection);
    m_gate.uncount(*connection);
    m_connections.erase(it);
}

bool HostListener::flushed() const {
    // Closed sockets stay children of the server while they flush.
    return m_connections.empty() && m_server.findChildren<QTcpSocket*>().isEmpty();
}

void HostListener::close() {
    if (m_closing) return;
    m_closing = true;
    m_gate.close();
    m_server.close();
    for (const auto& table : m_tables) table->close();
    std::vector<HostConnection*> open;
    for (const auto& [raw, owned] : m_connections) open.push_back(raw);
    for (HostConnection* c : open) c->close();
    // A last try; what is still unsaved is named, and its accounts keep their leases.
    m_keeper.close(kLastTryMs);
}

int HostListener::unsavedHands() const { return m_keeper.unsavedHands(); }

} // namespace tablehost
