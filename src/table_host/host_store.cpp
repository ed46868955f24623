#include "table_host/host_store.h"

#include "table_host/host_database.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>
#include <QThread>
#include <QVariant>

#include <algorithm>
#include <libpq-fe.h>
#include <list>

namespace tablehost {
namespace {

// The layout this host writes. A store without the layout table but with the
// tables below is of layout 1 (the first release); a store of an earlier layout is
// brought up to date at open.
constexpr int kLayout = 3;

// The statements run on SQLite and on PostgreSQL: the types both know, "?" for each
// value (bound, never written into the text). Where the two differ (where ids come
// from), the statement is given for each.
constexpr const char* kTables[] = {
    "CREATE TABLE IF NOT EXISTS accounts ("
    " name TEXT PRIMARY KEY,"
    " user_id BIGINT NOT NULL UNIQUE,"
    " gold DOUBLE PRECISION NOT NULL,"
    " hands_played BIGINT NOT NULL,"
    " last_seen BIGINT NOT NULL,"
    // When the gold ran out (seconds since the epoch); NULL while there is gold.
    " out_of_gold_since BIGINT)",
    // `host` is the run that settled the hand: with the table and the hand, its key.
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
    // Which run seats an account: one row an account, so two hosts can't both insert
    // it. `renewed` is when the run last refreshed its lease (its own clock, for the
    // operator); `expires` is when the lease ends, by the database's clock: written
    // by the database as its time plus three of the holder's periods.
    "CREATE TABLE IF NOT EXISTS seat_locks ("
    " account TEXT PRIMARY KEY,"
    " host TEXT NOT NULL,"
    " since BIGINT NOT NULL,"
    " renewed BIGINT,"
    " expires DOUBLE PRECISION)",
};
// The settlement's key, unique in the database itself: a second insert of a hand is refused.
constexpr char kHandKeyIndex[] =
    "CREATE UNIQUE INDEX IF NOT EXISTS settled_hands_unique_key ON settled_hands (host, table_number, hand)";
// The highest id of a hand whose key another row has too (NULL: none).
constexpr char kLastHandBookedTwice[] =
    "SELECT MAX(id) FROM settled_hands s WHERE EXISTS (SELECT 1 FROM settled_hands t WHERE t.host = s.host"
    " AND t.table_number = s.table_number AND t.hand = s.hand AND t.id <> s.id)";
// Layout 2's index of the same columns, not unique.
constexpr char kOldHandKeyIndex[] = "DROP INDEX IF EXISTS settled_hands_key";
constexpr char kLayoutTable[] = "CREATE TABLE IF NOT EXISTS store_layout (version INTEGER NOT NULL)";

// What each table of layout 1 holds; a table that lacks any of it is another program's.
constexpr const char* kFirstLayoutProbes[] = {
    "SELECT name, user_id, gold, hands_played, last_seen, out_of_gold_since FROM accounts WHERE 1 = 0",
    ("SELECT id, host, table_number, hand, settled_at, seat1_account, seat1_change, seat2_account,"
     " seat2_change, seat3_account, seat3_change, seat4_account, seat4_change FROM settled_hands WHERE 1 = 0"),
    "SELECT account, host, since FROM seat_locks WHERE 1 = 0",
};
constexpr char kLeaseProbe[] = "SELECT renewed FROM seat_locks WHERE 1 = 0";
constexpr char kExpiryProbe[] = "SELECT expires FROM seat_locks WHERE 1 = 0";

// The database's own time, seconds since the epoch: leases are judged by it alone.
constexpr char kDatabaseNowSqlite[] = "((julianday('now') - 2440587.5) * 86400.0)";
constexpr char kDatabaseNowPostgres[] = "CAST(EXTRACT(EPOCH FROM clock_timestamp()) AS DOUBLE PRECISION)";
// The larger of two values, in each database's words.
constexpr char kLargerSqlite[] = "MAX";
constexpr char kLargerPostgres[] = "GREATEST";

// PostgreSQL gives ids from sequences (no row every settlement would hold); each
// starts past the highest id in use, so a store of layout 1 goes on from its ids.
constexpr const char* kSequences[] = {
    "CREATE SEQUENCE IF NOT EXISTS account_user_ids",
    "CREATE SEQUENCE IF NOT EXISTS settled_hand_ids",
    "SELECT setval('account_user_ids', m + 1, false) FROM (SELECT COALESCE(MAX(user_id), 100000) AS m FROM accounts) t",
    "SELECT setval('settled_hand_ids', m + 1, false) FROM (SELECT COALESCE(MAX(id), 0) AS m FROM settled_hands) t",
};
// SQLite writes one transaction at a time: the next id is read in the insert itself.
constexpr char kNextUserIdSqlite[] = "(SELECT COALESCE(MAX(user_id), 100000) + 1 FROM accounts)";
constexpr char kNextUserIdPostgres[] = "nextval('account_user_ids')";
constexpr char kNextHandIdSqlite[] = "(SELECT COALESCE(MAX(id), 0) + 1 FROM settled_hands)";
constexpr char kNextHandIdPostgres[] = "nextval('settled_hand_ids')";

// Two hosts that make or bring up to date one store at once race: the loser tries again.
constexpr int kLayoutAttempts = 10;
constexpr int kLayoutPauseMs = 100;
// An account made by another host at the same moment is read on the next attempt.
constexpr int kLoginAttempts = 3;
constexpr std::int64_t kSecondsAnHour = 3600;
constexpr int kMissedPeriods = 3;
// The pause before a failed connection is opened again: doubled at each failure.
constexpr qint64 kFirstReopenMs = 500;
constexpr qint64 kLastReopenMs = 8000;

QVariant number(std::int64_t value) { return QVariant(static_cast<qlonglong>(value)); }
QVariant noNumber() { return QVariant(QMetaType::fromType<qlonglong>()); }
QVariant noText() { return QVariant(QMetaType::fromType<QString>()); }

QString describe(const QSqlError& error) {
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    return text.simplified();
}

// A failure another host's statement caused at the same moment: a key it inserted
// first, a database it kept busy, a transaction the server broke off, a table or
// column it made first. SQLite gives its extended result codes (the primary code in
// the low byte), PostgreSQL its SQL states.
bool lostARace(const QSqlError& error, bool sqlite) {
    const QString code = error.nativeErrorCode();
    if (sqlite) {
        constexpr int kBusy = 5, kLocked = 6, kConstraint = 19;
        const int primary = code.toInt() & 0xff;
        return primary == kBusy || primary == kLocked || primary == kConstraint ||
               describe(error).contains(QLatin1String("duplicate column"));
    }
    static const QSet<QString> raced = {QStringLiteral("23505"), QStringLiteral("40001"), QStringLiteral("40P01"),
                                        QStringLiteral("42P07"), QStringLiteral("42701"), QStringLiteral("55P03")};
    return raced.contains(code);
}

// Another host inserted the same key first (and committed it): the row is there to read.
bool insertedFirst(const QSqlError& error, bool sqlite) {
    constexpr int kConstraint = 19;
    return sqlite ? (error.nativeErrorCode().toInt() & 0xff) == kConstraint
                  : error.nativeErrorCode() == QLatin1String("23505");
}

// One transaction: begun when made, rolled back at its end unless committed. Its
// statements live as long as it does (PostgreSQL frees no statement inside a
// transaction that a failed statement broke off). On SQLite it takes the write lock
// at its start, so it never fails half-way for another host's write.
class Transaction {
public:
    Transaction(QSqlDatabase db, bool sqlite) : m_db(std::move(db)), m_sqlite(sqlite) {
        if (!m_sqlite) {
            m_begun = m_db.transaction();
            if (!m_begun) m_error = m_db.lastError();
            return;
        }
        QSqlQuery begin(m_db);
        m_begun = begin.exec(QStringLiteral("BEGIN IMMEDIATE"));
        if (!m_begun) m_error = begin.lastError();
    }
    ~Transaction() {
        if (!m_begun || m_committed) return;
        for (QSqlQuery& query : m_queries) query.finish();
        if (!m_sqlite) {
            m_db.rollback();
            return;
        }
        QSqlQuery rollback(m_db);
        rollback.exec(QStringLiteral("ROLLBACK"));
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool begun() const { return m_begun; }
    // A statement of this transaction.
    QSqlQuery& query() { return m_queries.emplace_back(m_db); }
    bool commit() {
        for (QSqlQuery& query : m_queries) query.finish();
        if (!m_sqlite) {
            m_committed = m_db.commit();
            if (!m_committed) m_error = m_db.lastError();
            return m_committed;
        }
        QSqlQuery commit(m_db);
        m_committed = commit.exec(QStringLiteral("COMMIT"));
        if (!m_committed) m_error = commit.lastError();
        return m_committed;
    }
    QSqlError error() const { return m_error; }

private:
    QSqlDatabase m_db;
    bool m_sqlite = false;
    bool m_begun = false;
    bool m_committed = false;
    QSqlError m_error;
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
        if (m_options.hostId.isEmpty()) m_options.hostId = newRunId();
        m_options.leaseSeconds = std::max(1, m_options.leaseSeconds);
        m_sqlite = database().driverName() == QLatin1String("QSQLITE");
        announceSocket();
    }

