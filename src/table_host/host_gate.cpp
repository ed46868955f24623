#include "table_host/host_gate.h"

#include "table_host/host_connection.h"

#include <QRegularExpression>
#include <QTimer>

#include <algorithm>

namespace tablehost {

QString addressText(const QHostAddress& address) {
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : address.toString();
}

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

HostGate::HostGate(const GateLimits& limits, std::function<void(const QString&)> note)
    : m_limits(limits), m_note(std::move(note)) {}

bool HostGate::letIn(const QString& address) {
    const QString full = makeRoom(addressKey(address));
    if (full.isEmpty()) return true;
    noteRefusal(QStringLiteral("refused %1: %2").arg(address, full), full);
    return false;
}

void HostGate::count(HostConnection& connection) {
    const QString key = addressKey(connection.peerAddress());
    ++m_perAddress[key];
    m_addressKey.emplace(&connection, key);
    ++m_counted;
    m_awaitingLogin.push_back(&connection);
}

void HostGate::uncount(HostConnection& connection) {
    std::erase(m_awaitingLogin, &connection);
    const auto key = m_addressKey.find(&connection);
    if (key == m_addressKey.end()) return;
    if (--m_perAddress[key->second] <= 0) m_perAddress.erase(key->second);
    m_addressKey.erase(key);
    --m_counted;
}

void HostGate::noteRefusal(const QString& line, const QString& reason) {
    QString key = reason;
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

QString HostGate::makeRoom(const QString& key) {
    if (m_closing) return QStringLiteral("the host is closing");
    // Connections without a login give way to newer ones rather than keep them out.
    if (awaitingLogin(key) >= m_limits.awaitingLoginPerAddress)
        giveWayOldest(key);
    else if (awaitingLogin({}) >= std::max(1, m_limits.maxConnections / 4))
        giveWayOldest({});
    if (m_counted >= m_limits.maxConnections && !giveWayOldest({}))
        return QStringLiteral("the host has %1 connections").arg(m_counted);
    const auto from = m_perAddress.find(key);
    const int fromKey = from == m_perAddress.end() ? 0 : from->second;
    if (fromKey >= m_limits.perAddress && !giveWayOldest(key))
        return QStringLiteral("%1 connections from this address already").arg(fromKey);
    return {};
}

int HostGate::awaitingLogin(const QString& key) {
    std::erase_if(m_awaitingLogin,
                  [](const HostConnection* c) { return c->phase() != HostConnection::Phase::AwaitLogin; });
    if (key.isEmpty()) return static_cast<int>(m_awaitingLogin.size());
    return static_cast<int>(std::count_if(m_awaitingLogin.begin(), m_awaitingLogin.end(),
                                          [&](HostConnection* c) { return m_addressKey[c] == key; }));
}

bool HostGate::giveWayOldest(const QString& key) {
    awaitingLogin(key);
    for (HostConnection* c : m_awaitingLogin) {
        if (!key.isEmpty() && m_addressKey[c] != key) continue;
        c->close(QStringLiteral("no login yet, and a newer connection needs its room"));
        return true;
    }
    return false;
}

} // namespace tablehost
