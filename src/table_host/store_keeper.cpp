#include "table_host/store_keeper.h"

#include "table_host/host_database.h"

#include <QMetaObject>
#include <QThread>

#include <algorithm>
#include <future>
#include <mutex>
#include <sys/socket.h>

namespace tablehost {

// The store on the keeper's thread. Only that thread calls the store; the host's
// thread may end the job under way by shutting the connection's socket down.
class StoreWorker : public QObject {
public:
    // Opens the store; called on the keeper's thread.
    bool open(StoreOptions options, QString* error) {
        options.onSocket = [this](int socket) {
            const std::lock_guard lock(m_guard);
            m_socket = socket;
            // A connection opened again after the stop answers nothing more either.
            if (stopping && m_socket >= 0) ::shutdown(m_socket, SHUT_RDWR);
        };
        m_store = HostStore::open(options, error);
        if (m_store && !m_store->takesWrites()) {
            // Tables on a store that takes no writes would refuse every login.
            if (error) *error = shownDatabase(options.database) + QStringLiteral(": ") + m_store->lastError();
            m_store.reset();
        }
        return m_store != nullptr;
    }
    void closeStore() { m_store.reset(); }
    HostStore& store() { return *m_store; }

    // The job under way (0: none), for `abandon`.
    void begin(std::uint64_t job) {
        const std::lock_guard lock(m_guard);
        m_running = job;
        if (stopping && job != 0 && m_socket >= 0) ::shutdown(m_socket, SHUT_RDWR);
    }
    void end() { begin(0); }
    // From any thread: the job's statement, if it is under way, ends now (its socket
    // shut down: the call fails at once and the store opens its connection again). A
    // file's statement is not ended: it is the disk's, and its job is already failed.
    void abandon(std::uint64_t job) {
        const std::lock_guard lock(m_guard);
        if (job != 0 && m_running != job) return;
        if (m_running != 0 && m_socket >= 0) ::shutdown(m_socket, SHUT_RDWR);
    }

    // From any thread, as the keeper ends: the statement under way ends now, and so
    // does every one begun after (on this connection or one opened again), so that no
    // statement to a server that stopped answering holds the host's end.
    void stop() {
        const std::lock_guard lock(m_guard);
        stopping = true;
        if (m_socket >= 0) ::shutdown(m_socket, SHUT_RDWR);
    }

    std::atomic<bool> stopping{false};

private:
    std::unique_ptr<HostStore> m_store;
    std::mutex m_guard;
    int m_socket = -1;
    std::uint64_t m_running = 0;
};

namespace {

StoreAnswer failure(const QString& why) {
    StoreAnswer answer;
    answer.error = why;
    return answer;
}

QString handText(const Settlement& s) { return QStringLiteral("hand %1 at table %2").arg(s.hand).arg(s.table); }

} // namespace

StoreKeeper::StoreKeeper(KeeperOptions options, int leaseSeconds)
    : m_options(options), m_leaseSeconds(std::max(1, leaseSeconds)) {
    m_retryMs = m_options.firstRetryMs;
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &StoreKeeper::retry);
    connect(&m_leases, &QTimer::timeout, this, &StoreKeeper::renewLeases);
}

std::unique_ptr<StoreKeeper> StoreKeeper::open(const StoreOptions& store, QString* error, KeeperOptions options) {
    std::unique_ptr<StoreKeeper> keeper(new StoreKeeper(options, store.leaseSeconds));
    keeper->m_thread = new QThread;
    keeper->m_thread->setObjectName(QStringLiteral("store keeper"));
    keeper->m_worker = new StoreWorker;
    keeper->m_worker->moveToThread(keeper->m_thread);
    QObject::connect(keeper->m_thread, &QThread::finished, keeper->m_worker, &QObject::deleteLater);
    keeper->m_thread->start();
    bool opened = false;
    QString why;
    StoreWorker* worker = keeper->m_worker;
    QMetaObject::invokeMethod(
        worker, [worker, &store, &opened, &why] { opened = worker->open(store, &why); }, Qt::BlockingQueuedConnection);
    if (!opened) {
        if (error) *error = why;
        return nullptr;
    }
    keeper->m_leases.start(keeper->m_leaseSeconds * 1000);
    return keeper;
}

StoreKeeper::~StoreKeeper() {
    m_retry.stop();
    m_leases.stop();
    if (!m_thread) return;
    if (m_worker) {
        StoreWorker* worker = m_worker;
        worker->stop();
        QMetaObject::invokeMethod(
            worker, [worker] { worker->closeStore(); }, Qt::BlockingQueuedConnection);
    }
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
}

