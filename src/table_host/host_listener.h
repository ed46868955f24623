// The host's listener: a TCP server on the listen address, the connections it
// takes through its gate (host_gate: at most a few from one address, a total for
// all, and fewer of those that have not logged in yet), their lifetimes, the tables,
// and the wiring between them: a connection's login or reconnection goes to the
// login (host_login), which seats it at a table. The tables' settlements, the
// accounts they let go and the leases another host took go through the store keeper
// (store_keeper), which tells a table when it waits for its records.
#pragma once

#include "table_engine/host_table.h"
#include "table_host/host_connection.h"
#include "table_host/host_gate.h"
#include "table_host/host_login.h"
#include "table_host/store_keeper.h"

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
#include <optional>
#include <set>
#include <vector>

namespace tablehost {

struct ListenerOptions {
    // Connections from one address, and from all.
    int perAddress = 8;
    int maxConnections = 64;
    // Connections that have not logged in, from one address; in all, a quarter of maxConnections.
    int awaitingLoginPerAddress = 2;
    ConnectionLimits limits;
    // Log every frame received, by connection and seat.
    bool logFrames = false;
};

// The host's event loop is Qt's own dispatcher rather than glib's: its pass over the
// sockets costs less per connection, so a hand costs about the same at 1 table as at
// 100 (docs/performance.md). Call before the application object is made; an operator's
// own QT_NO_GLIB is kept.
void chooseHostEventLoop();

class HostListener : public QObject {
public:
    HostListener(StoreKeeper& keeper, ListenerOptions options, QObject* parent = nullptr);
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

    // Takes a connection in through the gate's limits: nullptr, the refusal logged, when
    // they refuse it. An older connection that has not logged in gives way to it when
    // those are at their limit (from its address or in all), so that connections held
    // open without a login never keep a person with the code out.
    HostConnection* accept(std::unique_ptr<ConnectionWire> wire, const QString& address);
    // Takes a connection in from a wire without the gate's limits (the fuzz harness, a benchmark).
    HostConnection& adopt(std::unique_ptr<ConnectionWire> wire, const QString& address);
    int connections() const { return static_cast<int>(m_connections.size()); }
    // Where an account is: the table it sits at (or watches, or waits at) and the
    // address of its connection; nothing when it is at none.
    struct Whereabouts {
        int table = 0;
        QString address;
    };
    std::optional<Whereabouts> seatOf(const QString& account) const;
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

    void acceptPending();
    void note(const QString& line) const;
    void noteRefusal(const QString& line, const QString& kind) { m_gate.noteRefusal(line, kind); }
    // Watchers the host takes in all: what the connections leave once the gate's room for
    // connections not logged in and every table's persons are kept.
    int watcherRoom() const;
    void logFrame(const HostConnection& connection, const protocol::CommandFrame& frame) const;
    void admit(HostConnection& connection, const protocol::CommandFrame& login) { m_login.admit(connection, login); }
    void readmit(HostConnection& connection, const protocol::CommandFrame& reconnect) {
        m_login.readmit(connection, reconnect);
    }

    // Forgets a closed connection once the step that closed it is over: the table
    // hears of a loss, the address's count goes down.
    void forgetLater(HostConnection& connection);
    void forget(HostConnection* connection);

    StoreKeeper& m_keeper;
    ListenerOptions m_options;
    QTcpServer m_server;
    QElapsedTimer m_sinceStart;
    std::vector<std::unique_ptr<HostTable>> m_tables;
    std::map<HostConnection*, std::unique_ptr<HostConnection>> m_connections;
    HostGate m_gate;
    HostLogin m_login;
    int m_nextId = 1;
    bool m_closing = false;
};

} // namespace tablehost
