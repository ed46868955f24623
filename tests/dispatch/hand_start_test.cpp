// Round setup, hand start, the wild tile and the reveal through the dispatcher: the
// wall break from the dice and the dealer's position, the dealer missing, the dice
// plaque and its out-of-range dice, parked props frames, the hidden wall tiles.
#include "dispatch_fixture.h"
#include "support/frame_builder.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using namespace dispatch;
using namespace protocol;
namespace server = protocol::server;
using dispatch_test::DispatchFixture;

// Seats of the fixture: "me" on seat bit 4; display positions 1..3 on 2, 1, 8.
constexpr rt::Byte kSeatOfPos[4] = {4, 2, 1, 8};

class HandStartTest : public DispatchFixture, public ::testing::Test {};

TEST(WallBreak, HeadAndTailFromDealerAndDice) {
    struct Case {
        int dealer;
        std::array<rt::Integer, 4> dice;
        rt::Integer head, tail;
    } cases[] = {
        {0, {3, 4, 5, 6}, 92, 90},   // side (0 + 13 - 7) And 3 = 2
        {1, {6, 6, 6, 6}, 104, 102}, // side 2
        {0, {6, 6, 1, 1}, 56, 54},   // side 1
        {3, {1, 1, 1, 1}, 64, 62},   // side (3 + 11) And 3 = 2
        {2, {1, 2, 1, 1}, 10, 8},    // side 0
        {0, {1, 1, 1, 1}, 92, 90},   // side 3
        {0, {6, 6, 6, 6}, 76, 74},   // side 1
        {2, {6, 6, 1, 1}, 0, 110},   // 2 x 56 wraps to 0: the tail on the last stack
        {0, {9, 9, 0, 0}, 8, 6},     // a negative difference still gives side 3
    };
    for (const Case& c : cases) {
        rt::Array<rt::Integer, 0, 3> dice;
        for (int i = 0; i < 4; ++i) dice[i] = c.dice[static_cast<std::size_t>(i)];
        const WallBreak wall = wallBreak(c.dealer, dice);
        EXPECT_EQ(wall.head, c.head) << c.dealer << " " << c.dice[0] << c.dice[1] << c.dice[2] << c.dice[3];
        EXPECT_EQ(wall.tail, c.tail) << c.dealer;
    }
}

TEST_F(HandStartTest, RoundSetupLocksTheButtonsAndKeepsTheRound) {
    const shell::MainForm& f = client.MainForm;
    // A player's send, chat and ready buttons take the second picture of their pair; a
    // watcher's keep their plain pictures, the ready button its continue picture.
    const struct {
        rt::Integer onlooker;
        int pictures[3];
    } modes[] = {{0, {1, 3, 5}}, {-1, {0, 2, 6}}};
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode.onlooker);
        client.shell.g_bOnlooker = mode.onlooker;
        client.table.g_iLastDiscardImage = 17;
        ASSERT_TRUE(dispatch(server::roundSetup(8, 3, 9, 0x45, 0x44)));
        for (int t = 0; t <= 2; ++t) {
            EXPECT_EQ(client.input.g_bAnNiuLocked[t], -1) << t;
            EXPECT_TRUE(f.AnNiu[t].Enabled()) << t; // the locks govern the clicks
            EXPECT_EQ(f.AnNiu[t].picture().resourceId(), rt::CIntText(client.shell.g_sPicAnNiu[mode.pictures[t]])) << t;
        }
    }
    client.shell.g_bOnlooker = 0;
    EXPECT_EQ(client.shell.g_bTableReady, -1);
    EXPECT_EQ(client.table.g_iLastDiscardImage, -1); // the table was cleared
    EXPECT_EQ(f.Zhuang.Caption(), QStringLiteral("东"));
    EXPECT_TRUE(f.Zhuang.Visible());
    EXPECT_TRUE(f.Host.Visible());
    EXPECT_EQ(client.dispatch.g_byDealerSeat, 8);
    EXPECT_EQ(client.dispatch.g_iRoundBreak[0], 3);
    EXPECT_EQ(client.dispatch.g_iRoundBreak[1], 9);
    EXPECT_EQ(client.table.g_iWildTile, 0x45);
    EXPECT_EQ(client.table.g_vWildInfo, 0x44);

    // The wind of each seat bit, 0 giving 北; only the low nibble of byte 6 counts.
    const std::pair<int, const char*> winds[] = {{1, "北"}, {2, "西"}, {4, "南"}, {0, "北"}, {0x14, "南"}};
    for (const auto& [seat, wind] : winds) {
        ASSERT_TRUE(dispatch(frames::FrameBuilder(CmdRoundSetup).seatBit(seat).frame()));
        EXPECT_EQ(f.Zhuang.Caption(), QString::fromUtf8(wind)) << seat;
        EXPECT_EQ(client.dispatch.g_byDealerSeat, seat & 0x0F);
    }

    // The wild-tile command changes the wild tile and its indicator, nothing else.
    ASSERT_TRUE(dispatch(server::wildTile(0x23, 0x22)));
    EXPECT_EQ(client.table.g_iWildTile, 0x23);
    EXPECT_EQ(client.table.g_vWildInfo, 0x22);
    ASSERT_TRUE(dispatch(server::wildTile(0, 0)));
    EXPECT_EQ(client.table.g_iWildTile, 0);
}

