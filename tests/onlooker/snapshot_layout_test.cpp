// The snapshot's layout routines: the sort of tile codes, the wild-tile indicator
// over the wall tail, and the face-down discards with their rows.
#include "onlooker/onlooker_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class SnapshotLayout : public onlooker_test::OnlookerFixture, public ::testing::Test {};
using onlooker_test::OnlookerFixture;

struct SortCase {
    std::vector<rt::Integer> codes;
    rt::Byte count;
    std::vector<rt::Integer> expected;
};

class SnapshotSortTiles : public OnlookerFixture, public ::testing::TestWithParam<SortCase> {};

TEST_P(SnapshotSortTiles, SortsBySuitFallingThenRankRising) {
    std::vector<rt::Integer> codes = GetParam().codes;
    ASSERT_TRUE(runs([&] { onlooker.SortTiles(codes, GetParam().count); }));
    EXPECT_EQ(codes, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SnapshotSortTiles,
    ::testing::Values(SortCase{{0x13, 0x41, 0x88, 0x23, 0x45, 0x21}, 6, {0x88, 0x41, 0x45, 0x21, 0x23, 0x13}},
                      SortCase{{0x13, 0x42, 0x81}, 3, {0x81, 0x42, 0x13}},
                      // Equal codes stay together; the high bits travel with their code.
                      SortCase{{0x22, 0x4013, 0x22, 0x81}, 4, {0x81, 0x22, 0x22, 0x4013}},
                      // Only the first count entries take part.
                      SortCase{{0x13, 0x81, 0x42}, 2, {0x81, 0x13, 0x42}}, SortCase{{0x13, 0x81}, 1, {0x13, 0x81}},
                      SortCase{{0x13}, 0, {0x13}}),
    [](const testing::TestParamInfo<SortCase>& info) {
        return "first_" + std::to_string(info.param.count) + "_of_" + std::to_string(info.param.codes.size()) +
               "_case_" + std::to_string(info.index);
    });

TEST_F(SnapshotLayout, SortTilesCountBeyondTheListEndsTheProgram) {
    std::vector<rt::Integer> codes{0x13, 0x81};
    EXPECT_FALSE(runs([&] { onlooker.SortTiles(codes, 3); }));
    EXPECT_TRUE(lobbyRestored());
    EXPECT_EQ(codes, (std::vector<rt::Integer>{0x13, 0x81}));
}

struct IndicatorCase {
    rt::Integer tail;
    rt::Integer code;
    int side;
    double width, height, lift;
    bool toFront;
};

class WildIndicator : public OnlookerFixture, public ::testing::TestWithParam<IndicatorCase> {};

TEST_P(WildIndicator, LiesFaceUpOverTheTailStack) {
    const IndicatorCase& c = GetParam();
    table.g_iWallTail = c.tail;
    table.g_vWildInfo = c.code;
    const int img = 5;
    form.MJ_Image[c.tail].ZOrder(0);
    onlooker.PlaceWildIndicator(img);
    const ui::Image& m = form.MJ_Image[img];
    EXPECT_EQ(m.Width(), c.width);
    EXPECT_EQ(m.Height(), c.height);
    EXPECT_EQ(m.Left(), form.MJ_Image[c.tail].Left());
    EXPECT_EQ(m.Top(), form.MJ_Image[c.tail].Top() - c.lift);
    EXPECT_EQ(shownId(img), tileId(table::facePicture(c.side, c.code)));
    EXPECT_TRUE(m.Visible());
    EXPECT_EQ(inFront(img, c.tail), c.toFront);
}

INSTANTIATE_TEST_SUITE_P(
    Sides, WildIndicator,
    ::testing::Values(IndicatorCase{30, 0x43, 1, 48, 35, 20, true}, IndicatorCase{31, 0x43, 1, 48, 35, 20, false},
                      IndicatorCase{60, 0x25, 2, 30, 36, 16, true}, IndicatorCase{2, 0x81, 0, 36, 50, 22, true},
                      IndicatorCase{100, 0x16, 3, 48, 35, 20, true}),
    [](const testing::TestParamInfo<IndicatorCase>& info) {
        return "tail_" + std::to_string(info.param.tail) + "_side_" + std::to_string(info.param.side);
    });

TEST_F(SnapshotLayout, WildIndicatorCodeTwentyFiveOnSideTwoIsPictureEightyFive) {
    table.g_iWallTail = 60;
    table.g_vWildInfo = 0x25;
    onlooker.PlaceWildIndicator(7);
    EXPECT_EQ(shownId(7), tileId(85));
}

TEST_F(SnapshotLayout, NoIndicatorTileShowsNothing) {
    table.g_iWallTail = 30;
    table.g_vWildInfo = 0;
    const double left = form.MJ_Image[7].Left();
    ASSERT_TRUE(runs([&] { onlooker.PlaceWildIndicator(7); }));
    EXPECT_FALSE(form.MJ_Image[7].Visible());
    EXPECT_EQ(form.MJ_Image[7].Left(), left);
}

TEST_F(SnapshotLayout, TenDiscardsOfTheWatchedSeatStartASecondRowAbove) {
    onlooker.g_iSnapshotDiscards[0] = 10;
    onlooker.g_iSnapshotTotal = 40;
    onlooker.g_iSnapshotTaken = 3;
    const table::Player& p = table.Players[0];
    const rt::Integer ox = p.DiscardOriginX, oy = p.DiscardOriginY;
    onlooker.LayoutSnapshotDiscards();
    for (int k = 0; k < 10; ++k) {
        const ui::Image& m = form.MJ_Image[3 + k];
        const int col = k % 8;
        EXPECT_EQ(m.Left(), ox + 36 * col) << k;
        EXPECT_EQ(m.Top(), k < 8 ? oy : oy - 50 + 18) << k;
        EXPECT_EQ(shownId(3 + k), tileId(8)) << k;
        EXPECT_TRUE(m.Visible());
    }
    EXPECT_EQ(onlooker.g_iSnapshotTaken, 13);
    EXPECT_EQ(table.g_iLastDiscardImage, 12);
    EXPECT_EQ(table.g_byDiscardView, 0);
    EXPECT_EQ(p.DiscardX, ox + 2 * 36);
    EXPECT_EQ(table.g_vLastDiscardX, ox + 36);
}

TEST_F(SnapshotLayout, RightSeatsSeventeenthDiscardRestacksTheSecondRowThenTheThird) {
    onlooker.g_iSnapshotDiscards[3] = 17;
    onlooker.g_iSnapshotTotal = 40;
    onlooker.LayoutSnapshotDiscards();
    EXPECT_EQ(table.g_iDiscardCount, 17);
    // Entry 8 ends in front of 15 within the second row; the third row over the second.
    EXPECT_TRUE(inFront(8, 15));
    EXPECT_TRUE(inFront(16, 8));
    EXPECT_TRUE(inFront(0, 7));
    EXPECT_EQ(shownId(16), tileId(116));
    EXPECT_EQ(table.g_byDiscardView, 3);
}

TEST_F(SnapshotLayout, DiscardsStopWhenTheSnapshotRunsOutOfWall) {
    table.g_byDiscardView = 2;
    onlooker.g_iSnapshotDiscards[0] = 3;
    onlooker.g_iSnapshotDiscards[1] = 5;
    onlooker.g_iSnapshotTotal = 4;
    onlooker.LayoutSnapshotDiscards();
    // Taken 0..4 are laid (the test is "more than the total"); the rest is not.
    EXPECT_EQ(onlooker.g_iSnapshotTaken, 5);
    EXPECT_TRUE(form.MJ_Image[4].Visible());
    EXPECT_FALSE(form.MJ_Image[5].Visible());
    EXPECT_EQ(table.g_byDiscardView, 2);
    EXPECT_EQ(table.g_iTileWidth[1], 48);
}

} // namespace
