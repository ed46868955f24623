// Revealing the hands at the end of a hand: frames of any order give one final
// table, the winner's last tile or winning discard, the own frames, watching,
// and the error left to the caller's trap.
#include "protocol/command_catalogue.h"
#include "support/runtime_errors.h"
#include "table/table.h"
#include "table_fixture.h"

#include <QRectF>

#include <algorithm>
#include <random>
#include <tuple>
#include <vector>

namespace {

using tabletest::TableFixture;

constexpr std::array<rt::Integer, 13> kOwnHand = {0x23, 0x25, 0x45, 0x45, 0x45, 0x81, 0x82,
                                                  0x83, 0x16, 0x16, 0x29, 0x47, 0x88};
// The other seats' hands as the server reveals them, and sorted.
const std::vector<rt::Integer> kRevealed[4] = {
    {0x45, 0x47, 0x23, 0x81, 0x88, 0x16, 0x82, 0x29, 0x45, 0x25, 0x83, 0x16, 0x45},
    {0x29, 0x45, 0x21, 0x16, 0x88, 0x45, 0x22, 0x86, 0x16, 0x23, 0x45, 0x87, 0x29},
    {0x41, 0x49, 0x81, 0x25, 0x43, 0x16, 0x89, 0x42, 0x26, 0x84, 0x27, 0x48, 0x85},
    {0x24, 0x24, 0x82, 0x44, 0x83, 0x28, 0x46, 0x47, 0x16, 0x82, 0x24, 0x44, 0x28},
};
const std::vector<rt::Integer> kSorted[4] = {
    {0x81, 0x82, 0x83, 0x88, 0x45, 0x45, 0x45, 0x47, 0x23, 0x25, 0x29, 0x16, 0x16},
    {0x86, 0x87, 0x88, 0x45, 0x45, 0x45, 0x21, 0x22, 0x23, 0x29, 0x29, 0x16, 0x16},
    {0x81, 0x84, 0x85, 0x89, 0x41, 0x42, 0x43, 0x48, 0x49, 0x25, 0x26, 0x27, 0x16},
    {0x82, 0x82, 0x83, 0x44, 0x44, 0x46, 0x47, 0x24, 0x24, 0x24, 0x28, 0x28, 0x16},
};
// Lying sizes by view.
constexpr double kLyingW[4] = {48, 45, 36, 45}, kLyingH[4] = {60, 35, 39, 35};

struct Frame {
    int pos;
    table::Values values;
};

class RevealTest : public TableFixture, public ::testing::Test {
protected:
    RevealTest() {
        startHand(30);
        dealThirteen(kOwnHand);
    }

    table::Player& seat(int pos) { return table.Players[pos]; }
    ui::Image& pic(int image) { return form.MJ_Image[image]; }
    QRectF rect(int image) {
        const ui::Image& p = pic(image);
        return {p.Left(), p.Top(), p.Width(), p.Height()};
    }
    int slotImage(int pos, int slot) { return seat(pos).Tiles[slot].Image; }
    static int face(int view, rt::Integer code) { return tileId(table::facePicture(view, code)); }

    // A seat's hand as frames of four, value(3) first; past the hand's end the last
    // frame carries tiles that must be left out. High bytes vary and mean nothing.
    static std::vector<Frame> framesOf(int pos, const std::vector<rt::Integer>& codes) {
        std::vector<Frame> out;
        for (std::size_t at = 0; at < codes.size(); at += 4) {
            Frame f{pos, {}};
            for (int j = 0; j <= 3; ++j) {
                const std::size_t k = at + static_cast<std::size_t>(j);
                const rt::Integer code = k < codes.size() ? codes[k] : 0x11;
                f.values[3 - j] = static_cast<rt::Integer>(code | (j % 2 ? 0x2000 : 0x4100));
            }
            out.push_back(f);
        }
        return out;
    }
    void send(const Frame& f) {
        table::Values v = f.values;
        table.RevealHands(kSeatBits[f.pos], v);
    }
    std::vector<Frame> seatBySeat(std::vector<rt::Integer> fourteenth = {}) {
        std::vector<Frame> all;
        for (int pos = 1; pos <= 3; ++pos) {
            std::vector<rt::Integer> codes = kRevealed[pos];
            if (pos == 3) codes.insert(codes.end(), fourteenth.begin(), fourteenth.end());
            for (const Frame& f : framesOf(pos, codes)) all.push_back(f);
        }
        return all;
    }

