#include "table_host/host_listener.h"

#include "protocol/command_catalogue.h"
#include "table_engine/log_text.h"
#include "table_host/host_codes.h"
#include "table_host/host_tables.h"

#include <QPointer>
#include <QRegularExpression>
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

// A refused connection that reads nothing is cut after this.
constexpr int kLingerMs = 5000;
// The enter-table result's refusal of a wrong code ("验证错误，请重新登陆游戏！").
constexpr int kEnterWrongCode = 0;
// The pause before an unsaved settlement (or a lock to let go) is tried again:
// doubled at each failure up to the last.
constexpr int kFirstRetryMs = 500;
constexpr int kLastRetryMs = 8000;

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

// An address as one key in IPv4 or IPv4-mapped IPv6 form, as the log names it.
QString addressText(const QHostAddress& address) {
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : address.toString();
}

// What an address counts under: an IPv4 address as itself, an IPv6 address by its /64
// (one machine's share of a network); text that is no address, as itself.
QString addressKey(const QString& address) {
    const QHostAddress parsed(address);
    if (parsed.isNull() || parsed.protocol() != QAbstractSocket::IPv6Protocol) return address;
    bool isV4 = false;
    const quint32 v4 = parsed.toIPv4Address(&isV4);
    if (isV4) return QHostAddress(v4).toString();
    Q_IPV6ADDR bytes = parsed.toIPv6Address();
    for (int i = 8; i < 16; ++i) bytes[i] = 0;
    return QHostAddress(bytes).toString() + QStringLiteral("/64");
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

private:
    QPointer<QTcpSocket> m_socket;
};

} // namespace

HostListener::HostListener(HostStore& store, ListenerOptions options, QObject* parent)
    : QObject(parent), m_store(store), m_options(std::move(options)) {
    m_sinceStart.start();
    connect(&m_server, &QTcpServer::newConnection, this, &HostListener::acceptPending);
    m_retryMs = kFirstRetryMs;
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, [this] {
        const bool done = saveWaiting();
        m_retryMs = done ? kFirstRetryMs : std::min(m_retryMs * 2, kLastRetryMs);
        if (!done) scheduleRetry();
    });
    connect(&m_leases, &QTimer::timeout, this, &HostListener::renewLeases);
    m_leases.start(m_store.leaseSeconds() * 1000);
}

HostListener::~HostListener() {
    // The tables first: they may still hold links.
    m_tables.clear();
    m_connections.clear();
}

int HostListener::addTable(std::unique_ptr<HostTable> table, const QString& code, const QString& watchCode) {
    const int number = static_cast<int>(m_tables.size()) + 1;
    table->onSettled = [this, number](const Settlement& settlement) { settled(number, settlement); };
    table->onLeft = [this](const QString& account, LeaveReason) { accountLeft(account); };
    table->log = [this](const QString& line) {
        if (line.startsWith(QLatin1String("refused ")))
            noteRefusal(line, line);
        else
            note(line);
    };
    m_tables.push_back({std::move(table), code.toLatin1(), watchCode.toLatin1()});
    return number;
}

HostTable* HostListener::tableAt(int number) const {
    if (number < 1 || number > tables()) return nullptr;
    return m_tables[static_cast<std::size_t>(number - 1)].table.get();
}

bool HostListener::listen(const QHostAddress& address, quint16 port) { return m_server.listen(address, port); }

void HostListener::note(const QString& line) const {
    if (log) log(line);
}

void HostListener::noteRefusal(const QString& line, const QString& reason) {
    QString key = reason;
    static const QRegularExpression kDigits(QStringLiteral("[0-9]+"));
    key.replace(kDigits, QStringLiteral("#"));
    const auto [held, first] = m_heldBack.try_emplace(key);
    if (!first) {
        ++held->second.count;
        held->second.line = line;
        return;
    }
    note(line);
    QTimer::singleShot(1000, this, [this, key] { sayHeldBack(key); });
}

