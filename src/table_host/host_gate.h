// The listener's gate: which connections it takes in. It counts the connections
// from each address and in all, and keeps those that have not logged in yet, oldest
// first: where a limit is reached, the oldest of them gives way to a newer one, so
// that connections held open without a login never keep a person with the code out.
// IPv6 addresses count by their /64, which one machine may fill. Its refusals are
// logged at most one line a second for each reason.
#pragma once

#include <QHostAddress>
#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <map>

namespace tablehost {

class HostConnection;

// An address as one key in IPv4 or IPv4-mapped IPv6 form, as the log names it.
QString addressText(const QHostAddress& address);
// What an address counts under: an IPv4 address as itself, an IPv6 address by its /64
// (one machine's share of a network); text that is no address, as itself.
QString addressKey(const QString& address);

struct GateLimits {
    // Connections from one address, and from all.
    int perAddress = 8;
    int maxConnections = 64;
    // Connections that have not logged in, from one address; in all, a quarter of maxConnections.
    int awaitingLoginPerAddress = 2;
};

class HostGate : public QObject {
public:
    // `note` writes one line of the log.
    HostGate(const GateLimits& limits, std::function<void(const QString&)> note);

    // Whether a connection from `address` may come in, room made for it where a limit
    // is reached; a refusal is logged.
    bool letIn(const QString& address);
    // A connection in: counted, and kept among those not logged in until it logs in.
    void count(HostConnection& connection);
    // Its address's count goes down: a closed connection holds no room.
    void uncount(HostConnection& connection);
    // The host closes: nothing more comes in.
    void close() { m_closing = true; }

    // A refusal's line, at most one a second for each reason (its digits aside): the
    // first at once, the ones after it held back and counted in one line at the
    // second's end, for as long as they come.
    void noteRefusal(const QString& line, const QString& reason);

private:
    void sayHeldBack(const QString& key);
    // Room for a connection from the address key, made by closing the oldest connection
    // that has not logged in where a limit is reached; the refusal's reason when none can be made.
    QString makeRoom(const QString& key);
    // Closes the oldest connection that has not logged in, from the key (empty: any); false: none.
    bool giveWayOldest(const QString& key);
    int awaitingLogin(const QString& key);

    GateLimits m_limits;
    std::function<void(const QString&)> m_note;
    bool m_closing = false;
    std::map<QString, int> m_perAddress;
    std::map<HostConnection*, QString> m_addressKey;
    int m_counted = 0;
    // Connections that had not logged in when they came, oldest first (those that did since are skipped).
    std::deque<HostConnection*> m_awaitingLogin;
    struct HeldBack {
        QString line;
        int count = 0;
    };
    // Refusal reasons written in the last second, with the lines held back since.
    std::map<QString, HeldBack> m_heldBack;
};

} // namespace tablehost
