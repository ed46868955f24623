#include "servers/host_store.h"

#include "servers/host_database.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>
#include <QVariant>

namespace tablehost {
namespace {

// Every statement runs unchanged on SQLite and on PostgreSQL: the types both know,
// "?" for each value (bound, never written into the text), no upserts, no
// automatic keys (a new key is the highest plus one, and a key another host took
// at the same moment makes the step run again).
constexpr const char* kTables[] = {
    "CREATE TABLE IF NOT EXISTS accounts ("
    " name TEXT PRIMARY KEY,"
    " user_id BIGINT NOT NULL UNIQUE,"
    " gold DOUBLE PRECISION NOT NULL,"
    " hands_played BIGINT NOT NULL,"
    " last_seen BIGINT NOT NULL,"
    // When the gold ran out (seconds since the epoch); NULL while there is gold.
    " out_of_gold_since BIGINT)",
    "CREATE TABLE IF NOT EXISTS settled_hands ("
    " id BIGINT PRIMARY KEY,"
    " host TEXT NOT NULL,"
    " table_number INTEGER NOT NULL,"
    " hand INTEGER NOT NULL,"
    " settled_at BIGINT NOT NULL,"
    // NULL for a computer player's seat.
    " seat1_account TEXT, seat1_change DOUBLE PRECISION NOT NULL,"
    " seat2_account TEXT, seat2_change DOUBLE PRECISION NOT NULL,"
    " seat3_account TEXT, seat3_change DOUBLE PRECISION NOT NULL,"
    " seat4_account TEXT, seat4_change DOUBLE PRECISION NOT NULL)",
    // Which host seats an account: one row an account, so two hosts can't both insert it.
    "CREATE TABLE IF NOT EXISTS seat_locks ("
    " account TEXT PRIMARY KEY,"
    " host TEXT NOT NULL,"
    " since BIGINT NOT NULL)",
};

constexpr std::int64_t kFirstUserId = 100001;
// A step that lost a race with another host's is run again, this often at most.
constexpr int kAttempts = 5;
constexpr std::int64_t kSecondsAnHour = 3600;

QVariant number(std::int64_t value) { return QVariant(static_cast<qlonglong>(value)); }
QVariant noNumber() { return QVariant(QMetaType::fromType<qlonglong>()); }
QVariant noText() { return QVariant(QMetaType::fromType<QString>()); }

QString describe(const QSqlError& error) {
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    return text.simplified();
}

// A failure another host's statement caused at the same moment: a key it inserted
// first, a database it kept busy, a transaction the server broke off. SQLite gives
// its extended result codes (the primary code in the low byte), PostgreSQL its SQL
// states.
bool lostARace(const QSqlError& error, bool sqlite) {
    const QString code = error.nativeErrorCode();
    if (sqlite) {
        constexpr int kBusy = 5, kLocked = 6, kConstraint = 19;
        const int primary = code.toInt() & 0xff;
        return primary == kBusy || primary == kLocked || primary == kConstraint;
    }
    return code == QLatin1String("23505") || code == QLatin1String("40001") || code == QLatin1String("40P01");
}

QString nextConnectionName() {
    static QAtomicInt count;
    return QStringLiteral("orvane-host-store-%1").arg(count.fetchAndAddRelaxed(1));
}

class SqlHostStore final : public HostStore {
public:
    SqlHostStore(QString connection, StoreOptions options)
        : m_connection(std::move(connection)), m_options(std::move(options)) {
        if (m_options.hostId.isEmpty()) m_options.hostId = QSysInfo::machineHostName();
        m_sqlite = database().driverName() == QLatin1String("QSQLITE");
    }

    ~SqlHostStore() override {
        database().close();
        QSqlDatabase::removeDatabase(m_connection);
    }

    bool createTables() {
        for (int attempt = 0; attempt < kAttempts; ++attempt) {
            bool made = true;
            for (const char* table : kTables) {
                QSqlQuery query(database());
                if (!query.exec(QString::fromLatin1(table))) {
                    m_statementError = query.lastError();
                    made = false;
                    break;
                }
            }
            // Two hosts that make the tables of a new PostgreSQL database at once race.
            if (made || !lostARace(m_statementError, m_sqlite))
                return made || fail(QStringLiteral("cannot make the tables"));
        }
        return fail(QStringLiteral("cannot make the tables"));
    }

