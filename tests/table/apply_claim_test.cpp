// Claims on the table: every claim of every seat from a dealt hand, with its
// counters, kong log, hidden kongs, places, faces and stacking, the own meld
// relayouts, the announcement, the win, and the trap.
#include "protocol/command_catalogue.h"
#include "results/results.h"
#include "table/table.h"
#include "table_fixture.h"

#include <QRectF>

#include <functional>
#include <vector>

namespace {

using tabletest::TableFixture;

constexpr rt::Integer kChow = protocol::OpChow, kPung = protocol::OpPung, kExposed = protocol::OpExposedKong,
                      kConcealed = protocol::OpConcealedKong, kAdded = protocol::OpAddedKong, kWin = protocol::OpWin;

// The own hand dealt in every test; the thirteenth draw sorts it into
// 81 82 83 88 45 45 45 47 23 25 29 16 16 (slots 4..16).
constexpr std::array<rt::Integer, 13> kOwnHand = {0x23, 0x25, 0x45, 0x45, 0x45, 0x81, 0x82,
                                                  0x83, 0x16, 0x16, 0x29, 0x47, 0x88};

class ClaimTest : public TableFixture, public ::testing::Test {
protected:
    ClaimTest() {
        client.chat.InitSoundFiles();
        client.chat.g_bSoundOn = -1;
        for (int p = 0; p <= 3; ++p) {
            protocol::UserInfo& u = client.shell.Users[p];
            u.VoiceGroup = QStringLiteral("g%1").arg(p);
            u.VoiceNo = QStringLiteral("1");
            u.Sex = 1;
            u.VoiceKind = 3;
        }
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
    std::vector<rt::Integer> runCodes(int pos) {
        std::vector<rt::Integer> out;
        const table::Player& p = seat(pos);
        for (int k = p.FirstConcealed; k < p.FirstConcealed + p.ConcealedCount; ++k) out.push_back(p.Tiles[k].Tile);
        return out;
    }

    void claim(rt::Integer op, int pos, rt::Integer t0, rt::Integer t1, rt::Integer t2) {
        table::ClaimTiles tiles;
        tiles[0] = t0;
        tiles[1] = t1;
        tiles[2] = t2;
        table.ApplyClaim(op, kSeatBits[pos], tiles);
    }
    // The own discard as the click leaves it: the last concealed tile in the middle.
    void ownDiscard(rt::Integer code) {
        table::Player& own = seat(0);
        const rt::Integer image = own.Tiles[own.FirstConcealed + own.ConcealedCount - 1].Image;
        own.ConcealedCount = static_cast<rt::Integer>(own.ConcealedCount - 1);
        pic(image).Move(488, 345);
        table.g_iLastDiscardImage = image;
        table.DaPai(kSeatBits[0], code);
    }
};

// --- Another seat's claims ------------------------------------------------------------------

// Where a seat's first meld (slots 2, 3, 4) and its parts go at full scale.
struct ViewPlaces {
    int view;
    QPointF meld[3];
    QPointF fourth;
    // The last concealed tile (slot 17) set apart after a chow or pung.
    QPointF apart;
    // A tile added onto the pung of slots 2..4.
    QPointF added;
    double w, h;
};

const ViewPlaces kViews[] = {
    {1, {{153, 228}, {148, 246}, {143, 264}}, {148, 228}, {78, 501.25}, {148, 229}, 45, 35},
    {2, {{774, 122}, {740, 122}, {706, 122}}, {740, 104}, {219.8, 122}, {740, 104}, 34, 40},
    {3, {{922, 524}, {917, 506}, {912, 488}}, {917, 488}, {852, 233.25}, {917, 489}, 45, 35},
};

struct OtherClaim {
    const char* name;
    rt::Integer op;
    rt::Integer tiles[3];
    int wordEntry;
    const char* voice;
    // Counters afterwards, the kong log mark (0 none) and whether the middle and the
    // fourth tile lie face down.
    int n, f, r, logMark;
    bool hiddenMiddle;
};

const OtherClaim kOtherClaims[] = {
    {"chow", kChow, {0x23, 0x24, 0x25}, 0, "01.wav", 7, 7, 11, 0, false},
    {"pung", kPung, {0x45, 0x45, 0x45}, 1, "02.wav", 7, 7, 11, 0, false},
    {"exposed kong", kExposed, {0x45, 0x45, 0x45}, 2, "03.wav", 7, 7, 10, 1, false},
    {"concealed kong", kConcealed, {0x45, 0x45, 0x45}, 3, "03.wav", 7, 7, 10, 3, true},
    {"added kong", kAdded, {0x45, 0x45, 0x45}, 6, "03.wav", 7, 7, 10, 2, false},
};

TEST_F(ClaimTest, EveryClaimOfAnotherSeatInEveryView) {
    for (const ViewPlaces& vp : kViews)
        for (const OtherClaim& c : kOtherClaims) {
            SCOPED_TRACE(std::string(c.name) + " by view " + std::to_string(vp.view));
            const int v = vp.view;
            startHand(30);
            dealThirteen(kOwnHand);
            const int discarder = v % 3 + 1;
            const table::Player& p = seat(v);
            int discardImage = -1, hiddenImage = -1;

            if (c.op == kConcealed) {
                drawOne(v);
                hiddenImage = slotImage(v, 17);
            } else {
                table.DaPai(kSeatBits[discarder], c.op == kChow ? 0x24 : 0x45);
                discardImage = table.g_iLastDiscardImage;
            }
            if (c.op == kAdded) {
                // A pung first; the seat discards, draws the fourth tile and adds it.
                claim(kPung, v, 0x45, 0x45, 0x45);
                table.DaPai(kSeatBits[v], 0x29);
                drawOne(v);
                discardImage = slotImage(v, 17);
            }
            const qsizetype played = platform.audio.played.size();
            claim(c.op, v, c.tiles[0], c.tiles[1], c.tiles[2]);

            EXPECT_EQ(p.NextMeldSlot, c.n);
            EXPECT_EQ(p.FirstConcealed, c.f);
            EXPECT_EQ(p.ConcealedCount, c.r);

            // The announcement: the bubble, its word and the seat's call.
            EXPECT_TRUE(form.Speak[v - 1].Visible());
            EXPECT_TRUE(form.Words.Visible());
            EXPECT_EQ(form.Words.picture().resourceId(), 183 + c.wordEntry);
            ASSERT_EQ(platform.audio.played.size(), played + 1);
            EXPECT_TRUE(
                platform.audio.played.last().endsWith(QStringLiteral("vg") + QString::number(v) + "113" + c.voice));
            EXPECT_EQ(table.g_bBubbleShown, -1);
            EXPECT_EQ(table.g_iBubbleView, v - 1);
            EXPECT_EQ(client.shell.g_vBubbleTicks, 0);

            // The kong log, and the hidden tile of a concealed kong.
            EXPECT_EQ(table.g_iMeldLogCount, c.logMark ? 1 : 0);
            if (c.logMark) {
                for (int k = 0; k <= 3; ++k) EXPECT_EQ(table.g_iMeldLog[0][k], k == v ? c.logMark : 0) << k;
                EXPECT_EQ(table.g_iMeldLogTile[0], 0x45);
                EXPECT_EQ(table.g_bDrawFromHead, 0);
                EXPECT_EQ(table.g_bDiscardClaimed, -1);
            } else {
                EXPECT_EQ(table.g_bDrawFromHead, -1);
            }
            EXPECT_EQ(table.g_byHiddenKongCount, c.op == kConcealed ? 1 : 0);
            if (c.op == kConcealed) {
                EXPECT_EQ(table.g_iHiddenKongImage[0], hiddenImage);
                EXPECT_EQ(table.g_iHiddenKongTile[0], 0x45);
                EXPECT_EQ(table.g_byHiddenKongView[0], v);
                EXPECT_EQ(table.g_iLastDiscardImage, hiddenImage);
            }

            // The meld's three pictures: places, sizes and faces.
            const int back = tileId(table::lyingBackPicture(v));
            for (int i = 0; i <= 2; ++i) {
                SCOPED_TRACE(i);
                const int image = slotImage(v, 2 + i);
                EXPECT_EQ(rect(image), QRectF(vp.meld[i], QSizeF(vp.w, vp.h)));
                EXPECT_TRUE(pic(image).Visible());
                const rt::Integer code = c.op == kAdded ? 0x45 : c.tiles[i];
                EXPECT_EQ(shownId(image), i == 1 && c.hiddenMiddle ? back : face(v, code));
            }
            // The claimed discard is the meld's third picture (a chow's, a pung's) or the
            // fourth tile of an exposed kong.
            if (c.op == kChow || c.op == kPung) { EXPECT_EQ(slotImage(v, 4), discardImage); }

            const int middle = slotImage(v, 3);
            if (c.op == kExposed || c.op == kConcealed) {
                const int fourth = table.g_iLastDiscardImage;
                if (c.op == kExposed) { EXPECT_EQ(fourth, discardImage); }
                EXPECT_EQ(rect(fourth), QRectF(vp.fourth, QSizeF(vp.w, vp.h)));
                EXPECT_EQ(shownId(fourth), c.hiddenMiddle ? back : face(v, 0x45));
                EXPECT_GT(stackIndex(pic(fourth)), stackIndex(pic(middle)));
            }
            if (c.op == kAdded) {
                EXPECT_EQ(table.g_iLastDiscardImage, discardImage);
                EXPECT_EQ(table.g_iLastDiscard, 0x45);
                EXPECT_EQ(seat(v).Tiles[5].Image, discardImage);
                EXPECT_EQ(rect(discardImage), QRectF(vp.added, QSizeF(vp.w, vp.h)));
                EXPECT_TRUE(pic(discardImage).Visible());
                EXPECT_EQ(shownId(discardImage), face(v, 0x45));
                EXPECT_GT(stackIndex(pic(discardImage)), stackIndex(pic(middle)));
            }
            if (c.op == kChow || c.op == kPung) {
                // The seat's last tile stands apart: slot 17 holds slot 6's picture.
                const ui::Image& last = pic(slotImage(v, 17));
                EXPECT_NEAR(last.Left(), vp.apart.x(), 1e-3);
                EXPECT_NEAR(last.Top(), vp.apart.y(), 1e-3);
            }

            // Stacking: the left seat's row lies each tile over the one above it, the
            // right seat's each tile under the one below it; their runs are restacked.
            std::vector<int> order;
            for (int s = 2; s <= 4; ++s) order.push_back(stackIndex(pic(slotImage(v, s))));
            for (int s = p.FirstConcealed; s < p.FirstConcealed + p.ConcealedCount; ++s)
                order.push_back(stackIndex(pic(slotImage(v, s))));
            if (v == 1) { EXPECT_TRUE(std::is_sorted(order.begin(), order.end())); }
            if (v == 3) { EXPECT_TRUE(std::is_sorted(order.rbegin(), order.rend())); }
        }
}

TEST_F(ClaimTest, TheClaimWordAndCallFollowTheOperationAndTheSoundSwitch) {
    struct Case {
        const char* name;
        rt::Integer op, tile;
        bool soundOn;
        bool bubbleShown;
        int word;          // claim-word entry loaded, -1 the word it last held
        const char* voice; // the call played, "" the effect stopped, null nothing
    };
    const Case cases[] = {
        {"win", kWin, 0, true, true, 7, "09.wav"},
        {"sound off", kChow, 0x24, false, true, 0, nullptr},
        {"pass", protocol::OpPass, 0, true, false, -1, ""},
        {"unknown bits", 0x02, 0, true, true, -1, ""},
        {"added kong of the wild tile", kAdded, 0x29, true, true, -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The bubble of another seat is up and holds the pung word.
        table.DaPai(kSeatBits[2], 0x24);
        table.g_iWildTile = 0x29;
        client.chat.g_bSoundOn = -1;
        claim(0x7F00, 3, 0, 0, 0);
        client.shell.LoadGifResource(184, QStringLiteral("GIF"), form.Words);
        form.Speak[0].setVisible(false);
        form.Speak[2].setVisible(true);
        client.shell.g_vBubbleTicks = 25;
        platform.audio.log.clear();
        client.chat.PlaySoundFile(QStringLiteral("effect.wav"), 0);

        client.chat.g_bSoundOn = c.soundOn ? -1 : 0;
        const qsizetype played = platform.audio.played.size();
        claim(c.op, 1, 0, 0, c.tile);

        EXPECT_EQ(form.Speak[0].Visible(), c.bubbleShown);
        EXPECT_FALSE(form.Speak[2].Visible());
        EXPECT_EQ(form.Words.picture().resourceId(), 183 + (c.word < 0 ? 1 : c.word));
        if (c.bubbleShown) {
            EXPECT_EQ(QPointF(form.Speak[0].Left(), form.Speak[0].Top()), QPointF(8, 280));
            EXPECT_NEAR(form.Words.Left(), 8 + 0.17 * 81, 1e-9);
            EXPECT_NEAR(form.Words.Top(), 280 + 0.24 * 81, 1e-9);
            EXPECT_GT(stackIndex(form.Words), stackIndex(form.Speak[0]));
        }
        EXPECT_EQ(table.g_bBubbleShown, -1);
        EXPECT_EQ(table.g_iBubbleView, 0);
        EXPECT_EQ(client.shell.g_vBubbleTicks, 0);
        if (!c.voice) {
            EXPECT_EQ(platform.audio.played.size(), played);
            EXPECT_FALSE(platform.audio.log.contains(QStringLiteral("stop effect.wav")));
        } else if (*c.voice == 0) {
            EXPECT_EQ(platform.audio.played.size(), played);
            EXPECT_TRUE(platform.audio.log.contains(QStringLiteral("stop effect.wav")));
        } else {
            ASSERT_EQ(platform.audio.played.size(), played + 1);
            EXPECT_TRUE(platform.audio.played.last().endsWith(QStringLiteral("vg1113") + c.voice));
            EXPECT_TRUE(platform.audio.log.last().startsWith(QStringLiteral("volume")));
        }
    }
}

TEST_F(ClaimTest, TheBubbleOfTheOppositeSeatHangsBelowItsAvatar) {
    table.DaPai(kSeatBits[1], 0x45);
    claim(kPung, 2, 0x45, 0x45, 0x45);
    const ui::Image& avatar = form.Tou[2];
    EXPECT_NEAR(form.Speak[1].Left(), avatar.Left() + 0.8 * avatar.Width() - 60, 1e-9);
    EXPECT_NEAR(form.Speak[1].Top(), avatar.Top() + 0.8 * avatar.Height() + 65, 1e-9);
}

// --- The own claims -------------------------------------------------------------------------

TEST_F(ClaimTest, EveryOwnClaimRelaysTheMeldRowAndClosesTheRun) {
    struct Case {
        const char* name;
        // Plays the turn up to the echo and returns the echo's tiles.
        std::function<std::array<rt::Integer, 3>()> play;
        rt::Integer op;
        std::vector<rt::Integer> run;
        // The meld group's faces (view-0 picture numbers of the codes; 0 the back).
        rt::Integer meld[3];
        // The fourth tile raised over the middle one: its face code, 0 the back, -1 none.
        rt::Integer fourth;
        int logMark;
    };
    const auto byRightSeat = [&](rt::Integer code) { table.DaPai(kSeatBits[3], code); };
    const Case cases[] = {
        {"chow of 3 and 5 bamboo",
         [&] {
             byRightSeat(0x24);
             table.OfferChi(0x24);
             return std::array<rt::Integer, 3>{0x23, 0x24, 0x25};
         },
         kChow,
         {0x81, 0x82, 0x83, 0x88, 0x45, 0x45, 0x45, 0x47, 0x29, 0x16, 0x16},
         {0x23, 0x24, 0x25},
         -1,
         0},
        {"pung with three in hand",
         [&] {
             byRightSeat(0x45);
             table.SendPeng(0x45);
             return std::array<rt::Integer, 3>{0x45, 0x45, 0x45};
         },
         kPung,
         {0x81, 0x82, 0x83, 0x88, 0x45, 0x47, 0x23, 0x25, 0x29, 0x16, 0x16},
         {0x45, 0x45, 0x45},
         -1,
         0},
        {"exposed kong",
         [&] {
             byRightSeat(0x45);
             client.dispatch.g_byAllowedOps = kExposed;
             table.OfferKong();
             return std::array<rt::Integer, 3>{0x45, 0x45, 0x45};
         },
         kExposed,
         {0x81, 0x82, 0x83, 0x88, 0x47, 0x23, 0x25, 0x29, 0x16, 0x16},
         {0x45, 0x45, 0x45},
         0x45,
         1},
        {"concealed kong",
         [&] {
             drawOne(0, 0x45);
             client.dispatch.g_byAllowedOps = kConcealed;
             table.OfferKong();
             return std::array<rt::Integer, 3>{0x45, 0x45, 0x45};
         },
         kConcealed,
         {0x81, 0x82, 0x83, 0x88, 0x47, 0x23, 0x25, 0x29, 0x16, 0x16},
         {0x45, 0, 0x45},
         0,
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startHand(30);
        dealThirteen(kOwnHand);
        client.shell.g_lSendWrite = 0;
        const std::array<rt::Integer, 3> echo = c.play();
        ASSERT_EQ(client.shell.g_lSendWrite, protocol::kFrameSize) << "the claim was sent";
        const int discardImage = table.g_iLastDiscardImage;
        const qsizetype played = platform.audio.played.size();
        claim(c.op, 0, echo[0], echo[1], echo[2]);

        const table::Player& own = seat(0);
        EXPECT_EQ(own.NextMeldSlot, 6);
        EXPECT_EQ(own.FirstConcealed, 7);
        EXPECT_EQ(runCodes(0), c.run);
        // The run's pictures stand in their slots' places, hand-sized.
        for (int s = own.FirstConcealed; s < own.FirstConcealed + own.ConcealedCount; ++s)
            EXPECT_EQ(rect(slotImage(0, s)), QRectF(19 + 48 * s, 564, 48, 78)) << s;
        for (int i = 0; i <= 2; ++i) {
            const int image = slotImage(0, 1 + i);
            EXPECT_EQ(rect(image), QRectF(105 + 43 * i, 564, 45, 60)) << i;
            EXPECT_EQ(shownId(image), c.meld[i] ? face(0, c.meld[i]) : tileId(8)) << i;
        }
        if (c.op == kChow || c.op == kPung) { EXPECT_EQ(slotImage(0, 3), discardImage); }
        if (c.fourth >= 0) {
            const int fourth = table.g_iLastDiscardImage;
            if (c.op == kExposed) { EXPECT_EQ(fourth, discardImage); }
            EXPECT_EQ(rect(fourth), QRectF(148, 546, 45, 60));
            EXPECT_EQ(shownId(fourth), c.fourth ? face(0, c.fourth) : tileId(8));
            EXPECT_GT(stackIndex(pic(fourth)), stackIndex(pic(slotImage(0, 2))));
        }
        EXPECT_EQ(table.g_iMeldLogCount, c.logMark ? 1 : 0);
        if (c.logMark) { EXPECT_EQ(table.g_iMeldLog[0][0], c.logMark); }
        // The own claims are not announced; the sizes are left at the hand size.
        for (int k = 0; k <= 2; ++k) EXPECT_FALSE(form.Speak[k].Visible());
        EXPECT_EQ(platform.audio.played.size(), played);
        EXPECT_EQ(table.g_iTileWidth[0], 48);
        EXPECT_EQ(table.g_iTileHeight[0], 78);
    }
}

TEST_F(ClaimTest, AnOwnAddedKongLaysTheTileOntoItsPungAndClosesTheRunLeftwards) {
    table.DaPai(kSeatBits[3], 0x45);
    table.SendPeng(0x45);
    claim(kPung, 0, 0x45, 0x45, 0x45);
    ownDiscard(0x16);
    drawOne(0, 0x45);
    client.dispatch.g_byAllowedOps = kAdded;
    table.OfferKong();
    const int added = slotImage(0, 4);
    ASSERT_EQ(seat(0).Tiles[4].State, table::kSlotAddedKong);
    claim(kAdded, 0, 0, 0, 0x45);

    const table::Player& own = seat(0);
    EXPECT_EQ(own.NextMeldSlot, 6);
    EXPECT_EQ(own.FirstConcealed, 7);
    EXPECT_EQ(runCodes(0), (std::vector<rt::Integer>{0x81, 0x82, 0x83, 0x88, 0x47, 0x23, 0x25, 0x29, 0x16, 0x45}));
    for (int s = 7; s <= 16; ++s) EXPECT_EQ(rect(slotImage(0, s)), QRectF(19 + 48 * s, 564, 48, 78)) << s;
    EXPECT_EQ(table.g_iLastDiscardImage, added);
    EXPECT_EQ(table.g_iLastDiscard, 0x45);
    EXPECT_EQ(rect(added), QRectF(148, 546, 45, 60));
    EXPECT_EQ(shownId(added), face(0, 0x45));
    EXPECT_GT(stackIndex(pic(added)), stackIndex(pic(slotImage(0, 2))));
    EXPECT_EQ(table.g_iMeldLogCount, 1);
    EXPECT_EQ(table.g_iMeldLog[0][0], 2);
    EXPECT_EQ(table.g_bDrawFromHead, 0);
    EXPECT_EQ(table.g_bDiscardClaimed, -1);
}

// --- Wins -----------------------------------------------------------------------------------

TEST_F(ClaimTest, OnlyTheFirstWinCountsAndTheOwnWinOnADiscardLaysItBesideTheHand) {
    struct Case {
        const char* name;
        int winner;
        bool ownDraw;
        bool discardMoves;
    };
    for (const Case& c : {Case{"own win on a discard", 0, false, true}, Case{"own win on its draw", 0, true, false},
                          Case{"the left seat's win", 1, false, false}}) {
        SCOPED_TRACE(c.name);
        startHand(30);
        dealThirteen(kOwnHand);
        if (c.ownDraw)
            drawOne(0, 0x29);
        else
            table.DaPai(kSeatBits[3], 0x29);
        const int discard = table.g_iLastDiscardImage;
        const QRectF before = c.ownDraw ? QRectF() : rect(discard);
        claim(kWin, c.winner, 0, 0, 0);
        if (c.winner == 0) {
            EXPECT_EQ(table.g_iTileWidth[0], 48);
            EXPECT_EQ(table.g_iTileHeight[0], 78);
        }
        // A second win on the same discard changes nothing of the first.
        const int other = c.winner == 0 ? 2 : 0;
        claim(kWin, other, 0, 0, 0);

        EXPECT_EQ(table.g_iWinnerPos, c.winner);
        const results::ScoreForm& sheet = client.results.Score.get();
        EXPECT_FALSE(sheet.Visible());
        for (int k = 0; k <= 3; ++k)
            EXPECT_EQ(sheet.ID[k].ForeColor(), k == c.winner ? ui::rgb(255, 0, 0) : ui::rgb(0, 255, 0)) << k;
        if (c.discardMoves) {
            // One hand width right of the last concealed tile (slot 16), with its small face.
            EXPECT_EQ(rect(discard), QRectF(19 + 48 * 16 + 48, 564, 48, 78));
            EXPECT_EQ(shownId(discard), face(0, 0x29));
        } else if (!c.ownDraw) {
            EXPECT_EQ(rect(discard), before);
        }
        // The second win, by another seat, is still announced.
        if (other != 0) { EXPECT_TRUE(form.Speak[other - 1].Visible()); }
        EXPECT_EQ(seat(c.winner).ConcealedCount, c.ownDraw ? 14 : 13);
    }
}

// --- Errors ---------------------------------------------------------------------------------

TEST_F(ClaimTest, ErrorsAfterTheAnnouncementEndTheProgramThroughTheTrap) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        rt::Integer op;
    };
    const Case cases[] = {
        // The meld would copy the run's end into slot 21.
        {"a slot past the seat's 21", [&] { table.Players[2].FirstConcealed = 10; }, kPung},
        {"a seventeenth kong",
         [&] {
             table.DaPai(kSeatBits[1], 0x45);
             table.g_iMeldLogCount = 16;
         },
         kExposed},
        {"a seventeenth hidden kong", [&] { table.g_byHiddenKongCount = 16; }, kConcealed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startHand(30);
        dealThirteen(kOwnHand);
        drawOne(2);
        c.arrange();
        platform.terminator.ended = false;
        EXPECT_THROW(claim(c.op, 2, 0x45, 0x45, 0x45), platform::ProgramEnded);
        EXPECT_TRUE(platform.terminator.ended);
        // The announcement ran before the error.
        EXPECT_TRUE(form.Speak[1].Visible());
    }
}

TEST_F(ClaimTest, AnyOtherOperationOnlyRestacksTheSideRun) {
    const table::Player before = seat(3);
    form.MJ_Image[slotImage(3, 4)].ZOrder(0);
    claim(0x02, 3, 0x45, 0x45, 0x45);
    EXPECT_EQ(seat(3).ConcealedCount, before.ConcealedCount);
    EXPECT_EQ(seat(3).NextMeldSlot, before.NextMeldSlot);
    EXPECT_EQ(table.g_iMeldLogCount, 0);
    std::vector<int> order;
    for (int s = 4; s <= 16; ++s) order.push_back(stackIndex(pic(slotImage(3, s))));
    EXPECT_TRUE(std::is_sorted(order.rbegin(), order.rend()));
}

} // namespace
