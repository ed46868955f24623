// The table snapshot after a reconnect, over loopback: the real client plays at a
// scripted game server (its own start-up, socket, scheduler and dispatcher, timers on
// virtual time); mid-hand the server drops it, the client comes back with the
// reconnect frame, the server accepts and sends the four snapshot frames, and the
// client's table model is what it was before the drop. A second drop in the same run
// restores the same way. PNGs of the table before the drop and after the restore.
#include "client/client.h"
#include "protocol/command_catalogue.h"
#include "support/loopback_client.h"
#include "support/scripted_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

namespace server = protocol::server;
using Entry = server::SnapshotEntry;

constexpr int kOwnSeat = 1; // seat index of the local player (seat bit 2)
constexpr int kDealer = 2;  // seat bit 4
constexpr rt::Integer kOwnDraw = 0x88;
const std::array<QString, 4> kAccounts{QStringLiteral("qingzhu"), QStringLiteral("alice"), QStringLiteral("bailu"),
                                       QStringLiteral("laozhou")};

rt::Byte bit(int seat) { return static_cast<rt::Byte>(1 << seat); }

// The table model that a restore must give back: each seat's tiles and counters, the
// discard spots, the wall pointers and the wild tile. (Pictures are not compared: the
// snapshot lays every tile on pictures of its own choosing, face down.)
struct TableModel {
    std::vector<std::vector<int>> concealed, melds;
    std::vector<std::array<int, 6>> counters;
    int head = 0, tail = 0, wild = 0;
    bool operator==(const TableModel&) const = default;
};

TableModel modelOf(const Client& client) {
    TableModel m;
    const table::Table& t = client.table;
    for (int p = 0; p <= 3; ++p) {
        const table::Player& pl = t.Players[p];
        std::vector<int> hand, meld;
        for (int s = pl.FirstConcealed; s < pl.FirstConcealed + pl.ConcealedCount; ++s)
            hand.push_back(pl.Tiles[s].Tile);
        for (int s = p == 0 ? 3 : 4; s < pl.FirstConcealed; ++s) meld.push_back(pl.Tiles[s].Tile);
        std::sort(hand.begin(), hand.end());
        // The other seats' concealed codes are the server's secret while playing.
        if (p != 0) hand.assign(hand.size(), 0);
        m.concealed.push_back(hand);
        m.melds.push_back(meld);
        m.counters.push_back(
            {pl.ConcealedCount, pl.FirstConcealed, pl.RowCountA, pl.RowCountB, pl.DiscardX, pl.DiscardY});
    }
    m.head = t.g_iWallHead;
    m.tail = t.g_iWallTail;
    m.wild = t.g_iWildTile;
    return m;
}

std::ostream& operator<<(std::ostream& os, const TableModel& m) {
    for (std::size_t p = 0; p < m.counters.size(); ++p) {
        os << "\n  pos " << p << " counters";
        for (int c : m.counters[p]) os << ' ' << c;
        os << " hand";
        for (int c : m.concealed[p]) os << ' ' << std::hex << c << std::dec;
        os << " melds";
        for (int c : m.melds[p]) os << ' ' << std::hex << c << std::dec;
    }
    return os << "\n  head " << m.head << " tail " << m.tail << " wild " << std::hex << m.wild << std::dec;
}

class ReconnectSnapshot : public ::testing::Test, public support::LoopbackClient {
protected:
    ReconnectSnapshot() { platform.lobby.windows.insert(QStringLiteral("Wexo山庄")); }
};

TEST_F(ReconnectSnapshot, DroppedMidHandTheClientComesBackToTheSameTableTwice) {
    start(QStringLiteral("alice"), QStringLiteral("token"), QStringLiteral("Room$0$"));
    ASSERT_TRUE(tickUntil([&] { return sent(protocol::CmdEnterTable) == 1; }));
    table::Table& t = client->table;

    // Accepted, seated at seat 2, and the table's reconnect id handed out.
    std::vector<protocol::CommandFrame> seating = support::seatingFrames(kAccounts, kOwnSeat);
    server::ContinueFields next;
    next.seatBits = bit(kDealer);
    next.reconnectId = 0x01020304;
    seating.push_back(server::continueRequest(protocol::ContinueNextTable, next));
    ASSERT_TRUE(deliver(seating, [&] { return client->shell.g_lReconnectId == 0x01020304; }));
    ASSERT_EQ(t.Players[0].SeatBit, bit(kOwnSeat));

    // The hand: round setup and start with the dealer at seat 4, thirteen tiles each.
    const support::SeatHands& hands = support::sampleHands();
    std::vector<protocol::CommandFrame> hand = support::dealtHand(kDealer, kOwnSeat);
    // The dealer draws and discards, then seats 8 and 1 draw and discard.
    for (int seat : {kDealer, 3, 0}) {
        hand.push_back(server::drawTile(bit(seat), 0));
        hand.push_back(server::discard(bit(seat), 0x40 + seat + 1));
    }
    // The local player draws (which settles seat 1's discard into its row); the turn
    // prompt has not come yet when the connection drops.
    hand.push_back(server::drawTile(bit(kOwnSeat), kOwnDraw));
    ASSERT_TRUE(deliver(hand, [&] { return t.Players[0].ConcealedCount == 14; }));
    const TableModel before = modelOf(*client);
    ASSERT_EQ(before.concealed[0].size(), 14u) << before;
    save(QStringLiteral("reconnect_before_drop.png"));

    // The series the server sends after a reconnect: thirteen tiles a seat and the local
    // player's draw, one discard for each of the three seats that played: 52 + 4 wall
    // images in use, no replacement tile drawn from the tail.
    std::vector<protocol::CommandFrame> snapshot{server::reconnectResult(true)};
    for (int s = 0; s < 4; ++s) {
        std::vector<Entry> entries;
        for (rt::Integer code : hands[static_cast<std::size_t>(s)])
            entries.push_back(
                {protocol::layout::kSnapshotConcealedTag, static_cast<rt::Byte>(s == kOwnSeat ? code : 0)});
        if (s == kOwnSeat) entries.push_back({protocol::layout::kSnapshotConcealedTag, kOwnDraw});
        snapshot.push_back(server::tableSnapshot(bit(s), s == kOwnSeat ? 0 : 1, 56, 111, entries));
    }

    for (int drop = 1; drop <= 2; ++drop) {
        SCOPED_TRACE(drop);
        server.dropClient();
        ASSERT_TRUE(tickUntil([&] { return sent(protocol::CmdReconnect) == drop; }, 600));
        EXPECT_EQ(server.frames().back().mid(268, 4).toHex(), "04030201");
        ASSERT_TRUE(deliver(snapshot, [&] { return client->onlooker.snapshotSeriesSeats == 0; }));
        EXPECT_EQ(modelOf(*client), before);
        EXPECT_EQ(client->onlooker.g_bSnapshotLoaded, -1);
        // The board of the hand's information shows what it showed before the drop.
        EXPECT_FALSE(client->MainForm.QX_Image.Visible()) << "a tile over the board";
        EXPECT_FALSE(platform.terminator.ended);
        if (drop == 1) save(QStringLiteral("reconnect_after_restore.png"));
    }
}

} // namespace