void StoreKeeper::note(const QString& line) const {
    if (log) log(line);
}

void StoreKeeper::ask(Work work, int ms, Answer answer, Answer late) {
    const std::uint64_t job = ++m_nextJob;
    auto over = std::make_shared<std::atomic<bool>>(false);
    auto* deadline = new QTimer(this);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, this, [this, job, ms] { missedDeadline(job, ms); });
    deadline->start(ms);
    m_pending.emplace(job, Pending{std::move(answer), std::move(late), deadline, over});
    StoreWorker* worker = m_worker;
    QPointer<StoreKeeper> keeper(this);
    QMetaObject::invokeMethod(
        worker,
        [worker, keeper, job, over, work = std::move(work)] {
            // A job past its deadline, or one of a keeper that stops, is not begun.
            const bool run = !*over && !worker->stopping;
            StoreAnswer answer;
            if (run) {
                worker->begin(job);
                answer = work(worker->store());
                worker->end();
            }
            QMetaObject::invokeMethod(
                keeper.data(),
                [keeper, job, run, answer] {
                    if (keeper) keeper->answered(job, run, answer);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void StoreKeeper::answered(std::uint64_t job, bool ran, const StoreAnswer& answer) {
    if (const auto late = m_late.find(job); late != m_late.end()) {
        const Answer handle = std::move(late->second);
        m_late.erase(late);
        if (ran && handle) handle(answer);
        return;
    }
    const auto it = m_pending.find(job);
    if (it == m_pending.end()) return;
    const Answer handle = std::move(it->second.answer);
    it->second.deadline->deleteLater();
    m_pending.erase(it);
    handle(answer);
}

void StoreKeeper::missedDeadline(std::uint64_t job, int ms) {
    const auto it = m_pending.find(job);
    if (it == m_pending.end()) return;
    *it->second.over = true;
    m_worker->abandon(job);
    const Answer handle = std::move(it->second.answer);
    m_late.emplace(job, std::move(it->second.late));
    it->second.deadline->deleteLater();
    m_pending.erase(it);
    StoreAnswer unanswered = failure(QStringLiteral("the database did not answer within %1 s").arg(ms / 1000.0));
    unanswered.unanswered = true;
    handle(unanswered);
}

void StoreKeeper::admit(const QString& name, QObject* context, Answer answer) {
    QPointer<QObject> alive(context);
    ask(
        [name](HostStore& store) {
            StoreAnswer a;
            a.account = store.login(name);
            if (a.account) a.locked = store.lock(name);
            a.error = store.lastError();
            a.ok = a.account.has_value() && (a.locked || a.error.isEmpty());
            return a;
        },
        m_options.answerMs,
        [this, name, alive, answer = std::move(answer)](const StoreAnswer& a) {
            if (a.ok && a.locked) {
                m_held.insert(name);
                m_lost.erase(name);
                // A lease of an earlier stay that failed to go is this stay's now.
                m_toUnlock.erase(name);
            }
            if (!alive) {
                if (a.ok && a.locked) release(name);
                return;
            }
            answer(a);
        },
        // Taken after the login was refused for the deadline: it goes again.
        [this, name](const StoreAnswer& a) {
            if (a.ok && a.locked && !m_held.contains(name)) unlock(name);
        });
}

Settlement StoreKeeper::bookable(Settlement settlement) const {
    for (Settlement::SeatResult& seat : settlement.seats)
        if (m_lost.contains(seat.account)) seat.account.clear();
    return settlement;
}

void StoreKeeper::settle(const Settlement& settlement) {
    std::deque<Waiting>& queue = m_unsaved[settlement.table];
    queue.push_back({bookable(settlement), false});
    if (m_waiting.contains(settlement.table)) {
        queue.back().failed = true;
        note(QStringLiteral("error: %1 could not be saved: an earlier hand is not saved yet; the table waits for "
                            "its records")
                 .arg(handText(settlement)));
        return;
    }
    saveNext(settlement.table);
}

void StoreKeeper::saveNext(int table) {
    const auto it = m_unsaved.find(table);
    if (it == m_unsaved.end() || it->second.empty() || m_saving.contains(table)) return;
    m_saving.insert(table);
    const Settlement settlement = it->second.front().settlement;
    ask(
        [settlement](HostStore& store) {
            StoreAnswer a;
            a.ok = store.settle(settlement);
            a.error = store.lastError();
            if (a.ok) a.accounts = store.unbooked();
            return a;
        },
        m_options.statementMs, [this, table](const StoreAnswer& a) { settleAnswered(table, a); });
}

void StoreKeeper::settleAnswered(int table, const StoreAnswer& answer) {
    m_saving.erase(table);
    // The last try at the end has spoken for every unsaved hand.
    if (m_closing) return;
    const auto it = m_unsaved.find(table);
    if (it == m_unsaved.end() || it->second.empty()) return;
    Waiting& front = it->second.front();
    if (!answer.ok) {
        note(QString::fromLatin1(front.failed ? "error: %1 is still not saved: %2"
                                              : "error: %1 could not be saved: %2; the table waits for its records")
                 .arg(handText(front.settlement), answer.error));
        front.failed = true;
        front.unanswered = front.unanswered || answer.unanswered;
        setWaiting(table, true);
        scheduleRetry();
        return;
    }
    if (front.failed) note(QStringLiteral("%1 saved").arg(handText(front.settlement)));
    for (const QString& account : answer.accounts)
        note(QStringLiteral("error: %1: nothing booked for %2: another host holds its seat lease")
                 .arg(handText(front.settlement), account));
    it->second.pop_front();
    if (!it->second.empty()) return saveNext(table);
    m_unsaved.erase(it);
    setWaiting(table, false);
    // The leases that waited for this table's hands.
    const std::set<QString> waiting = m_toUnlock;
    for (const QString& account : waiting)
        if (!inUnsavedHand(account)) unlock(account);
}

void StoreKeeper::setWaiting(int table, bool waiting) {
    const bool was = m_waiting.contains(table);
    if (was == waiting || m_closing) return;
    if (waiting)
        m_waiting.insert(table);
    else
        m_waiting.erase(table);
    if (onTableWaits) onTableWaits(table, waiting);
}

bool StoreKeeper::inUnsavedHand(const QString& account) const {
    for (const auto& [table, queue] : m_unsaved)
        for (const Waiting& w : queue)
            for (const Settlement::SeatResult& seat : w.settlement.seats)
                if (seat.account == account) return true;
    return false;
}

void StoreKeeper::release(const QString& account) {
    m_held.erase(account);
    // Its last hand here is in the queue already (booked without it): nothing more to keep of it.
    m_lost.erase(account);
    m_toUnlock.insert(account);
    if (!inUnsavedHand(account)) unlock(account);
}

void StoreKeeper::unlock(const QString& account) {
    if (m_closing || !m_unlocking.insert(account).second) return;
    ask(
        [account](HostStore& store) {
            StoreAnswer a;
            a.ok = store.unlock(account);
            a.error = store.lastError();
            return a;
        },
        m_options.statementMs,
        [this, account](const StoreAnswer& a) {
            m_unlocking.erase(account);
            if (a.ok) {
                m_toUnlock.erase(account);
                return;
            }
            if (!m_toUnlock.contains(account) || m_closing) return; // seated again meanwhile, or the end
            note(QStringLiteral("error: the seat lock of %1 could not be let go: %2; tried again")
                     .arg(account, a.error));
            scheduleRetry();
        });
}

void StoreKeeper::scheduleRetry() {
    if (!m_closing && !m_retry.isActive()) m_retry.start(m_retryMs);
}

void StoreKeeper::retry() {
    m_retryMs = std::min(m_retryMs * 2, m_options.lastRetryMs);
    for (const auto& [table, queue] : m_unsaved) saveNext(table);
    const std::set<QString> waiting = m_toUnlock;
    for (const QString& account : waiting)
        if (!inUnsavedHand(account)) unlock(account);
    if (m_unsaved.empty() && m_toUnlock.empty()) m_retryMs = m_options.firstRetryMs;
}

void StoreKeeper::renewLeases() {
    ask(
        [](HostStore& store) {
            StoreAnswer a;
            const std::optional<QStringList> held = store.renewLeases();
            a.ok = held.has_value();
            a.error = store.lastError();
            if (held) a.accounts = *held;
            return a;
        },
        m_options.statementMs, [this](const StoreAnswer& a) { leasesRenewed(a); });
}

void StoreKeeper::leasesRenewed(const StoreAnswer& answer) {
    if (m_closing) return;
    if (!answer.ok) {
        note(QStringLiteral("error: the seat leases of this run could not be refreshed: ") + answer.error);
        return;
    }
    const std::set<QString> found(answer.accounts.begin(), answer.accounts.end());
    std::vector<QString> lost;
    for (const QString& account : m_held)
        if (!found.contains(account)) lost.push_back(account);
    for (const QString& account : lost) {
        m_held.erase(account);
        m_lost.insert(account);
        note(QStringLiteral("error: the seat lease of %1 is gone (another host seats it): it leaves its table, "
                            "and this host books nothing more for it")
                 .arg(account));
        if (onLeaseLost) onLeaseLost(account);
    }
}

int StoreKeeper::unsavedHands() const {
    int count = 0;
    for (const auto& [table, queue] : m_unsaved) count += static_cast<int>(queue.size());
    return count;
}

void StoreKeeper::close(int ms) {
    if (m_closing) return;
    m_closing = true;
    m_retry.stop();
    m_leases.stop();
    std::vector<Settlement> unsaved;
    std::vector<bool> unanswered;
    for (const auto& [table, queue] : m_unsaved)
        for (const Waiting& w : queue) {
            unsaved.push_back(w.settlement);
            // A try under way now is cut short below: the database may have taken it.
            unanswered.push_back(w.unanswered || (&w == &queue.front() && m_saving.contains(table)));
        }
    QStringList toUnlock;
    for (const QString& account : m_toUnlock)
        if (!inUnsavedHand(account)) toUnlock << account;

    // The last try, on the keeper's thread: each table's hands in order, then the leases.
    struct LastTry {
        std::mutex guard;
        std::vector<bool> saved;
        std::size_t trying = 0; // the hand under way (unsaved.size(): none)
        QString error;
        bool unlocked = false;
    };
    auto result = std::make_shared<LastTry>();
    result->saved.assign(unsaved.size(), false);
    result->trying = unsaved.size();
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    const std::uint64_t job = ++m_nextJob;
    StoreWorker* worker = m_worker;
    // What is under way now gives way to the last try.
    worker->abandon(0);
    QMetaObject::invokeMethod(
        worker,
        [worker, job, result, done, unsaved, toUnlock] {
            worker->begin(job);
            HostStore& store = worker->store();
            std::set<int> stopped;
            bool allSaved = true;
            for (std::size_t i = 0; i < unsaved.size() && !worker->stopping; ++i) {
                if (stopped.contains(unsaved[i].table)) continue;
                {
                    const std::lock_guard lock(result->guard);
                    result->trying = i;
                }
                const bool saved = store.settle(unsaved[i]);
                const std::lock_guard lock(result->guard);
                result->trying = unsaved.size();
                result->saved[i] = saved;
                if (!saved) {
                    allSaved = false;
                    stopped.insert(unsaved[i].table);
                    result->error = store.lastError();
                }
            }
            allSaved = allSaved && !worker->stopping;
            for (const QString& account : toUnlock)
                if (!worker->stopping) store.unlock(account);
            // With a hand unsaved, its accounts keep their leases: every lease ends by itself.
            const bool unlocked = allSaved && !worker->stopping && store.unlockAll();
            {
                const std::lock_guard lock(result->guard);
                result->unlocked = unlocked;
                if (allSaved && !unlocked) result->error = store.lastError();
            }
            worker->end();
            done->set_value();
        },
        Qt::QueuedConnection);
    std::size_t cut = unsaved.size();
    if (finished.wait_for(std::chrono::milliseconds(ms)) != std::future_status::ready) {
        {
            const std::lock_guard lock(result->guard);
            cut = result->trying;
        }
        worker->stop();
        finished.wait_for(std::chrono::milliseconds(ms / 4));
    }
    const std::lock_guard lock(result->guard);
    if (cut < unsaved.size()) unanswered[cut] = true;
    const QString why = result->error.isEmpty() ? QStringLiteral("the database did not answer") : result->error;
    bool anyUnsaved = false;
    for (std::size_t i = 0; i < unsaved.size(); ++i) {
        if (result->saved[i]) continue;
        anyUnsaved = true;
        if (unanswered[i])
            note(QStringLiteral("error: %1 may not be saved (the host ends): %2; a try of it got no answer, and the "
                                "database may have saved it")
                     .arg(handText(unsaved[i]), why));
        else
            note(QStringLiteral("error: %1 is not saved (the host ends): %2").arg(handText(unsaved[i]), why));
    }
    if (!anyUnsaved && !result->unlocked)
        note(QStringLiteral("error: the seat locks of this run are left to their leases: ") + why);
}

} // namespace tablehost
