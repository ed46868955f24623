// The listener's gate: which connections it takes in. It counts the connections
// from each address and in all, and keeps those that have not logged in yet, oldest
// first. Where a limit is reached one of them gives way to a newer one, so that
// connections held open without a login never keep a person with the code out: the
// gate first reads what has arrived on it (a login already sent is answered, and
// keeps its room), and takes it from the address that holds the most connections
// not logged in, those it closed or refused without a login in the last seconds
// counted too, so that strangers who reconnect as fast as they are closed push out
// one another, not a person. IPv6 addresses count by their /64, which one machine may fill, and by
// their /48 too, which one site may. Its refusals are logged at most one line a
// second for each kind.
#pragma once

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTimer>

#include <algorithm>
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
    // Connections not logged in, at most at once: a quarter of the connections, at least 1.
    int awaitingRoom() const { return std::max(1, m_limits.maxConnections / 4); }

    // A refusal's line, at most one a second for each kind (its digits aside): the
    // first at once, the ones after it held back and counted in one line at the
    // second's end, for as long as they come.
    void noteRefusal(const QString& line, const QString& kind);

private:
    // The keys an address counts under: itself or its /64, and an IPv6 address's /48.
    struct Keys {
        QString address;
        QString site; // empty for IPv4
    };
    struct Waiting {
        HostConnection* connection;
        Keys keys;
    };
    // Connections closed or refused without a login, in this period and the one before.
    struct Churn {
        int now = 0;
        int before = 0;
    };

    static Keys keysOf(const QString& address);
    void sayHeldBack(const QString& key);
    // Room for a connection with `keys`, made by connections not logged in giving way
    // where a limit is reached; the refusal's reason when none can be made.
    QString makeRoom(const Keys& keys);
    // The connection not logged in that gives way to a newcomer with `keys`: from its
    // address alone (`sameAddress`), or from the heaviest address, its oldest. nullptr:
    // none does (none waits, or the newcomer's own address, holding none, is the heaviest).
    HostConnection* whoGivesWay(const Keys& keys, bool sameAddress);
    // Forgets those that have logged in since.
    void prune();
    int waitingFrom(const QString& key) const;
    // A connection from `keys` went without a login (closed, or refused at once): it
    // counts for its address for this period and the next.
    void churned(const Keys& keys);
    void churnPeriodEnds();

    GateLimits m_limits;
    std::function<void(const QString&)> m_note;
    bool m_closing = false;
    // Every connection counted, by address key.
    std::map<QString, int> m_perAddress;
    std::map<HostConnection*, Keys> m_keys;
    int m_counted = 0;
    // Connections that had not logged in when they came, oldest first (those that did since are skipped).
    std::deque<Waiting> m_waiting;
    std::map<QString, Churn> m_churn;
    QTimer m_churnPeriod;
    struct HeldBack {
        QString line;
        int count = 0;
    };
    // Refusal kinds written in the last second, with the lines held back since.
    std::map<QString, HeldBack> m_heldBack;
};

} // namespace tablehost
