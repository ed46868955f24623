// The resets between hands on a table filled with a sample hand: what each one
// clears and what it keeps for the next one in the sequence.
#include "table/table.h"
#include "table_fixture.h"

namespace {

using tabletest::kSmall;
using tabletest::TableFixture;

class ResetsTest : public TableFixture, public ::testing::Test {
protected:
    ResetsTest() { fillSample(); }

    // A hand in full flow: every seat holds melds and a run, discards lie about,
    // a kong was logged, the result series is half in.
    void fillSample() {
        for (int p = 0; p <= 3; ++p) {
            table::Player& player = table.Players[p];
            player.Name = QStringLiteral("seat%1").arg(p);
            player.SeatBit = static_cast<rt::Byte>(1 << p);
            player.HandScore = 120;
            player.IsDealer = p == 2 ? -1 : 0;
            player.HandX = 11;
            player.HandY = 12;
            player.DiscardX = 13;
            player.DiscardY = 14;
            player.DiscardOriginX = 15;
            player.DiscardOriginY = 16;
            for (int k = 0; k <= 20; ++k)
                player.Tiles[k] = {table::kSlotConcealed, static_cast<rt::Integer>(0x21 + k % 9),
                                   static_cast<rt::Integer>(28 * p + k)};
            player.NextMeldSlot = 9;
            player.FirstConcealed = 10;
            player.ConcealedCount = 8;
            player.WildCount = 2;
            player.RowCountA = 1;
            player.RowCountB = 2;
            client.dispatch.g_iHandResult[p][16] = 7;
            client.dispatch.g_iHandResult[p][15] = 7;
            table.g_dHandGold[p] = 250.5;
            client.shell.g_sSeatName[p] = QStringLiteral("name%1").arg(p);
            table.g_iRowWallPos[p][5] = 33;
        }
        table.g_iWildTile = 0x16;
        table.g_bDrawFromHead = 0;
        client.dispatch.g_bClaimPrompt = -1;
        table.g_iFrameCount = 3;
        table.g_iRevealedTiles[1][4] = 0x45;
        form.Label3.setCaption(QStringLiteral("叫庄"));
        table.g_iDiscardImages[3] = 90;
        table.g_iDiscardCount = 4;
        table.g_iWinnerPos = 2;
        table.g_iResultCount = 3;
        client.dispatch.g_bHandRunning = -1;
        table.g_iLastDiscardImage = 50;
        table.g_iBlinkImage = 50;
        table.g_iMeldLog[0][2] = 3;
        table.g_iMeldLogTile[0] = 0x2045;
        table.g_iMeldLogCount = 1;
        table.g_bDrawNoSettle = -1;
        table.g_iTileWidth[1] = 99;
        for (int i = 0; i < 112; ++i) table.ShowTileImage(static_cast<rt::Integer>(i), 8);
        for (int i = 0; i <= 4; ++i) {
            form.Operation[i].setEnabled(true);
            form.Operation[i].setVisible(true);
        }
        form.QX_Image.setVisible(true);
        form.Zhuang.setCaption(QStringLiteral("南"));
        form.Zhuang.setVisible(true);
        client.dispatch.g_iCallStep = 2;
        client.props.Prop_DrawHand = -1;
        client.props.Prop_BoxRoundEnded = -1;
        form.Bank.setVisible(false);
        form.lblDifen.setCaption(QStringLiteral("4"));
        form.lblDifen.setVisible(true);
        form.lbwealth.setCaption(QStringLiteral("10"));
        form.lbwealth.setVisible(true);
        form.Imgwealth.setVisible(true);
    }
};

// --- ResetHandData and its ready-path twin ------------------------------------------

class HandDataReset : public ResetsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(HandDataReset, ClearsTheSeatsAndTheHandButKeepsNamesOriginsCodesAndPictures) {
    const bool onReady = GetParam();
    if (onReady)
        table.ResetHandDataOnReady();
    else
        table.ResetHandData();

