// `host_store_settle_loop DATABASE HANDS`: settles up to HANDS hands, one after the
// other, in the host store on DATABASE, and prints "settled <hand>" after each
// settlement the store reported; the test kills it at a random moment. Hands go on
// from the number already settled there. Three accounts play each hand, a computer
// player the fourth seat; hand k moves each account's gold by changeOf(k, seat).
#include "table_host/host_store.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: host_store_settle_loop DATABASE HANDS\n");
        return 2;
    }
    QString error;
    auto store = tablehost::HostStore::open(
        {.database = QString::fromLocal8Bit(argv[1]), .hostId = QStringLiteral("loop")}, &error);
    if (!store) {
        std::fprintf(stderr, "host_store_settle_loop: %s\n", qPrintable(error));
        return 1;
    }
    const QString names[3] = {QStringLiteral("east"), QStringLiteral("south"), QStringLiteral("west")};
    double gold[3] = {};
    for (int seat = 0; seat < 3; ++seat) {
        const auto account = store->login(names[seat]);
        if (!account) return 1;
        gold[seat] = account->gold;
    }
    const int first = store->settledHands() + 1;
    const int last = first + QByteArray(argv[2]).toInt() - 1;
    for (int hand = first; hand <= last; ++hand) {
        tablehost::Settlement settlement{.table = 1, .hand = hand};
        // The same changes the test adds up: east wins what south loses, west
        // trades with the computer player.
        const double changes[4] = {double(hand % 7 - 3), double(3 - hand % 7), hand % 2 ? 5.0 : -5.0,
                                   hand % 2 ? -5.0 : 5.0};
        for (int seat = 0; seat < 4; ++seat) settlement.seats[seat].goldChange = changes[seat];
        for (int seat = 0; seat < 3; ++seat) {
            settlement.seats[seat].account = names[seat];
            settlement.seats[seat].goldAfter = gold[seat] + changes[seat];
        }
        // A busy file is tried again, as the host does.
        bool saved = store->settle(settlement);
        for (int retry = 0; !saved && retry < 50; ++retry) {
            QThread::msleep(20);
            saved = store->settle(settlement);
        }
        if (!saved) {
            std::fprintf(stderr, "host_store_settle_loop: %s\n", qPrintable(store->lastError()));
            return 1;
        }
        for (int seat = 0; seat < 3; ++seat) gold[seat] += changes[seat];
        std::printf("settled %d\n", hand);
        std::fflush(stdout);
    }
    return 0;
}
