// The turn prompt through the dispatcher: the claim buttons that each mask bit
// offers, the countdown byte's rules for the local seat and the others, the plaque's
// place by display position, the prompt without tiles and while watching.
#include "dispatch_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using namespace dispatch;
using namespace protocol;
namespace server = protocol::server;
using dispatch_test::DispatchFixture;

// Seats of the fixture: "me" on seat bit 4; display positions 1..3 on 2, 1, 8.
constexpr rt::Byte kOwnSeat = 4;
constexpr rt::Byte kSeatOfPos[4] = {4, 2, 1, 8};

// A seated client with 13 tiles and every claim button as the hand start leaves it:
// hidden, disabled, with its inactive picture.
struct PromptTable : DispatchFixture {
    PromptTable() {
        client.table.Players[0].ConcealedCount = 13;
        for (int t = 0; t <= 4; ++t) {
            ui::Image& b = client.MainForm.Operation[t];
            b.setVisible(false);
            b.setEnabled(false);
            client.shell.LoadGifResource(rt::CIntText(client.shell.g_sPicOperation[3 * t]), QStringLiteral("GIF"), b);
        }
    }
    int pictureOf(int button) const { return client.MainForm.Operation[button].picture().resourceId(); }
    int entry(int e) const { return rt::CIntText(client.shell.g_sPicOperation[e]); }
    using DispatchFixture::client;
    using DispatchFixture::dispatch;
};

class TurnPromptTest : public PromptTable, public ::testing::Test {};

TEST_F(TurnPromptTest, MaskOffersItsButtons) {
    struct Case {
        rt::Integer mask;
        std::vector<int> offered;
        bool kong;
    } cases[] = {
        {0x00, {}, false},     {0x02, {}, false}, // the bit offers nothing
        {0x01, {4}, false},    {0x04, {0}, false},
        {0x08, {1}, false},    {0x10, {2}, true},
        {0x20, {2}, true},     {0x40, {2}, true},
        {0x30, {2}, true},     {0x80, {3}, false},
        {0x09, {1, 4}, false}, {0xFF, {0, 1, 2, 3, 4}, true},
    };
    // The offered picture of each button; the chow button has none and keeps its own.
    const int offeredEntry[5] = {1, 4, 7, 10, 13};
    for (const Case& c : cases) {
        PromptTable fresh;
        Client& cl = fresh.client;
        cl.dispatch.g_byAllowedOps = 0x77;
        cl.dispatch.g_bOperationSent = -1;
        cl.input.g_iActionState = 2;
        const int choWithout = fresh.pictureOf(0);
        ASSERT_TRUE(fresh.dispatch(server::turnPrompt(kOwnSeat, c.mask, 10)));
        for (int b = 0; b <= 4; ++b) {
            const bool on = std::find(c.offered.begin(), c.offered.end(), b) != c.offered.end();
            EXPECT_EQ(cl.input.g_iOperationState[b], on ? 2 : 0) << c.mask << " button " << b;
            EXPECT_EQ(cl.MainForm.Operation[b].Enabled(), on) << c.mask << " button " << b;
            // Every button is shown while the hand holds tiles, offered or not.
            EXPECT_TRUE(cl.MainForm.Operation[b].Visible()) << c.mask << " button " << b;
            const int expected = on && b != 0 ? fresh.entry(offeredEntry[b]) : b == 0 ? choWithout : fresh.entry(3 * b);
            EXPECT_EQ(fresh.pictureOf(b), expected) << c.mask << " button " << b;
        }
        EXPECT_EQ(cl.dispatch.g_byAllowedOps, c.kong ? c.mask : 0x77) << c.mask;
        EXPECT_EQ(cl.dispatch.g_bOperationSent, 0);
        EXPECT_EQ(cl.input.g_iActionState, 0);
        EXPECT_TRUE(cl.shell.g_vTurnCountOn);
    }
}

TEST_F(TurnPromptTest, CountdownSecondsByteByTheSeat) {
    struct Case {
        rt::Byte seat;
        int seconds;
        rt::Integer boss;
        rt::Integer shown;
    } cases[] = {
        {kOwnSeat, 0, 0, 8}, {kOwnSeat, 1, 0, 8}, {kOwnSeat, 2, 0, 2}, {kOwnSeat, 15, 0, 15}, {kOwnSeat, 200, -1, 1},
        {2, 0, 0, 0},        {1, 1, 0, 1},        {8, 15, 0, 15},      {2, 9, -1, 1},
    };
    for (const Case& c : cases) {
        client.shell.g_bBossMode = c.boss;
        client.shell.g_vTurnCountOn = false;
        client.shell.g_vTurnCountTicks = 7;
        client.MainForm.Number.setVisible(false);
        client.MainForm.Time_Img.setVisible(false);
        ASSERT_TRUE(dispatch(server::turnPrompt(c.seat, 0x01, static_cast<rt::Byte>(c.seconds))));
        EXPECT_EQ(client.shell.g_iCountdown, c.shown) << int(c.seat) << " " << c.seconds;
        EXPECT_EQ(client.MainForm.Number.Caption(), QString::number(c.shown));
        EXPECT_EQ(client.MainForm.Number.ForeColor(), 0xFF00);
        EXPECT_TRUE(client.MainForm.Number.Visible());
        EXPECT_TRUE(client.MainForm.Time_Img.Visible());
        EXPECT_TRUE(client.shell.g_vTurnCountOn);
        EXPECT_EQ(client.shell.g_vTurnCountTicks, 0);
    }
}

