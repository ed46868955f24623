// What the host store's tests share: its tables as an operator reads them, two
// hosts settling at the same moment, and a scripted table behind the listener.
#pragma once

#include "table_engine/host_table.h"
#include "table_host/host_store.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

#include <optional>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <thread>
#include <vector>

namespace support {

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
