// What the host store's tests share: its tables as an operator reads them, two
// hosts settling at the same moment, and a scripted table behind the listener.
#pragma once

#include "table_engine/host_table.h"
#include "table_host/host_store.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

#include <optional>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <latch>
#include <thread>
#include <vector>

namespace support {

// Runs the event loop until `done` holds or `ms` pass; returns done().
inline bool waitUntil(const std::function<bool()>& done, int ms) {
    const QDeadlineTimer deadline(ms);
    for (;;) {
        if (done()) return true;
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

using Rows = std::vector<QStringList>;

// Each row of a statement on the SQLite file, each value as text ("NULL" for none).
inline Rows rowsOf(const QString& file, const char* statement) {
    const QString connection = QStringLiteral("store-rows");
    Rows rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(file);
        QSqlQuery query(db);
        if (!db.open() || !query.exec(QString::fromLatin1(statement)))
            ADD_FAILURE() << file.toStdString() << ": " << query.lastError().text().toStdString();
        while (query.next()) {
            QStringList row;
            for (int i = 0; i < query.record().count(); ++i)
                row << (query.isNull(i) ? QStringLiteral("NULL") : query.value(i).toString());
            rows.push_back(row);
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return rows;
}

// Two hosts (a store each, in a thread of its own) settle `hands` hands each at the
// same moment, one account each ("first", "second") winning 10 a hand. Every
// settlement is saved once: one that found the database busy is tried again, as the
// host's listener does.
inline void settleFromTwoHostsAtOnce(const QString& database, int hands) {
    std::atomic<int> failures{0};
    std::latch ready(2);
    auto host = [&](const QString& name) {
        QString error;
        auto store = tablehost::HostStore::open({.database = database, .hostId = name}, &error);
        const auto account = store ? store->login(name) : std::nullopt;
        ready.arrive_and_wait();
        if (!account) {
            ADD_FAILURE() << name.toStdString() << ": " << error.toStdString();
            ++failures;
            return;
        }
        double gold = account->gold;
        for (int hand = 1; hand <= hands; ++hand) {
            gold += 10;
            tablehost::Settlement settlement{.table = 1, .hand = hand};
            settlement.seats[0] = {name, 10, gold};
            bool saved = store->settle(settlement);
            for (int retry = 0; !saved && retry < 100; ++retry) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                saved = store->settle(settlement);
            }
            if (!saved) {
                ADD_FAILURE() << name.toStdString() << ": " << store->lastError().toStdString();
                ++failures;
            }
        }
    };
    std::thread first(host, QStringLiteral("first"));
    std::thread second(host, QStringLiteral("second"));
    first.join();
    second.join();
    ASSERT_EQ(failures, 0);

    QString error;
    auto store = tablehost::HostStore::open({.database = database}, &error);
    ASSERT_TRUE(store) << error.toStdString();
    EXPECT_EQ(store->settledHands(), 2 * hands);
    for (const tablehost::Account& account : store->accounts()) {
        EXPECT_EQ(account.handsPlayed, hands) << account.name.toStdString();
        EXPECT_EQ(account.gold, 10000 + 10 * hands) << account.name.toStdString();
    }
}

// Leases are judged by the database's clock and their holder's period: a run whose
// clock is ahead of the holder's, or whose period is shorter, never takes a live
// lease; one past its holder's three periods is free. A run that lost a lease hears
// it at its refresh and books nothing for that account while another run holds it;
// gold never goes below 0 in the store.
inline void leasesAreJudgedByTheDatabase(const QString& database) {
    constexpr int kPeriod = 1;
    constexpr std::int64_t kStart = 1'800'000'000;
    const auto open = [&](const QString& id, int period, std::int64_t clockAhead) {
        QString error;
        auto store = tablehost::HostStore::open({.database = database,
                                                 .hostId = id,
                                                 .leaseSeconds = period,
                                                 .now = [clockAhead] { return kStart + clockAhead; }},
                                                &error);
        EXPECT_TRUE(store) << error.toStdString();
        return store;
    };
    const struct {
        const char* name;
        int holderPeriod, takerPeriod;
        std::int64_t takerClockAhead;
    } live[] = {
        {"one clock", kPeriod, kPeriod, 0},
        {"the taker's clock 2 periods ahead", kPeriod, kPeriod, 2 * kPeriod},
        {"the taker's clock 4 periods ahead", kPeriod, kPeriod, 4 * kPeriod},
        {"periods of 60 s and 1 s, one clock", 60, 1, 0},
        {"periods of 60 s and 1 s, the taker's clock 4 s ahead", 60, 1, 4},
    };
    int n = 0;
    for (const auto& c : live) {
        SCOPED_TRACE(c.name);
        const QString account = QStringLiteral("live%1").arg(++n);
        auto holder = open(QStringLiteral("holder%1").arg(n), c.holderPeriod, 0);
        auto taker = open(QStringLiteral("taker%1").arg(n), c.takerPeriod, c.takerClockAhead);
        ASSERT_TRUE(holder && taker);
        ASSERT_TRUE(holder->login(account) && taker->login(account));
        ASSERT_TRUE(holder->lock(account));
        EXPECT_FALSE(taker->lock(account)) << "a live lease taken";
        const auto held = holder->renewLeases();
        ASSERT_TRUE(held) << holder->lastError().toStdString();
        EXPECT_EQ(*held, QStringList{account});
    }

    // Past three of its holder's periods (by the database's clock), a lease is free:
    // its holder's refresh no longer finds it, and its settlement books nothing for it.
    auto holder = open(QStringLiteral("stopped"), kPeriod, 0);
    auto taker = open(QStringLiteral("taker"), 60, -1000);
    ASSERT_TRUE(holder && taker);
    const QString lost = QStringLiteral("lost");
    const QString kept = QStringLiteral("kept");
    ASSERT_TRUE(holder->login(lost) && holder->login(kept));
    ASSERT_TRUE(holder->lock(lost) && holder->lock(kept));
    std::this_thread::sleep_for(std::chrono::milliseconds(3 * kPeriod * 1000 + 300));
    ASSERT_TRUE(taker->lock(lost)) << taker->lastError().toStdString();
    const auto held = holder->renewLeases();
    ASSERT_TRUE(held) << holder->lastError().toStdString();
    EXPECT_EQ(*held, QStringList{kept}) << "the lease another run took is not among this run's";
    tablehost::Settlement hand{.table = 1, .hand = 1};
    hand.seats[0] = {lost, 500, 0};
    hand.seats[1] = {kept, -20000, 0};
    ASSERT_TRUE(holder->settle(hand)) << holder->lastError().toStdString();
    EXPECT_EQ(holder->unbooked(), QStringList{lost});
    for (const tablehost::Account& account : holder->accounts()) {
        if (account.name == lost) EXPECT_EQ(account.gold, 10000) << "booked at a table that lost its seat";
        if (account.name == kept) EXPECT_EQ(account.gold, 0) << "gold below 0";
    }
}

// A try of a settlement whose answer was lost is still under way (its transaction
// open) when the retry comes: once it commits, the retry is refused by the database
// and the hand is booked once.
template <typename Session> void aRetryOfACommittedSettlementBooksOnce(const QString& url) {
    QString error;
    auto store = tablehost::HostStore::open({.database = url, .hostId = QStringLiteral("run")}, &error);
    ASSERT_TRUE(store) << error.toStdString();
    ASSERT_TRUE(store->login(QStringLiteral("ann")));
    std::promise<void> begun;
    std::thread firstTry([&] {
        Session session(url);
        EXPECT_TRUE(session.exec(
            {"BEGIN",
             "INSERT INTO settled_hands (id, host, table_number, hand, settled_at, seat1_account, seat1_change,"
             " seat2_account, seat2_change, seat3_account, seat3_change, seat4_account, seat4_change)"
             " VALUES (nextval('settled_hand_ids'), 'run', 1, 1, 0, 'ann', 300, NULL, 0, NULL, 0, NULL, 0)",
             "UPDATE accounts SET gold = gold + 300, hands_played = hands_played + 1 WHERE name = 'ann'"}))
            << session.error().toStdString();
        begun.set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_TRUE(session.exec({"COMMIT"})) << session.error().toStdString();
    });
    begun.get_future().wait();
    tablehost::Settlement hand{.table = 1, .hand = 1};
    hand.seats[0] = {QStringLiteral("ann"), 300, 10300};
    const bool saved = store->settle(hand);
    firstTry.join();
    EXPECT_TRUE(saved || store->settle(hand)) << store->lastError().toStdString();
    EXPECT_EQ(store->settledHands(), 1);
    const std::vector<tablehost::Account> all = store->accounts();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].gold, 10300);
    EXPECT_EQ(all[0].handsPlayed, 1);
}

// A table that deals a hand (a settlement to the listener) only while it does not
// wait for its records, and keeps every call of the seam.
class ScriptedTable final : public tablehost::HostTable {
public:
    tablehost::Entry enter(tablehost::SeatLink&, const protocol::CommandFrame&, const tablehost::Account&,
                           std::optional<double>) override {
        return tablehost::Entry::Seated;
    }
    bool reconnect(tablehost::SeatLink&, const protocol::CommandFrame&) override { return false; }
    tablehost::FrameVerdict frameFrom(tablehost::SeatLink&, const protocol::CommandFrame&) override {
        return tablehost::FrameVerdict::Taken;
    }
    bool keepsReconnect(const QString&, std::uint32_t) const override { return false; }
    void lost(tablehost::SeatLink&) override {}
    void close() override {}
    void waitForRecords(bool waiting) override {
        m_waiting = waiting;
        calls.push_back(waiting);
    }
    void seatTaken(tablehost::SeatLink&) override {}

    // Deals and settles the next hand: false when the table waits for its records.
    bool playHand(const tablehost::Settlement& settlement) {
        if (m_waiting) return false;
        onSettled(settlement);
        return true;
    }
    bool waiting() const { return m_waiting; }
    std::vector<bool> calls;

private:
    bool m_waiting = false;
};

inline const QStringList kPlayers{QStringLiteral("east"), QStringLiteral("south"), QStringLiteral("west"),
                                  QStringLiteral("north")};

// Hand `hand` at table 1: the seats' changes move with the hand, so a hand booked
// twice or lost shows in the gold. Gold after is left at 0: the store books changes.
inline tablehost::Settlement handOf(int hand) {
    tablehost::Settlement settlement{.table = 1, .hand = hand};
    const double changes[4] = {double(100 + hand), double(-40 - hand), -30, -30};
    for (int seat = 0; seat < 4; ++seat) settlement.seats[seat] = {kPlayers[seat], changes[seat], 0};
    return settlement;
}

} // namespace support
