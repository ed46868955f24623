// The table snapshot (command 40) through the dispatcher: each frame's side rows,
// melds and face-down hand, the restore after the fourth frame, and series that
// follow other series or a reconnect.
#include "onlooker/onlooker_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

namespace server = protocol::server;
using Entry = server::SnapshotEntry;

constexpr rt::Byte kOpen = 0x20;
constexpr rt::Byte kHidden = 0x10;

std::vector<Entry> entries(rt::Byte tag, std::initializer_list<rt::Byte> codes) {
    std::vector<Entry> out;
    for (rt::Byte c : codes) out.push_back({tag, c});
    return out;
}
std::vector<Entry> operator+(std::vector<Entry> a, const std::vector<Entry>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class Snapshot : public onlooker_test::OnlookerFixture, public ::testing::Test {
protected:
    bool frame(int pos, const std::vector<Entry>& e, rt::Byte discards = 0, rt::Integer used = 60,
               rt::Integer tail = 111) {
        return receive(server::tableSnapshot(seatOf(pos), discards, used, tail, e));
    }
    const table::Player& player(int pos) const { return table.Players[pos]; }
};

TEST_F(Snapshot, FrameWithoutTilesLaysNothingButCountsItsSeries) {
    ASSERT_TRUE(frame(2, entries(0x00, {0x11, 0x12}) + entries(0x30, {0x13}), 7, 0x1234, 0x0156));
    for (int i = 0; i < 112; ++i) EXPECT_FALSE(form.MJ_Image[i].Visible()) << i;
    EXPECT_EQ(onlooker.g_iSnapshotDiscards[2], 7);
    EXPECT_EQ(onlooker.g_iSnapshotTotal, 0x34);
    EXPECT_EQ(onlooker.g_iSnapshotMin, 0x56);
    EXPECT_EQ(table.g_iFrameCount, 1);
    EXPECT_EQ(player(2).FirstConcealed, 4);
}

TEST_F(Snapshot, RedDragonsAndWildTilesGoToTheSideRows) {
    table.g_iWildTile = 0x23;
    newHand(20);
    table.g_iWildTile = 0x23;
    ASSERT_TRUE(frame(0, entries(kOpen | 0x0F, {0x15, 0x23, 0x15})));
    const table::Player& p = player(0);
    EXPECT_EQ(form.MJ_Image[20].Left(), p.HandX);
    EXPECT_EQ(form.MJ_Image[20].Top(), p.HandY);
    EXPECT_EQ(form.MJ_Image[21].Left(), p.HandX + 45 - 2);
    EXPECT_EQ(form.MJ_Image[21].Top(), p.HandY);
    EXPECT_EQ(form.MJ_Image[22].Top(), p.HandY - 18);
    EXPECT_EQ(shownId(20), tileId(4));
    EXPECT_EQ(shownId(21), tileId(table::facePicture(0, 0x23)));
    EXPECT_EQ(p.RowCountA, 2);
    EXPECT_EQ(p.RowCountB, 1);
    EXPECT_EQ(table.g_iRowWallPos[0][1], 22);
    EXPECT_EQ(table.g_iRowWallPos[0][4], 21);
    EXPECT_EQ(p.FirstConcealed, 4);
    EXPECT_EQ(p.NextMeldSlot, 3);
}

TEST_F(Snapshot, WildTileThatIsTheRedDragonGoesToRowA) {
    table.g_iWildTile = 0x15;
    ASSERT_TRUE(frame(1, entries(kOpen, {0x15})));
    EXPECT_EQ(player(1).RowCountA, 1);
    EXPECT_EQ(player(1).RowCountB, 0);
}

TEST_F(Snapshot, RightSeatsRedDragonKeepsItsPreviousPicture) {
    ASSERT_TRUE(frame(3, entries(kOpen, {0x15})));
    EXPECT_EQ(shownId(0), 0);
    EXPECT_EQ(form.MJ_Image[0].Left(), player(3).HandX - 10);
    EXPECT_TRUE(form.MJ_Image[0].Visible());
}

TEST_F(Snapshot, KongsFourthTileLiesOnTheMiddleOfItsThree) {
    ASSERT_TRUE(frame(0, entries(kOpen, {0x22, 0x22, 0x22, 0x22}) + entries(kHidden, {0x81, 0x82})));
    const table::Player& p = player(0);
    // On the claims' grid: the group in slots 1..3; the fourth tile takes none.
    for (int s = 1; s <= 3; ++s) {
        EXPECT_EQ(p.Tiles[s].State, table::kSlotPung) << s;
        EXPECT_EQ(p.Tiles[s].Tile, 0x22) << s;
        EXPECT_EQ(p.Tiles[s].Image, s - 1) << s;
    }
    EXPECT_EQ(form.MJ_Image[3].Left(), form.MJ_Image[1].Left());
    EXPECT_EQ(form.MJ_Image[3].Top(), form.MJ_Image[1].Top() - 17);
    EXPECT_TRUE(inFront(3, 1));
    EXPECT_EQ(p.NextMeldSlot, 6);
    // The fourth tile takes no slot of its own: the hand follows the three meld slots.
    EXPECT_EQ(p.FirstConcealed, 7);
    EXPECT_EQ(p.Tiles[7].Tile, 0x81);
    EXPECT_EQ(p.Tiles[7].Image, 4);
}

TEST_F(Snapshot, FourKongsAndAPairFitTheSlots) {
    ASSERT_TRUE(frame(1, entries(kOpen, {0x22, 0x22, 0x22, 0x22, 0x43, 0x43, 0x43, 0x43, 0x81, 0x81, 0x81, 0x81, 0x16,
                                         0x16, 0x16, 0x16}) +
                             entries(kHidden, {0x29, 0x29})));
    EXPECT_EQ(player(1).FirstConcealed, 16);
    EXPECT_EQ(player(1).ConcealedCount, 2);
    EXPECT_FALSE(lobbyRestored());
}

TEST_F(Snapshot, OpenTilesAreLaidInSortedOrder) {
    ASSERT_TRUE(frame(2, entries(kOpen, {0x13, 0x42, 0x81})));
    const table::Player& p = player(2);
    // Another seat's groups sit in slots 2..4, 5..7, ... as its claimed melds do.
    EXPECT_EQ(p.Tiles[2].Tile, 0x81);
    EXPECT_EQ(p.Tiles[3].Tile, 0x42);
    EXPECT_EQ(p.Tiles[4].Tile, 0x13);
    EXPECT_EQ(p.Tiles[2].State, table::kSlotEmpty);
    EXPECT_EQ(form.MJ_Image[0].Left(), p.HandX - 34 * 2);
    EXPECT_EQ(shownId(2), tileId(table::facePicture(2, 0x13)));
}

TEST_F(Snapshot, WallImagesWrapPastTheLast) {
    newHand(110);
    ASSERT_TRUE(frame(3, entries(kHidden, {0x11, 0x12, 0x13})));
    const table::Player& p = player(3);
    EXPECT_EQ(p.Tiles[4].Image, 110);
    EXPECT_EQ(p.Tiles[5].Image, 111);
    EXPECT_EQ(p.Tiles[6].Image, 0);
    EXPECT_EQ(shownId(0), tileId(115));
    // The right seat's later concealed tiles lie under the earlier ones.
    EXPECT_TRUE(inFront(110, 0));
}

TEST_F(Snapshot, FifteenConcealedTilesTakeTheErrorPath) {
    std::vector<Entry> e;
    for (int i = 0; i < 15; ++i) e.push_back({kHidden, 0x11});
    EXPECT_FALSE(frame(1, e));
    EXPECT_TRUE(lobbyRestored());
}

TEST_F(Snapshot, RestoreMovesTheTailAndLaysTheWall) {
    struct Case {
        rt::Integer min, tail;
        rt::Integer newTail;
        int shown, hidden;
    };
    for (const Case c : {Case{5, 98, 104, 105, -1}, Case{4, 98, 99, -1, 98}, Case{0, 0, 109, -1, 108}}) {
        newHand(10);
        onlooker.handStartWallHead = -1;
        table.g_iWallTail = c.tail;
        table.g_vWildInfo = 0x43;
        for (int pos = 0; pos <= 3; ++pos) ASSERT_TRUE(frame(pos, {}, 0, 5, c.min));
        EXPECT_EQ(table.g_iWallTail, c.newTail) << c.min;
        if (c.shown >= 0) {
            EXPECT_TRUE(form.MJ_Image[c.shown].Visible());
            EXPECT_EQ(shownId(c.shown), tileId(116));
        }
        if (c.hidden >= 0) { EXPECT_FALSE(form.MJ_Image[c.hidden].Visible()); }
        EXPECT_EQ(table.g_iWallHead, 15);
        EXPECT_EQ(onlooker.g_iRestoreWallPos, 10);
        EXPECT_EQ(table.g_iFrameCount, 0);
        EXPECT_EQ(onlooker.g_bSnapshotLoaded, -1);
    }
}

TEST_F(Snapshot, RestoreLaysTheRemainingWallFaceDownAroundTheCorner) {
    newHand(60);
    onlooker.handStartWallHead = -1;
    table.g_iWallTail = 16; // 20 after a smallest tail value of 3
    for (int pos = 0; pos <= 3; ++pos) ASSERT_TRUE(frame(pos, {}, 0, 30, 3));
    EXPECT_EQ(table.g_iWallTail, 20);
    for (int i : {90, 111}) EXPECT_EQ(shownId(i), tileId(116)) << i;
    for (int i : {0, 20}) EXPECT_EQ(shownId(i), tileId(8)) << i;
    EXPECT_TRUE(form.MJ_Image[21].Visible());
    EXPECT_FALSE(form.MJ_Image[30].Visible());
    EXPECT_EQ(table.g_iWallHead, 90);
}

TEST_F(Snapshot, RestoreShowsTheWildTileIndicatorAndTheDiscards) {
    newHand(0);
    table.g_iWildTile = 0x44;
    table.g_vWildInfo = 0x43;
    ASSERT_TRUE(frame(0, entries(kHidden, {0x81, 0x82}), 2, 10, 1));
    ASSERT_TRUE(frame(1, {}, 1, 10, 1));
    ASSERT_TRUE(frame(2, {}, 0, 10, 1));
    ASSERT_TRUE(frame(3, {}, 0, 10, 1));
    EXPECT_TRUE(form.QX_Image.Visible());
    EXPECT_EQ(form.QX_Image.picture().resourceId(), tileId(144 + table::facePicture(0, 0x44)));
    // Images 0, 1 the hand, 2 the indicator, 3 and 4 the own discards, 5 the left seat's.
    EXPECT_EQ(onlooker.g_iRestoreWallPos, 2);
    EXPECT_EQ(shownId(2), tileId(table::facePicture(table.g_iWallTail / 28, 0x43)));
    EXPECT_EQ(shownId(3), tileId(8));
    EXPECT_EQ(shownId(5), tileId(44));
    // No discard known before the series: none is claimable after it.
    EXPECT_EQ(table.g_iLastDiscardImage, -1);
    EXPECT_EQ(onlooker.snapshotRowEnd[0], 4);
    EXPECT_EQ(onlooker.snapshotRowEnd[1], 5);
    EXPECT_EQ(onlooker.snapshotRowEnd[2], -1);
    EXPECT_EQ(form.MJ_Image[5].Left(), player(1).DiscardOriginX);
}

// A whole series for every own seat: each position's hand lands in its seat's slots.
TEST_F(Snapshot, WholeSeriesForEveryOwnSeat) {
    for (rt::Byte own : {1, 2, 4, 8}) {
        seatAt(own);
        newHand(40);
        for (int pos = 0; pos <= 3; ++pos) {
            std::vector<Entry> hand;
            for (int i = 0; i <= pos; ++i) hand.push_back({kHidden, static_cast<rt::Byte>(0x81 + i)});
            ASSERT_TRUE(frame(pos, entries(kOpen, {0x41, 0x41, 0x41}) + hand, 1, 40, 111));
        }
        for (int pos = 0; pos <= 3; ++pos) {
            const table::Player& p = player(pos);
            EXPECT_EQ(p.ConcealedCount, pos + 1) << int(own) << pos;
            EXPECT_EQ(p.Tiles[p.FirstConcealed].Tile, 0x81) << int(own) << pos;
            EXPECT_EQ(shownId(p.Tiles[p.FirstConcealed].Image), tileId(table::standingBackPicture(pos)));
        }
        EXPECT_EQ(onlooker.g_bSnapshotLoaded, -1) << int(own);
        EXPECT_EQ(table.g_iWallHead, 80) << int(own);
    }
}

// What is compared before a drop and after a restore: every picture and every seat.
struct TableState {
    std::vector<std::tuple<bool, int, double, double, double, double>> pictures;
    std::vector<std::tuple<int, int, int, int, int, int>> seats;
    rt::Integer head, tail;
    bool operator==(const TableState&) const = default;
};

TableState stateOf(const Client& client) {
    TableState s;
    for (int i = 0; i < 112; ++i) {
        const ui::Image& m = client.MainForm.MJ_Image[i];
        s.pictures.emplace_back(m.Visible(), m.Visible() ? m.picture().resourceId() : 0, m.Left(), m.Top(), m.Width(),
                                m.Height());
    }
    for (const table::Player& p : client.table.Players)
        for (int k = 0; k <= 20; ++k)
            s.seats.emplace_back(p.Tiles[k].State, p.Tiles[k].Tile, p.Tiles[k].Image, p.FirstConcealed,
                                 p.ConcealedCount, p.NextMeldSlot);
    s.head = client.table.g_iWallHead;
    s.tail = client.table.g_iWallTail;
    return s;
}

TEST_F(Snapshot, SeriesAfterAUserInfoSeriesAndAgainLaysTheSameTable) {
    newHand(30);
    table.g_iWildTile = 0x29;
    table.g_vWildInfo = 0x28;
    const auto series = [&] {
        ASSERT_TRUE(frame(0, entries(kOpen, {0x15, 0x29, 0x42, 0x42, 0x42}) + entries(kHidden, {0x81, 0x85, 0x11}), 3,
                          40, 111));
        ASSERT_TRUE(frame(1, entries(kHidden, {0x11, 0x12, 0x13, 0x14}), 2, 40, 111));
        ASSERT_TRUE(frame(2, entries(kOpen, {0x23, 0x23, 0x23, 0x23}) + entries(kHidden, {0x44}), 1, 40, 111));
        ASSERT_TRUE(frame(3, entries(kHidden, {0x11, 0x12, 0x13, 0x14, 0x15}), 4, 40, 111));
    };
    // A completed user-information series leaves the shared count at 5.
    table.g_iFrameCount = 5;
    series();
    ASSERT_EQ(onlooker.g_bSnapshotLoaded, -1);
    const TableState first = stateOf(client);
    // Play went on and the connection dropped: stray pictures and moved pointers.
    form.MJ_Image[100].setVisible(true);
    form.MJ_Image[100].Move(1, 2);
    table.g_iWallHead = 77;
    table.Players[2].ConcealedCount = 9;
    // A series cut short by the drop, then the series after the reconnect.
    ASSERT_TRUE(frame(0, entries(kHidden, {0x11})));
    series();
    EXPECT_TRUE(stateOf(client) == first);
    // Side rows 2, melds 3, hand 3; 4; 4 + 1; 5; the indicator; 10 discards.
    EXPECT_EQ(onlooker.g_iSnapshotTaken, 8 + 4 + 5 + 5 + 1 + 10);
}

// A series cut short by a drop may have laid any seats; after the accepted reconnect the
// server's series starts afresh even when its first seat was not laid before the drop.
TEST_F(Snapshot, SeriesAfterAnAcceptedReconnectStartsAfreshWhateverWasLaid) {
    newHand(30);
    const auto series = [&] {
        for (int pos = 0; pos <= 3; ++pos)
            ASSERT_TRUE(frame(pos, entries(kOpen, {0x42, 0x42, 0x42}) + entries(kHidden, {0x81, 0x85}), 2, 40, 111));
    };
    series();
    const TableState laid = stateOf(client);
    for (int drop = 0; drop < 2; ++drop) {
        ASSERT_TRUE(frame(2, entries(kHidden, {0x11, 0x12, 0x13})));
        ASSERT_TRUE(frame(3, entries(kHidden, {0x11})));
        ASSERT_TRUE(receive(server::reconnectResult(true)));
        series();
        EXPECT_EQ(onlooker.snapshotSeriesSeats, 0) << drop;
        EXPECT_TRUE(stateOf(client) == laid) << drop;
    }
}

// The frames queued for the server: (value(0), value(3)) of each.
std::vector<std::pair<rt::Integer, rt::Integer>> queuedClaims(const Client& client) {
    std::vector<std::pair<rt::Integer, rt::Integer>> out;
    const shell::Shell& sh = client.shell;
    for (rt::Long at = sh.g_lSendRead; at != sh.g_lSendWrite; at = (at + protocol::kFrameSize) % protocol::kRingSize) {
        const auto value = [&](int i) {
            return static_cast<rt::Integer>(sh.SendRing[at + 8 + 2 * i] << 8 | sh.SendRing[at + 9 + 2 * i]);
        };
        out.emplace_back(value(0), value(3));
    }
    return out;
}

// Claims after a drop right after the left seat's discard of 0x23. The restored row of
// that seat ends with the tile when it holds as many discards as the seat had: then
// the tile stays the claimable last discard (face up, its row's spot under it); else
// nothing is claimable until the next discard: another seat's pung lays its meld
// without moving any discard row and the own pung button sends nothing.
TEST_F(Snapshot, ClaimsAfterARestoreTakeOnlyTheDiscardKnownBeforeTheDrop) {
    const struct {
        const char* name;
        rt::Byte restoredDiscards;
        bool kept;
    } cases[] = {
        {"the row ends with the discard", 3, true},
        {"the seat discarded again during the drop", 4, false},
        {"the discard was claimed during the drop", 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        newHand(0);
        client.shell.g_lSendRead = client.shell.g_lSendWrite;
        client.shell.g_bInGame = -1;
        const auto series = [&](rt::Byte leftDiscards, rt::Byte leftTiles) {
            std::vector<Entry> left;
            for (int i = 0; i < leftTiles; ++i) left.push_back({kHidden, 0x11});
            // The own tiles in the server's order: the restore keeps the run sorted.
            ASSERT_TRUE(frame(0, entries(kHidden, {0x23, 0x81, 0x45, 0x23}), 1, 60));
            ASSERT_TRUE(frame(1, left, leftDiscards, 60));
            ASSERT_TRUE(frame(2, entries(kHidden, {0x12, 0x13, 0x14, 0x15}), 2, 60));
            ASSERT_TRUE(frame(3, entries(kHidden, {0x16, 0x17, 0x18, 0x19}), 1, 60));
        };
        series(2, 5);
        ASSERT_TRUE(receive(server::discard(seatOf(1), 0x23)));
        // The connection drops; the series after the reconnect.
        series(c.restoredDiscards, 4);
        const rt::Integer rowEnd = onlooker.snapshotRowEnd[1];
        ASSERT_GE(rowEnd, 0);
        const double endLeft = form.MJ_Image[rowEnd].Left(), endTop = form.MJ_Image[rowEnd].Top();
        // The row's earlier discards stay face down.
        EXPECT_EQ(shownId(rowEnd - 1), tileId(table::lyingBackPicture(1)));
        if (c.kept) {
            EXPECT_EQ(table.g_iLastDiscard, 0x23);
            EXPECT_EQ(table.g_byDiscardView, 1);
            EXPECT_EQ(table.g_iLastDiscardImage, rowEnd);
            EXPECT_EQ(shownId(rowEnd), tileId(table::facePicture(1, 0x23)));
            EXPECT_EQ(player(1).DiscardX, endLeft);
            EXPECT_EQ(player(1).DiscardY, endTop);
        } else {
            EXPECT_EQ(table.g_iLastDiscard, 0);
            EXPECT_EQ(table.g_iLastDiscardImage, -1);
        }

        // The own pung: the tile the table knows, or nothing and the prompt stays open.
        ASSERT_TRUE(receive(server::turnPrompt(seatOf(0), protocol::OpPung | protocol::OpPass, 15)));
        form.Operation_Click(1);
        using Claims = std::vector<std::pair<rt::Integer, rt::Integer>>;
        EXPECT_EQ(queuedClaims(client), (c.kept ? Claims{{protocol::OpPung, 0x2023}} : Claims{}));
        EXPECT_EQ(client.input.g_iActionState, c.kept ? 1 : 0);
        EXPECT_EQ(form.Operation[4].Visible(), !c.kept);

        // The opposite seat's pung takes that picture, or lays its meld without one.
        const rt::Integer leftSpotX = player(1).DiscardX;
        ASSERT_TRUE(receive(server::operation(seatOf(2), protocol::OpPung, 0x23, 0x23, 0x23)));
        EXPECT_EQ(player(2).Tiles[4].Image, c.kept ? rowEnd : -1);
        EXPECT_EQ(form.MJ_Image[rowEnd].Left() != endLeft, c.kept);
        EXPECT_EQ(player(1).DiscardX, leftSpotX);
        EXPECT_EQ(player(2).ConcealedCount, 2);
        EXPECT_FALSE(platform.terminator.ended);
        EXPECT_FALSE(lobbyRestored());
    }
}

// With no discard known after a restore (a watcher joining, or nothing open before the
// drop), another seat's pung or exposed kong lays its meld from its own tiles in
// both modes, moves no discard row and never ends the program.
TEST_F(Snapshot, AClaimOfAnUnknownDiscardLaysTheMeldWithoutAPictureFromAnyRow) {
    const struct {
        const char* name;
        rt::Integer onlooker;
        rt::Integer operation;
    } cases[] = {
        {"playing, pung", 0, protocol::OpPung},
        {"playing, exposed kong", 0, protocol::OpExposedKong},
        {"watching, pung", -1, protocol::OpPung},
        {"watching, exposed kong", -1, protocol::OpExposedKong},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        newHand(0);
        client.shell.g_bOnlooker = c.onlooker;
        ASSERT_TRUE(frame(0, entries(kHidden, {0x81, 0x82}), 2, 60));
        ASSERT_TRUE(frame(1, entries(kHidden, {0x11, 0x12}), 3, 60));
        ASSERT_TRUE(frame(2, entries(kHidden, {0x23, 0x23, 0x23, 0x14, 0x15}), 1, 60));
        ASSERT_TRUE(frame(3, entries(kHidden, {0x11, 0x12}), 2, 60));
        ASSERT_EQ(table.g_iLastDiscardImage, -1);
        std::vector<std::pair<double, double>> rows;
        for (int v = 0; v <= 3; ++v) rows.emplace_back(player(v).DiscardX, player(v).DiscardY);
        const rt::Integer leftEnd = onlooker.snapshotRowEnd[1];
        const double leftEndX = form.MJ_Image[leftEnd].Left();

        ASSERT_TRUE(receive(server::operation(seatOf(2), c.operation, 0x23, 0x23, 0x23)));
        EXPECT_FALSE(platform.terminator.ended);
        EXPECT_FALSE(lobbyRestored());
        const table::Player& p = player(2);
        EXPECT_EQ(p.NextMeldSlot, 7);
        EXPECT_GE(p.Tiles[2].Image, 0);
        EXPECT_TRUE(form.MJ_Image[p.Tiles[2].Image].Visible());
        for (int v = 0; v <= 3; ++v) {
            EXPECT_EQ(player(v).DiscardX, rows[static_cast<std::size_t>(v)].first) << v;
            EXPECT_EQ(player(v).DiscardY, rows[static_cast<std::size_t>(v)].second) << v;
        }
        EXPECT_EQ(form.MJ_Image[leftEnd].Left(), leftEndX);
        EXPECT_EQ(shownId(leftEnd), tileId(table::lyingBackPicture(1)));
    }
}

// A pung that the snapshot lays sits on the claims' grid: an added kong onto it is
// offered, sent and laid like any other (the own seat's and another seat's).
TEST_F(Snapshot, AnAddedKongOntoARestoredPungIsOfferedAndLaid) {
    newHand(0);
    client.shell.g_bInGame = -1;
    ASSERT_TRUE(frame(0, entries(kOpen, {0x42, 0x42, 0x42}) + entries(kHidden, {0x81, 0x82, 0x83, 0x42, 0x84}), 0));
    ASSERT_TRUE(frame(1, entries(kHidden, {0x11, 0x12}), 0));
    ASSERT_TRUE(frame(2, entries(kOpen, {0x27, 0x27, 0x27}) + entries(kHidden, {0x11, 0x12, 0x27}), 0));
    ASSERT_TRUE(frame(3, entries(kHidden, {0x11, 0x12}), 0));
    const table::Player& own = player(0);
    for (int s = 1; s <= 3; ++s) EXPECT_EQ(own.Tiles[s].State, table::kSlotPung) << s;
    for (int s = 2; s <= 4; ++s) EXPECT_EQ(player(2).Tiles[s].State, table::kSlotPung) << s;

    // The own turn offers the added kong: one candidate, sent at once.
    ASSERT_TRUE(receive(server::turnPrompt(seatOf(0), protocol::OpAddedKong, 15)));
    form.Operation_Click(2);
    using Claims = std::vector<std::pair<rt::Integer, rt::Integer>>;
    EXPECT_EQ(queuedClaims(client), (Claims{{protocol::OpAddedKong, 0x2042}}));
    // The run is kept sorted: the 0x42 stands last.
    ASSERT_EQ(own.Tiles[own.FirstConcealed + 4].Tile, 0x42);
    const rt::Integer added = own.Tiles[own.FirstConcealed + 4].Image;
    ASSERT_TRUE(receive(server::operation(seatOf(0), protocol::OpAddedKong, 0, 0, 0x42)));
    // Laid raised over the pung's middle tile.
    EXPECT_EQ(form.MJ_Image[added].Left(), form.MJ_Image[own.Tiles[2].Image].Left());
    EXPECT_EQ(form.MJ_Image[added].Top(), own.HandY - 18 * client.shell.g_fScaleY);
    EXPECT_EQ(own.ConcealedCount, 4);

    // The opposite seat's added kong lands on its restored pung's middle too.
    const table::Player& opposite = player(2);
    ASSERT_TRUE(receive(server::operation(seatOf(2), protocol::OpAddedKong, 0, 0, 0x27)));
    const ui::Image& addedThere = form.MJ_Image[opposite.Tiles[opposite.NextMeldSlot - 2].Image];
    EXPECT_EQ(addedThere.Left(), opposite.HandX - 3 * table.g_iTileWidth[2]);
    EXPECT_EQ(addedThere.Top(), opposite.HandY - 18 * client.shell.g_fScaleY);
    EXPECT_FALSE(platform.terminator.ended);
}

// A client that joins a hand under way counts it as hand 1 of its round history; a
// restore later in the stay keeps the count.
TEST_F(Snapshot, AHandJoinedUnderWayIsHandOne) {
    for (const rt::Integer before : {0, 3}) {
        SCOPED_TRACE(before);
        client.shell.g_bOnlooker = -1;
        client.dispatch.juNum = before;
        for (int pos = 0; pos <= 3; ++pos) ASSERT_TRUE(frame(pos, entries(kHidden, {0x11})));
        EXPECT_EQ(client.dispatch.juNum, before ? before : 1);
    }
}

} // namespace
