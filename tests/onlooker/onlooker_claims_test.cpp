// The watched table's claims, operation by view: the records, the meld pictures and
// their faces, the discarder's row, the kongs' fourth tiles, the side rows, the win,
// and the claim word with its call and pause.
#include "onlooker/onlooker_fixture.h"

#include <gtest/gtest.h>

namespace {

using protocol::Operation;

class Claims : public onlooker_test::OnlookerFixture, public ::testing::Test {
protected:
    Claims() {
        client.shell.g_bOnlooker = -1;
        for (int v = 0; v <= 3; ++v) {
            protocol::UserInfo& u = client.shell.Users[v];
            u.VoiceGroup = QStringLiteral("27");
            u.VoiceNo = QStringLiteral("20");
            u.Sex = 0;
            u.VoiceKind = 2;
        }
        newHand(20);
    }
    // Thirteen face-down tiles for a seat, then the last discard lying at a known spot.
    void handAndDiscard(int view, int discarder) {
        table::Values v;
        for (int i = 0; i < 3; ++i) onlooker.OnlookerDraw(seatOf(view), 4, v);
        onlooker.OnlookerDraw(seatOf(view), 1, v);
        table.g_byDiscardView = static_cast<rt::Byte>(discarder);
        table.g_iLastDiscardImage = kDiscard;
        table.g_vLastDiscardX = 123;
        table.g_iLastDiscardY = 45;
        table.g_iDiscardCount = 5;
    }
    void claim(rt::Integer op, int view, rt::Integer a, rt::Integer b, rt::Integer c) {
        table::ClaimTiles t;
        t[0] = a;
        t[1] = b;
        t[2] = c;
        onlooker.OnlookerApplyClaim(op, seatOf(view), t);
    }
    const table::Player& player(int v) const { return table.Players[v]; }
    int slept() const {
        int ms = 0;
        for (int s : platform.pacer.sleeps) ms += s;
        return ms;
    }
    static constexpr rt::Integer kDiscard = 100;
};

// Where the meld tile of slot s lies in view v (meld sizes 45x56, 45x35, 34x40, 45x35).
std::pair<double, double> meldPlace(const table::Player& p, int v, int s) {
    switch (v) {
    case 0: return {p.HandX + s * (45 - 2), p.HandY};
    case 1: return {p.HandX - 5 * s, p.HandY + s * (35 - 17)};
    case 2: return {p.HandX - s * 34, p.HandY};
    default: return {p.HandX - 5 * s - 10, p.HandY - s * (35 - 17)};
    }
}

class ChowAndPung : public Claims, public ::testing::WithParamInterface<std::tuple<int, rt::Integer>> {};

TEST_P(ChowAndPung, TakeTheDiscardIntoTheMeldRow) {
    const auto [view, op] = GetParam();
    const int discarder = (view + 1) % 4;
    handAndDiscard(view, discarder);
    const table::Player& p = player(view);
    const rt::Integer n = p.NextMeldSlot, f = p.FirstConcealed;
    const rt::Integer first = p.Tiles[f].Image, second = p.Tiles[f + 1].Image, third = p.Tiles[f + 2].Image;
    claim(op, view, 0x22, 0x23, op == protocol::OpPung ? 0x22 : 0x24);
    EXPECT_FALSE(lobbyRestored());
    EXPECT_EQ(player(discarder).DiscardX, 123);
    EXPECT_EQ(player(discarder).DiscardY, 45);
    EXPECT_EQ(table.g_iDiscardCount, discarder == 3 ? 4 : 5);
    EXPECT_EQ(p.Tiles[n - 2].Image, first);
    EXPECT_EQ(p.Tiles[n - 1].Image, second);
    EXPECT_EQ(p.Tiles[n].Image, kDiscard);
    // A chow keeps the states its slots had; a pung marks its three.
    if (op == protocol::OpPung) { EXPECT_EQ(p.Tiles[n].State, table::kSlotPung); }
    EXPECT_EQ(p.Tiles[f + 13].Image, third);
    EXPECT_EQ(p.NextMeldSlot, n + 3);
    EXPECT_EQ(p.FirstConcealed, f + 3);
    EXPECT_EQ(p.ConcealedCount, 11);
    const auto [left, top] = meldPlace(p, view, n);
    EXPECT_EQ(form.MJ_Image[kDiscard].Left(), left);
    EXPECT_EQ(form.MJ_Image[kDiscard].Top(), top);
    EXPECT_EQ(shownId(kDiscard), tileId(table::facePicture(view, op == protocol::OpPung ? 0x22 : 0x24)));
    EXPECT_EQ(shownId(first), tileId(table::facePicture(view, 0x22)));
    if (view == 3) {
        EXPECT_TRUE(inFront(first, kDiscard));
    } else if (view == 1) {
        EXPECT_TRUE(inFront(kDiscard, first));
    }
}

INSTANTIATE_TEST_SUITE_P(OperationByView, ChowAndPung,
                         ::testing::Combine(::testing::Values(0, 1, 2, 3),
                                            ::testing::Values(rt::Integer{protocol::OpChow},
                                                              rt::Integer{protocol::OpPung})));

class Kongs : public Claims, public ::testing::WithParamInterface<std::tuple<int, rt::Integer>> {};

TEST_P(Kongs, LayTheFourthTileOverTheMiddleOne) {
    const auto [view, op] = GetParam();
    const bool concealed = op == protocol::OpConcealedKong;
    handAndDiscard(view, (view + 2) % 4);
    const table::Player& p = player(view);
    const rt::Integer n = p.NextMeldSlot, f = p.FirstConcealed;
    const rt::Integer fourth = concealed ? p.Tiles[f + 12].Image : kDiscard;
    claim(op, view, 0x43, 0x43, 0x43);
    EXPECT_EQ(table.g_bDrawFromHead, 0);
    EXPECT_EQ(table.g_iLastDiscardImage, fourth);
    EXPECT_EQ(p.ConcealedCount, concealed ? 9 : 10);
    EXPECT_EQ(p.NextMeldSlot, n + 3);
    const ui::Image& middle = form.MJ_Image[p.Tiles[n - 1].Image];
    const ui::Image& m = form.MJ_Image[fourth];
    EXPECT_EQ(m.Top(), (view == 0 ? p.HandY : middle.Top()) - 18);
    EXPECT_EQ(m.Left(), view == 2 ? p.HandX - (n - 1) * 34 : middle.Left());
    const int back = table::lyingBackPicture(view);
    const int face = table::facePicture(view, 0x43);
    EXPECT_EQ(shownId(fourth), tileId(view != 0 && concealed ? back : face));
    EXPECT_EQ(shownId(p.Tiles[n].Image), tileId(view != 0 && concealed ? back : face));
    if (view == 1 || view == 3) { EXPECT_TRUE(inFront(fourth, p.Tiles[n - 1].Image)); }
    if (view == 3) { EXPECT_FALSE(inFront(p.Tiles[n].Image, p.Tiles[n - 2].Image)); }
}

INSTANTIATE_TEST_SUITE_P(OperationByView, Kongs,
                         ::testing::Combine(::testing::Values(0, 1, 2, 3),
                                            ::testing::Values(rt::Integer{protocol::OpExposedKong},
                                                              rt::Integer{protocol::OpConcealedKong})));

TEST_F(Claims, AddedKongsGoToTheSideRowsOrOntoTheirPung) {
    table.g_iWildTile = 0x29;
    handAndDiscard(1, 2);
    table::Player& p = table.Players[1];
    const auto lastImage = [&] { return p.Tiles[p.FirstConcealed + p.ConcealedCount - 1].Image; };
    // A red dragon: row A, and slot 0 keeps a copy of the first one.
    rt::Integer img = lastImage();
    claim(protocol::OpAddedKong, 1, 0, 0, 0x15);
    EXPECT_EQ(p.RowCountA, 1);
    EXPECT_EQ(table.g_iRowWallPos[1][0], img);
    EXPECT_EQ(p.Tiles[0].Image, img);
    EXPECT_EQ(form.MJ_Image[img].Left(), p.HandX);
    EXPECT_EQ(shownId(img), tileId(40));
    // The wild tile: row B.
    img = lastImage();
    claim(protocol::OpAddedKong, 1, 0, 0, 0x29);
    EXPECT_EQ(p.RowCountB, 1);
    EXPECT_EQ(table.g_iRowWallPos[1][4], img);
    EXPECT_EQ(form.MJ_Image[img].Top(), p.HandY + 35 - 17);
    // No pung of the tile: the picture stays, resized; the meld slot does not move.
    img = lastImage();
    const double left = form.MJ_Image[img].Left();
    const rt::Integer n = p.NextMeldSlot;
    claim(protocol::OpAddedKong, 1, 0, 0, 0x47);
    EXPECT_EQ(form.MJ_Image[img].Left(), left);
    EXPECT_EQ(form.MJ_Image[img].Height(), 35);
    EXPECT_EQ(p.NextMeldSlot, n);
    EXPECT_EQ(p.ConcealedCount, 10);
    // A pung, then the kong on it: the tile lies on the pung's middle, 17 higher.
    claim(protocol::OpPung, 1, 0x47, 0x47, 0x47);
    img = lastImage();
    claim(protocol::OpAddedKong, 1, 0, 0, 0x47);
    EXPECT_EQ(form.MJ_Image[img].Left(), p.HandX - 5 * 3);
    EXPECT_EQ(form.MJ_Image[img].Top(), p.HandY + 3 * (35 - 17) - 17);
    EXPECT_EQ(shownId(img), tileId(table::facePicture(1, 0x47)));
    EXPECT_FALSE(lobbyRestored());
}

TEST_F(Claims, RightSeatsRedDragonKeepsItsPicture) {
    handAndDiscard(3, 0);
    const table::Player& p = player(3);
    const rt::Integer img = p.Tiles[p.FirstConcealed + p.ConcealedCount - 1].Image;
    claim(protocol::OpAddedKong, 3, 0, 0, 0x15);
    EXPECT_EQ(shownId(img), tileId(table::standingBackPicture(3)));
    EXPECT_EQ(form.MJ_Image[img].Left(), p.HandX - 10);
}

TEST_F(Claims, FirstWinColoursTheNamesAndASecondLeavesThem) {
    claim(protocol::OpWin, 2, 0, 0, 0x22);
    results::ScoreForm& score = client.results.Score.get();
    EXPECT_FALSE(score.Visible());
    EXPECT_EQ(table.g_iWinnerPos, 2);
    EXPECT_EQ(score.ID[2].ForeColor(), 0x0000FF);
    EXPECT_EQ(score.ID[0].ForeColor(), 0x00FF00);
    claim(protocol::OpWin, 1, 0, 0, 0x22);
    EXPECT_EQ(table.g_iWinnerPos, 2);
    EXPECT_EQ(score.ID[1].ForeColor(), 0x00FF00);
}

TEST_F(Claims, WordCallAndPauseOnlyForOtherSeatsAfterASnapshot) {
    handAndDiscard(0, 1);
    handAndDiscard(2, 1);
    claim(protocol::OpPung, 2, 0x22, 0x22, 0x22);
    EXPECT_EQ(slept(), 0);
    EXPECT_TRUE(platform.audio.played.isEmpty());
    onlooker.g_bSnapshotLoaded = -1;
    claim(protocol::OpPung, 0, 0x22, 0x22, 0x22);
    EXPECT_EQ(slept(), 0);
    claim(protocol::OpAddedKong, 2, 0, 0, 0x15);
    EXPECT_EQ(slept(), 2000);
    ASSERT_EQ(platform.audio.played.size(), 1);
    EXPECT_TRUE(platform.audio.played[0].endsWith(QStringLiteral("v2720"
                                                                 "02"
                                                                 "04.wav")))
        << platform.audio.played[0].toStdString();
    EXPECT_EQ(form.Words.picture().resourceId(), 183 + 4);
    EXPECT_FALSE(form.Speak[1].Visible());
    EXPECT_FALSE(form.Words.Visible());
    // A pass announces nothing but still pauses.
    claim(protocol::OpPass, 3, 0, 0, 0);
    EXPECT_EQ(slept(), 4000);
    EXPECT_EQ(platform.audio.played.size(), 1);
}

} // namespace