    ~SqlHostStore() override {
        closeDatabase();
        QSqlDatabase::removeDatabase(m_connection);
    }

    // Makes the tables of an empty store, brings one of an earlier layout up to date,
    // and refuses one that is not this host's or of a newer layout.
    bool prepareLayout() {
        for (int attempt = 0; attempt < kLayoutAttempts; ++attempt) {
            if (attempt > 0) QThread::msleep(kLayoutPauseMs);
            const int found = readLayout();
            if (found == kRefused) return false;
            if (found == kLayout) return true;
            if (writeLayout(found)) return true;
            if (!lostARace(m_statementError, m_sqlite)) return fail(QStringLiteral("cannot make the tables"));
        }
        return fail(QStringLiteral("cannot make the tables"));
    }

    std::optional<Account> login(const QString& name) override {
        if (!ensureOpen()) return failed(QStringLiteral("cannot read account ") + name);
        const std::optional<Account> account = loginOnce(name);
        if (!account) noteFailure();
        return account;
    }

    bool lock(const QString& name) override {
        m_error.clear();
        if (!ensureOpen()) return fail(QStringLiteral("cannot lock account ") + name);
        const std::int64_t time = now();
        // Only a lease past its own expiry, by the database's clock, is free.
        QSqlQuery expired(database());
        if (!run(expired,
                 QStringLiteral("DELETE FROM seat_locks WHERE account = ? AND expires < %1").arg(databaseNow()),
                 {name}))
            return failedWrite(QStringLiteral("cannot lock account ") + name);
        QSqlQuery query(database());
        if (run(query,
                QStringLiteral(
                    "INSERT INTO seat_locks (account, host, since, renewed, expires) VALUES (?, ?, ?, ?, %1)")
                    .arg(expiry()),
                {name, m_options.hostId, number(time), number(time)}))
            return true;
        // Another table's row is the answer, not a failure.
        QSqlQuery held(database());
        if (!run(held, "SELECT host FROM seat_locks WHERE account = ?", {name}) || !held.next())
            return failedWrite(QStringLiteral("cannot lock account ") + name);
        return false;
    }