TEST_F(HandStartTest, HandStartPlacesTheWallFromTheDealersPosition) {
    struct Case {
        int dealerPos;
        std::array<rt::Integer, 4> dice;
        rt::Integer head, tail;
    } cases[] = {
        {0, {3, 4, 5, 6}, 92, 90},
        {1, {6, 6, 6, 6}, 104, 102},
        // A first roll of 0 is shown and counted as 1: the wall of 1, 5, 2, 3.
        {1, {0, 5, 2, 3}, 22, 20},
        {2, {6, 6, 1, 1}, 0, 110},
        {3, {2, 3, 4, 1}, 104, 102},
    };
    rt::Integer hands = client.dispatch.juNum;
    for (const Case& c : cases) {
        for (table::Player& p : client.table.Players) p.IsDealer = 0;
        ASSERT_TRUE(dispatch(server::handStart(kSeatOfPos[c.dealerPos], c.dice)));
        EXPECT_EQ(client.table.g_iWallHead, c.head) << c.dealerPos;
        EXPECT_EQ(client.table.g_iWallTail, c.tail) << c.dealerPos;
        EXPECT_EQ(client.onlooker.handStartWallHead, c.head);
        for (int p = 0; p <= 3; ++p) EXPECT_EQ(client.table.Players[p].IsDealer, p == c.dealerPos ? -1 : 0) << p;
        EXPECT_EQ(client.dispatch.juNum, ++hands);
    }
    const shell::MainForm& f = client.MainForm;
    EXPECT_EQ(client.dispatch.g_bHandRunning, -1);
    EXPECT_EQ(client.dispatch.g_bShowPrevResult, -1);
    EXPECT_EQ(client.dispatch.g_bHandSinceLogin, 1);
    EXPECT_EQ(client.dispatch.g_bPropsReinitDue, -1);
    EXPECT_TRUE(client.shell.g_vBlinkOn);
    EXPECT_TRUE(f.ZhiNan.Visible());
    EXPECT_TRUE(f.Host.Visible());
    EXPECT_TRUE(f.Zhuang.Visible());
    for (int k = 0; k <= 3; ++k) EXPECT_FALSE(f.OK[k].Visible()) << k;
    for (int t = 0; t <= 4; ++t) {
        EXPECT_FALSE(f.Operation[t].Visible()) << t;
        EXPECT_FALSE(f.Operation[t].Enabled()) << t;
    }
    EXPECT_FALSE(platform.terminator.ended);
}

TEST_F(HandStartTest, HandStartResetsTheHandsState) {
    client.dispatch.g_bHoldLeave = -1;
    client.dispatch.g_bSeatShuffle = -1;
    client.shell.g_bGameOver = -1;
    client.MainForm.Label3.setCaption(QStringLiteral("3头"));
    for (int p = 0; p <= 3; ++p) client.shell.Users[p].Gold = 1000.5 * (p + 1);
    ASSERT_TRUE(dispatch(server::handStart(4, {1, 2, 3, 4})));
    EXPECT_EQ(client.dispatch.g_bHoldLeave, 0);
    EXPECT_EQ(client.dispatch.g_bSeatShuffle, 0);
    EXPECT_EQ(client.shell.g_bGameOver, 0);
    EXPECT_TRUE(client.MainForm.Label3.Caption().isEmpty());
    for (int p = 0; p <= 3; ++p) EXPECT_EQ(client.dispatch.g_dStartGold[p], 1000.5 * (p + 1)) << p;
}