    for (int p = 0; p <= 3; ++p) {
        SCOPED_TRACE(p);
        const table::Player& player = table.Players[p];
        EXPECT_EQ(player.HandScore, 0);
        EXPECT_EQ(player.IsDealer, 0);
        EXPECT_EQ(player.NextMeldSlot, p == 0 ? 3 : 4);
        EXPECT_EQ(player.FirstConcealed, 4);
        EXPECT_EQ(player.ConcealedCount, 0);
        EXPECT_EQ(player.WildCount, 0);
        EXPECT_EQ(player.RowCountA, 0);
        EXPECT_EQ(player.RowCountB, 0);
        for (int k = 0; k <= 20; ++k) {
            EXPECT_EQ(player.Tiles[k].State, table::kSlotEmpty);
            EXPECT_EQ(player.Tiles[k].Image, -1);
            EXPECT_EQ(player.Tiles[k].Tile, 0x21 + k % 9);
        }
        EXPECT_EQ(player.Name, QStringLiteral("seat%1").arg(p));
        EXPECT_EQ(player.SeatBit, 1 << p);
        EXPECT_EQ(player.HandX, 11);
        EXPECT_EQ(player.DiscardX, 13);
        EXPECT_EQ(player.DiscardOriginY, 16);
        EXPECT_EQ(client.dispatch.g_iHandResult[p][16], 0);
        EXPECT_EQ(client.dispatch.g_iHandResult[p][15], 7);
        EXPECT_EQ(table.g_dHandGold[p], 0);
        EXPECT_TRUE(client.shell.g_sSeatName[p].isEmpty());
        for (int k = 0; k <= 7; ++k) EXPECT_EQ(table.g_iRowWallPos[p][k], 0);
    }
    EXPECT_EQ(table.g_iWildTile, -1);
    EXPECT_EQ(table.g_bDrawFromHead, -1);
    EXPECT_EQ(client.dispatch.g_bClaimPrompt, 0);
    EXPECT_EQ(table.g_iFrameCount, 0);
    EXPECT_EQ(table.g_iRevealedTiles[1][4], 0);
    EXPECT_EQ(form.Label3.Caption(), onReady ? QStringLiteral("叫庄") : QString());
    EXPECT_EQ(table.g_iDiscardImages[3], 0);
    EXPECT_EQ(table.g_iDiscardCount, 0);
    EXPECT_EQ(table.g_iWinnerPos, -1);
    EXPECT_EQ(table.g_iResultCount, 0);
    EXPECT_EQ(client.dispatch.g_bHandRunning, 0);

    // Left for the table resets: the last discard, the kong log, the pictures.
    EXPECT_EQ(table.g_iLastDiscardImage, 50);
    EXPECT_EQ(table.g_iMeldLogCount, 1);
    EXPECT_EQ(table.g_iTileWidth[1], 99);
    EXPECT_TRUE(form.MJ_Image[7].Visible());
    EXPECT_TRUE(form.Operation[2].Visible());
}

INSTANTIATE_TEST_SUITE_P(Paths, HandDataReset, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "OnReady" : "Always"; });

// --- ClearTable ----------------------------------------------------------------------

TEST_F(ResetsTest, ClearTableForgetsTheTilesOfTheLastHand) {
    table.ClearTable();
    EXPECT_EQ(table.g_iLastDiscardImage, -1);
    EXPECT_EQ(table.g_iBlinkImage, -1);
    EXPECT_EQ(table.g_iTileWidth[1], 48);
    for (int i = 0; i < 112; ++i) {
        EXPECT_FALSE(form.MJ_Image[i].Visible()) << i;
        EXPECT_TRUE(form.MJ_Image[i].picture().isNull()) << i;
    }
    for (const table::Player& player : table.Players)
        for (const table::TileSlot& slot : player.Tiles) {
            EXPECT_EQ(slot.Tile, 0);
            // State and picture are the per-hand reset's.
            EXPECT_EQ(slot.State, table::kSlotConcealed);
        }
    for (int i = 0; i <= 4; ++i) {
        EXPECT_FALSE(form.Operation[i].Enabled());
        EXPECT_FALSE(form.Operation[i].Visible());
    }
    EXPECT_EQ(table.g_iMeldLog[0][2], 0);
    EXPECT_EQ(table.g_iMeldLogTile[0], 0);
    EXPECT_EQ(table.g_iMeldLogCount, 0);
    for (const QString& name : client.shell.g_sSeatName) EXPECT_TRUE(name.isEmpty());
    EXPECT_FALSE(form.QX_Image.Visible());
    EXPECT_TRUE(form.Zhuang.Caption().isEmpty());
    // Kept: the seats' counters and the hand data.
    EXPECT_EQ(table.Players[1].ConcealedCount, 8);
    EXPECT_EQ(table.g_iWildTile, 0x16);
}