    bool unlock(const QString& name) override {
        if (!ensureOpen()) return fail(QStringLiteral("cannot unlock account ") + name);
        QSqlQuery query(database());
        if (!run(query, "DELETE FROM seat_locks WHERE account = ? AND host = ?", {name, m_options.hostId}))
            return failedWrite(QStringLiteral("cannot unlock account ") + name);
        return true;
    }

    bool unlockAll() override {
        if (!ensureOpen()) return fail(QStringLiteral("cannot unlock the accounts of this run"));
        QSqlQuery query(database());
        if (!run(query, "DELETE FROM seat_locks WHERE host = ?", {m_options.hostId}))
            return failedWrite(QStringLiteral("cannot unlock the accounts of this run"));
        return true;
    }

    std::optional<QStringList> renewLeases() override {
        const QString what = QStringLiteral("cannot refresh this run's seat leases");
        if (!ensureOpen()) return failed<QStringList>(what);
        QSqlQuery renew(database());
        if (!run(renew, QStringLiteral("UPDATE seat_locks SET renewed = ?, expires = %1 WHERE host = ?").arg(expiry()),
                 {number(now()), m_options.hostId})) {
            failedWrite(what);
            return std::nullopt;
        }
        QSqlQuery held(database());
        if (!run(held, "SELECT account FROM seat_locks WHERE host = ? ORDER BY account", {m_options.hostId})) {
            failedWrite(what);
            return std::nullopt;
        }
        QStringList accounts;
        while (held.next()) accounts << held.value(0).toString();
        return accounts;
    }