// The hand start closes the leave dialog the player has open; a dialog that is only
// loaded (hidden after the player stayed) is left alone.
TEST_F(HandStartTest, HandStartUnloadsTheLeaveDialogOnlyWhenItIsShown) {
    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown);
        shell::ExitForm& dialog = client.frmExit.get();
        dialog.setVisible(shown);
        ASSERT_TRUE(dispatch(server::handStart(4, {1, 2, 3, 4})));
        EXPECT_EQ(client.frmExit.isLoaded(), !shown);
        if (client.frmExit.isLoaded()) EXPECT_EQ(client.frmExit.peek(), &dialog);
    }
}

TEST_F(HandStartTest, DealerMissingEndsTheGameWithAMessage) {
    // No seat has bit 0: the players' seats no longer hold the dealer.
    EXPECT_FALSE(dispatch(server::handStart(0, {1, 2, 3, 4})));
    ASSERT_EQ(platform.dialogs.shown.size(), 1u);
    EXPECT_EQ(platform.dialogs.shown[0].text, QStringLiteral("有玩家退出，游戏结束！"));
    EXPECT_EQ(platform.dialogs.shown[0].buttons, platform::Dialogs::Ok);
    EXPECT_TRUE(lobbyRestored());
    EXPECT_TRUE(platform.terminator.ended);
}

TEST_F(HandStartTest, DiceDoublingShowsTheSecondRollsSumAndDice) {
    shell::MainForm& f = client.MainForm;
    ASSERT_TRUE(dispatch(server::handStart(4, {1, 2, 3, 5}, 1)));
    EXPECT_EQ(client.dispatch.g_iDiceDoubling, 1);
    EXPECT_EQ(f.lblDifen.Caption(), QStringLiteral("8"));
    EXPECT_TRUE(f.lblDifen.Visible());
    EXPECT_TRUE(f.imgBeishu.Visible());
    EXPECT_EQ(f.imgsezi[0].picture().resourceId(), rt::CIntText(client.shell.g_sPicSmallDice[2]));
    EXPECT_EQ(f.imgsezi[1].picture().resourceId(), rt::CIntText(client.shell.g_sPicSmallDice[4]));
    EXPECT_TRUE(f.imgsezi[0].Visible());
    for (int i = 0; i <= 2; ++i) EXPECT_FALSE(f.lbfont[i].Visible()) << i;

    // A second roll of 0 shows and counts as 1.
    ASSERT_TRUE(dispatch(server::handStart(4, {1, 2, 0, 6}, 1)));
    EXPECT_EQ(f.lblDifen.Caption(), QStringLiteral("7"));
    EXPECT_EQ(f.imgsezi[0].picture().resourceId(), rt::CIntText(client.shell.g_sPicSmallDice[0]));

    // Without doubling the plaque and the small dice go.
    ASSERT_TRUE(dispatch(server::handStart(4, {1, 2, 3, 5}, 0)));
    EXPECT_EQ(client.dispatch.g_iDiceDoubling, 0);
    EXPECT_FALSE(f.lblDifen.Visible());
    EXPECT_FALSE(f.imgBeishu.Visible());
    EXPECT_FALSE(f.imgsezi[0].Visible());
    EXPECT_FALSE(f.imgsezi[1].Visible());
    EXPECT_FALSE(platform.terminator.ended);
}

TEST_F(HandStartTest, DiceOutOfRangeWithDoublingTakesTheErrorPath) {
    // A die of 7 has no small picture: the run-time error ends the program.
    EXPECT_FALSE(dispatch(server::handStart(4, {1, 2, 3, 7}, 1)));
    EXPECT_TRUE(lobbyRestored());
    EXPECT_TRUE(platform.terminator.ended);
    EXPECT_TRUE(platform.dialogs.shown.empty());
}

TEST_F(HandStartTest, WealthPlaqueFollowsTheTablesMultiple) {
    shell::MainForm& f = client.MainForm;
    client.dispatch.g_lWealthMultiple = 20;
    f.lbwealth.setCaption(QStringLiteral("20"));
    ASSERT_TRUE(dispatch(server::handStart(4, {1, 2, 3, 4})));
    EXPECT_EQ(client.dispatch.g_sBaseStake, QStringLiteral("20"));
    EXPECT_TRUE(f.Imgwealth.Visible());
    EXPECT_TRUE(f.lbwealth.Visible());
    client.dispatch.g_lWealthMultiple = 0;
    ASSERT_TRUE(dispatch(server::handStart(4, {1, 2, 3, 4})));
    EXPECT_FALSE(f.Imgwealth.Visible());
    EXPECT_FALSE(f.lbwealth.Visible());
}