    std::optional<Account> login(const QString& name) override {
        for (int attempt = 0; attempt < kAttempts; ++attempt) {
            QSqlQuery query;
            if (!run(query, "UPDATE accounts SET last_seen = ? WHERE name = ?", {number(now()), name}))
                return failed(QStringLiteral("cannot read account ") + name);
            if (query.numRowsAffected() == 0) {
                const Creation created = createAccount(name);
                if (created == Creation::LostRace) continue;
                if (created == Creation::Failed) return failed(QStringLiteral("cannot make account ") + name);
            }
            if (!refillWhenDue(name)) return failed(QStringLiteral("cannot refill account ") + name);
            return readAccount(name);
        }
        return failed(QStringLiteral("cannot make account ") + name);
    }

    bool lock(const QString& name) override {
        QSqlQuery query;
        if (run(query, "INSERT INTO seat_locks (account, host, since) VALUES (?, ?, ?)",
                {name, m_options.hostId, number(now())}))
            return true;
        // The row of another table is the answer, not a failure.
        if (!lostARace(m_statementError, m_sqlite)) fail(QStringLiteral("cannot lock account ") + name);
        return false;
    }

    void unlock(const QString& name) override {
        QSqlQuery query;
        if (!run(query, "DELETE FROM seat_locks WHERE account = ? AND host = ?", {name, m_options.hostId}))
            fail(QStringLiteral("cannot unlock account ") + name);
    }

    void unlockAll() override {
        QSqlQuery query;
        if (!run(query, "DELETE FROM seat_locks WHERE host = ?", {m_options.hostId}))
            fail(QStringLiteral("cannot unlock the accounts of ") + m_options.hostId);
    }

    bool settle(const Settlement& settlement) override {
        for (int attempt = 0; attempt < kAttempts; ++attempt) {
            if (settleOnce(settlement)) return true;
            database().rollback();
            if (!lostARace(m_statementError, m_sqlite)) break;
        }
        return fail(QStringLiteral("cannot settle hand %1 at table %2").arg(settlement.hand).arg(settlement.table));
    }

    std::vector<Account> accounts() override {
        QSqlQuery query;
        if (!run(query, "SELECT name, user_id, gold, hands_played FROM accounts ORDER BY user_id", {})) {
            fail(QStringLiteral("cannot read the accounts"));
            return {};
        }
        std::vector<Account> all;
        while (query.next()) all.push_back(accountFrom(query));
        return all;
    }

    int settledHands() override {
        QSqlQuery query;
        if (!run(query, "SELECT COUNT(*) FROM settled_hands", {}) || !query.next()) {
            fail(QStringLiteral("cannot read the settled hands"));
            return 0;
        }
        return query.value(0).toInt();
    }

    QString lastError() const override { return m_error; }

private:
    enum class Creation { Made, LostRace, Failed };

    QSqlDatabase database() const { return QSqlDatabase::database(m_connection, false); }

    std::int64_t now() const { return m_options.now ? m_options.now() : QDateTime::currentSecsSinceEpoch(); }

    // Runs one statement with `values` bound to its "?" in order. False when it
    // fails, its error kept for `fail`.
    bool run(QSqlQuery& query, const char* statement, const QVariantList& values) {
        query = QSqlQuery(database());
        query.setForwardOnly(true);
        if (!query.prepare(QString::fromLatin1(statement))) {
            m_statementError = query.lastError();
            return false;
        }
        for (const QVariant& value : values) query.addBindValue(value);
        if (!query.exec()) {
            m_statementError = query.lastError();
            return false;
        }
        return true;
    }

    bool fail(const QString& what) {
        m_error = what + QStringLiteral(": ") + describe(m_statementError);
        return false;
    }
    std::optional<Account> failed(const QString& what) {
        fail(what);
        return std::nullopt;
    }

    static Account accountFrom(const QSqlQuery& query) {
        Account account;
        account.name = query.value(0).toString();
        account.userId = static_cast<double>(query.value(1).toLongLong());
        account.gold = query.value(2).toDouble();
        account.handsPlayed = query.value(3).toLongLong();
        return account;
    }

    std::optional<Account> readAccount(const QString& name) {
        QSqlQuery query;
        if (!run(query, "SELECT name, user_id, gold, hands_played FROM accounts WHERE name = ?", {name}) ||
            !query.next())
            return failed(QStringLiteral("cannot read account ") + name);
        return accountFrom(query);
    }