    int leaseSeconds() const override { return m_options.leaseSeconds; }

    bool settle(const Settlement& settlement) override {
        const QString what =
            QStringLiteral("cannot settle hand %1 at table %2").arg(settlement.hand).arg(settlement.table);
        if (!ensureOpen()) return fail(what);
        if (settleOnce(settlement)) return true;
        noteFailure();
        return fail(what);
    }

    std::vector<Account> accounts() override {
        m_error.clear();
        if (!ensureOpen()) {
            fail(QStringLiteral("cannot read the accounts"));
            return {};
        }
        QSqlQuery query(database());
        if (!run(query, "SELECT name, user_id, gold, hands_played FROM accounts ORDER BY user_id", {})) {
            fail(QStringLiteral("cannot read the accounts"));
            noteFailure();
            return {};
        }
        std::vector<Account> all;
        while (query.next()) all.push_back(accountFrom(query));
        return all;
    }

    bool takesWrites() override {
        m_error.clear();
        Transaction transaction(database(), m_sqlite);
        if (!transaction.begun()) m_statementError = transaction.error();
        // A row's own value written back, and rolled back with the transaction.
        else if (run(transaction.query(), "UPDATE store_layout SET version = version", {}))
            return true;
        // Another host writing at that moment: the store takes writes.
        return lostARace(m_statementError, m_sqlite) || fail(QStringLiteral("the store takes no writes"));
    }

    int settledHands() override {
        QSqlQuery query(database());
        if (!ensureOpen() || !run(query, "SELECT COUNT(*) FROM settled_hands", {}) || !query.next()) {
            fail(QStringLiteral("cannot read the settled hands"));
            return 0;
        }
        return query.value(0).toInt();
    }

    QString lastError() const override { return m_error; }
    QStringList unbooked() const override { return m_unbooked; }

private:
    enum class Creation { Made, LostRace, Failed };
    static constexpr int kRefused = -1;

    QSqlDatabase database() const { return QSqlDatabase::database(m_connection, false); }

    std::int64_t now() const { return m_options.now ? m_options.now() : QDateTime::currentSecsSinceEpoch(); }
    const char* pick(const char* sqlite, const char* postgres) const { return m_sqlite ? sqlite : postgres; }
    QString databaseNow() const { return QLatin1String(pick(kDatabaseNowSqlite, kDatabaseNowPostgres)); }
    // A lease's end as the database writes it: its time plus three of this run's periods.
    QString expiry() const {
        return QStringLiteral("(%1 + %2)").arg(databaseNow()).arg(kMissedPeriods * m_options.leaseSeconds);
    }

