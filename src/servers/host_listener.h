// The host's listener: a TCP server on the listen address, the connections it
// takes (at most a few from one address, a total for all) and the login gate
// between them and the tables. A login names its table by the table's invite
// code (a watcher's by its watch code), compared in constant time against every
// table's; then the account is
// checked as the login frame carries it, read from the store and locked there
// (one table at a time across every host that shares the database), and the
// table seats it. A reconnection goes to the table whose code it carries, which
// takes it back when its id is the one a seat kept. The store's lock is let go
// when the table says the account is free and every hand of it is saved.
//
// A settlement the store cannot save is kept, with the later ones of its table, in
// order, and tried again (a growing pause between tries, on the event loop); the
// table waits for its records meanwhile. The run's seat leases are refreshed every
// lease period.
#pragma once

#include "servers/host_connection.h"
#include "servers/host_store.h"
#include "servers/host_table.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTimer>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace tablehost {

struct ListenerOptions {
    // Connections from one address, and from all.
    int perAddress = 8;
    int maxConnections = 64;
    ConnectionLimits limits;
    // Log every frame received, by connection and seat.
    bool logFrames = false;
};

class HostListener : public QObject {
public:
    HostListener(HostStore& store, ListenerOptions options, QObject* parent = nullptr);
    ~HostListener() override;

    // Adds a table with its code (tables are numbered from 1) and wires its
    // settlements to the store, its leaves to the account locks, its lines to the log.
    // With a watch code the table takes watchers: a login with `<watch code>:<user id>`
    // watches that person; the invite code never admits a watcher, the watch code never seats.
    int addTable(std::unique_ptr<HostTable> table, const QString& code, const QString& watchCode = {});
    int tables() const { return static_cast<int>(m_tables.size()); }
    // The table of a number; nullptr for none.
    HostTable* tableAt(int number) const;

    // Listens on `address`; port 0 takes a free one. False when it cannot.
    bool listen(const QHostAddress& address, quint16 port);
    quint16 port() const { return m_server.serverPort(); }
    QString errorString() const { return m_server.errorString(); }

    // Takes a connection in from a wire: the sockets' path, and the fuzz harness's.
    HostConnection& adopt(std::unique_ptr<ConnectionWire> wire, const QString& address);
    int connections() const { return static_cast<int>(m_connections.size()); }
    // No connection left, and every closed one's last frames gone.
    bool flushed() const;

    // The host closes: no new connection; every table closes (its hand is abandoned,
    // its people get the notice); every connection closes once it has been sent
    // what it was sent; the unsaved settlements get a last try and those still
    // unsaved are named in the log; the store lets this host's locks go (but those
    // of the accounts of an unsaved hand, which end with their leases).
    void close();

    // Settlements not saved yet, of every table, in order.
    int unsavedHands() const;

    // One line per event (no code or token in any).
    std::function<void(const QString&)> log;

private:
    friend class HostConnection;

    struct Table {
        std::unique_ptr<HostTable> table;
        QByteArray code;
        QByteArray watchCode; // empty: no watchers
    };
    // The table whose code a credential holds (0 none), and whether it is its watch code.
    struct CodeMatch {
        int table = 0;
        bool watch = false;
    };

    void acceptPending();
    void note(const QString& line) const;
    void logFrame(const HostConnection& connection, const protocol::CommandFrame& frame) const;

    // The gate: a login, a reconnection.
    void admit(HostConnection& connection, const protocol::CommandFrame& login);
    void readmit(HostConnection& connection, const protocol::CommandFrame& reconnect);
    // The account's connection here, silent past the stale time: lost now.
    void takeOverStale(const QString& account);
    // The table whose code the credential holds, every table's codes looked at.
    CodeMatch tableOfCode(const QByteArray& code) const;
    // Why a login's credential may not enter table `number` as it asks (empty: it may).
    QString watchProblem(const CodeMatch& match, bool watching) const;
    // The enter-table result with `result`, then the close with the reason logged.
    void refuseEntry(HostConnection& connection, int result, const QString& reason);
    // The table let the account go: its lock too, and its connection takes nothing more.
    void accountLeft(const QString& account);

    // The settlement path. A table's settlement is saved now, or kept behind the
    // table's unsaved ones (the table waits) and tried again.
    void settled(int table, const Settlement& settlement);
    // Tries each table's unsaved settlements in order, and the locks waiting to go;
    // true when nothing is left to try.
    bool saveWaiting();
    void scheduleRetry();
    bool inUnsavedHand(const QString& account) const;
    // Lets the account's lock go, unless a hand of it is unsaved or the store fails:
    // then it goes once the hand is saved, or at a later try.
    void letLockGo(const QString& account);
    void renewLeases();

    // Forgets a closed connection once the step that closed it is over: the table
    // hears of a loss, the address's count goes down.
    void forgetLater(HostConnection& connection);
    void forget(HostConnection* connection);

    HostStore& m_store;
    ListenerOptions m_options;
    QTcpServer m_server;
    QElapsedTimer m_sinceStart;
    std::vector<Table> m_tables;
    std::map<HostConnection*, std::unique_ptr<HostConnection>> m_connections;
    std::map<QString, int> m_perAddress;
    std::map<HostConnection*, QString> m_addressKey;
    // The connection that plays as an account here.
    std::map<QString, HostConnection*> m_accounts;
    int m_nextId = 1;
    bool m_closing = false;
    // Each table's settlements not saved yet, oldest first.
    std::map<int, std::deque<Settlement>> m_unsaved;
    // Accounts that left whose lock is still to go.
    std::set<QString> m_toUnlock;
    QTimer m_retry;
    int m_retryMs = 0;
    QTimer m_leases;
};

} // namespace tablehost
