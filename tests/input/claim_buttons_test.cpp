// The claim buttons and the chow and kong choices: the gates of a button click,
// the frame each claim queues with its voice and the buttons it leaves, the pass
// and its countdown, the chow pairs and the checks of a kong choice.
#include "local_play_fixture.h"
#include "table/table.h"

namespace {

using namespace inputtest;

// 13 tiles: 3-4 and 6-7 bamboo around a discarded 5 bamboo, a pair of 5 characters.
const std::initializer_list<rt::Integer> kThirteen = {0x81, 0x82, 0x83, 0x45, 0x45, 0x49, 0x23,
                                                      0x24, 0x26, 0x27, 0x29, 0x16, 0x16};

class ClaimButtons : public LocalPlayFixture, public ::testing::Test {
protected:
    ClaimButtons() {
        client.chat.InitSoundFiles();
        s.Users[0].VoiceGroup = QStringLiteral("1");
        s.Users[0].VoiceNo = QStringLiteral("2");
        s.Users[0].Sex = 1;
    }
    // The discard of another seat that the prompt offers to claim.
    void offer(rt::Integer discardCode, rt::Integer mask) {
        clearQueue();
        hand(kThirteen);
        t.g_iLastDiscard = discardCode;
        t.g_iLastDiscardImage = 90;
        prompt(mask);
    }
    int voices(const char* suffix) const {
        return static_cast<int>(platform.audio.played.filter(QString::fromLatin1(suffix)).size());
    }
    void click(int button) { form.Operation[button].fireClick(); }
};

// Clicks that do nothing: a button the prompt did not offer (even shown), a second
// click, a click after the time-out, outside a game and while watching; a chow or
// pung whose tiles the hand does not hold (no discard known after a restore) leaves
// the prompt open.
TEST_F(ClaimButtons, ClicksOutsideAnOpenOfferDoNothing) {
    const struct {
        const char* name;
        rt::Integer actionState, inGame, onlooker;
        int button;
        rt::Integer discard = 0x45;
    } cases[] = {
        {"not offered", 0, -1, 0, 3},
        {"already acted", 1, -1, 0, 1},
        {"timed out", 3, -1, 0, 1},
        {"not in a game", 0, 0, 0, 1},
        {"watching", 0, -1, -1, 4},
        {"pung, no discard known", 0, -1, 0, 1, 0},
        {"pung, no pair of the discard", 0, -1, 0, 1, 0x81},
        {"chow, no discard known", 0, -1, 0, 0, 0},
        {"chow, no run around the discard", 0, -1, 0, 0, 0x41},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        offer(c.discard, protocol::OpPass | protocol::OpPung | protocol::OpChow);
        in.g_iActionState = c.actionState;
        s.g_bInGame = c.inGame;
        s.g_bOnlooker = c.onlooker;
        click(c.button);
        EXPECT_TRUE(queued().empty());
        EXPECT_EQ(in.g_iActionState, c.actionState);
        EXPECT_TRUE(form.Operation[c.button].Visible());
        EXPECT_TRUE(s.g_vTurnCountOn);
    }
}

// Each single claim: its frame, voice, buttons hidden and inactive, the countdown
// stopped and the action state 1; a second click does nothing.
TEST_F(ClaimButtons, EachClaimQueuesItsFrameOnceWithItsVoice) {
    const struct {
        const char* name;
        int button;
        rt::Integer discard, mask;
        std::vector<Frame> frames;
        const char* voice;
    } cases[] = {
        {"chow", 0, 0x22, protocol::OpChow | protocol::OpPass, {claim(protocol::OpChow, 0x23, 0x24, 0x22)}, "01.wav"},
        {"pung", 1, 0x45, protocol::OpPung | protocol::OpPass, {claim(protocol::OpPung, 0x45, 0x45, 0x45)}, "02.wav"},
        {"win", 3, 0x16, protocol::OpWin | protocol::OpPung, {claim(protocol::OpWin)}, "09.wav"},
        {"pass", 4, 0x45, protocol::OpPung | protocol::OpPass, {pass()}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform.audio.played.clear();
        offer(c.discard, c.mask);
        client.dispatch.g_bClaimPrompt = -1;
        in.g_iTimeoutCount = 3;
        click(c.button);
        click(c.button);
        EXPECT_EQ(queued(), c.frames);
        if (c.voice) {
            EXPECT_EQ(platform.audio.played.size(), 1);
            EXPECT_EQ(voices(c.voice), 1);
        } else {
            EXPECT_TRUE(platform.audio.played.isEmpty());
        }
        EXPECT_EQ(in.g_iActionState, 1);
        EXPECT_EQ(in.g_iTimeoutCount, 0);
        EXPECT_EQ(client.dispatch.g_bClaimPrompt, c.button == 4 ? -1 : 0);
        EXPECT_FALSE(s.g_vTurnCountOn);
        EXPECT_FALSE(form.Number.Visible());
        EXPECT_EQ(s.g_iCountdown, s.g_iTurnSeconds);
        for (int i = 0; i <= 4; ++i) {
            EXPECT_EQ(in.g_iOperationState[i], 0) << i;
            EXPECT_FALSE(form.Operation[i].Enabled()) << i;
            // A single chow hides its button too.
            EXPECT_FALSE(form.Operation[i].Visible()) << i;
        }
    }
}

// The pass with 3n + 2 tiles (a kong offered on the own draw) keeps the countdown;
// a pass after something was sent queues nothing, yet ends the click as usual.
TEST_F(ClaimButtons, ThePassKeepsTheCountdownWhenTheDiscardIsDueAndGoesOutOnce) {
    clearQueue();
    hand({0x81, 0x81, 0x81, 0x81, 0x45, 0x46, 0x47, 0x23, 0x24, 0x25, 0x26, 0x27, 0x16, 0x16});
    prompt(protocol::OpPass | protocol::OpConcealedKong);
    click(4);
    EXPECT_EQ(queued(), std::vector<Frame>{pass()});
    EXPECT_TRUE(s.g_vTurnCountOn);
    EXPECT_TRUE(form.Number.Visible());
    EXPECT_EQ(client.dispatch.g_bClaimPrompt, -1);

    offer(0x45, protocol::OpPass | protocol::OpPung);
    client.dispatch.g_bOperationSent = -1;
    click(4);
    EXPECT_TRUE(queued().empty());
    EXPECT_EQ(in.g_iActionState, 1);
    EXPECT_FALSE(form.Operation[4].Visible());
    EXPECT_FALSE(s.g_vTurnCountOn);
}

// Several chows: the chow button stays, disabled, with the pairs beside it at half
// the countdown; either picture of a pair sends the same chow and keeps it in
// elements 0 and 1 for the confirmation.
TEST_F(ClaimButtons, EitherPictureOfAChowPairSendsThatChow) {
    for (int picture = 0; picture <= 5; ++picture) {
        SCOPED_TRACE(picture);
        offer(0x25, protocol::OpChow | protocol::OpPass);
        click(0);
        ASSERT_TRUE(queued().empty());
        EXPECT_TRUE(form.Operation[0].Visible());
        EXPECT_FALSE(form.Operation[0].Enabled());
        EXPECT_FALSE(form.Operation[4].Visible());
        EXPECT_TRUE(form.Chi[5].Visible());
        EXPECT_EQ(s.g_iCountdown, 7);
        // Pairs: 3-4, 4-6, 6-7 bamboo.
        const rt::Integer pairs[3][2] = {{0x23, 0x24}, {0x24, 0x26}, {0x26, 0x27}};
        const auto* pair = pairs[picture / 2];
        form.Chi[picture].fireClick();
        EXPECT_EQ(queued(), std::vector<Frame>{claim(protocol::OpChow, pair[0], pair[1], 0x25)});
        EXPECT_EQ(t.Players[0].Tiles[t.g_iChiCandidate[0]].Tile, pair[0]);
        EXPECT_EQ(t.Players[0].Tiles[t.g_iChiCandidate[1]].Tile, pair[1]);
        EXPECT_FALSE(s.g_vTurnCountOn);
        EXPECT_TRUE(form.Number.Visible()); // stopped where it stands
        for (int i = 0; i <= 5; ++i) EXPECT_FALSE(form.Chi[i].Visible()) << i;
        EXPECT_FALSE(form.Operation[0].Visible());
    }
    // After the time-out a choice does nothing.
    offer(0x25, protocol::OpChow | protocol::OpPass);
    click(0);
    in.g_iActionState = 3;
    form.Chi[0].fireClick();
    EXPECT_TRUE(queued().empty());
}

// A kong choice is checked against the hand and the mask in the order added,
// concealed, exposed; the first that holds is sent, none sends nothing.
TEST_F(ClaimButtons, AKongChoiceSendsTheFirstKindTheHandAndMaskAllow) {
    // Slots: 0-3 four 1 circles, 4-6 three 5 characters, 7 one 3 bamboo (a pung of it
    // lies in the melds), then others ending in a pair.
    const std::initializer_list<rt::Integer> run = {0x81, 0x81, 0x81, 0x81, 0x45, 0x45, 0x45, 0x23, 0x26, 0x28, 0x28};
    const struct {
        const char* name;
        rt::Integer mask;
        int slot;
        std::vector<Frame> frames;
        int voices;
    } cases[] = {
        {"added", protocol::OpAddedKong | protocol::OpConcealedKong, 7, {claim(protocol::OpAddedKong, 0, 0, 0x23)}, 1},
        {"concealed past an added check",
         protocol::OpAddedKong | protocol::OpConcealedKong,
         0,
         {claim(protocol::OpConcealedKong, 0x81, 0x81, 0x81)},
         2},
        {"concealed", protocol::OpConcealedKong, 0, {claim(protocol::OpConcealedKong, 0x81, 0x81, 0x81)}, 1},
        {"exposed", protocol::OpExposedKong, 4, {claim(protocol::OpExposedKong, 0x45, 0x45, 0x45)}, 1},
        {"exposed not offered", protocol::OpConcealedKong, 4, {}, 0},
        {"three tiles for a concealed kong", protocol::OpConcealedKong, 4, {}, 0},
        {"the last tile, equal to the one before it", protocol::OpAddedKong, 10, {}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform.audio.played.clear();
        clearQueue();
        hand(run);
        t.Players[0].FirstConcealed = 0;
        t.Players[0].NextMeldSlot = 5;
        t.g_iLastDiscard = 0x45;
        prompt(protocol::OpPass | c.mask);
        in.g_iActionState = 1; // the kong button was clicked
        t.g_iKongCandidate[2] = static_cast<rt::Integer>(c.slot);
        form.Gang[0].setVisible(true);
        form.Gang[2].fireClick();
        EXPECT_EQ(queued(), c.frames);
        EXPECT_EQ(voices("03.wav"), c.voices);
        if (!c.frames.empty()) { EXPECT_EQ(t.g_iKongCandidate[0], c.slot); }
        EXPECT_FALSE(form.Gang[0].Visible());
        EXPECT_FALSE(form.Operation[2].Visible());
        EXPECT_FALSE(s.g_vTurnCountOn);
    }
}

// One kong possible: the kong button sends it at once, without a voice of its own.
// With sound off no claim voice plays and the chow leaves the volume alone.
TEST_F(ClaimButtons, ASingleKongGoesAtOnceAndSoundOffIsSilent) {
    clearQueue();
    hand({0x81, 0x82, 0x83, 0x45, 0x45, 0x45, 0x23, 0x24, 0x26, 0x27, 0x29, 0x16, 0x16});
    t.g_iLastDiscard = 0x45;
    prompt(protocol::OpPass | protocol::OpExposedKong | protocol::OpPung);
    click(2);
    EXPECT_EQ(queued(), std::vector<Frame>{claim(protocol::OpExposedKong, 0x45, 0x45, 0x45)});
    EXPECT_TRUE(platform.audio.played.isEmpty());

    client.chat.g_bSoundOn = 0;
    for (int button : {0, 1, 3}) {
        offer(0x28, protocol::OpChow | protocol::OpPung | protocol::OpWin);
        click(button);
    }
    EXPECT_TRUE(platform.audio.played.isEmpty());
    EXPECT_TRUE(platform.audio.log.filter(QStringLiteral("volume")).isEmpty());
}

} // namespace