    // Runs one statement with `values` bound to its "?" in order (one without values
    // as it is: PostgreSQL prepares no table definition). False when it fails, its
    // error kept for `fail`.
    bool run(QSqlQuery& query, const QString& statement, const QVariantList& values) {
        query.setForwardOnly(true);
        if (values.isEmpty()) {
            if (query.exec(statement)) return true;
            m_statementError = query.lastError();
            return false;
        }
        if (!query.prepare(statement)) {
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
    bool run(QSqlQuery& query, const char* statement, const QVariantList& values) {
        return run(query, QString::fromLatin1(statement), values);
    }

    bool fail(const QString& what) {
        m_error = what + QStringLiteral(": ") + describe(m_statementError);
        return false;
    }
    template <typename Value = Account> std::optional<Value> failed(const QString& what) {
        fail(what);
        return std::nullopt;
    }
    // A write that failed: the connection is looked at before the reason is kept.
    bool failedWrite(const QString& what) {
        fail(what);
        noteFailure();
        return false;
    }

    // The PostgreSQL connection's socket, to whoever may end a statement without an answer.
    void announceSocket() {
        if (m_sqlite || !m_options.onSocket) return;
        const QVariant handle = database().driver()->handle();
        int socket = -1;
        // The driver's handle is named by the type's own name (the compiler's, with
        // the typedef resolved) or by its typedef's: either is libpq's connection.
        const char* type = handle.isValid() ? handle.typeName() : nullptr;
        if (type && (qstrcmp(type, "PGconn*") == 0 || qstrcmp(type, "pg_conn*") == 0))
            if (PGconn* connection = *static_cast<PGconn* const*>(handle.constData())) socket = PQsocket(connection);
        m_options.onSocket(socket);
    }
    // Closes the connection, its socket first taken back from whoever may shut it down.
    void closeDatabase() {
        if (!m_sqlite && m_options.onSocket) m_options.onSocket(-1);
        database().close();
    }

    // A PostgreSQL connection that the server closed or that failed answers nothing:
    // it is closed, and opened again by the next call once the pause is over.
    void noteFailure() {
        if (m_sqlite || m_broken) return;
        QSqlQuery ping(database());
        if (ping.exec(QStringLiteral("SELECT 1"))) return;
        ping.finish();
        closeDatabase();
        m_broken = true;
        m_reopenDelayMs = 0;
        m_sinceFailure.start();
    }

    // True when the connection is usable, opened again when it had failed and the
    // pause since is over; false (the reason kept for `fail`) while the store is out.
    bool ensureOpen() {
        if (!m_broken) return true;
        if (m_sinceFailure.elapsed() < m_reopenDelayMs) {
            m_statementError =
                QSqlError(QString(), QStringLiteral("the database is out (opened again within %1 s)")
                                         .arg((m_reopenDelayMs - m_sinceFailure.elapsed() + 999) / 1000));
            return false;
        }
        QSqlDatabase db = database();
        if (db.open()) {
            m_broken = false;
            announceSocket();
            return true;
        }
        m_statementError = db.lastError();
        db.close();
        m_reopenDelayMs = std::clamp(m_reopenDelayMs * 2, kFirstReopenMs, kLastReopenMs);
        m_sinceFailure.start();
        return false;
    }

    // The layout as found (0: an empty store; kRefused): a table of this host's
    // missing a column its layout has, a known table without the layout's, or a
    // layout newer than this host's is refused.
    int readLayout() {
        QStringList tables = database().tables();
        for (QString& table : tables) table = table.section(u'.', -1).toLower();
        if (tables.contains(QStringLiteral("store_layout"))) {
            QSqlQuery query(database());
            if (!run(query, "SELECT MAX(version) FROM store_layout", {}) || !query.next()) {
                fail(QStringLiteral("not this host's store (its layout cannot be read)"));
                return kRefused;
            }
            const int version = query.value(0).toInt();
            if (version > kLayout) {
                m_error = QStringLiteral("a store of a newer orvane-host (layout %1; this one knows layouts up to %2)")
                              .arg(version)
                              .arg(kLayout);
                return kRefused;
            }
            if (version < 2 || !probe(kFirstLayoutProbes) || !probe({kLeaseProbe}) ||
                (version >= 3 && !probe({kExpiryProbe})))
                return refused(QStringLiteral("holds tables that are not this host's"));
            return version;
        }
        const bool any = tables.contains(QStringLiteral("accounts")) ||
                         tables.contains(QStringLiteral("settled_hands")) ||
                         tables.contains(QStringLiteral("seat_locks"));
        if (!any) return 0;
        if (!probe(kFirstLayoutProbes)) return refused(QStringLiteral("holds tables that are not this host's"));
        return 1;
    }
    int refused(const QString& why) {
        fail(QStringLiteral("not this host's store: it ") + why);
        return kRefused;
    }

    // True when each statement runs (each table has each column named).
    template <typename Statements> bool probe(const Statements& statements) {
        for (const char* statement : statements) {
            QSqlQuery query(database());
            if (!run(query, statement, {})) return false;
        }
        return true;
    }
    bool probe(std::initializer_list<const char*> statements) {
        return probe<std::initializer_list<const char*>>(statements);
    }

    // The tables of the current layout in one transaction: made (`from` 0), or those
    // of an earlier layout given what the later ones add: layout 2 the leases' time,
    // the hands' key and the sequences; layout 3 the leases' expiry by the
    // database's clock and the key unique.
    bool writeLayout(int from) {
        Transaction transaction(database(), m_sqlite);
        if (!transaction.begun()) {
            m_statementError = transaction.error();
            return false;
        }
        // Another host may have done it since the layout was read.
        QSqlQuery& version = transaction.query();
        if (!run(transaction.query(), kLayoutTable, {}) ||
            !run(version, "SELECT COALESCE(MAX(version), 0) FROM store_layout", {}) || !version.next())
            return false;
        if (version.value(0).toInt() > from) return true;
        QStringList statements;
        if (from == 0)
            for (const char* table : kTables) statements << QString::fromLatin1(table);
        if (from == 1) statements << QStringLiteral("ALTER TABLE seat_locks ADD COLUMN renewed BIGINT");
        if (from == 1 || from == 2) {
            statements << QStringLiteral("ALTER TABLE seat_locks ADD COLUMN expires DOUBLE PRECISION")
                       << QString::fromLatin1(kOldHandKeyIndex);
        }
        QString handKey = QString::fromLatin1(kHandKeyIndex);
        if (from > 0) {
            // An earlier layout may hold a hand booked twice (its key was not unique):
            // every row is kept, and the key is unique from the rows after it.
            QSqlQuery twice(database());
            if (!run(twice, kLastHandBookedTwice, {}) || !twice.next()) return false;
            if (!twice.value(0).isNull()) handKey += QStringLiteral(" WHERE id > %1").arg(twice.value(0).toLongLong());
        }
        statements << handKey;
        if (!m_sqlite && from < 2)
            for (const char* sequence : kSequences) statements << QString::fromLatin1(sequence);
        for (const QString& statement : statements) {
            if (!run(transaction.query(), statement, {})) return false;
        }
        // A lease of an earlier layout lives three periods from now.
        if (from > 0 &&
            !run(transaction.query(), QStringLiteral("UPDATE seat_locks SET renewed = ?, expires = %1").arg(expiry()),
                 {number(now())}))
            return false;
        const char* record =
            from < 2 ? "INSERT INTO store_layout (version) VALUES (?)" : "UPDATE store_layout SET version = ?";
        if (!run(transaction.query(), record, {kLayout})) return false;
        if (transaction.commit()) return true;
        m_statementError = transaction.error();
        return false;
    }

    static Account accountFrom(const QSqlQuery& query) {
        Account account;
        account.name = query.value(0).toString();
        account.userId = static_cast<double>(query.value(1).toLongLong());
        account.gold = query.value(2).toDouble();
        account.handsPlayed = query.value(3).toLongLong();
        return account;
    }

    std::optional<Account> loginOnce(const QString& name) {
        for (int attempt = 0; attempt < kLoginAttempts; ++attempt) {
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

    std::optional<Account> readAccount(const QString& name) {
        QSqlQuery query(database());
        if (!run(query, "SELECT name, user_id, gold, hands_played FROM accounts WHERE name = ?", {name}) ||
            !query.next())
            return failed(QStringLiteral("cannot read account ") + name);
        return accountFrom(query);
    }

    // A new account with the next user id and the starting gold.
    Creation createAccount(const QString& name) {
        const std::int64_t time = now();
        const QVariant outOfGoldSince = m_options.startingGold > 0 ? noNumber() : number(time);
        QSqlQuery query(database());
        const QString statement =
            QStringLiteral("INSERT INTO accounts (name, user_id, gold, hands_played, last_seen, out_of_gold_since)"
                           " VALUES (?, %1, ?, 0, ?, ?)")
                .arg(QLatin1String(pick(kNextUserIdSqlite, kNextUserIdPostgres)));
        if (run(query, statement, {name, m_options.startingGold, number(time), outOfGoldSince})) return Creation::Made;
        // Another host made this account at the same moment: it is there to read. (A
        // busy file is a failed login: the host's thread waits no longer.)
        return insertedFirst(m_statementError, m_sqlite) ? Creation::LostRace : Creation::Failed;
    }

    // An account out of gold for the refill time gets the starting gold back. One
    // found without gold and without the time it ran out (set so by hand) starts its
    // time now. The conditions are in the statements, so gold another host settled
    // meanwhile stays.
    bool refillWhenDue(const QString& name) {
        const std::int64_t time = now();
        const std::int64_t dueBefore = time - std::int64_t{m_options.refillHours} * kSecondsAnHour;
        QSqlQuery start(database());
        QSqlQuery refill(database());
        return run(start,
                   "UPDATE accounts SET out_of_gold_since = ?"
                   " WHERE name = ? AND gold <= 0 AND out_of_gold_since IS NULL",
                   {number(time), name}) &&
               run(refill,
                   "UPDATE accounts SET gold = ?, out_of_gold_since = NULL"
                   " WHERE name = ? AND gold <= 0 AND out_of_gold_since <= ?",
                   {m_options.startingGold, name, number(dueBefore)});
    }

    // The hand's row, then each person's gold change and hands played, in one
    // transaction (rolled back when a step fails). A hand whose key is there already
    // was saved by an earlier try whose answer was lost: the database refuses the
    // row, and nothing is booked again.
    bool settleOnce(const Settlement& settlement) {
        m_unbooked.clear();
        Transaction transaction(database(), m_sqlite);
        if (!transaction.begun()) {
            m_statementError = transaction.error();
            return false;
        }
        const std::int64_t time = now();
        QVariantList row = {m_options.hostId, settlement.table, settlement.hand, number(time)};
        for (const Settlement::SeatResult& seat : settlement.seats) {
            row << (seat.account.isEmpty() ? noText() : QVariant(seat.account)) << seat.goldChange;
        }
        const QString insert = QStringLiteral("INSERT INTO settled_hands (id, host, table_number, hand, settled_at,"
                                              " seat1_account, seat1_change, seat2_account, seat2_change,"
                                              " seat3_account, seat3_change, seat4_account, seat4_change)"
                                              " VALUES (%1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                                   .arg(QLatin1String(pick(kNextHandIdSqlite, kNextHandIdPostgres)));
        if (!run(transaction.query(), insert, row)) return insertedFirst(m_statementError, m_sqlite);
        for (const Settlement::SeatResult& seat : settlement.seats) {
            if (!seat.account.isEmpty() && !settleAccount(transaction, seat, time)) return false;
        }
        if (!transaction.commit()) {
            m_statementError = transaction.error();
            return false;
        }
        return true;
    }

    // The seat's change booked on the gold the account has (never below 0), one hand
    // more, and the time the gold ran out; nothing while another run holds the
    // account's lease (it sits at another host's table now).
    bool settleAccount(Transaction& transaction, const Settlement::SeatResult& seat, std::int64_t time) {
        QSqlQuery& query = transaction.query();
        const QString statement =
            QStringLiteral("UPDATE accounts SET gold = %1(0, gold + ?), hands_played = hands_played + 1,"
                           " out_of_gold_since = CASE WHEN gold + ? > 0 THEN NULL ELSE COALESCE(out_of_gold_since, ?)"
                           " END WHERE name = ? AND NOT EXISTS"
                           " (SELECT 1 FROM seat_locks WHERE account = ? AND host <> ?)")
                .arg(QLatin1String(pick(kLargerSqlite, kLargerPostgres)));
        if (!run(query, statement,
                 {seat.goldChange, seat.goldChange, number(time), seat.account, seat.account, m_options.hostId}))
            return false;
        if (query.numRowsAffected() == 1) return true;
        QSqlQuery& known = transaction.query();
        if (!run(known, "SELECT COUNT(*) FROM accounts WHERE name = ?", {seat.account}) || !known.next()) return false;
        if (known.value(0).toInt() == 0) {
            m_statementError = QSqlError(QString(), QStringLiteral("no account ") + seat.account);
            return false;
        }
        m_unbooked << seat.account;
        return true;
    }

    QString m_connection;
    StoreOptions m_options;
    // The accounts of the last settlement that another run's lease kept from being booked.
    QStringList m_unbooked;
    bool m_sqlite = false;
    QSqlError m_statementError;
    QString m_error;
    // The connection failed: opened again by the first call after m_reopenDelayMs.
    bool m_broken = false;
    qint64 m_reopenDelayMs = 0;
    QElapsedTimer m_sinceFailure;
};

} // namespace

std::unique_ptr<HostStore> HostStore::open(const StoreOptions& options, QString* error) {
    const QString connection = nextConnectionName();
    if (!openDatabase(options.database, connection, error)) return nullptr;
    auto store = std::make_unique<SqlHostStore>(connection, options);
    if (!store->prepareLayout()) {
        if (error) *error = shownDatabase(options.database) + QStringLiteral(": ") + store->lastError();
        return nullptr;
    }
    return store;
}

QString HostStore::defaultDatabase(const QString& dataFolder) {
    return dataFolder + QStringLiteral("/accounts.sqlite");
}

QString HostStore::newRunId() {
    return QStringLiteral("%1/%2")
        .arg(QSysInfo::machineHostName())
        .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
}

} // namespace tablehost