    // A new account with the next user id and the starting gold.
    Creation createAccount(const QString& name) {
        QSqlQuery query;
        if (!run(query, "SELECT COALESCE(MAX(user_id), ?) FROM accounts", {number(kFirstUserId - 1)}) || !query.next())
            return Creation::Failed;
        const std::int64_t userId = query.value(0).toLongLong() + 1;
        const std::int64_t time = now();
        const QVariant outOfGoldSince = m_options.startingGold > 0 ? noNumber() : number(time);
        if (run(query,
                "INSERT INTO accounts (name, user_id, gold, hands_played, last_seen, out_of_gold_since)"
                " VALUES (?, ?, ?, 0, ?, ?)",
                {name, number(userId), m_options.startingGold, number(time), outOfGoldSince}))
            return Creation::Made;
        // Another host made this account, or took this user id, at the same moment.
        return lostARace(m_statementError, m_sqlite) ? Creation::LostRace : Creation::Failed;
    }

    // An account out of gold for the refill time gets the starting gold back. The
    // condition is in the statement, so gold another host settled meanwhile stays.
    bool refillWhenDue(const QString& name) {
        const std::int64_t dueBefore = now() - std::int64_t{m_options.refillHours} * kSecondsAnHour;
        QSqlQuery query;
        return run(query,
                   "UPDATE accounts SET gold = ?, out_of_gold_since = NULL"
                   " WHERE name = ? AND gold <= 0 AND out_of_gold_since <= ?",
                   {m_options.startingGold, name, number(dueBefore)});
    }

    // Each person's gold and hands played, then the hand's row, in one transaction
    // (left open on failure: `settle` rolls it back).
    bool settleOnce(const Settlement& settlement) {
        QSqlDatabase db = database();
        if (!db.transaction()) {
            m_statementError = db.lastError();
            return false;
        }
        const std::int64_t time = now();
        for (const Settlement::SeatResult& seat : settlement.seats) {
            if (!seat.account.isEmpty() && !settleAccount(seat, time)) return false;
        }
        QSqlQuery query;
        if (!run(query, "SELECT COALESCE(MAX(id), 0) FROM settled_hands", {}) || !query.next()) return false;
        const std::int64_t id = query.value(0).toLongLong() + 1;
        QVariantList row = {number(id), m_options.hostId, settlement.table, settlement.hand, number(time)};
        for (const Settlement::SeatResult& seat : settlement.seats) {
            row << (seat.account.isEmpty() ? noText() : QVariant(seat.account)) << seat.goldChange;
        }
        if (!run(query,
                 "INSERT INTO settled_hands (id, host, table_number, hand, settled_at,"
                 " seat1_account, seat1_change, seat2_account, seat2_change,"
                 " seat3_account, seat3_change, seat4_account, seat4_change)"
                 " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                 row))
            return false;
        if (!db.commit()) {
            m_statementError = db.lastError();
            return false;
        }
        return true;
    }

    // The gold the table settled, one hand more, and the time the gold ran out.
    bool settleAccount(const Settlement::SeatResult& seat, std::int64_t time) {
        QSqlQuery query;
        const bool ran =
            seat.goldAfter > 0
                ? run(query,
                      "UPDATE accounts SET gold = ?, hands_played = hands_played + 1, out_of_gold_since = NULL"
                      " WHERE name = ?",
                      {seat.goldAfter, seat.account})
                : run(query,
                      "UPDATE accounts SET gold = ?, hands_played = hands_played + 1,"
                      " out_of_gold_since = COALESCE(out_of_gold_since, ?) WHERE name = ?",
                      {seat.goldAfter, number(time), seat.account});
        if (!ran) return false;
        if (query.numRowsAffected() != 1) {
            m_statementError = QSqlError(QString(), QStringLiteral("no account ") + seat.account);
            return false;
        }
        return true;
    }

    QString m_connection;
    StoreOptions m_options;
    bool m_sqlite = false;
    QSqlError m_statementError;
    QString m_error;
};

} // namespace

std::unique_ptr<HostStore> HostStore::open(const StoreOptions& options, QString* error) {
    const QString connection = nextConnectionName();
    if (!openDatabase(options.database, connection, error)) return nullptr;
    auto store = std::make_unique<SqlHostStore>(connection, options);
    if (!store->createTables()) {
        if (error) *error = shownDatabase(options.database) + QStringLiteral(": ") + store->lastError();
        return nullptr;
    }
    return store;
}

QString HostStore::defaultDatabase(const QString& dataFolder) {
    return dataFolder + QStringLiteral("/accounts.sqlite");
}

} // namespace tablehost
