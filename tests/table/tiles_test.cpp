// Tile codes and pictures: the picture of a tile in each view, painting one
// picture, sorting a hand, the own-hand slot searches and the tiles' names.
#include "table/table.h"
#include "table_fixture.h"

namespace {

using tabletest::TableFixture;

class TilesTest : public TableFixture, public ::testing::Test {
protected:
    // Puts codes into the concealed run of a view, one picture per slot (image = base + k).
    void fillRun(int view, std::initializer_list<rt::Integer> codes, int base) {
        table::Player& p = table.Players[view];
        p.FirstConcealed = 4;
        p.ConcealedCount = static_cast<rt::Integer>(codes.size());
        int k = 0;
        for (rt::Integer code : codes) {
            table::TileSlot& slot = p.Tiles[4 + k];
            slot.State = table::kSlotConcealed;
            slot.Tile = code;
            slot.Image = static_cast<rt::Integer>(base + k);
            ++k;
        }
    }
    std::vector<rt::Integer> runCodes(int view) const {
        const table::Player& p = table.Players[view];
        std::vector<rt::Integer> out;
        for (int k = 0; k < p.ConcealedCount; ++k) out.push_back(p.Tiles[p.FirstConcealed + k].Tile);
        return out;
    }
};

TEST_F(TilesTest, PictureIndexOfFacesAndBacksInEveryView) {
    struct Case {
        int view;
        rt::Integer code;
        int picture;
    };
    const Case cases[] = {
        {0, 0x16, 5},       {0, 0x23, 11},  {0, 0x49, 26},       {0, 0x81, 27},      {1, 0x81, 36 + 27},
        {2, 0x45, 72 + 22}, {3, 0x16, 113}, {3, 0x29, 108 + 17}, {4, 0x16, 144 + 5}, {4, 0x89, 179},
    };
    for (const Case& c : cases) EXPECT_EQ(table::facePicture(c.view, c.code), c.picture) << c.view << " " << c.code;
    const int standing[4] = {7, 43, 79, 115};
    const int lying[4] = {8, 44, 80, 116};
    for (int v = 0; v <= 3; ++v) {
        EXPECT_EQ(table::standingBackPicture(v), standing[v]);
        EXPECT_EQ(table::lyingBackPicture(v), lying[v]);
    }
}

TEST_F(TilesTest, ShowTileImageLoadsThePictureAndShowsIt) {
    table.ShowTileImage(17, 144 + 27);
    EXPECT_EQ(shownId(17), tileId(171));
    EXPECT_TRUE(form.MJ_Image[17].Visible());
    // A stretched tile keeps the size it was given.
    EXPECT_DOUBLE_EQ(form.MJ_Image[17].Width(), 41);
}

TEST_F(TilesTest, AFaceWithoutAPictureLeavesTheOldPictureButShowsTheTile) {
    // View 3 has no faces for the honours other than 發: 東 of view 3 is picture 108.
    table.ShowTileImage(5, 116);
    form.MJ_Image[5].setVisible(false);
    table.ShowTileImage(5, 108);
    EXPECT_EQ(shownId(5), tileId(116));
    EXPECT_TRUE(form.MJ_Image[5].Visible());
}

TEST_F(TilesTest, IndexesOutsideTheTablesChangeNothing) {
    table.ShowTileImage(3, 8);
    form.MJ_Image[3].setVisible(false);
    const struct { rt::Integer image, picture; } outside[] = {{112, 8}, {3, 180}, {-1, 8}, {3, -1}, {32767, 32767}};
    for (const auto& o : outside) {
        table.ShowTileImage(o.image, o.picture);
        EXPECT_EQ(shownId(3), tileId(8)) << o.image << "," << o.picture;
        EXPECT_FALSE(form.MJ_Image[3].Visible());
    }
}

TEST_F(TilesTest, SortingOrdersCirclesCharactersBambooHonoursAndRepaints) {
    struct Case {
        int view;
        std::vector<rt::Integer> codes, sorted;
    };
    const Case cases[] = {
        {0, {0x16, 0x23, 0x81, 0x45, 0x21}, {0x81, 0x45, 0x21, 0x23, 0x16}},
        {2, {0x29, 0x29, 0x11, 0x87, 0x83, 0x49, 0x41}, {0x83, 0x87, 0x41, 0x49, 0x29, 0x29, 0x11}},
        {3, {0x16, 0x16, 0x22}, {0x22, 0x16, 0x16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view);
        table::Player& p = table.Players[c.view];
        p.FirstConcealed = 4;
        p.ConcealedCount = static_cast<rt::Integer>(c.codes.size());
        for (std::size_t k = 0; k < c.codes.size(); ++k) {
            p.Tiles[4 + k] = {table::kSlotConcealed, c.codes[k], static_cast<rt::Integer>(20 + k)};
        }
        table.SortAndShowHand(static_cast<rt::Byte>(c.view), p.ConcealedCount);
        EXPECT_EQ(runCodes(c.view), c.sorted);
        for (std::size_t k = 0; k < c.sorted.size(); ++k) {
            // Each picture keeps its slot and takes the new face (the large ones for the own hand).
            EXPECT_EQ(p.Tiles[4 + k].Image, static_cast<rt::Integer>(20 + k));
            EXPECT_EQ(shownId(20 + static_cast<int>(k)),
                      tileId(table::facePicture(c.view == 0 ? table::kOwnHandView : c.view, c.sorted[k])));
        }
    }
}

TEST_F(TilesTest, SortingLeavesTilesPastTheCountWhereTheyAre) {
    fillRun(0, {0x29, 0x81, 0x45, 0x11}, 40);
    table.SortAndShowHand(0, 3);
    EXPECT_EQ(runCodes(0), (std::vector<rt::Integer>{0x81, 0x45, 0x29, 0x11}));
    EXPECT_FALSE(form.MJ_Image[43].Visible());
    table.SortAndShowHand(0, 0);
    EXPECT_EQ(runCodes(0), (std::vector<rt::Integer>{0x81, 0x45, 0x29, 0x11}));
}

TEST_F(TilesTest, WithAWildTileOnlyTheOwnSlotsWhoseCodeMovedAreRepainted) {
    for (const rt::Integer wild : {rt::Integer(0x16), rt::Integer(-1)}) {
        SCOPED_TRACE(wild);
        for (int i = 30; i <= 34; ++i) form.MJ_Image[i].setVisible(false);
        table.g_iWildTile = wild;
        // 0x81 and 0x23 keep their slots after the sort; the others move.
        fillRun(0, {0x81, 0x21, 0x45, 0x23, 0x16}, 30);
        table.SortAndShowHand(0, 5);
        EXPECT_EQ(runCodes(0), (std::vector<rt::Integer>{0x81, 0x45, 0x21, 0x23, 0x16}));
        const bool repainted[5] = {wild < 0, true, true, wild < 0, wild < 0};
        for (int k = 0; k < 5; ++k) EXPECT_EQ(form.MJ_Image[30 + k].Visible(), repainted[k]) << k;
    }
}

TEST_F(TilesTest, HandSlotSearchesLookOnlyAtTheOwnConcealedRun) {
    fillRun(0, {0x81, 0x82, 0x83}, 60);
    // An own meld tile below the run, and another seat's tile.
    table.Players[0].Tiles[1] = {table::kSlotPung, 0x45, 70};
    fillRun(1, {0x21}, 71);
    struct Case {
        rt::Integer image, slot;
    };
    for (const Case& c : {Case{60, 4}, Case{62, 6}, Case{70, -1}, Case{71, -1}, Case{63, -1}, Case{-1, -1}}) {
        EXPECT_EQ(table.FindHandSlot(c.image), c.slot) << c.image;
        EXPECT_EQ(table.HandHasControl(c.image), c.slot >= 0) << c.image;
    }
    // The first match decides.
    table.Players[0].Tiles[6].Image = 60;
    EXPECT_EQ(table.FindHandSlot(60), 4);
}

TEST(TileNames, SuitedTilesCarryTheirSuitWordAndOnlyGreenIsNamedAmongHonours) {
    struct Case {
        rt::Integer rank, suit;
        const char* name;
    };
    const Case cases[] = {{7, 4, "7万"}, {1, 2, "1条"}, {9, 8, "9筒"}, {6, 1, "发财"},
                          {5, 1, ""},    {3, 3, ""},    {6, 0, ""}};
    for (const Case& c : cases)
        EXPECT_EQ(table::Table::GetTileName(c.rank, c.suit), QString::fromUtf8(c.name)) << c.rank << "/" << c.suit;
}

} // namespace
