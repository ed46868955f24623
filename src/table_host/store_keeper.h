// The host's store keeper: the store (host_store.h) on a thread of its own, with
// its own connection, so that no database call ever runs on the host's thread. Each
// call is a job of that thread, answered on the host's thread through a queued call,
// and each has a deadline the host keeps: a job with no answer by then counts as
// failed (a login is refused, a settlement stays unsaved), and the statement it
// runs is ended by shutting the connection's socket down (the store opens it again,
// its name lookup included, on the keeper's thread).
//
// The keeper owns what waits on the store: each table's settlements, saved in order
// (a table whose settlement failed waits for its records until it is saved, tried
// again with a growing pause), the leases of the accounts seated here (let go once
// every hand of theirs is saved, refreshed every lease period) and the accounts
// whose lease another host took (their person is sent away; nothing more is booked
// for them by this run).
#pragma once

#include "table_engine/host_table.h"
#include "table_host/host_store.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

class QThread;

namespace tablehost {

struct KeeperOptions {
    // A login's answer (the account read, made or refilled, and its lease taken).
    int answerMs = 900;
    // Any other job: a settlement, a lease's refresh or release.
    int statementMs = 4000;
    // The pause before a failed settlement or release is tried again: doubled at each
    // failure up to the last.
    int firstRetryMs = 500;
    int lastRetryMs = 8000;
};

// What the store answered to one job.
struct StoreAnswer {
    bool ok = false;
    QString error;                  // why it failed (the store's words, or the deadline's)
    std::optional<Account> account; // a login's account
    bool locked = false;            // a login's lease taken (false: the account sits at another table)
    bool unanswered = false;        // failed by its deadline: the database may yet have done it
    QStringList accounts;           // a refresh: the leases this run holds; a settlement: the accounts not booked
};

class StoreWorker;

class StoreKeeper : public QObject {
public:
    // Opens the store on the keeper's thread (start-up waits for it): nullptr, with
    // why in `error`, when it cannot be opened.
    static std::unique_ptr<StoreKeeper> open(const StoreOptions& store, QString* error, KeeperOptions options = {});
    ~StoreKeeper() override;
    StoreKeeper(const StoreKeeper&) = delete;
    StoreKeeper& operator=(const StoreKeeper&) = delete;

    // A login: the account read and its lease taken for this run. `answer` runs on
    // this thread within answerMs (with ok false and why when the store failed or did
    // not answer in time), and never once `context` is gone (a lease taken for it
    // then goes again).
    void admit(const QString& name, QObject* context, std::function<void(const StoreAnswer&)> answer);
    // A table's hand to save, after the table's earlier ones.
    void settle(const Settlement& settlement);
    // The account left its table: its lease goes once every hand of it is saved.
    void release(const QString& account);
    // The host ends: the unsaved settlements and the leases waiting to go get a last
    // try of at most `ms`; the hands still unsaved are named in the log, and this
    // run's leases go (but every one when a hand is unsaved: those end by themselves).
    void close(int ms);

    // Settlements not saved yet, of every table.
    int unsavedHands() const;
    int leaseSeconds() const { return m_leaseSeconds; }

    // A table waits for its records (true) or deals again (false).
    std::function<void(int table, bool waiting)> onTableWaits;
    // Another host holds the lease of an account seated here: its person goes.
    std::function<void(const QString& account)> onLeaseLost;
    // One line per event.
    std::function<void(const QString&)> log;

private:
    StoreKeeper(KeeperOptions options, int leaseSeconds);

    using Work = std::function<StoreAnswer(HostStore&)>;
    using Answer = std::function<void(const StoreAnswer&)>;
    struct Pending {
        Answer answer;
        Answer late; // the work's answer when it came after the deadline
        QTimer* deadline = nullptr;
        std::shared_ptr<std::atomic<bool>> over;
    };
    struct Waiting {
        Settlement settlement;
        bool failed = false;
        // A try of it got no answer by its deadline: the database may have taken it
        // (a later try finds its key and books nothing again).
        bool unanswered = false;
    };

    // Runs `work` on the keeper's thread; `answer` gets its answer, or a failure at the deadline.
    void ask(Work work, int ms, Answer answer, Answer late = {});
    void answered(std::uint64_t job, bool ran, const StoreAnswer& answer);
    void missedDeadline(std::uint64_t job, int ms);

    void note(const QString& line) const;
    // The table's oldest unsaved settlement to the store, when none of it is under way.
    void saveNext(int table);
    void settleAnswered(int table, const StoreAnswer& answer);
    // The table's waiting for its records begins or ends.
    void setWaiting(int table, bool waiting);
    void unlock(const QString& account);
    bool inUnsavedHand(const QString& account) const;
    void scheduleRetry();
    void retry();
    void renewLeases();
    void leasesRenewed(const StoreAnswer& answer);
    // The settlement as this run books it: nothing for an account whose lease it lost.
    Settlement bookable(Settlement settlement) const;

    KeeperOptions m_options;
    int m_leaseSeconds = 30;
    QThread* m_thread = nullptr;
    StoreWorker* m_worker = nullptr;
    std::uint64_t m_nextJob = 0;
    std::map<std::uint64_t, Pending> m_pending;
    std::map<std::uint64_t, Answer> m_late;
    // Each table's settlements not saved yet, oldest first, and the tables with one under way.
    std::map<int, std::deque<Waiting>> m_unsaved;
    std::set<int> m_saving;
    std::set<int> m_waiting;
    // Accounts seated here with a lease of this run; those whose lease is to go, and
    // is going; those whose lease another host took.
    std::set<QString> m_held;
    std::set<QString> m_toUnlock;
    std::set<QString> m_unlocking;
    std::set<QString> m_lost;
    QTimer m_retry;
    int m_retryMs = 0;
    QTimer m_leases;
    bool m_closing = false;
};

} // namespace tablehost