TEST_F(TurnPromptTest, PlaquePlacedBesideThePromptedSeat) {
    const shell::MainForm& f = client.MainForm;
    for (const float scale : {1.0f, 0.78125f}) {
        client.shell.g_fScaleX = scale;
        client.shell.g_fScaleY = scale;
        struct Place {
            int pos;
            double left, top;
        } places[] = {
            {0, f.Imgwealth.Left(), f.Imgwealth.Top() - 200 * scale},
            {1, f.Host.Left(), f.Host.Top() + f.Host.Height() + 20 * scale},
            {2, f.Tou[2].Left() - 20 * scale, f.Host.Top() - 40 * scale},
            {3, f.Tavik.Left(), f.Tavik.Top() + f.Tavik.Height()},
        };
        for (const Place& p : places) {
            ASSERT_TRUE(dispatch(server::turnPrompt(kSeatOfPos[p.pos], 0, 10)));
            EXPECT_DOUBLE_EQ(f.Time_Img.Left(), p.left) << p.pos << " " << scale;
            EXPECT_DOUBLE_EQ(f.Time_Img.Top(), p.top) << p.pos << " " << scale;
            EXPECT_DOUBLE_EQ(f.Number.Left(), p.left + 48 * scale) << p.pos;
            EXPECT_DOUBLE_EQ(f.Number.Top(), p.top + 5 * scale) << p.pos;
            // Another seat's prompt leaves its position in the record.
            if (p.pos != 0) { EXPECT_EQ(client.shell.info.SeatBit, p.pos); }
        }
    }
}

TEST_F(TurnPromptTest, AnotherSeatsPromptLeavesTheLocalPromptAlone) {
    ASSERT_TRUE(dispatch(server::turnPrompt(kOwnSeat, 0x88, 10)));
    client.input.g_iActionState = 1;
    client.dispatch.g_bOperationSent = -1;
    ASSERT_TRUE(dispatch(server::turnPrompt(kSeatOfPos[3], 0xFF, 10)));
    EXPECT_EQ(client.input.g_iActionState, 1);
    EXPECT_EQ(client.dispatch.g_bOperationSent, -1);
    EXPECT_EQ(client.input.g_iOperationState[3], 2);
    EXPECT_EQ(client.input.g_iOperationState[0], 0);
    EXPECT_EQ(client.dispatch.g_byAllowedOps, 0);
}

TEST_F(TurnPromptTest, DiscardDueWithThreeNPlusTwoTiles) {
    struct Case {
        rt::Integer tiles;
        rt::Integer claimPrompt;
    } cases[] = {{14, -1}, {11, -1}, {2, -1}, {13, 0}, {12, 0}, {1, 0}};
    for (const Case& c : cases) {
        client.dispatch.g_bClaimPrompt = 0;
        client.table.Players[0].ConcealedCount = c.tiles;
        ASSERT_TRUE(dispatch(server::turnPrompt(kOwnSeat, 0x80, 10)));
        EXPECT_EQ(client.dispatch.g_bClaimPrompt, c.claimPrompt) << c.tiles;
    }
    // Never cleared here.
    client.dispatch.g_bClaimPrompt = -1;
    client.table.Players[0].ConcealedCount = 13;
    ASSERT_TRUE(dispatch(server::turnPrompt(kOwnSeat, 0x80, 10)));
    EXPECT_EQ(client.dispatch.g_bClaimPrompt, -1);
}

TEST_F(TurnPromptTest, NoTilesInHandNoButtonsShownAndNoCountdown) {
    client.table.Players[0].ConcealedCount = 0;
    client.dispatch.g_bClaimPrompt = 0;
    ASSERT_TRUE(dispatch(server::turnPrompt(kOwnSeat, 0x81, 10)));
    EXPECT_EQ(client.input.g_iOperationState[3], 2);
    EXPECT_TRUE(client.MainForm.Operation[3].Enabled());
    for (int b = 0; b <= 4; ++b) EXPECT_FALSE(client.MainForm.Operation[b].Visible()) << b;
    EXPECT_EQ(client.dispatch.g_bClaimPrompt, 0);
    EXPECT_FALSE(client.shell.g_vTurnCountOn);
    EXPECT_FALSE(client.MainForm.Time_Img.Visible());
}

TEST_F(TurnPromptTest, WatchedSeatsPromptOpensTheButtonsButSendsNothing) {
    client.shell.g_bOnlooker = -1;
    const rt::Long before = client.shell.g_lSendWrite;
    ASSERT_TRUE(dispatch(server::turnPrompt(kOwnSeat, 0x18, 10)));
    EXPECT_EQ(client.input.g_iOperationState[1], 2);
    EXPECT_EQ(client.input.g_iOperationState[2], 2);
    EXPECT_TRUE(client.MainForm.Operation[1].Enabled());
    EXPECT_TRUE(client.shell.g_vTurnCountOn);
    EXPECT_EQ(client.shell.g_lSendWrite, before);
}

} // namespace