    // Every tile picture (place, visibility, face, stacking) and every seat's slots.
    using Shot = std::tuple<std::vector<std::tuple<QRectF, bool, int, int>>, std::vector<std::vector<rt::Integer>>>;
    Shot shot() {
        std::vector<std::tuple<QRectF, bool, int, int>> pictures;
        for (int i = 0; i < table::kTileCount; ++i)
            pictures.emplace_back(rect(i), pic(i).Visible(), shownId(i), stackIndex(pic(i)));
        std::vector<std::vector<rt::Integer>> seats;
        for (int pos = 0; pos <= 3; ++pos) {
            std::vector<rt::Integer> codes{seat(pos).ConcealedCount};
            for (const table::TileSlot& s : seat(pos).Tiles) codes.push_back(s.Tile);
            seats.push_back(codes);
        }
        return {pictures, seats};
    }
    // The own discard as the click leaves it, and another seat's win on it.
    void winOnOwnDiscard(int winner, rt::Integer code) {
        table::Player& own = seat(0);
        const rt::Integer image = own.Tiles[own.FirstConcealed + own.ConcealedCount - 1].Image;
        own.ConcealedCount = static_cast<rt::Integer>(own.ConcealedCount - 1);
        pic(image).Move(488, 345);
        table.g_iLastDiscardImage = image;
        table.DaPai(kSeatBits[0], code);
        table.ShowTileImage(image, table::facePicture(0, code));
        table::ClaimTiles tiles;
        table.ApplyClaim(protocol::OpWin, kSeatBits[winner], tiles);
    }
};

TEST_F(RevealTest, FramesInAnyOrderGiveTheSameTableAndOnlyTheLastShowsIt) {
    const std::vector<Frame> frames = seatBySeat();
    const auto reveal = [&](std::vector<Frame> order) {
        startHand(30);
        dealThirteen(kOwnHand);
        winOnOwnDiscard(1, 0x29);
        const int back = tileId(table::standingBackPicture(2));
        for (std::size_t i = 0; i + 1 < order.size(); ++i) {
            send(order[i]);
            // Nothing is laid open before the last frame.
            EXPECT_EQ(shownId(slotImage(2, 4)), back);
        }
        send(order.back());
        return shot();
    };
    const Shot inOrder = reveal(frames);
    // Each seat's own frames keep their order; the seats interleave.
    std::vector<Frame> interleaved;
    for (std::size_t k = 0; k < 4; ++k)
        for (int pos : {3, 1, 2}) interleaved.push_back(frames[static_cast<std::size_t>(pos - 1) * 4 + k]);
    std::vector<Frame> shuffled = interleaved;
    std::stable_partition(shuffled.begin(), shuffled.end(), [](const Frame& f) { return f.pos == 2; });
    // The own frames change nothing on the way.
    std::vector<Frame> withOwn = interleaved;
    for (const Frame& f : framesOf(0, kRevealed[0])) withOwn.insert(withOwn.begin() + 3, f);

    EXPECT_EQ(reveal(interleaved), inOrder);
    EXPECT_EQ(reveal(shuffled), inOrder);
    EXPECT_EQ(reveal(withOwn), inOrder);
    // Any later frame of a finished seat lays the same table out again.
    send(frames[0]);
    EXPECT_EQ(shot(), inOrder);
}

TEST_F(RevealTest, EachHandIsSortedFaceUpLyingAndTheWinnerKeepsItsLastTileOrItsDiscard) {
    struct Case {
        const char* name;
        int winner;     // -1 nobody; on the own discard unless selfDrawn
        bool selfDrawn; // the right seat won on its fourteenth tile
        QPointF beside; // where the winning discard lies (winners on a discard)
        bool front;
        bool unseen = false; // the discard is unknown here (joined after it, or not restored)
    };
    const Case cases[] = {
        {"nobody", -1, false, {}, false},
        {"the local player", 0, false, {}, false},
        {"the left seat on a discard", 1, false, {78, 494}, true},
        {"the opposite seat on a discard", 2, false, {842 - 17 * 36 - 5, 122}, false},
        {"the right seat on a discard", 3, false, {852, 240.5}, false},
        {"the right seat on its own tile", 3, true, {}, false},
        // The hand lies open without the discard; the discard picture stays put.
        {"the left seat on a discard this client never saw", 1, false, {}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startHand(30);
        dealThirteen(kOwnHand);
        if (c.selfDrawn) {
            drawOne(3);
            table::ClaimTiles tiles;
            table.ApplyClaim(protocol::OpWin, kSeatBits[3], tiles);
        } else if (c.winner == 0) {
            drawOne(0, 0x29);
            table::ClaimTiles tiles;
            table.ApplyClaim(protocol::OpWin, kSeatBits[0], tiles);
        } else if (c.winner > 0) {
            winOnOwnDiscard(c.winner, 0x29);
        }
        const int discard = table.g_iLastDiscardImage;
        const QRectF discardBefore = discard >= 0 ? rect(discard) : QRectF();
        if (c.unseen) table.g_iLastDiscardImage = -1;
        std::vector<QPointF> places[4];
        for (int pos = 0; pos <= 3; ++pos)
            for (int s = 4; s <= 17; ++s)
                if (seat(pos).Tiles[s].Image >= 0) {
                    places[pos].push_back({pic(slotImage(pos, s)).Left(), pic(slotImage(pos, s)).Top()});
                }

        for (const Frame& f : seatBySeat(c.selfDrawn ? std::vector<rt::Integer>{0x21} : std::vector<rt::Integer>{}))
            send(f);

        for (int k = 1; k <= 3; ++k) {
            SCOPED_TRACE(k);
            const table::Player& p = seat(k);
            const int n = k == 3 && c.selfDrawn ? 14 : 13;
            EXPECT_EQ(p.ConcealedCount, 0);
            for (int i = 0; i < n; ++i) {
                const int s = 4 + i;
                const rt::Integer code = i == 13 ? 0x21 : kSorted[k][static_cast<std::size_t>(i)];
                EXPECT_EQ(p.Tiles[s].Tile, code) << s;
                EXPECT_EQ(shownId(slotImage(k, s)), face(k, code)) << s;
                EXPECT_EQ(rect(slotImage(k, s)),
                          QRectF(places[k][static_cast<std::size_t>(i)], QSizeF(kLyingW[k], kLyingH[k])))
                    << s;
            }
            EXPECT_EQ(table.g_iRevealedTiles[k - 1][n], 0);
        }
        if (c.winner > 0 && !c.selfDrawn && !c.unseen) {
            EXPECT_EQ(rect(discard), QRectF(c.beside, QSizeF(kLyingW[c.winner], kLyingH[c.winner])));
            EXPECT_EQ(shownId(discard), face(c.winner, 0x29));
            const int last = slotImage(c.winner, 16);
            if (c.winner != 2) { EXPECT_EQ(stackIndex(pic(discard)) > stackIndex(pic(last)), c.front); }
        } else if (discard >= 0 && c.winner != 0) {
            EXPECT_EQ(rect(discard), discardBefore);
        }
        // The own hand shows its upright faces where it stood, hand-sized.
        const table::Player& own = seat(0);
        for (int s = own.FirstConcealed; s < own.FirstConcealed + own.ConcealedCount; ++s) {
            EXPECT_EQ(shownId(slotImage(0, s)), face(0, own.Tiles[s].Tile)) << s;
            EXPECT_EQ(pic(slotImage(0, s)).Width(), 48);
            EXPECT_EQ(pic(slotImage(0, s)).Height(), 78);
        }
    }
}

TEST_F(RevealTest, TheOwnFramesOnlySetTheSizesWhilePlaying) {
    const Shot before = shot();
    for (const Frame& f : framesOf(0, kRevealed[0])) send(f);
    EXPECT_EQ(shot(), before);
    EXPECT_EQ(table.g_iTileWidth[2], 36);
    EXPECT_EQ(table.g_iTileHeight[2], 39);
}

TEST_F(RevealTest, WhileWatchingTheWatchedHandIsLaidOpenWithTheServersTilesInAnyOrder) {
    client.shell.g_bOnlooker = -1;
    // The watched hand on this client does not match the server's.
    for (int s = 4; s <= 16; ++s) seat(0).Tiles[s].Tile = 0x11;
    const std::vector<QPointF> places = [&] {
        std::vector<QPointF> out;
        for (int s = 4; s <= 16; ++s) out.push_back({pic(slotImage(0, s)).Left(), pic(slotImage(0, s)).Top()});
        return out;
    }();
    std::vector<Frame> frames = framesOf(0, kRevealed[0]);
    for (const Frame& f : seatBySeat()) frames.push_back(f);
    for (const Frame& f : frames) send(f);

    const table::Player& own = seat(0);
    EXPECT_EQ(own.ConcealedCount, 13);
    for (int i = 0; i < 13; ++i) {
        const int s = 4 + i;
        EXPECT_EQ(own.Tiles[s].Tile, kSorted[0][static_cast<std::size_t>(i)]) << s;
        EXPECT_EQ(shownId(slotImage(0, s)), tileId(144 + table::facePicture(0, own.Tiles[s].Tile))) << s;
        EXPECT_EQ(rect(slotImage(0, s)), QRectF(places[static_cast<std::size_t>(i)], QSizeF(48, 60))) << s;
    }
    const Shot watchedFirst = shot();

    // The watched seat's frames last give the same table.
    startHand(30);
    dealThirteen(kOwnHand);
    for (int s = 4; s <= 16; ++s) seat(0).Tiles[s].Tile = 0x11;
    std::rotate(frames.begin(), frames.begin() + 4, frames.end());
    for (const Frame& f : frames) send(f);
    EXPECT_EQ(shot(), watchedFirst);
}

// The watched hand lies face down until the reveal: every tile is turned face up, one
// the server names in the slot it sorts to as well as one the sort moves.
TEST_F(RevealTest, WhileWatchingATileAlreadyInItsSortedSlotIsTurnedFaceUpToo) {
    client.shell.g_bOnlooker = -1;
    // With a wild tile the sort redraws only the slots whose tile it moved.
    table.g_iWildTile = 0x29;
    for (int s = 4; s <= 16; ++s) {
        seat(0).Tiles[s].Tile = 0;
        table.ShowTileImage(slotImage(0, s), table::standingBackPicture(0));
    }
    std::vector<rt::Integer> named = kSorted[0];
    std::swap(named[0], named[12]);
    for (const Frame& f : framesOf(0, named)) send(f);
    for (const Frame& f : seatBySeat()) send(f);
    for (int i = 0; i < 13; ++i) {
        const int s = 4 + i;
        EXPECT_EQ(shownId(slotImage(0, s)),
                  tileId(144 + table::facePicture(0, kSorted[0][static_cast<std::size_t>(i)])))
            << s;
    }
}

TEST_F(RevealTest, ASlotPastTheSeatsTwentyOneIsARunTimeErrorForTheCallersTrap) {
    seat(2).FirstConcealed = 18;
    table::Values v;
    for (int j = 0; j <= 3; ++j) v[j] = 0x45;
    EXPECT_EQ(fakes::errorOf([&] { table.RevealHands(kSeatBits[2], v); }), 9);
}

} // namespace
