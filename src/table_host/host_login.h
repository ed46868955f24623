// The listener's logins and reconnections: which connection plays as which account.
// A login names its table by the table's invite code (a watcher's by its watch code),
// compared in constant time against every table's; then the account is checked as
// the login frame carries it, and the store keeper is asked to read it and take its
// lease (one table at a time across every host that shares the database): its answer
// comes later, within a second, and the table seats the account then. A
// reconnection goes to the table whose code it carries, and only when that table's
// seat of the account keeps its id is anything changed for it. A few watchers watch
// one person, and watchers in all never take the room the host keeps for persons.
#pragma once

#include "table_engine/host_table.h"
#include "table_host/store_keeper.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace tablehost {

class HostConnection;

class HostLogin {
public:
    // What the login needs of the listener: its tables and the watchers' room.
    struct Wiring {
        // The table of a number; nullptr for none.
        std::function<HostTable*(int)> tableAt;
        // How many watchers the host takes in all, the room for persons kept.
        std::function<int()> watcherRoom;
    };
    // Watchers of one person at most.
    static constexpr int kWatchersPerPerson = 3;

    HostLogin(StoreKeeper& keeper, Wiring wiring);

    // Table `number`'s codes; an empty watch code: the table takes no watchers.
    void addCodes(int number, const QString& code, const QString& watchCode);

    // A login (18), a reconnection (28) of a connection not logged in yet.
    void admit(HostConnection& connection, const protocol::CommandFrame& login);
    void readmit(HostConnection& connection, const protocol::CommandFrame& reconnect);
    // The table let the account go: its lock too, and its connection takes nothing more.
    void accountLeft(const QString& account);
    // Another host seats the account now: its table sends its person away.
    void seatTaken(const QString& account);
    // A connection goes: the account it played as is free here.
    void forget(const HostConnection& connection);
    // The connection that plays as an account; nullptr for none.
    HostConnection* connectionOf(const QString& account) const;

private:
    struct Codes {
        QByteArray code;
        QByteArray watchCode; // empty: no watchers
    };
    // The table whose code a credential holds (0 none), and whether it is its watch code.
    struct CodeMatch {
        int table = 0;
        bool watch = false;
    };
    // Why a login may not come in, and that refusal's kind (the reason without the account or error it names).
    struct Refusal {
        QString reason;
        QString kind;
    };

    // The table whose code the credential holds, every table's codes looked at.
    CodeMatch tableOfCode(const QByteArray& code) const;
    // Why a login's credential may not enter table `number` as it asks (empty: it may).
    QString watchProblem(const CodeMatch& match, bool watching) const;
    // Why one more watcher of the person with `userId` at table `number` may not come in (empty: it may).
    QString watcherRoomProblem(int number, double userId) const;
    // The store keeper's answer to a login: why it may not come in (an empty reason: it may).
    static Refusal refusalOf(const QString& name, const StoreAnswer& answer);
    // The account, read and locked, goes to its table.
    void seat(HostConnection& connection, int number, const protocol::CommandFrame& login, const Account& account,
              std::optional<double> watchUserId);
    // The enter-table result with `result`, then the close with the reason logged
    // (throttled by its kind: the reason without the account or error it names).
    void refuseEntry(HostConnection& connection, int result, const QString& reason, const QString& kind = {});
    // The reconnection result "refused", then the close with the reason logged.
    void refuseReconnection(HostConnection& connection, const QString& reason);
    // The account's connection here, silent past the stale time: lost now.
    void takeOverStale(const QString& account);

    StoreKeeper& m_keeper;
    Wiring m_wiring;
    std::vector<Codes> m_codes;
    // The connection that plays as an account here, and those whose login waits for the store.
    std::map<QString, HostConnection*> m_accounts;
    std::map<QString, HostConnection*> m_admitting;
    // The watchers' connections, those whose login waits for the store among them: the
    // table and the user id each watches.
    struct Watch {
        int table = 0;
        double userId = 0;
    };
    std::map<const HostConnection*, Watch> m_watching;
};

} // namespace tablehost