void HostListener::sayHeldBack(const QString& key) {
    const auto held = m_heldBack.find(key);
    if (held == m_heldBack.end()) return;
    if (held->second.count == 0) {
        m_heldBack.erase(held);
        return;
    }
    // This line is the second's one: the next second holds back what comes, if anything does.
    note(QStringLiteral("%1 more lines like this in that second, not written; the last: %2")
             .arg(held->second.count)
             .arg(held->second.line));
    held->second.count = 0;
    QTimer::singleShot(1000, this, [this, key] { sayHeldBack(key); });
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
        const QString address = addressText(socket->peerAddress());
        if (const QString full = makeRoom(addressKey(address)); !full.isEmpty()) {
            noteRefusal(QStringLiteral("refused %1: %2").arg(address, full), full);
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
    if (const QString full = makeRoom(addressKey(address)); !full.isEmpty()) {
        noteRefusal(QStringLiteral("refused %1: %2").arg(address, full), full);
        wire->close();
        return nullptr;
    }
    return &adopt(std::move(wire), address);
}

HostConnection& HostListener::adopt(std::unique_ptr<ConnectionWire> wire, const QString& address) {
    auto connection = std::make_unique<HostConnection>(*this, m_nextId++, std::move(wire), address, m_options.limits);
    HostConnection* raw = connection.get();
    m_connections.emplace(raw, std::move(connection));
    const QString key = addressKey(address);
    ++m_perAddress[key];
    m_addressKey.emplace(raw, key);
    ++m_counted;
    m_awaitingLogin.push_back(raw);
    return *raw;
}

std::optional<HostListener::Whereabouts> HostListener::seatOf(const QString& account) const {
    const auto it = m_accounts.find(account);
    if (it == m_accounts.end() || it->second->table() == 0) return std::nullopt;
    return Whereabouts{it->second->table(), it->second->peerAddress()};
}

QString HostListener::makeRoom(const QString& key) {
    if (m_closing) return QStringLiteral("the host is closing");
    // Connections without a login give way to newer ones rather than keep them out.
    if (awaitingLogin(key) >= m_options.awaitingLoginPerAddress)
        giveWayOldest(key);
    else if (awaitingLogin({}) >= std::max(1, m_options.maxConnections / 4))
        giveWayOldest({});
    if (m_counted >= m_options.maxConnections && !giveWayOldest({}))
        return QStringLiteral("the host has %1 connections").arg(m_counted);
    const auto from = m_perAddress.find(key);
    const int fromKey = from == m_perAddress.end() ? 0 : from->second;
    if (fromKey >= m_options.perAddress && !giveWayOldest(key))
        return QStringLiteral("%1 connections from this address already").arg(fromKey);
    return {};
}

int HostListener::awaitingLogin(const QString& key) {
    std::erase_if(m_awaitingLogin,
                  [](const HostConnection* c) { return c->phase() != HostConnection::Phase::AwaitLogin; });
    if (key.isEmpty()) return static_cast<int>(m_awaitingLogin.size());
    return static_cast<int>(std::count_if(m_awaitingLogin.begin(), m_awaitingLogin.end(),
                                          [&](HostConnection* c) { return m_addressKey[c] == key; }));
}

bool HostListener::giveWayOldest(const QString& key) {
    awaitingLogin(key);
    for (HostConnection* c : m_awaitingLogin) {
        if (!key.isEmpty() && m_addressKey[c] != key) continue;
        c->close(QStringLiteral("no login yet, and a newer connection needs its room"));
        return true;
    }
    return false;
}

HostListener::CodeMatch HostListener::tableOfCode(const QByteArray& code) const {
    CodeMatch found;
    for (std::size_t i = 0; i < m_tables.size(); ++i) {
        const bool invite = sameCode(code, m_tables[i].code);
        // A table without watchers has no watch code: nothing matches it.
        const bool watch = !m_tables[i].watchCode.isEmpty() && sameCode(code, m_tables[i].watchCode);
        if (invite || watch) found = {static_cast<int>(i) + 1, watch};
    }
    return found;
}

QString HostListener::watchProblem(const CodeMatch& match, bool watching) const {
    const bool takesWatchers = !m_tables[static_cast<std::size_t>(match.table - 1)].watchCode.isEmpty();
    if (watching && !takesWatchers)
        return QStringLiteral("a watching login: table %1 takes no watchers").arg(match.table);
    if (watching && !match.watch)
        return QStringLiteral("a watching login with the invite code of table %1").arg(match.table);
    if (!watching && match.watch)
        return QStringLiteral("a login with the watch code of table %1 and no user id: it never seats")
            .arg(match.table);
    return {};
}

void HostListener::refuseEntry(HostConnection& connection, int result, const QString& reason) {
    connection.sendFrame(protocol::server::enterTableResult(static_cast<rt::Integer>(result)));
    connection.close(reason);
}

void HostListener::admit(HostConnection& connection, const CommandFrame& login) {
    const std::optional<Credential> credential = readCredential(login);
    const CodeMatch match = credential ? tableOfCode(credential->code) : CodeMatch{};
    const int number = match.table;
    if (number == 0) return refuseEntry(connection, kEnterWrongCode, QStringLiteral("a wrong code"));
    if (const QString why = watchProblem(match, credential->watchUserId.has_value()); !why.isEmpty())
        return refuseEntry(connection, protocol::EnterStartRefused, why);
    const std::optional<QString> name = readAccount(login);
    if (!name)
        return refuseEntry(connection, protocol::EnterStartRefused,
                           QStringLiteral("an account name the login frame cannot carry"));
    if (computerPlayerName(*name))
        return refuseEntry(connection, protocol::EnterStartRefused,
                           QStringLiteral("%1 is a computer player's name").arg(*name));
    if (m_accounts.contains(*name))
        return refuseEntry(connection, protocol::EnterStartRefused,
                           QStringLiteral("%1 is connected already").arg(*name));
    const std::optional<Account> account = m_store.login(*name);
    if (!account)
        return refuseEntry(connection, protocol::EnterStartRefused,
                           QStringLiteral("the accounts cannot be read: ") + m_store.lastError());
    if (!m_store.lock(*name))
        return refuseEntry(connection, protocol::EnterStartRefused,
                           m_store.lastError().isEmpty()
                               ? QStringLiteral("%1 is at a table already").arg(*name)
                               : QStringLiteral("the seat locks cannot be read: ") + m_store.lastError());
    // A lock of an earlier stay that failed to go is this stay's now.
    m_toUnlock.erase(*name);

    connection.enterTable(number, *name);
    m_accounts[*name] = &connection;
    const Entry entry = tableAt(number)->enter(connection, login, *account, credential->watchUserId);
    if (entry == Entry::Full || entry == Entry::UnknownWatched) {
        // The table sent its refusal; the account was never at it.
        connection.leaveTable();
        m_accounts.erase(*name);
        letLockGo(*name);
        connection.close(entry == Entry::Full
                             ? QStringLiteral("table %1 is full").arg(number)
                             : QStringLiteral("a watching line that names nobody at table %1").arg(number));
    }
}

void HostListener::readmit(HostConnection& connection, const CommandFrame& reconnect) {
    const std::optional<Credential> credential = readCredential(reconnect);
    // A watcher has no seat to come back to: only the invite code reconnects.
    const CodeMatch match = credential ? tableOfCode(credential->code) : CodeMatch{};
    const int number = match.watch ? 0 : match.table;
    if (number == 0) return refuseReconnection(connection, QStringLiteral("a reconnection with a wrong code"));
    // Nothing is changed for a reconnection that the account's seat at that table does
    // not keep: no live connection is closed by another's frame.
    const std::optional<QString> name = readAccount(reconnect);
    if (!name || !tableAt(number)->keepsReconnect(*name, readReconnectId(reconnect)))
        return refuseReconnection(connection, QStringLiteral("a reconnection with an id no seat keeps"));
    takeOverStale(*name);
    connection.enterTable(number, *name);
    if (!tableAt(number)->reconnect(connection, reconnect)) {
        connection.leaveTable();
        return connection.close(QStringLiteral("a reconnection while the account's connection is live"));
    }
    m_accounts[*name] = &connection;
}

void HostListener::refuseReconnection(HostConnection& connection, const QString& reason) {
    connection.sendFrame(protocol::server::reconnectResult(false));
    connection.close(reason);
}

void HostListener::takeOverStale(const QString& account) {
    // A client that comes back before its old link's loss was noticed here (it died
    // without a word) finds its seat kept for it: the old link, silent past the
    // stale time, is lost now. A live one (its keep-alives come) stays as it is.
    const auto old = m_accounts.find(account);
    if (old == m_accounts.end() || !old->second->stale()) return;
    HostConnection& gone = *old->second;
    HostTable* table = tableAt(gone.table());
    gone.leaveTable();
    gone.close();
    m_accounts.erase(old);
    if (table) table->lost(gone);
}

void HostListener::accountLeft(const QString& account) {
    letLockGo(account);
    const auto it = m_accounts.find(account);
    if (it == m_accounts.end()) return;
    it->second->release();
    m_accounts.erase(it);
}

void HostListener::forgetLater(HostConnection& connection) {
    uncount(connection);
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
    if (const auto a = m_accounts.find(connection->account()); a != m_accounts.end() && a->second == connection)
        m_accounts.erase(a);
    uncount(*connection);
    m_connections.erase(it);
}

void HostListener::uncount(HostConnection& connection) {
    std::erase(m_awaitingLogin, &connection);
    const auto key = m_addressKey.find(&connection);
    if (key == m_addressKey.end()) return;
    if (--m_perAddress[key->second] <= 0) m_perAddress.erase(key->second);
    m_addressKey.erase(key);
    --m_counted;
}

bool HostListener::flushed() const {
    // Closed sockets stay children of the server while they flush.
    return m_connections.empty() && m_server.findChildren<QTcpSocket*>().isEmpty();
}

void HostListener::close() {
    if (m_closing) return;
    m_closing = true;
    m_server.close();
    for (Table& t : m_tables) t.table->close();
    std::vector<HostConnection*> open;
    for (const auto& [raw, owned] : m_connections) open.push_back(raw);
    for (HostConnection* c : open) c->close();
    m_retry.stop();
    m_leases.stop();
    // A last try; what is still unsaved is named, and its accounts keep their leases.
    if (!m_unsaved.empty() && !saveWaiting()) {
        for (const auto& [table, queue] : m_unsaved)
            for (const Settlement& s : queue)
                note(QStringLiteral("error: hand %1 at table %2 is not saved (the host ends): %3")
                         .arg(s.hand)
                         .arg(table)
                         .arg(m_store.lastError()));
    }
    if (m_unsaved.empty() && !m_store.unlockAll())
        note(QStringLiteral("error: the seat locks of this run are left to their leases: ") + m_store.lastError());
}

int HostListener::unsavedHands() const {
    int count = 0;
    for (const auto& [table, queue] : m_unsaved) count += static_cast<int>(queue.size());
    return count;
}

void HostListener::settled(int table, const Settlement& settlement) {
    const bool waitsAlready = m_unsaved.contains(table);
    if (!waitsAlready && m_store.settle(settlement)) return;
    m_unsaved[table].push_back(settlement);
    note(QStringLiteral("error: hand %1 at table %2 could not be saved: %3; the table waits for its records")
             .arg(settlement.hand)
             .arg(table)
             .arg(waitsAlready ? QStringLiteral("an earlier hand is not saved yet") : m_store.lastError()));
    if (!waitsAlready) {
        if (HostTable* t = tableAt(table)) t->waitForRecords(true);
    }
    scheduleRetry();
}

bool HostListener::saveWaiting() {
    for (auto it = m_unsaved.begin(); it != m_unsaved.end();) {
        std::deque<Settlement>& queue = it->second;
        while (!queue.empty() && m_store.settle(queue.front())) {
            note(QStringLiteral("hand %1 at table %2 saved").arg(queue.front().hand).arg(it->first));
            queue.pop_front();
        }
        if (!queue.empty()) {
            note(QStringLiteral("error: hand %1 at table %2 is still not saved: %3")
                     .arg(queue.front().hand)
                     .arg(it->first)
                     .arg(m_store.lastError()));
            ++it;
            continue;
        }
        const int table = it->first;
        it = m_unsaved.erase(it);
        // The table logs that it deals again.
        if (HostTable* t = tableAt(table); t && !m_closing) t->waitForRecords(false);
    }
    const std::set<QString> waiting = m_toUnlock;
    for (const QString& account : waiting) letLockGo(account);
    return m_unsaved.empty() && m_toUnlock.empty();
}

void HostListener::scheduleRetry() {
    if (!m_retry.isActive()) m_retry.start(m_retryMs);
}

bool HostListener::inUnsavedHand(const QString& account) const {
    for (const auto& [table, queue] : m_unsaved)
        for (const Settlement& s : queue)
            for (const Settlement::SeatResult& seat : s.seats)
                if (seat.account == account) return true;
    return false;
}

void HostListener::letLockGo(const QString& account) {
    if (inUnsavedHand(account)) {
        m_toUnlock.insert(account);
        return;
    }
    if (m_store.unlock(account)) {
        m_toUnlock.erase(account);
        return;
    }
    if (m_toUnlock.insert(account).second)
        note(QStringLiteral("error: the seat lock of %1 could not be let go: %2; tried again")
                 .arg(account, m_store.lastError()));
    if (!m_closing) scheduleRetry();
}

void HostListener::renewLeases() {
    if (!m_store.renewLeases())
        note(QStringLiteral("error: the seat leases of this run could not be refreshed: ") + m_store.lastError());
}

} // namespace tablehost
