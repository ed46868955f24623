// The host's accounts and settled hands, in a real database through Qt SQL:
// SQLite in the data folder unless the host is given a PostgreSQL server. A
// settlement is one transaction that books each seat's change under the hand's own
// key (this run, table, hand), unique in the database: saving it again books nothing
// twice. An account plays at one table at a time across every host that shares the
// database: its seat lock is a lease of this run, refreshed while the run lives; its
// row carries its expiry by the database's clock (the database's time plus three of
// the holder's periods), and only a lease past it is free for another. A store whose
// connection failed opens it again (with a growing pause between tries); calls
// meanwhile fail at once. Every call blocks its thread: the host makes its calls on
// the store keeper's thread (store_keeper.h).
#pragma once

#include "table_engine/host_table.h"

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
    // This run's id: it holds the run's seat leases and keys its hands. Empty: a new
    // random one (newRunId). Two runs never share one.
    QString hostId;
    // A lease not refreshed for three of these is free for any host.
    int leaseSeconds = 30;
    // Seconds since the epoch (UTC); empty: the system clock. Tests set it. (It dates
    // logins, refills and rows; the database's own clock judges the leases.)
    std::function<std::int64_t()> now;
    // Told the socket of the PostgreSQL connection as it opens, and -1 before it closes,
    // on the store's thread: another thread may shut that socket down to end a
    // statement that has no answer. Never called for SQLite.
    std::function<void(int socket)> onSocket;
};

class HostStore {
public:
    // Opens the database, checks that it is this host's store (its tables and the
    // version of their layout; an older layout is brought up to date in place) or
    // makes it when empty; nullptr and `error` set when it cannot: another
    // program's tables, a newer host's layout, a file or server that cannot be used.
    // The file may be missing, its folder too (both are made, 0700 and 0600); an
    // existing one must be the host user's alone. A PostgreSQL URL's password goes
    // to the driver only: no error or log names it.
    static std::unique_ptr<HostStore> open(const StoreOptions& options, QString* error);
    // The SQLite file in the host's data folder, when the host is given no database.
    static QString defaultDatabase(const QString& dataFolder);
    // A run id: this machine's name and 64 random bits from the system's source.
    static QString newRunId();
    virtual ~HostStore() = default;

    // The account at login, created with the starting gold when new, refilled when due,
    // its last-seen time updated. Empty when the database cannot be read (or is out).
    virtual std::optional<Account> login(const QString& name) = 0;
    // Takes the account's seat lease for this run: false when another table (of this
    // run or another host's live run) holds it. A lease past its time is taken over.
    virtual bool lock(const QString& name) = 0;
    // Lets this run's lease of the account go; false (lastError says why) when it cannot.
    virtual bool unlock(const QString& name) = 0;
    // Lets every lease of this run go, at close; false when it cannot.
    virtual bool unlockAll() = 0;
    // Refreshes every lease of this run (every leaseSeconds while it runs): the
    // accounts whose lease this run holds after it (a lease another run took since
    // is not among them); empty when it cannot.
    virtual std::optional<QStringList> renewLeases() = 0;
    virtual int leaseSeconds() const = 0;
    // One transaction: each person's gold change and hands played, and the hand's row,
    // under the key (this run, table, hand). True when saved now or before; false when
    // nothing of it was saved (lastError says why): the caller tries again later. An
    // account whose lease another run holds is not booked (unbooked names it). Gold
    // never goes below 0.
    virtual bool settle(const Settlement& settlement) = 0;
    // The accounts of the last settle that were not booked: another run holds their lease.
    virtual QStringList unbooked() const = 0;
    // For `orvane-host --accounts`. Empty with lastError set when they cannot be read;
    // lastError is empty after a read that worked.
    virtual std::vector<Account> accounts() = 0;
    // True when the store takes writes (a write tried and rolled back); false, with
    // lastError saying why, for a read-only database (a standby server, a database
    // set read-only): a host serving tables on it could refuse every login.
    virtual bool takesWrites() = 0;
    // How many hands are settled (for tests and the operator).
    virtual int settledHands() = 0;
    // Why the last call that failed (an empty login, a false settle, ...) failed,
    // for the host's log. A lock held by another table is no failure.
    virtual QString lastError() const = 0;
};

} // namespace tablehost
