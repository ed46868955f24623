// The watched table's draws, discards and claims: where the pictures go, their
// faces and stacking, the records, the spoken names and the pauses.
#include "onlooker/onlooker_fixture.h"

#include <gtest/gtest.h>
#include <string>

namespace {

class Watching : public onlooker_test::OnlookerFixture, public ::testing::Test {
protected:
    Watching() {
        client.shell.g_bOnlooker = -1;
        for (int v = 0; v <= 3; ++v) {
            protocol::UserInfo& u = client.shell.Users[v];
            u.VoiceGroup = QStringLiteral("27");
            u.VoiceNo = QString::number(10 * (v + 1));
            u.Sex = 1;
            u.VoiceKind = 3;
        }
    }
    void draw(int view, rt::Byte mode, rt::Integer a = 0, rt::Integer b = 0, rt::Integer c = 0, rt::Integer d = 0) {
        table::Values v;
        v[0] = a;
        v[1] = b;
        v[2] = c;
        v[3] = d;
        onlooker.OnlookerDraw(seatOf(view), mode, v);
        last = v;
    }
    // Thirteen face-down tiles in a seat's hand (the watched seat's codes from 0x81 on).
    void dealHand(int view, int count = 13) {
        for (int i = 0; i < count / 4; ++i) draw(view, 4, 0x81, 0x82, 0x83, 0x84);
        for (int i = 0; i < count % 4; ++i) draw(view, 1, 0, 0, 0, 0x85);
    }
    const table::Player& player(int v) const { return table.Players[v]; }
    double sleptSeconds() const {
        double ms = 0;
        for (int s : platform.pacer.sleeps) ms += s;
        return ms / 1000;
    }
    table::Values last;
};

// --- Draws ------------------------------------------------------------------------------

TEST_F(Watching, DealToTheWatchedSeatKeepsTheCodesAndShowsBacks) {
    newHand(10);
    draw(0, 4, 0x4081, 0x82, 0x23, 0x16);
    const table::Player& p = player(0);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(p.Tiles[4 + k].State, table::kSlotConcealed);
        EXPECT_EQ(p.Tiles[4 + k].Image, 10 + k);
        EXPECT_EQ(form.MJ_Image[10 + k].Left(), p.HandX + (4 + k) * 48);
        EXPECT_EQ(form.MJ_Image[10 + k].Top(), p.HandY);
        EXPECT_EQ(shownId(10 + k), tileId(7));
    }
    EXPECT_EQ(p.Tiles[4].Tile, 0x81);
    EXPECT_EQ(p.Tiles[7].Tile, 0x16);
    EXPECT_EQ(last[0], table::facePicture(0, 0x81));
    EXPECT_EQ(last[2], table::facePicture(0, 0x23));
    EXPECT_EQ(table.g_iWallHead, 14);
    EXPECT_EQ(p.ConcealedCount, 4);
}

TEST_F(Watching, WatchedDrawWithAWildTileStandsApartAndLinesUpTheRest) {
    newHand(0);
    table.g_iWildTile = 0x29;
    draw(0, 4, 0x81, 0x82, 0x83, 0x84);
    form.MJ_Image[2].setLeft(5);
    draw(0, 1, 0, 0, 0, 0x85);
    const table::Player& p = player(0);
    EXPECT_EQ(form.MJ_Image[2].Left(), p.HandX + 6 * 48);
    EXPECT_EQ(form.MJ_Image[4].Left(), p.HandX + 8 * 48 + 24);
    EXPECT_EQ(p.Tiles[8].Tile, 0x85);
}

struct DrawCase {
    int view;
    rt::Integer tail;
    bool fromTail;
    rt::Integer expectedEnd; // the tail (or head) after the draw
};

class WatchedDraws : public Watching, public ::testing::WithParamInterface<DrawCase> {};

TEST_P(WatchedDraws, LayTheTileAtTheEndOfTheSeatsHand) {
    const DrawCase c = GetParam();
    newHand(c.fromTail ? 20 : c.tail);
    table.g_iWallTail = c.fromTail ? c.tail : table.g_iWallTail;
    dealHand(c.view, 4);
    table.g_bDrawFromHead = c.fromTail ? 0 : -1;
    const rt::Integer img = c.fromTail ? c.tail : table.g_iWallHead;
    draw(c.view, 1, 0, 0, 0, 0x23);
    const table::Player& p = player(c.view);
    const int s = 8;
    const double sx = 1;
    const ui::Image& m = form.MJ_Image[img];
    EXPECT_EQ(p.Tiles[s].Image, img);
    EXPECT_EQ(shownId(img), tileId(table::standingBackPicture(c.view)));
    switch (c.view) {
    case 1:
        EXPECT_EQ(m.Left(), p.HandX - 5 * s * sx);
        EXPECT_EQ(m.Top(), p.HandY + s * 35 / 2.0);
        EXPECT_TRUE(inFront(img, p.Tiles[s - 1].Image));
        break;
    case 2: EXPECT_EQ(m.Left(), p.HandX - s * 36); break;
    case 3:
        EXPECT_EQ(m.Left(), p.HandX - 5 * (s + 1) * sx);
        EXPECT_EQ(m.Top(), p.HandY - (s + 1) * 35 / 2.0);
        EXPECT_TRUE(inFront(p.Tiles[s - 1].Image, img));
        break;
    }
    EXPECT_EQ(c.fromTail ? table.g_iWallTail : table.g_iWallHead, c.expectedEnd);
    EXPECT_EQ(table.g_bDrawFromHead, -1);
}

