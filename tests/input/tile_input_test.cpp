// Presses and hovering on the tile pictures: the discard by a press on an own tile
// with its frames, its place in the middle and the run closing up; the pass by a
// right press elsewhere; the gates; the lift of the hovered own tile.
#include "local_play_fixture.h"
#include "table/table.h"

#include <algorithm>

namespace {

using namespace inputtest;

// A full hand (3n + 2), already in the order the own run is sorted in.
const std::vector<rt::Integer> kFull = {0x81, 0x82, 0x83, 0x41, 0x42, 0x43, 0x21,
                                        0x22, 0x23, 0x24, 0x25, 0x26, 0x16, 0x16};

class TileInput : public LocalPlayFixture, public ::testing::Test {
protected:
    void fullHand() {
        hand({});
        table::Player& own = t.Players[0];
        own.ConcealedCount = static_cast<rt::Integer>(kFull.size());
        for (std::size_t k = 0; k < kFull.size(); ++k) {
            const int slot = static_cast<int>(k);
            const rt::Integer image = static_cast<rt::Integer>(40 + slot);
            own.Tiles[slot] = {table::kSlotConcealed, kFull[k], image};
            t.ShowTileImage(image, static_cast<rt::Integer>(144 + table::facePicture(0, kFull[k])));
            form.MJ_Image[image].Move(own.HandX + slot * 48, own.HandY, 48, 78);
        }
    }
    int shownId(int image) const { return form.MJ_Image[image].picture().resourceId(); }
    int stackIndex(const ui::Control& c) const {
        const auto children = form.children(c.Container());
        return static_cast<int>(std::find(children.begin(), children.end(), &c) - children.begin());
    }
};

// A press on each slot of a full hand: the pass, then the discard of that tile; the
// tile in the middle in the discard size behind the others; the run one shorter with
// the tiles right of it one place to the left.
TEST_F(TileInput, APressDiscardsTheTileOfEachSlotAndTheRunClosesUp) {
    const double middleLeft = (form.Pic1.Width() / 15 - 48) / 2;
    const double middleTop = (form.Pic1.Height() / 15 - 78) / 2;
    for (int slot = 0; slot < static_cast<int>(kFull.size()); ++slot) {
        SCOPED_TRACE(slot);
        clearQueue();
        fullHand();
        prompt(0);
        in.g_iTimeoutCount = 2;
        const int image = 40 + slot;
        press(image);

        EXPECT_EQ(queued(), (std::vector<Frame>{pass(), discard(kFull[static_cast<std::size_t>(slot)])}));
        std::vector<rt::Integer> rest = kFull;
        rest.erase(rest.begin() + slot);
        EXPECT_EQ(runCodes(), rest);
        const table::Player& own = t.Players[0];
        for (int k = 0; k < own.ConcealedCount; ++k) {
            EXPECT_EQ(own.Tiles[k].Image, k < slot ? 40 + k : 41 + k) << k;
            const ui::Image& p = form.MJ_Image[own.Tiles[k].Image];
            EXPECT_EQ(p.Left(), own.HandX + 48 * k) << k;
            EXPECT_EQ(p.Top(), own.HandY) << k;
        }
        const ui::Image& out = form.MJ_Image[image];
        EXPECT_EQ(out.Left(), middleLeft);
        EXPECT_EQ(out.Top(), middleTop);
        EXPECT_EQ(out.Width(), 36);
        EXPECT_EQ(out.Height(), 50);
        EXPECT_EQ(shownId(image), 201 + table::facePicture(0, kFull[static_cast<std::size_t>(slot)]));
        EXPECT_LT(stackIndex(out), stackIndex(form.MJ_Image[40 + (slot + 1) % 14]));
        EXPECT_EQ(t.g_iLastDiscardImage, image);
        EXPECT_EQ(t.g_byDiscardView, 0);
        EXPECT_EQ(t.g_iTileWidth[0], 48);
        EXPECT_EQ(t.g_iTileHeight[0], 78);
        EXPECT_EQ(in.g_iActionState, 2);
        EXPECT_EQ(in.g_iTimeoutCount, 0);
        EXPECT_EQ(client.dispatch.g_bClaimPrompt, 0);
        EXPECT_EQ(client.dispatch.g_bOperationSent, -1);
        EXPECT_FALSE(s.g_vTurnCountOn);
        EXPECT_EQ(s.g_iCountdown, s.g_iTurnSeconds);
        EXPECT_FALSE(form.Number.Visible());
        EXPECT_FALSE(form.Time_Img.Visible());
        for (int i = 0; i <= 4; ++i) {
            EXPECT_FALSE(form.Operation[i].Visible()) << i;
            EXPECT_FALSE(form.Operation[i].Enabled()) << i;
        }
    }
}

// Any button discards; a second press finds the prompt answered; after a claim or
// pass for this prompt only the discard goes out.
TEST_F(TileInput, EveryButtonDiscardsOnceAndAnEarlierAnswerSkipsThePass) {
    for (int button : {1, 2, 4}) {
        SCOPED_TRACE(button);
        clearQueue();
        fullHand();
        prompt(0);
        press(45, button);
        press(46, button);
        EXPECT_EQ(queued(), (std::vector<Frame>{pass(), discard(0x43)}));
        EXPECT_EQ(t.Players[0].ConcealedCount, 13);
    }
    clearQueue();
    fullHand();
    prompt(0);
    client.dispatch.g_bOperationSent = -1;
    press(53);
    EXPECT_EQ(queued(), std::vector<Frame>{discard(0x16)});
}

// Nothing at all happens after a time-out, outside a game, while watching (no frame
// in the watched player's name) or without the prompt's discard flag.
TEST_F(TileInput, GatesLeaveTheHandAndTheQueueAlone) {
    const struct {
        const char* name;
        rt::Integer actionState, inGame, onlooker, claimPrompt;
        // Also a right press outside the hand (which passes when only the flag is clear).
        bool elsewhere;
    } cases[] = {
        {"timed out", 3, -1, 0, -1, true},
        {"not in a game", 0, 0, 0, -1, true},
        {"watching", 0, -1, -1, -1, true},
        {"no discard due", 0, -1, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearQueue();
        fullHand();
        prompt(protocol::OpPass);
        in.g_iActionState = c.actionState;
        s.g_bInGame = c.inGame;
        s.g_bOnlooker = c.onlooker;
        client.dispatch.g_bClaimPrompt = c.claimPrompt;
        for (int button : {1, 2}) press(44, button);
        if (c.elsewhere) press(90, 2);
        EXPECT_TRUE(queued().empty());
        EXPECT_EQ(runCodes(), kFull);
        EXPECT_EQ(form.MJ_Image[44].Left(), t.Players[0].HandX + 4 * 48);
        EXPECT_TRUE(form.Operation[4].Visible());
    }
}

// With the small screen's scale the discard takes 28 x 39 and the hand size is back
// to 38 x 61 (37.5 rounds to the even 38).
TEST(TileInputSmall, TheSmallScaleRoundsTheDiscardAndHandSizes) {
    struct Small : LocalPlayFixture {
        Small() : LocalPlayFixture(0.78125f) {}
        void run() {
            hand({0x81, 0x82, 0x83, 0x41, 0x42, 0x43, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x16, 0x16});
            prompt(0);
            press(43);
            EXPECT_EQ(form.MJ_Image[43].Width(), 28);
            EXPECT_EQ(form.MJ_Image[43].Height(), 39);
            EXPECT_EQ(t.g_iTileWidth[0], 38);
            EXPECT_EQ(t.g_iTileHeight[0], 61);
            EXPECT_EQ(form.MJ_Image[44].Left(), t.Players[0].HandX + 3 * 38);
        }
    } small;
    small.run();
}

// A right press on a tile outside the own hand passes while the pass button shows:
// on another seat's discard the countdown stops; with 3n + 2 tiles it keeps running
// and a later press on a hand tile still discards. A right press on an own tile
// never passes.
TEST_F(TileInput, ARightPressElsewherePassesAndKeepsTheCountdownWhenTheDiscardIsDue) {
    // Another seat's discard: 13 tiles, pung offered.
    hand({0x81, 0x82, 0x83, 0x41, 0x42, 0x43, 0x21, 0x22, 0x23, 0x24, 0x25, 0x16, 0x16});
    prompt(protocol::OpPass | protocol::OpPung);
    press(45, 2); // an own tile: no pass
    EXPECT_TRUE(queued().empty());
    press(90, 1); // a left press elsewhere: no pass
    EXPECT_TRUE(queued().empty());
    press(90, 2);
    press(91, 2);
    EXPECT_EQ(queued(), std::vector<Frame>{pass()});
    EXPECT_FALSE(s.g_vTurnCountOn);
    EXPECT_FALSE(form.Number.Visible());
    EXPECT_EQ(s.g_iCountdown, s.g_iTurnSeconds);
    for (int i = 0; i <= 4; ++i) {
        EXPECT_FALSE(form.Operation[i].Visible());
        EXPECT_FALSE(form.Operation[i].Enabled());
    }
    EXPECT_EQ(in.g_iActionState, 0);

    // The own draw with a kong offered: the pass leaves the countdown and the discard due.
    clearQueue();
    fullHand();
    prompt(protocol::OpPass | protocol::OpConcealedKong);
    press(100, 2);
    EXPECT_EQ(queued(), std::vector<Frame>{pass()});
    EXPECT_TRUE(s.g_vTurnCountOn);
    EXPECT_TRUE(form.Number.Visible());
    EXPECT_EQ(client.dispatch.g_bClaimPrompt, -1);
    press(53);
    EXPECT_EQ(queued(), (std::vector<Frame>{pass(), discard(0x16)}));

    // Without the pass button shown a right press does nothing.
    clearQueue();
    hand({0x81, 0x82, 0x83, 0x41, 0x42, 0x43, 0x21, 0x22, 0x23, 0x24, 0x25, 0x16, 0x16});
    prompt(protocol::OpPass);
    form.Operation[4].setVisible(false);
    press(90, 2);
    EXPECT_TRUE(queued().empty());
}

// Hovering lifts the own tile under the pointer by 10 and lowers the one lifted
// before; a lifted tile changes only its pointer; watching, or no hand in play,
// lifts nothing and sets the default pointer.
TEST_F(TileInput, HoveringLiftsTheOwnTileUnderThePointer) {
    fullHand();
    const double y = t.Players[0].HandY;
    const auto hover = [&](int image) { form.MJ_Image[image].fireMouseMove(0, 0, 1, 1); };
    hover(42);
    EXPECT_EQ(form.MJ_Image[42].Top(), y - 10);
    EXPECT_EQ(form.MJ_Image[42].MousePointer(), ui::kPointerCustom);
    hover(47);
    EXPECT_EQ(form.MJ_Image[42].Top(), y);
    EXPECT_EQ(form.MJ_Image[47].Top(), y - 10);
    hover(47);
    EXPECT_EQ(form.MJ_Image[47].Top(), y - 10);
    EXPECT_EQ(form.MJ_Image[47].Left(), t.Players[0].HandX + 7 * 48);

    for (const char* c : {"watching", "no hand in play"}) {
        SCOPED_TRACE(c);
        fullHand();
        s.g_bOnlooker = std::string(c) == "watching" ? -1 : 0;
        in.g_bAnNiuLocked[2] = std::string(c) == "watching" ? -1 : 0;
        hover(44);
        EXPECT_EQ(form.MJ_Image[44].Top(), y);
        EXPECT_EQ(form.MJ_Image[44].MousePointer(), ui::kPointerDefault);
    }
}

} // namespace
