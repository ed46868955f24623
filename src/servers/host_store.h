// The host's accounts and settled hands, in a real database through Qt SQL:
// SQLite in the data folder unless the host is given a PostgreSQL server, the
// same statements for both. A settlement is one transaction. An account plays at
// one table at a time across every host that shares the database.
#pragma once

#include "servers/host_table.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace tablehost {

struct StoreOptions {
    // A path to the SQLite file, or a URL "postgresql://user[:password]@host[:port]/database".
    QString database;
    double startingGold = 10000; // a new account's gold, as at the demo table
    int refillHours = 24;        // an account without gold gets startingGold back after this
    QString hostId;              // who holds an account's seat lock (host name and pid)
};

class HostStore {
public:
    // Opens (and creates the tables in) the database; nullptr and `error` set when it cannot.
    static std::unique_ptr<HostStore> open(const StoreOptions& options, QString* error);
    virtual ~HostStore() = default;

    // The account at login, created with the starting gold when new, refilled when due,
    // its last-seen time updated. Empty when the database cannot be read.
    virtual std::optional<Account> login(const QString& name) = 0;
    // Takes the account's seat lock for this host: false when another table (of this
    // host or another sharing the database) holds it.
    virtual bool lock(const QString& name) = 0;
    virtual void unlock(const QString& name) = 0;
    // Every lock this host holds, at start (left by a killed run) and at close.
    virtual void unlockAll() = 0;
    // One transaction: each person's gold and hands played, and the hand's rows.
    virtual bool settle(const Settlement& settlement) = 0;
    // For `orvane-host --accounts`.
    virtual std::vector<Account> accounts() = 0;
    // Each settled hand's rows (for tests and the operator).
    virtual int settledHands() = 0;
};

} // namespace tablehost