INSTANTIATE_TEST_SUITE_P(Views, WatchedDraws,
                         ::testing::Values(DrawCase{3, 109, true, 106}, DrawCase{1, 110, true, 111},
                                           DrawCase{2, 107, false, 0}, DrawCase{1, 30, false, 35}),
                         [](const testing::TestParamInfo<DrawCase>& info) {
                             return "view_" + std::to_string(info.param.view) +
                                    (info.param.fromTail ? "_tail_" : "_head_") + std::to_string(info.param.tail);
                         });

TEST_F(Watching, HeadDrawWrapsPastTheLastPicture) {
    newHand(100);
    dealHand(2, 11);
    EXPECT_EQ(table.g_iWallHead, 111);
    draw(2, 1);
    EXPECT_EQ(table.g_iWallHead, 0);
}

TEST_F(Watching, LeftSeatsDrawKeepsTheWatchedWildRowInFront) {
    table.Players[0].RowCountB = 2;
    table.g_iRowWallPos[0][4] = 90;
    table.g_iRowWallPos[0][5] = 91;
    draw(1, 4);
    EXPECT_TRUE(inFront(90, 3));
    EXPECT_TRUE(inFront(91, 90));
}

// --- Discards ---------------------------------------------------------------------------

TEST_F(Watching, DiscardsAreSpokenShownAndLaidIntoTheRow) {
    struct Case {
        int view;
        rt::Integer tile;
        QString voiceEnd;
        int face;
        bool toFront;
        double widthAfter;
    };
    for (const Case& c : {Case{1, 0x45, "85.wav", 58, true, 35}, Case{0, 0x83, "43.wav", 29, false, 48},
                          Case{2, 0x16, "16.wav", 72 + 5, true, 37}}) {
        newHand(20);
        dealHand(c.view);
        const table::Player& p = player(c.view);
        const rt::Integer img = p.Tiles[p.FirstConcealed + p.ConcealedCount - 1].Image;
        const rt::Integer spotX = p.DiscardX, spotY = p.DiscardY;
        platform.audio.played.clear();
        onlooker.OnlookerDiscard(seatOf(c.view), c.tile);
        ASSERT_FALSE(platform.audio.played.isEmpty());
        EXPECT_TRUE(platform.audio.played.last().endsWith(c.voiceEnd)) << platform.audio.played.last().toStdString();
        EXPECT_EQ(shownId(img), tileId(c.face)) << c.view;
        EXPECT_EQ(form.MJ_Image[img].Left(), spotX);
        EXPECT_EQ(form.MJ_Image[img].Top(), spotY);
        EXPECT_EQ(inFront(img, p.Tiles[p.FirstConcealed].Image), c.toFront) << c.view;
        EXPECT_EQ(table.g_iTileWidth[c.view], c.widthAfter);
        EXPECT_EQ(p.ConcealedCount, 12);
        EXPECT_EQ(table.g_iLastDiscardImage, img);
        EXPECT_EQ(table.g_byDiscardView, c.view);
        EXPECT_EQ(table.g_vLastDiscardX, spotX);
        EXPECT_NE(p.DiscardX == spotX && p.DiscardY == spotY, true);
    }
}

TEST_F(Watching, DiscardHoldsInTheMiddleOnlyAfterASnapshot) {
    dealHand(2);
    client.chat.g_bSoundOn = 0;
    onlooker.OnlookerDiscard(seatOf(2), 0x22);
    EXPECT_EQ(sleptSeconds(), 0);
    EXPECT_TRUE(platform.audio.played.isEmpty());
    onlooker.g_bSnapshotLoaded = -1;
    onlooker.OnlookerDiscard(seatOf(2), 0x23);
    EXPECT_EQ(sleptSeconds(), 1);
}

TEST_F(Watching, NinthRightSeatDiscardRestacksTheSecondRowOnly) {
    newHand(0);
    dealHand(3);
    for (int i = 0; i < 8; ++i) onlooker.OnlookerDiscard(seatOf(3), 0x22);
    const rt::Integer eighth = table.g_iDiscardImages[7];
    const rt::Integer first = table.g_iDiscardImages[0];
    EXPECT_TRUE(inFront(first, eighth));
    onlooker.OnlookerDiscard(seatOf(3), 0x22);
    EXPECT_EQ(table.g_iDiscardCount, 9);
    EXPECT_TRUE(inFront(table.g_iDiscardImages[8], first));
    EXPECT_EQ(player(3).DiscardY, player(3).DiscardOriginY - 2 * (35 - 17) + (35 - 17));
}

TEST_F(Watching, DiscardFromAnEmptyHandSkipsItsPictureSteps) {
    onlooker.OnlookerDiscard(seatOf(1), 0x22);
    EXPECT_FALSE(lobbyRestored());
    EXPECT_EQ(table.g_iLastDiscard, 0x22);
    EXPECT_EQ(table.g_byDiscardView, 1);
}

} // namespace
