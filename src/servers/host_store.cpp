#include "servers/host_store.h"

#include "servers/host_database.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>
#include <QVariant>

#include <list>

namespace tablehost {
namespace {

// Every statement runs unchanged on SQLite and on PostgreSQL: the types both know,
// "?" for each value (bound, never written into the text), no automatic keys.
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
    // The last user id and hand id given. A transaction that takes the next one
    // holds the row until it ends: hosts settling at once take turns, and no two
    // get one id.
    "CREATE TABLE IF NOT EXISTS counters ("
    " name TEXT PRIMARY KEY,"
    " value BIGINT NOT NULL)",
};

constexpr char kUserIdCounter[] = "user id";
constexpr char kHandCounter[] = "hand";
// The first account's user id is one more.
constexpr std::int64_t kUserIdsBefore = 100000;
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

// One transaction: begun when made, rolled back at its end unless committed. Its
// statements live as long as it does (PostgreSQL frees no statement inside a
// transaction that a failed statement broke off).
class Transaction {
public:
    explicit Transaction(QSqlDatabase db) : m_db(std::move(db)) { m_begun = m_db.transaction(); }
    ~Transaction() {
        if (m_begun && !m_committed) m_db.rollback();
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool begun() const { return m_begun; }
    // A statement of this transaction.
    QSqlQuery& query() { return m_queries.emplace_back(m_db); }
    bool commit() { return m_committed = m_db.commit(); }
    QSqlError error() const { return m_db.lastError(); }

private:
    QSqlDatabase m_db;
    bool m_begun = false;
    bool m_committed = false;
    std::list<QSqlQuery> m_queries; // freed after the rollback
};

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
            for (const auto& [counter, start] :
                 {std::pair{kUserIdCounter, kUserIdsBefore}, std::pair{kHandCounter, std::int64_t{0}}}) {
                QSqlQuery query(database());
                made =
                    made && run(query, "INSERT INTO counters (name, value) VALUES (?, ?) ON CONFLICT (name) DO NOTHING",
                                {QString::fromLatin1(counter), number(start)});
            }
            // Two hosts that make the tables of a new PostgreSQL database at once race.
            if (made || !lostARace(m_statementError, m_sqlite))
                return made || fail(QStringLiteral("cannot make the tables"));
        }
        return fail(QStringLiteral("cannot make the tables"));
    }

    std::optional<Account> login(const QString& name) override {
        for (int attempt = 0; attempt < kAttempts; ++attempt) {
            QSqlQuery query(database());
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
        QSqlQuery query(database());
        if (run(query, "INSERT INTO seat_locks (account, host, since) VALUES (?, ?, ?)",
                {name, m_options.hostId, number(now())}))
            return true;
        // Another table's row is the answer, not a failure.
        QSqlQuery held(database());
        if (!run(held, "SELECT host FROM seat_locks WHERE account = ?", {name}) || !held.next())
            fail(QStringLiteral("cannot lock account ") + name);
        return false;
    }

    void unlock(const QString& name) override {
        QSqlQuery query(database());
        if (!run(query, "DELETE FROM seat_locks WHERE account = ? AND host = ?", {name, m_options.hostId}))
            fail(QStringLiteral("cannot unlock account ") + name);
    }

    void unlockAll() override {
        QSqlQuery query(database());
        if (!run(query, "DELETE FROM seat_locks WHERE host = ?", {m_options.hostId}))
            fail(QStringLiteral("cannot unlock the accounts of ") + m_options.hostId);
    }

    bool settle(const Settlement& settlement) override {
        for (int attempt = 0; attempt < kAttempts; ++attempt) {
            if (settleOnce(settlement)) return true;
            if (!lostARace(m_statementError, m_sqlite)) break;
        }
        return fail(QStringLiteral("cannot settle hand %1 at table %2").arg(settlement.hand).arg(settlement.table));
    }

    std::vector<Account> accounts() override {
        QSqlQuery query(database());
        if (!run(query, "SELECT name, user_id, gold, hands_played FROM accounts ORDER BY user_id", {})) {
            fail(QStringLiteral("cannot read the accounts"));
            return {};
        }
        std::vector<Account> all;
        while (query.next()) all.push_back(accountFrom(query));
        return all;
    }

    int settledHands() override {
        QSqlQuery query(database());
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
        QSqlQuery query(database());
        if (!run(query, "SELECT name, user_id, gold, hands_played FROM accounts WHERE name = ?", {name}) ||
            !query.next())
            return failed(QStringLiteral("cannot read account ") + name);
        return accountFrom(query);
    }

    // The next value of a counter, inside `transaction` (which holds the counter's
    // row until it ends); 0 when it fails.
    std::int64_t takeNext(Transaction& transaction, const char* counter) {
        const QString name = QString::fromLatin1(counter);
        if (!run(transaction.query(), "UPDATE counters SET value = value + 1 WHERE name = ?", {name})) return 0;
        QSqlQuery& query = transaction.query();
        if (!run(query, "SELECT value FROM counters WHERE name = ?", {name})) return 0;
        if (!query.next()) {
            m_statementError = QSqlError(QString(), QStringLiteral("no counter ") + name);
            return 0;
        }
        return query.value(0).toLongLong();
    }

    // A new account with the next user id and the starting gold.
    Creation createAccount(const QString& name) {
        Transaction transaction(database());
        if (!transaction.begun()) {
            m_statementError = transaction.error();
            return Creation::Failed;
        }
        const std::int64_t userId = takeNext(transaction, kUserIdCounter);
        if (userId == 0) return Creation::Failed;
        const std::int64_t time = now();
        const QVariant outOfGoldSince = m_options.startingGold > 0 ? noNumber() : number(time);
        const bool made = run(transaction.query(),
                              "INSERT INTO accounts (name, user_id, gold, hands_played, last_seen, out_of_gold_since)"
                              " VALUES (?, ?, ?, 0, ?, ?)",
                              {name, number(userId), m_options.startingGold, number(time), outOfGoldSince});
        if (made && transaction.commit()) return Creation::Made;
        if (made) m_statementError = transaction.error();
        // Another host made this account at the same moment: it is there to read.
        return lostARace(m_statementError, m_sqlite) ? Creation::LostRace : Creation::Failed;
    }

    // An account out of gold for the refill time gets the starting gold back. The
    // condition is in the statement, so gold another host settled meanwhile stays.
    bool refillWhenDue(const QString& name) {
        const std::int64_t dueBefore = now() - std::int64_t{m_options.refillHours} * kSecondsAnHour;
        QSqlQuery query(database());
        return run(query,
                   "UPDATE accounts SET gold = ?, out_of_gold_since = NULL"
                   " WHERE name = ? AND gold <= 0 AND out_of_gold_since <= ?",
                   {m_options.startingGold, name, number(dueBefore)});
    }

    // The hand's id, each person's gold and hands played, and the hand's row, in one
    // transaction (rolled back when a step fails).
    bool settleOnce(const Settlement& settlement) {
        Transaction transaction(database());
        if (!transaction.begun()) {
            m_statementError = transaction.error();
            return false;
        }
        const std::int64_t id = takeNext(transaction, kHandCounter);
        if (id == 0) return false;
        const std::int64_t time = now();
        for (const Settlement::SeatResult& seat : settlement.seats) {
            if (!seat.account.isEmpty() && !settleAccount(transaction, seat, time)) return false;
        }
        QVariantList row = {number(id), m_options.hostId, settlement.table, settlement.hand, number(time)};
        for (const Settlement::SeatResult& seat : settlement.seats) {
            row << (seat.account.isEmpty() ? noText() : QVariant(seat.account)) << seat.goldChange;
        }
        if (!run(transaction.query(),
                 "INSERT INTO settled_hands (id, host, table_number, hand, settled_at,"
                 " seat1_account, seat1_change, seat2_account, seat2_change,"
                 " seat3_account, seat3_change, seat4_account, seat4_change)"
                 " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                 row))
            return false;
        if (!transaction.commit()) {
            m_statementError = transaction.error();
            return false;
        }
        return true;
    }

    // The gold the table settled, one hand more, and the time the gold ran out.
    bool settleAccount(Transaction& transaction, const Settlement::SeatResult& seat, std::int64_t time) {
        QSqlQuery& query = transaction.query();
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