TEST_F(ResetsTest, ClearTableWhileWatchingKeepsThePrevailingWind) {
    client.shell.g_bOnlooker = -1;
    table.ClearTable();
    EXPECT_EQ(form.Zhuang.Caption(), QStringLiteral("南"));
}

// --- ResetTableDisplay -----------------------------------------------------------------

TEST_F(ResetsTest, ResetTableDisplayHidesTheHandAndStandsTheWall) {
    table.ResetTableDisplay();
    for (int i = 0; i < 112; ++i) {
        EXPECT_FALSE(form.MJ_Image[i].Visible()) << i;
        // The pictures stay until the wall is shown face down.
        EXPECT_EQ(shownId(i), tileId(8)) << i;
    }
    for (const ui::Control* c : std::initializer_list<const ui::Control*>{
             &form.Time_Img, &form.Number, &form.ZhiNan, &form.Host, &form.Zhuang, &form.Words, &form.Speak[1],
             &form.Chi[5], &form.Gang[4], &form.Operation[3], &form.lblDifen, &form.imgsezi[1], &form.imgBeishu,
             &form.lbfont[0], &form.lbwealth, &form.Imgwealth})
        EXPECT_FALSE(c->Visible()) << c->Name().toStdString() << c->Index();
    EXPECT_FALSE(client.chat.Talk().Visible());
    EXPECT_EQ(table.g_bDrawNoSettle, 0);
    EXPECT_EQ(client.dispatch.g_iCallStep, 0);
    EXPECT_EQ(client.props.Prop_DrawHand, 0);
    EXPECT_EQ(client.props.Prop_BoxRoundEnded, 0);
    EXPECT_TRUE(form.Bank.Visible());
    EXPECT_EQ(form.lblDifen.Caption(), QStringLiteral("1"));
    EXPECT_EQ(form.lbwealth.Caption(), QStringLiteral("1"));
    // The seats' codes and counters are not this reset's.
    EXPECT_EQ(table.Players[3].Tiles[5].Tile, 0x21 + 5);
    EXPECT_EQ(table.Players[3].ConcealedCount, 8);
}

TEST_F(ResetsTest, TheWealthPlaqueStaysWhileTheTableDoublesByWealth) {
    client.dispatch.g_lWealthMultiple = 10;
    table.ResetTableDisplay();
    EXPECT_EQ(form.lbwealth.Caption(), QStringLiteral("10"));
    EXPECT_TRUE(form.lbwealth.Visible());
    EXPECT_TRUE(form.Imgwealth.Visible());
}

TEST_F(ResetsTest, WallStacksFollowOneAnotherOnEachSide) {
    table.ResetTableDisplay();
    struct Side {
        double left, top, stepLeft, stepTop, lowerTop, width, height;
    };
    const Side sides[4] = {{735, 476, -36, 0, 22, 36, 50},
                           {174, 440, 4, -15, 20, 48, 35},
                           {312, 192, 30, 0, 16, 30, 36},
                           {761, 229, 4, 15, 20, 48, 35}};
    for (int k = 0; k <= 3; ++k)
        for (int s = 0; s <= 13; ++s) {
            SCOPED_TRACE(testing::Message() << "side " << k << " stack " << s);
            const Side& side = sides[k];
            const ui::Image& upper = form.MJ_Image[28 * k + 2 * s];
            const ui::Image& lower = form.MJ_Image[28 * k + 2 * s + 1];
            EXPECT_DOUBLE_EQ(upper.Left(), side.left + s * side.stepLeft);
            EXPECT_DOUBLE_EQ(upper.Top(), side.top + s * side.stepTop);
            EXPECT_DOUBLE_EQ(lower.Left(), upper.Left());
            EXPECT_DOUBLE_EQ(lower.Top(), upper.Top() + side.lowerTop);
            EXPECT_DOUBLE_EQ(upper.Width(), side.width);
            EXPECT_DOUBLE_EQ(lower.Height(), side.height);
        }
    // The stacks 13 of the four sides, as the table promises.
    EXPECT_EQ(QPointF(form.MJ_Image[26].Left(), form.MJ_Image[26].Top()), QPointF(267, 476));
    EXPECT_EQ(QPointF(form.MJ_Image[54].Left(), form.MJ_Image[54].Top()), QPointF(226, 245));
    EXPECT_EQ(QPointF(form.MJ_Image[82].Left(), form.MJ_Image[82].Top()), QPointF(702, 192));
    EXPECT_EQ(QPointF(form.MJ_Image[110].Left(), form.MJ_Image[110].Top()), QPointF(813, 424));
}

