// Draws and discards for every seat: slots, wall pointers, places, pictures,
// stacking, the rows of settled discards, and the error paths.
#include "table/table.h"
#include "table_fixture.h"

namespace {

using tabletest::TableFixture;

class DrawTest : public TableFixture, public ::testing::Test {
protected:
    DrawTest() { startHand(); }

    const table::Player& seat(int pos) const { return table.Players[pos]; }
    const ui::Image& picture(int image) const { return form.MJ_Image[image]; }
};

// --- Wall pointers -----------------------------------------------------------------

struct WallCase {
    const char* name;
    rt::Integer head, tail;
    bool fromTail;
    rt::Integer taken, headAfter, tailAfter;
};

class WallPointers : public DrawTest, public ::testing::WithParamInterface<WallCase> {};

TEST_P(WallPointers, HeadAndTailStepAndNeverMeetOnOneTile) {
    const WallCase& c = GetParam();
    table.g_iWallHead = c.head;
    table.g_iWallTail = c.tail;
    table.g_bDrawFromHead = c.fromTail ? 0 : -1;
    drawOne(2);
    EXPECT_EQ(seat(2).Tiles[4].Image, c.taken);
    EXPECT_EQ(table.g_iWallHead, c.headAfter);
    EXPECT_EQ(table.g_iWallTail, c.tailAfter);
    EXPECT_EQ(table.g_bDrawFromHead, -1);
}

INSTANTIATE_TEST_SUITE_P(Cases, WallPointers,
                         ::testing::Values(WallCase{"head", 10, 8, false, 10, 11, 8},
                                           WallCase{"head_wraps", 111, 50, false, 111, 0, 50},
                                           WallCase{"tail_even_to_odd", 60, 0, true, 0, 60, 1},
                                           WallCase{"tail_odd_back_a_stack", 60, 1, true, 1, 60, 110},
                                           WallCase{"head_on_tail_steps_the_tail", 20, 20, false, 20, 21, 21},
                                           WallCase{"head_jumps_onto_an_odd_tail", 19, 21, false, 19, 21, 21},
                                           WallCase{"tail_on_head_steps_the_head", 30, 30, true, 30, 31, 31},
                                           WallCase{"tail_jumps_onto_the_head", 30, 28, true, 28, 30, 30},
                                           WallCase{"no_wrap_when_adding", 111, 0, false, 111, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- The own seat ------------------------------------------------------------------

TEST_F(DrawTest, TheOwnDealLaysLargeFacesInSlotOrderUnsorted) {
    table::Values v;
    v[0] = 0x2029;
    v[1] = 0x81;
    v[2] = 0x4016;
    v[3] = 0x45;
    table.JiePai(kSeatBits[0], 4, v);
    const rt::Integer codes[4] = {0x29, 0x81, 0x16, 0x45};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        const table::TileSlot& slot = seat(0).Tiles[4 + k];
        EXPECT_EQ(slot.State, table::kSlotConcealed);
        EXPECT_EQ(slot.Tile, codes[k]);
        EXPECT_EQ(slot.Image, k);
        EXPECT_EQ(shownId(k), tileId(144 + table::facePicture(0, codes[k])));
        EXPECT_EQ(v[k], 144 + table::facePicture(0, codes[k]));
        EXPECT_EQ(QRectF(picture(k).Left(), picture(k).Top(), picture(k).Width(), picture(k).Height()),
                  QRectF(19 + (4 + k) * 48, 564, 48, 78));
    }
    EXPECT_EQ(seat(0).ConcealedCount, 4);
    EXPECT_EQ(table.g_iWallHead, 4);
    // A deal neither sleeps nor turns the hand over.
    EXPECT_TRUE(platform.pacer.sleeps.empty());
}

struct OwnDrawCase {
    const char* name;
    rt::Integer wild;
    rt::Integer dealer;
    int tilesBefore;
    bool fromTail;
    bool apart;
    bool sorted;
};

class OwnDraw : public DrawTest, public ::testing::WithParamInterface<OwnDrawCase> {};

TEST_P(OwnDraw, TheDrawnTileStandsApartAndTheHandTurnsOverWhenDue) {
    const OwnDrawCase& c = GetParam();
    table.Players[0].IsDealer = c.dealer;
    // Tiles in falling order, so that a sort visibly reorders them.
    const rt::Integer codes[16] = {0x19, 0x29, 0x28, 0x27, 0x26, 0x25, 0x24, 0x23,
                                   0x22, 0x21, 0x49, 0x48, 0x47, 0x46, 0x45, 0x44};
    for (int k = 0; k + 4 <= c.tilesBefore; k += 4) dealFour(0, codes[k], codes[k + 1], codes[k + 2], codes[k + 3]);
    for (int k = c.tilesBefore / 4 * 4; k < c.tilesBefore; ++k) drawOne(0, codes[k]);
    table.g_iWildTile = c.wild;
    table.g_bDrawFromHead = c.fromTail ? 0 : -1;
    const int slot = 4 + c.tilesBefore;
    drawOne(0, 0x81);
    const table::Player& p = seat(0);
    EXPECT_EQ(p.ConcealedCount, c.tilesBefore + 1);
    const ui::Image& drawn = picture(p.Tiles[slot].Image);
    EXPECT_DOUBLE_EQ(drawn.Left(), 19 + slot * 48 + (c.apart ? 24 : 0));
    // Sorted: circles first, so the drawn 1 of circles leads the run.
    EXPECT_EQ(p.Tiles[4].Tile == 0x81, c.sorted);
    EXPECT_EQ(shownId(p.Tiles[4].Image), tileId(144 + table::facePicture(0, p.Tiles[4].Tile)));
}

INSTANTIATE_TEST_SUITE_P(Cases, OwnDraw,
                         ::testing::Values(OwnDrawCase{"thirteenth_of_a_player", -1, 0, 12, false, false, true},
                                           OwnDrawCase{"thirteenth_of_the_dealer", -1, -1, 12, false, false, false},
                                           OwnDrawCase{"fourteenth_of_the_dealer", -1, -1, 13, false, false, true},
                                           OwnDrawCase{"replacement_without_wild", -1, 0, 13, true, true, true},
                                           OwnDrawCase{"wild_head_draw", 0x16, 0, 13, false, true, false},
                                           OwnDrawCase{"wild_zero_no_turn_no_apart", 0, 0, 13, false, false, false},
                                           OwnDrawCase{"wild_zero_tail_still_apart", 0, 0, 13, true, true, false},
                                           OwnDrawCase{"eleventh_no_turn", -1, 0, 10, false, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DrawTest, WithAWildTileAReplacementSortsTheHandWithoutTheNewTile) {
    dealFour(0, 0x29, 0x28, 0x27, 0x26);
    table.g_iWildTile = 0x16;
    form.MJ_Image[seat(0).Tiles[5].Image].setTop(0);
    table.g_bDrawFromHead = 0;
    drawOne(0, 0x11);
    const table::Player& p = seat(0);
    EXPECT_EQ(p.Tiles[4].Tile, 0x26);
    EXPECT_EQ(p.Tiles[7].Tile, 0x29);
    EXPECT_EQ(p.Tiles[8].Tile, 0x11);
    EXPECT_DOUBLE_EQ(picture(p.Tiles[5].Image).Top(), 564); // put back in place
}

// --- Other seats --------------------------------------------------------------------

struct OtherCase {
    int pos;
    double handX, handY;
    double w, h;
    int back;
};

class OtherSeatDraw : public DrawTest, public ::testing::WithParamInterface<OtherCase> {};

TEST_P(OtherSeatDraw, BacksStandInTheSeatsRowAndTheFourteenthStandsApart) {
    const OtherCase& c = GetParam();
    const int pos = c.pos;
    for (int k = 0; k < 3; ++k) dealFour(pos, 0, 0, 0, 0);
    drawOne(pos);
    drawOne(pos);
    const table::Player& p = seat(pos);
    ASSERT_EQ(p.ConcealedCount, 14);
    const auto expectedPlace = [&](int i) {
        switch (pos) {
        case 1: return QPointF(c.handX - 5 * i, c.handY + i * c.w / 2);
        case 2: return QPointF(c.handX - i * c.w, c.handY);
        default: return QPointF(c.handX - 5 * (i + 1), c.handY - (i + 1) * c.w / 2);
        }
    };
    for (int i = 4; i <= 17; ++i) {
        SCOPED_TRACE(i);
        const table::TileSlot& slot = p.Tiles[i];
        EXPECT_EQ(slot.State, table::kSlotConcealed);
        EXPECT_EQ(slot.Tile, 0); // other seats' codes are not known
        const ui::Image& tile = picture(slot.Image);
        QPointF place = expectedPlace(i);
        if (i == 17) place += pos == 1 ? QPointF(0, 10) : pos == 2 ? QPointF(-10, 0) : QPointF(0, -10);
        EXPECT_EQ(QPointF(tile.Left(), tile.Top()), place);
        EXPECT_EQ(QSizeF(tile.Width(), tile.Height()), QSizeF(c.w, c.h));
        EXPECT_EQ(shownId(slot.Image), tileId(c.back));
    }
    // The left seat's tiles go to the front, the right seat's to the back, in drawing order.
    const int z4 = stackIndex(picture(p.Tiles[4].Image)), z17 = stackIndex(picture(p.Tiles[17].Image));
    if (pos == 1) { EXPECT_GT(z17, z4); }
    if (pos == 3) { EXPECT_LT(z17, z4); }
}

INSTANTIATE_TEST_SUITE_P(Views, OtherSeatDraw,
                         ::testing::Values(OtherCase{1, 163, 192, 35, 66, 43}, OtherCase{2, 842, 122, 36, 50, 79},
                                           OtherCase{3, 942, 560, 35, 66, 115}),
                         [](const auto& info) { return "View" + std::to_string(info.param.pos); });

TEST_F(DrawTest, ASlotPastTheHandEndsTheProgramWithTheDrawersPosition) {
    table.Players[2].ConcealedCount = 17;
    EXPECT_THROW(drawOne(2), platform::ProgramEnded);
    ASSERT_EQ(platform.dialogs.shown.size(), 1u);
    EXPECT_EQ(platform.dialogs.shown[0].text, QStringLiteral("error jiepai2"));
    EXPECT_EQ(platform.dialogs.shown[0].buttons, platform::Dialogs::Ok);
}

// --- Discards -----------------------------------------------------------------------

class DiscardTest : public DrawTest {
protected:
    DiscardTest() {
        client.chat.InitSoundFiles();
        client.chat.g_bSoundOn = -1;
        for (int p = 0; p <= 3; ++p) {
            protocol::UserInfo& u = client.shell.Users[p];
            u.VoiceGroup = QStringLiteral("g%1").arg(p);
            u.VoiceNo = QStringLiteral("1");
            u.Sex = 1;
            u.VoiceKind = 3;
        }
        for (int k = 0; k < 3; ++k)
            for (int pos : {0, 3, 2, 1}) dealFour(pos, 0x21, 0x22, 0x23, 0x24);
    }
};

TEST_F(DiscardTest, AnotherSeatsLastBackTurnsIntoTheDiscardInTheMiddle) {
    struct Case {
        int pos;
        double w, h;
        bool front;
    };
    for (const Case& c : {Case{1, 48, 35, true}, Case{2, 30, 36, true}, Case{3, 48, 35, false}}) {
        SCOPED_TRACE(c.pos);
        const table::Player& p = seat(c.pos);
        const rt::Integer last = p.Tiles[p.FirstConcealed + p.ConcealedCount - 1].Image;
        const double handW = picture(last).Width(), handH = picture(last).Height();
        table.DaPai(kSeatBits[c.pos], 0x45);
        EXPECT_EQ(table.g_iLastDiscard, 0x45);
        EXPECT_EQ(table.g_iLastDiscardImage, last);
        EXPECT_EQ(table.g_byDiscardView, c.pos);
        EXPECT_EQ(p.ConcealedCount, 11);
        const ui::Image& tile = picture(last);
        EXPECT_EQ(shownId(last), tileId(table::facePicture(c.pos, 0x45)));
        EXPECT_EQ(QRectF(tile.Left(), tile.Top(), tile.Width(), tile.Height()),
                  QRectF((1024 - handW) / 2, (768 - handH) / 2, c.w, c.h));
        const int z = stackIndex(tile);
        const auto children = form.children(&form.Pic1);
        EXPECT_EQ(z == static_cast<int>(std::count_if(children.begin(), children.end(),
                                                      [](const ui::Control* x) { return !x->isWindowed(); })) -
                           1,
                  c.front);
        EXPECT_TRUE(platform.audio.played.last().endsWith(QStringLiteral("vg%1").arg(c.pos) + "11385.wav"));
    }
}

TEST_F(DiscardTest, TheOwnDiscardIsOnlyRecordedAndSpoken) {
    const double left = picture(seat(0).Tiles[5].Image).Left();
    table.g_iLastDiscardImage = 7;
    table.DaPai(kSeatBits[0], 0x16);
    EXPECT_EQ(table.g_iLastDiscard, 0x16);
    EXPECT_EQ(table.g_byDiscardView, 0);
    EXPECT_EQ(table.g_iLastDiscardImage, 7);
    EXPECT_EQ(seat(0).ConcealedCount, 12);
    EXPECT_DOUBLE_EQ(picture(seat(0).Tiles[5].Image).Left(), left);
    EXPECT_TRUE(platform.audio.played.last().endsWith(QStringLiteral("vg01") + "1316.wav"));
}

TEST_F(DiscardTest, TheVoiceNamesTheSuitWithCharactersAndCirclesExchanged) {
    struct Case {
        rt::Integer tile;
        const char* ending;
    };
    for (const Case& c : {Case{0x45, "85.wav"}, Case{0x85, "45.wav"}, Case{0x25, "25.wav"}, Case{0x16, "16.wav"}}) {
        table.DaPai(kSeatBits[2], c.tile);
        EXPECT_TRUE(platform.audio.played.last().endsWith(QString::fromLatin1("13") + c.ending)) << c.tile;
    }
    // Sound off: the discard shows, nothing speaks.
    client.chat.g_bSoundOn = 0;
    const qsizetype played = platform.audio.played.size();
    table.DaPai(kSeatBits[1], 0x45);
    EXPECT_EQ(platform.audio.played.size(), played);
    EXPECT_EQ(table.g_byDiscardView, 1);
}

TEST_F(DiscardTest, NoTileIsNoDiscard) {
    table.g_byDiscardView = 2;
    table.DaPai(kSeatBits[1], 0);
    EXPECT_EQ(table.g_iLastDiscard, 0);
    EXPECT_EQ(table.g_byDiscardView, 2);
    EXPECT_EQ(seat(1).ConcealedCount, 12);
    EXPECT_TRUE(platform.pacer.sleeps.empty());
}

TEST_F(DiscardTest, FailingStepsAfterTheVoiceAreSkipped) {
    // A seat with nothing in its run: the slot before it holds no picture.
    table.Players[2].ConcealedCount = 0;
    EXPECT_NO_THROW(table.DaPai(kSeatBits[2], 0x33));
    EXPECT_EQ(table.g_byDiscardView, 2);
    EXPECT_EQ(seat(2).ConcealedCount, -1);
}

// --- Settling discards into the rows -------------------------------------------------

class SettleTest : public DiscardTest {
protected:
    // Seat pos (1..3) discards its last tile, then draws again, which lays the discard.
    rt::Integer discardAndDraw(int pos) {
        table.DaPai(kSeatBits[pos], 0x29);
        const rt::Integer image = table.g_iLastDiscardImage;
        drawOne(pos);
        return image;
    }
    // The own discard as the click handler leaves it: out of the run, in the middle.
    rt::Integer ownDiscard() {
        table::Player& p = table.Players[0];
        const rt::Integer image = p.Tiles[p.FirstConcealed + p.ConcealedCount - 1].Image;
        p.ConcealedCount = static_cast<rt::Integer>(p.ConcealedCount - 1);
        table.g_iLastDiscardImage = image;
        table.g_byDiscardView = 0;
        table.DaPai(kSeatBits[0], 0x29);
        return image;
    }
};

TEST_F(SettleTest, EachSeatsDiscardsFillRowsOfEightThenWrap) {
    struct Spot {
        double x, y;
    };
    // Nine discards of each seat: eight in the first row or column, the ninth starts the next.
    const Spot expected[4][2] = {
        {{358 + 7 * 36, 438}, {358, 438 - 50 + 18}},
        {{287 - 7 * 5, 238 + 7 * 18}, {287 - 8 * 5 + 40 + 48 - 5, 238}},
        {{635 - 7 * 30, 238}, {635, 238 + 36 - 14}},
        {{758 - 7 * 5, 438 - 7 * 18}, {758 - 8 * 5 + 40 - 48 + 5, 438}},
    };
    for (int pos : {1, 2, 3, 0}) {
        SCOPED_TRACE(pos);
        std::vector<rt::Integer> laid;
        for (int n = 0; n < 9; ++n) {
            if (pos != 0) {
                laid.push_back(discardAndDraw(pos));
            } else {
                laid.push_back(ownDiscard());
                drawOne(3);
                // The right seat's own discard, out of its hand.
                table.Players[3].ConcealedCount = static_cast<rt::Integer>(table.Players[3].ConcealedCount - 1);
            }
            EXPECT_EQ(table.g_iBlinkCount, 3);
            table.g_iBlinkCount = 0;
        }
        const ui::Image& eighth = picture(laid[7]);
        const ui::Image& ninth = picture(laid[8]);
        EXPECT_EQ(QPointF(eighth.Left(), eighth.Top()), QPointF(expected[pos][0].x, expected[pos][0].y));
        EXPECT_EQ(QPointF(ninth.Left(), ninth.Top()), QPointF(expected[pos][1].x, expected[pos][1].y));
        EXPECT_DOUBLE_EQ(ninth.Width(), pos % 2 == 0 ? (pos == 0 ? 36 : 30) : 48);
    }
}

TEST_F(SettleTest, TheOwnDiscardWaitsForTheNextSeatInTurn) {
    drawOne(0, 0x11);
    const rt::Integer image = ownDiscard();
    const QPointF middle(picture(image).Left(), picture(image).Top());
    drawOne(2); // not the next seat: nothing laid, no blink
    EXPECT_EQ(QPointF(picture(image).Left(), picture(image).Top()), middle);
    EXPECT_EQ(table.g_iBlinkCount, 0);
    drawOne(3);
    EXPECT_EQ(QPointF(picture(image).Left(), picture(image).Top()), QPointF(358, 438));
    EXPECT_EQ(seat(0).DiscardX, 358 + 36);
}

TEST_F(SettleTest, ClaimedOrHeldDiscardsStayAndOnlySingleDrawsPause) {
    table.DaPai(kSeatBits[2], 0x29);
    const rt::Integer image = table.g_iLastDiscardImage;
    const QPointF middle(picture(image).Left(), picture(image).Top());
    platform.pacer.sleeps.clear();

    // A kong took it: the replacement draw from the tail lays nothing and does not pause.
    table.g_bDiscardClaimed = -1;
    table.g_bDrawFromHead = 0;
    drawOne(1);
    EXPECT_EQ(QPointF(picture(image).Left(), picture(image).Top()), middle);
    EXPECT_EQ(table.g_bDiscardClaimed, 0);
    EXPECT_EQ(table.g_bDrawFromHead, -1);
    EXPECT_TRUE(platform.pacer.sleeps.empty());

    // Held by the draw frame: the single draw pauses but lays nothing.
    table.g_bDrawNoSettle = -1;
    drawOne(1);
    EXPECT_EQ(platform.pacer.sleeps, std::vector<int>{400});
    EXPECT_EQ(QPointF(picture(image).Left(), picture(image).Top()), middle);
    // A deal does not look at the hold.
    dealFour(3, 0, 0, 0, 0);
    EXPECT_EQ(QPointF(picture(image).Left(), picture(image).Top()), QPointF(635, 238));
}

TEST_F(SettleTest, TheRightSeatsRowIsRestackedColumnByColumn) {
    std::vector<rt::Integer> laid;
    for (int n = 0; n < 10; ++n) laid.push_back(discardAndDraw(3));
    ASSERT_EQ(table.g_iDiscardCount, 10);
    const auto z = [&](int n) { return stackIndex(picture(laid[static_cast<std::size_t>(n)])); };
    // Within a column the earlier tile lies over the later one...
    for (int n = 1; n < 8; ++n) EXPECT_GT(z(n - 1), z(n)) << n;
    EXPECT_GT(z(8), z(9));
    // ...and the later column over the earlier one.
    EXPECT_GT(z(9), z(0));
}

TEST_F(SettleTest, ATwentyFifthDiscardOfTheRightSeatIsASubscriptErrorForTheCaller) {
    table.g_iDiscardCount = 24;
    table.DaPai(kSeatBits[3], 0x29);
    try {
        drawOne(2);
        FAIL() << "no error";
    } catch (const rt::RuntimeError& e) { EXPECT_EQ(e.number(), rt::kSubscriptOutOfRange); }
    EXPECT_FALSE(platform.terminator.ended);
}

TEST(DiscardSmallLayout, TheLeftSeatsDiscardIs38By27) {
    struct Fixture : TableFixture {
        Fixture() : TableFixture(tabletest::kSmall) {}
        using TableFixture::client;
        using TableFixture::dealFour;
        using TableFixture::startHand;
        using TableFixture::table;
    } fx;
    fx.startHand();
    fx.dealFour(1, 0, 0, 0, 0);
    fx.table.DaPai(8, 0x45);
    const ui::Image& tile = fx.client.MainForm.MJ_Image[fx.table.g_iLastDiscardImage];
    EXPECT_DOUBLE_EQ(tile.Width(), 38);
    EXPECT_DOUBLE_EQ(tile.Height(), 27);
}

} // namespace