TEST_F(HandStartTest, ParkedPropsFramesAreSentOnceUnlessHeld) {
    client.table.Players[0].SeatBit = 4;
    protocol::CommandFrame a = frames::FrameBuilder(CmdPropsMessage).value(0, 129 * 8).frame();
    protocol::CommandFrame b = frames::FrameBuilder(CmdPropsMessage).value(0, 386 * 8).frame();
    client.dispatch.g_byHeldPropA = a;
    client.dispatch.g_byHeldPropB = b;
    client.dispatch.g_bHoldPropA = 0;
    client.dispatch.g_bHoldPropB = -1; // B is still held back
    ASSERT_TRUE(dispatch(server::handStart(4, {1, 2, 3, 4})));
    std::vector<protocol::CommandFrame> sent = sentFrames();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][3], CmdPropsMessage);
    EXPECT_EQ(sent[0][6], 4); // the own seat bit
    EXPECT_EQ(sent[0][9], (129 * 8) & 0xFF);
    EXPECT_EQ(client.dispatch.g_byHeldPropA[3], 0);
    EXPECT_EQ(client.dispatch.g_byHeldPropB[3], CmdPropsMessage);
    EXPECT_EQ(client.dispatch.g_bHoldPropB, -1);

    // The next hand start sends nothing again for A; B once released.
    client.dispatch.g_bHoldPropB = 0;
    ASSERT_TRUE(dispatch(server::handStart(4, {1, 2, 3, 4})));
    sent = sentFrames();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1][9], (386 * 8) & 0xFF);
    ASSERT_TRUE(dispatch(server::handStart(4, {1, 2, 3, 4})));
    EXPECT_EQ(sentFrames().size(), 2u);
}

TEST_F(HandStartTest, RevealRecordsTheHiddenWallOncePerHand) {
    struct Case {
        rt::Integer head, tail;
        std::array<rt::Byte, 5> hidden;
        rt::Byte count;
        std::array<rt::Integer, 5> images;
    } cases[] = {
        // An even tail: the lower tile of its stack comes next; then the head.
        {40, 38, {0x11, 0x12, 0x13, 0x14, 0x15}, 5, {38, 39, 40, 41, 42}},
        // An odd tail: the upper tile of the stack before.
        {40, 37, {0x21, 0x22, 0x23, 0, 0}, 3, {37, 34, 40, 0, 0}},
        // Two tiles: only the tail places.
        {10, 1, {0x21, 0x22, 0, 0, 0}, 2, {1, 110, 0, 0, 0}},
        // The head wraps past the wall's end.
        {111, 0, {0x31, 0x32, 0x33, 0x34, 0}, 4, {0, 1, 111, 0, 0}},
    };
    for (const Case& c : cases) {
        // The hand start zeroes the record.
        ASSERT_TRUE(dispatch(server::handStart(4, {1, 1, 1, 1})));
        table::Table& t = client.table;
        t.g_iWallHead = c.head;
        t.g_iWallTail = c.tail;
        const rt::Integer tiles[2] = {0x41, 0x42};
        ASSERT_TRUE(dispatch(server::revealHands(2, tiles, c.hidden)));
        EXPECT_EQ(t.g_byHiddenWallCount, c.count) << c.tail;
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(t.g_iHiddenWallTile[i], c.hidden[static_cast<std::size_t>(i)]) << i;
            EXPECT_EQ(t.g_iHiddenWallImage[i], c.images[static_cast<std::size_t>(i)]) << c.tail << " " << i;
        }
        // A later frame of the same hand changes nothing.
        const std::array<rt::Byte, 5> other{0x19, 0x18, 0x17, 0x16, 0x15};
        t.g_iWallTail = 50;
        ASSERT_TRUE(dispatch(server::revealHands(1, tiles, other)));
        EXPECT_EQ(t.g_byHiddenWallCount, c.count);
        EXPECT_EQ(t.g_iHiddenWallTile[0], c.hidden[0]);
        EXPECT_EQ(t.g_iHiddenWallImage[0], c.tail);
    }
    // Frames without wall tiles each try again.
    ASSERT_TRUE(dispatch(server::handStart(4, {1, 1, 1, 1})));
    const rt::Integer tiles[1] = {0x41};
    ASSERT_TRUE(dispatch(server::revealHands(2, tiles)));
    EXPECT_EQ(client.table.g_byHiddenWallCount, 0);
    const std::array<rt::Byte, 5> two{0x11, 0x12, 0, 0, 0};
    ASSERT_TRUE(dispatch(server::revealHands(1, tiles, two)));
    EXPECT_EQ(client.table.g_byHiddenWallCount, 2);
}

} // namespace