TEST_F(ResetsTest, WallStackingPutsUpperTilesOverLowerOnesAndTheCornersRight) {
    table.ResetTableDisplay();
    const auto z = [&](int i) { return stackIndex(form.MJ_Image[i]); };
    for (int s = 1; s <= 13; ++s) {
        EXPECT_GT(z(2 * s), z(2 * s + 1)) << "bottom " << s;
        EXPECT_GT(z(56 + 2 * s), z(57 + 2 * s)) << "top " << s;
        EXPECT_GT(z(84 + 2 * s), z(85 + 2 * s)) << "right " << s;
        EXPECT_GT(z(84 + 2 * s), z(84 + 2 * s - 2)) << "right stacks overlap downwards " << s;
    }
    // 28 ends in front of every tile; 59, 57 and 55 behind every other, 59 last.
    for (int i = 0; i < 112; ++i) {
        if (i != 28) { EXPECT_GT(z(28), z(i)) << i; }
        if (i != 55 && i != 57 && i != 59) { EXPECT_LT(z(55), z(i)) << i; }
    }
    EXPECT_LT(z(59), z(57));
    EXPECT_LT(z(57), z(55));
}

struct OriginCase {
    float scale;
    rt::Integer width[4], height[4];
    rt::Integer handX[4], handY[4], discardX[4], discardY[4];
};

class SeatOrigins : public ::testing::TestWithParam<OriginCase> {};

TEST_P(SeatOrigins, SizesAndOriginsAreTheDesignScaledAndRounded) {
    const OriginCase& c = GetParam();
    struct Fixture : TableFixture {
        explicit Fixture(float s) : TableFixture(s) {}
        using TableFixture::table;
    } fx(c.scale);
    fx.table.Players[2].DiscardX = 1;
    fx.table.ResetTableDisplay();
    for (int v = 0; v <= 3; ++v) {
        SCOPED_TRACE(v);
        const table::Player& p = fx.table.Players[v];
        EXPECT_EQ(fx.table.g_iTileWidth[v], c.width[v]);
        EXPECT_EQ(fx.table.g_iTileHeight[v], c.height[v]);
        EXPECT_EQ(p.HandX, c.handX[v]);
        EXPECT_EQ(p.HandY, c.handY[v]);
        EXPECT_EQ(p.DiscardX, c.discardX[v]);
        EXPECT_EQ(p.DiscardY, c.discardY[v]);
        EXPECT_EQ(p.DiscardOriginX, p.DiscardX);
        EXPECT_EQ(p.DiscardOriginY, p.DiscardY);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scales, SeatOrigins,
    ::testing::Values(OriginCase{1.0f,
                                 {36, 48, 30, 48},
                                 {50, 35, 36, 35},
                                 {19, 163, 842, 942},
                                 {564, 192, 122, 560},
                                 {358, 287, 635, 758},
                                 {438, 238, 238, 438}},
                      // 48 x 0.78125 = 37.5 and 163 x 0.78125 = 127.34...: halves go to the even number.
                      OriginCase{kSmall,
                                 {28, 38, 23, 38},
                                 {39, 27, 28, 27},
                                 {15, 127, 658, 736},
                                 {441, 150, 95, 438},
                                 {280, 224, 496, 592},
                                 {342, 186, 186, 342}}),
    [](const auto& info) { return info.param.scale < 1.0f ? "Small" : "Large"; });

} // namespace
