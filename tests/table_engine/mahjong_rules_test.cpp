// The demo table's rule engine: the tile set, the wall's head and tail, the
// winning-hand check with the wild tile, the claims and the computer players' rule.
#include "table_engine/mahjong_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

using namespace tableengine;

// Tiles written as text: "123b" bamboo, "456c" characters, "789o" circles, "g" green dragons.
std::vector<Tile> tiles(const std::string& text) {
    std::vector<Tile> out;
    std::string ranks;
    for (char ch : text) {
        if (ch >= '1' && ch <= '9') {
            ranks += ch;
            continue;
        }
        const int suit = ch == 'b' ? 2 : ch == 'c' ? 4 : ch == 'o' ? 8 : 1;
        if (ch == 'g') {
            out.push_back(kGreenDragon);
            continue;
        }
        for (char r : ranks) out.push_back(static_cast<Tile>(suit << 4 | (r - '0')));
        ranks.clear();
    }
    return out;
}

TEST(MahjongRules, TileSetHoldsTheSuitsFourTimesAndFourGreenDragons) {
    const auto set = fullTileSet();
    ASSERT_EQ(set.size(), 112u);
    std::map<Tile, int> counts;
    for (Tile t : set) ++counts[t];
    EXPECT_EQ(counts.size(), 28u);
    for (const auto& [t, n] : counts) EXPECT_EQ(n, 4) << std::hex << int(t);
    EXPECT_EQ(counts.count(kGreenDragon), 1u);
}

TEST(MahjongRules, SeededShuffleReplaysAndDiffersBySeed) {
    auto a = fullTileSet(), b = fullTileSet(), c = fullTileSet();
    SeededRandom ra(7), rb(7), rc(8);
    shuffleTiles(a, ra);
    shuffleTiles(b, rb);
    shuffleTiles(c, rc);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    auto sorted = fullTileSet();
    std::sort(a.begin(), a.end());
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(a, sorted);
}

TEST(MahjongRules, WallBreakFollowsTheDice) {
    // Dealer seat 0 with 3, 4 and 5, 6: side 2, head 92; seat 1 with sixes: head 104.
    EXPECT_EQ(Wall::breakPosition(0, {3, 4, 5, 6}), 92);
    EXPECT_EQ(Wall::breakPosition(1, {6, 6, 6, 6}), 104);
    // A first roll above seat + 13 still yields a side 0..3.
    EXPECT_EQ(Wall::breakPosition(0, {6, 6, 1, 1}) % 2, 0);
}

TEST(MahjongRules, WallDrawsHeadForwardsAndTailBackwardsStackByStack) {
    std::vector<Tile> byPosition(112);
    for (int i = 0; i < 112; ++i) byPosition[static_cast<std::size_t>(i)] = static_cast<Tile>(i);
    Wall wall(byPosition, 10);
    EXPECT_EQ(wall.drawHead(), 10);
    EXPECT_EQ(wall.drawHead(), 11);
    // Tail from head - 2: 8, 9, 6, 7, ...
    EXPECT_EQ(wall.peekTail(4), (std::vector<Tile>{8, 9, 6, 7}));
    EXPECT_EQ(wall.drawTail(), 8);
    EXPECT_EQ(wall.drawTail(), 9);
    EXPECT_EQ(wall.drawTail(), 6);
    EXPECT_EQ(wall.peekHead(2), (std::vector<Tile>{12, 13}));
    EXPECT_EQ(wall.remaining(), 107);
    // Head and tail meet without a tile drawn twice.
    std::vector<Tile> drawn;
    for (int i = 0; !wall.empty(); ++i) drawn.push_back(i % 3 == 0 ? wall.drawTail() : wall.drawHead());
    drawn.insert(drawn.end(), {10, 11, 8, 9, 6});
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(drawn, byPosition);
    EXPECT_THROW(wall.drawHead(), std::logic_error);
}

struct WinCase {
    const char* name;
    const char* hand;
    Tile wild;
    bool wins;
};

class WinningHands : public testing::TestWithParam<WinCase> {};

TEST_P(WinningHands, Check) { EXPECT_EQ(isWinningHand(tiles(GetParam().hand), GetParam().wild), GetParam().wins); }

