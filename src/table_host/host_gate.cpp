#include "table_host/host_gate.h"

#include "table_host/host_connection.h"

#include <QRegularExpression>

#include <algorithm>
#include <utility>

namespace tablehost {
namespace {

// How long a connection closed without a login still counts for its address: one
// period and the one before it.
constexpr int kChurnPeriodMs = 2000;

// An IPv6 address (not IPv4-mapped) cut to its first `bits` (a multiple of 8); empty for any other.
QString ipv6Prefix(const QString& address, int bits) {
    const QHostAddress parsed(address);
    if (parsed.isNull() || parsed.protocol() != QAbstractSocket::IPv6Protocol) return {};
    bool isV4 = false;
    parsed.toIPv4Address(&isV4);
    if (isV4) return {};
    Q_IPV6ADDR bytes = parsed.toIPv6Address();
    for (int i = bits / 8; i < 16; ++i) bytes[i] = 0;
    return QHostAddress(bytes).toString() + QStringLiteral("/%1").arg(bits);
}

} // namespace

QString addressText(const QHostAddress& address) {
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : address.toString();
}

QString addressKey(const QString& address) {
    if (const QString net = ipv6Prefix(address, 64); !net.isEmpty()) return net;
    const QHostAddress parsed(address);
    bool isV4 = false;
    const quint32 v4 = parsed.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : address;
}

HostGate::HostGate(const GateLimits& limits, std::function<void(const QString&)> note)
    : m_limits(limits), m_note(std::move(note)) {
    m_churnPeriod.setInterval(kChurnPeriodMs);
    connect(&m_churnPeriod, &QTimer::timeout, this, &HostGate::churnPeriodEnds);
}

HostGate::Keys HostGate::keysOf(const QString& address) { return {addressKey(address), ipv6Prefix(address, 48)}; }

bool HostGate::letIn(const QString& address) {
    const Keys keys = keysOf(address);
    const QString full = makeRoom(keys);
    if (full.isEmpty()) return true;
    // A connection refused at once goes without a login too: an address that keeps
    // coming back weighs as much as one whose connections are closed.
    churned(keys);
    noteRefusal(QStringLiteral("refused %1: %2").arg(address, full), full);
    return false;
}

void HostGate::count(HostConnection& connection) {
    const Keys keys = keysOf(connection.peerAddress());
    ++m_perAddress[keys.address];
    m_keys.emplace(&connection, keys);
    ++m_counted;
    m_waiting.push_back({&connection, keys});
}

void HostGate::uncount(HostConnection& connection) {
    std::erase_if(m_waiting, [&](const Waiting& w) { return w.connection == &connection; });
    const auto keys = m_keys.find(&connection);
    if (keys == m_keys.end()) return;
    if (--m_perAddress[keys->second.address] <= 0) m_perAddress.erase(keys->second.address);
    // A connection that goes without a login counts for its address a while longer.
    if (connection.account().isEmpty()) churned(keys->second);
    m_keys.erase(keys);
    --m_counted;
}

void HostGate::churned(const Keys& keys) {
    ++m_churn[keys.address].now;
    if (!keys.site.isEmpty()) ++m_churn[keys.site].now;
    if (!m_churnPeriod.isActive()) m_churnPeriod.start();
}

void HostGate::churnPeriodEnds() {
    for (auto it = m_churn.begin(); it != m_churn.end();) {
        it->second.before = std::exchange(it->second.now, 0);
        it = it->second.before == 0 ? m_churn.erase(it) : std::next(it);
    }
    if (m_churn.empty()) m_churnPeriod.stop();
}

void HostGate::noteRefusal(const QString& line, const QString& kind) {
    QString key = kind;
    static const QRegularExpression kDigits(QStringLiteral("[0-9]+"));
    key.replace(kDigits, QStringLiteral("#"));
    const auto [held, first] = m_heldBack.try_emplace(key);
    if (!first) {
        ++held->second.count;
        held->second.line = line;
        return;
    }
    m_note(line);
    QTimer::singleShot(1000, this, [this, key] { sayHeldBack(key); });
}

void HostGate::sayHeldBack(const QString& key) {
    const auto held = m_heldBack.find(key);
    if (held == m_heldBack.end()) return;
    if (held->second.count == 0) {
        m_heldBack.erase(held);
        return;
    }
    // This line is the second's one: the next second holds back what comes, if anything does.
    m_note(QStringLiteral("%1 more lines like this in that second, not written; the last: %2")
               .arg(held->second.count)
               .arg(held->second.line));
    held->second.count = 0;
    QTimer::singleShot(1000, this, [this, key] { sayHeldBack(key); });
}

QString HostGate::makeRoom(const Keys& keys) {
    if (m_closing) return QStringLiteral("the host is closing");
    // Each pass finds room, or takes one connection off those not logged in (it logs in,
    // is refused, or gives way), or refuses: bounded by their number.
    for (;;) {
        prune();
        const auto from = m_perAddress.find(keys.address);
        const int fromAddress = from == m_perAddress.end() ? 0 : from->second;
        QString refusal;
        bool sameAddress = false;
        if (waitingFrom(keys.address) >= m_limits.awaitingLoginPerAddress) {
            sameAddress = true;
        } else if (static_cast<int>(m_waiting.size()) >= awaitingRoom()) {
            refusal = QStringLiteral("this address holds the most connections without a login");
        } else if (m_counted >= m_limits.maxConnections) {
            refusal = QStringLiteral("the host has %1 connections").arg(m_counted);
        } else if (fromAddress >= m_limits.perAddress) {
            sameAddress = true;
            refusal = QStringLiteral("%1 connections from this address already").arg(fromAddress);
        } else {
            return {};
        }
        HostConnection* gives = whoGivesWay(keys, sameAddress);
        if (!gives) return refusal.isEmpty() ? QStringLiteral("no room for a connection without a login") : refusal;
        // A login that has arrived is answered, never pushed out.
        gives->readArrived();
        if (gives->phase() == HostConnection::Phase::AwaitLogin)
            gives->close(QStringLiteral("no login yet, and a newer connection needs its room"));
    }
}

void HostGate::prune() {
    std::erase_if(m_waiting,
                  [](const Waiting& w) { return w.connection->phase() != HostConnection::Phase::AwaitLogin; });
}

int HostGate::waitingFrom(const QString& key) const {
    return static_cast<int>(
        std::count_if(m_waiting.begin(), m_waiting.end(), [&](const Waiting& w) { return w.keys.address == key; }));
}

HostConnection* HostGate::whoGivesWay(const Keys& keys, bool sameAddress) {
    if (sameAddress) {
        for (const Waiting& w : m_waiting)
            if (w.keys.address == keys.address) return w.connection;
        return nullptr;
    }
    // An address's weight: its connections not logged in, the newcomer among them, and
    // those closed without a login lately; an IPv6 address's is its /64's or its /48's.
    std::map<QString, int> held;
    const auto hold = [&](const Keys& k) {
        ++held[k.address];
        if (!k.site.isEmpty()) ++held[k.site];
    };
    for (const Waiting& w : m_waiting) hold(w.keys);
    hold(keys);
    const auto weightOf = [&](const QString& key) {
        const auto churn = m_churn.find(key);
        return held[key] + (churn == m_churn.end() ? 0 : churn->second.now + churn->second.before);
    };
    const auto weight = [&](const Keys& k) {
        return std::max(weightOf(k.address), k.site.isEmpty() ? 0 : weightOf(k.site));
    };
    HostConnection* heaviest = nullptr;
    int most = 0;
    // Oldest first: of addresses that weigh the same, the oldest connection gives way.
    for (const Waiting& w : m_waiting)
        if (const int it = weight(w.keys); it > most) {
            most = it;
            heaviest = w.connection;
        }
    return weight(keys) > most ? nullptr : heaviest;
}

} // namespace tablehost
