// The host's accounts and settled hands, in a real database through Qt SQL:
// SQLite in the data folder unless the host is given a PostgreSQL server, the
// same statements for both. A settlement is one transaction. An account plays at
// one table at a time across every host that shares the database.
#pragma once

#include "servers/host_table.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tablehost {

struct StoreOptions {
    // A path to the SQLite file, or a URL "postgresql://user[:password]@host[:port]/database".
    QString database;
    double startingGold = 10000; // a new account's gold, as at the demo table
    int refillHours = 24;        // an account without gold gets startingGold back after this
    // Who holds an account's seat lock: the same for every run of one host (host name
    // and port, say), so that `unlockAll` at start frees what a killed run left.
    // Empty: this machine's host name.
    QString hostId;
    // Seconds since the epoch (UTC); empty: the system clock. Tests set it.
    std::function<std::int64_t()> now;
};

class HostStore {
public:
    // Opens (and creates the tables in) the database; nullptr and `error` set when it cannot.
    // The file may be missing, its folder too (both are made, 0700 and 0600); an
    // existing one must be the host user's alone. A PostgreSQL URL's password goes
    // to the driver only: no error or log names it.
    static std::unique_ptr<HostStore> open(const StoreOptions& options, QString* error);
    // The SQLite file in the host's data folder, when the host is given no database.
    static QString defaultDatabase(const QString& dataFolder);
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
    // How many hands are settled (for tests and the operator).
    virtual int settledHands() = 0;
    // Why the last call that failed (an empty login, a false settle, ...) failed,
    // for the host's log. A lock held by another table is no failure.
    virtual QString lastError() const = 0;
};

} // namespace tablehost
