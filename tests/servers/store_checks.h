// What the host store's tests share: its tables as an operator reads them, and
// two hosts settling at the same moment.
#pragma once

#include "servers/host_store.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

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

} // namespace support