INSTANTIATE_TEST_SUITE_P(Table, WinningHands,
                         testing::Values(WinCase{"four_chows_and_pair", "123b456b789c123o55o", 0, true},
                                         WinCase{"pungs_and_green_pair", "111b222c333o999o gg", 0, true},
                                         WinCase{"pair_only", "55o", 0, true},
                                         WinCase{"one_short", "123b456b789c123o56o", 0, false},
                                         WinCase{"no_honour_chow", "123b456b789c55o ggg 1c", 0, false},
                                         WinCase{"wrong_size", "123b456b789c123o5o", 0, false},
                                         WinCase{"wrap_is_no_chow", "891b456b789c123o55o", 0, false},
                                         // The wild tile (5 circles) fills the gap of 4-6 bamboo.
                                         WinCase{"wild_fills_a_chow", "123b46b789c123o5o11c", 0x85, true},
                                         WinCase{"wild_fills_the_pair", "123b456b789c123o5o7c", 0x85, true},
                                         WinCase{"wild_is_lowest_of_chow", "23b456b789c123o55o 9c", 0x49, true},
                                         WinCase{"two_wilds_make_a_pung", "123b456b789c55o g 44c", 0x44, true},
                                         WinCase{"wild_as_itself", "123b456b789c123o 55o", 0x55, true},
                                         WinCase{"wilds_cannot_save_it", "135b579c139o 2468b", 0x11, false},
                                         WinCase{"kongs_laid_two_left", "77b", 0x85, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MahjongRules, ClaimsOnADiscard) {
    Hand hand{tiles("24b 55c 777o 1c 8o 9o 3b g"), {}};
    // 3 bamboo from the previous seat: 2-3-4 and (with the 3 in hand) no other.
    auto claims = claimsOnDiscard(hand, 0x23, true, 0);
    ASSERT_EQ(claims.chows.size(), 1u);
    EXPECT_EQ(claims.chows[0], (std::array<Tile, 3>{0x22, 0x23, 0x24}));
    EXPECT_TRUE(claims.pung == false && claims.exposedKong == false);
    // Not from the previous seat: no chow at all.
    EXPECT_FALSE(claimsOnDiscard(hand, 0x23, false, 0).any());
    // Pung and exposed kong on 7 circles; chows 7-8-9 and none across the suit end.
    claims = claimsOnDiscard(hand, 0x87, true, 0);
    EXPECT_TRUE(claims.pung);
    EXPECT_TRUE(claims.exposedKong);
    ASSERT_EQ(claims.chows.size(), 1u);
    EXPECT_EQ(claims.chows[0], (std::array<Tile, 3>{0x87, 0x88, 0x89}));
    // Never a chow on the green dragon.
    EXPECT_FALSE(claimsOnDiscard(hand, kGreenDragon, true, 0).any());
    // A win on a discard with the wild tile standing in.
    Hand ready{tiles("123b456b789c12o55o"), {}};
    EXPECT_TRUE(claimsOnDiscard(ready, 0x83, false, 0).win);
    EXPECT_FALSE(claimsOnDiscard(ready, 0x84, false, 0).win);
    EXPECT_TRUE(claimsOnDiscard(ready, 0x84, false, 0x84).win);
}

TEST(MahjongRules, ClaimsOnTheOwnTurnAndLayingMelds) {
    Hand hand{tiles("1111b 55c 9o"), {}};
    ASSERT_TRUE(layPung(hand, 0x55) == false); // only two: a pung needs the discard
    ASSERT_TRUE(layPung(hand, 0x45));
    EXPECT_EQ(hand.concealed, tiles("1111b 9o"));
    hand.concealed.push_back(0x45);
    const auto claims = claimsOnTurn(hand, 0);
    EXPECT_EQ(claims.concealedKongs, (std::vector<Tile>{0x21}));
    EXPECT_EQ(claims.addedKongs, (std::vector<Tile>{0x45}));
    ASSERT_TRUE(layAddedKong(hand, 0x45));
    EXPECT_EQ(hand.melds.back().kind, MeldKind::AddedKong);
    ASSERT_TRUE(layConcealedKong(hand, 0x21));
    EXPECT_EQ(hand.concealed, tiles("9o"));
    // A chow takes the two tiles beside the discard; a missing one changes nothing.
    Hand chow{tiles("13b 5c"), {}};
    EXPECT_FALSE(layChow(chow, {0x23, 0x24, 0x25}, 0x24));
    EXPECT_TRUE(layChow(chow, {0x21, 0x22, 0x23}, 0x22));
    EXPECT_EQ(chow.concealed, tiles("5c"));
}

TEST(MahjongRules, ComputerDiscardsTheLoneTileAndKeepsTheWild) {
    EXPECT_EQ(chooseDiscard(Hand{tiles("123b 55c 789o g"), {}}, 0), kGreenDragon);
    EXPECT_EQ(chooseDiscard(Hand{tiles("123b 55c 789o 1c"), {}}, 0), 0x41);
    EXPECT_EQ(chooseDiscard(Hand{tiles("123b 55c 789o 1c 4o"), {}}, 0x41), 0x84);
    // Runs and pungs hold their tiles: the pair goes before them.
    EXPECT_EQ(chooseDiscard(Hand{tiles("123b 55c 789o 999b"), {}}, 0), 0x45);
}

} // namespace
