// Screen tests of the hand commands on real windows (offscreen): the turn prompt with
// its offered claim buttons and countdown plaque, and the dealer's call dialog over the
// table, chosen with real clicks; the next seating after a leave order in that call.
// Saved as PNGs for people to judge.
#include "support/screen.h"

#include <QRadioButton>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using namespace dispatch;
using namespace protocol;
namespace server = protocol::server;

// Seat bits of display positions 0..3 (the own seat is 4).
constexpr rt::Byte kSeatOfPos[4] = {4, 2, 1, 8};

class HandScreen : public support::ScreenTest {
protected:
    void SetUp() override {
        support::ScreenTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_NO_FATAL_FAILURE(start(support::sampleCommandLine(QStringLiteral("ann"))));
        seat();
    }

    // Four players seated through their seat-name and user-information frames.
    void seat() {
        auto profiles = support::sampleProfiles();
        for (server::UserInfoFields& u : profiles) {
            u.title = QStringLiteral("雀友");
            u.wealthMultiple = 10;
        }
        // The own seat is bit 4 (index 2): the seat-name frames name the account of each seat bit.
        seatThroughFrames(profiles, {2, 1, 0, 3});
    }

    // Round setup, hand start and a dealt hand of 13 tiles each, 14 for the dealer (own seat).
    void dealHand() {
        receive(server::roundSetup(kSeatOfPos[0], 1, 2, 0x49, 0x48));
        receive(server::handStart(kSeatOfPos[0], {3, 4, 5, 6}, 1));
        const rt::Integer own[3][4] = {{0x41, 0x42, 0x43, 0x21}, {0x22, 0x23, 0x81, 0x81}, {0x85, 0x86, 0x87, 0x16}};
        for (int round = 0; round < 3; ++round)
            for (int pos = 0; pos <= 3; ++pos) {
                const rt::Integer* t = own[round];
                receive(server::dealFour(kSeatOfPos[pos], {t[0], t[1], t[2], t[3]}));
            }
        for (int pos = 0; pos <= 3; ++pos) receive(server::drawTile(kSeatOfPos[pos], 0x16));
        receive(server::drawTile(kSeatOfPos[0], 0x29));
    }
};

TEST_F(HandScreen, TurnPromptOffersButtonsAndShowsTheCountdown) {
    dealHand();
    // The own turn with 14 tiles: win, kong, pung and pass offered, 10 seconds.
    receive(server::turnPrompt(kSeatOfPos[0], 0x99, 10));
    const shell::MainForm& f = client->MainForm;
    for (int b = 0; b <= 4; ++b) EXPECT_TRUE(f.Operation[b].Visible()) << b;
    EXPECT_EQ(client->input.g_iOperationState[3], 2);
    EXPECT_EQ(client->dispatch.g_bClaimPrompt, -1);
    EXPECT_TRUE(f.Time_Img.Visible());
    EXPECT_EQ(f.Number.Caption(), QStringLiteral("10"));
    save(grab(f), QStringLiteral("turn_prompt_own.png"));

    // Another seat's prompt moves the plaque beside that player (position 2, across).
    receive(server::turnPrompt(kSeatOfPos[2], 0, 7));
    EXPECT_EQ(f.Number.Caption(), QStringLiteral("7"));
    save(grab(f), QStringLiteral("turn_prompt_across.png"));
}

TEST_F(HandScreen, DealerCallDialogChosenWithRealClicks) {
    dealHand();
    receive(server::dealerCall(kSeatOfPos[0], 0, 0));
    input::DealerCallForm* dialog = client->input.tishi.peek();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->Visible());
    save(tableWith({dialog}), QStringLiteral("dealer_call_dialog.png"));

    // The player picks 3 头 and 1 摸 with the mouse, then OK.
    auto* three = qobject_cast<QRadioButton*>(ui::qt::widgetOf(dialog->Option1[3]));
    auto* one = qobject_cast<QRadioButton*>(ui::qt::widgetOf(dialog->Option2[1]));
    ASSERT_NE(three, nullptr);
    ASSERT_NE(one, nullptr);
    QTest::mouseClick(three, Qt::LeftButton, {}, QPoint(8, three->height() / 2));
    QTest::mouseClick(one, Qt::LeftButton, {}, QPoint(8, one->height() / 2));
    EXPECT_TRUE(dialog->Option1[3].Value());
    EXPECT_FALSE(dialog->Option1[5].Value());
    EXPECT_EQ(client->dispatch.g_iCallChoice1, 3);
    EXPECT_EQ(client->dispatch.g_iCallChoice2, 1);
    dialog->Image1.fireClick();
    EXPECT_EQ(client->input.tishi.peek(), nullptr);
    const shell::Shell& s = client->shell;
    ASSERT_EQ(s.g_lSendWrite - s.g_lSendRead, protocol::kFrameSize);
    EXPECT_EQ(s.SendRing[s.g_lSendRead + 3], CmdDealerCall);
    EXPECT_EQ(s.SendRing[s.g_lSendRead + 11], 3);
    EXPECT_EQ(s.SendRing[s.g_lSendRead + 15], 1);

    // The server's later frame shows the call on the board.
    receive(server::dealerCall(kSeatOfPos[0], 3, 1));
    EXPECT_EQ(client->MainForm.Label3.Caption(), QStringLiteral("3头1摸"));
    save(grab(client->MainForm), QStringLiteral("dealer_call_made.png"));
}

// The lobby's leave order during the local dealer's call, then its connect order and the
// next table's seating: fresh panels on an empty table, nothing of the last hand beside them.
TEST_F(HandScreen, LeaveOrderInTheDealersCallLeavesTheNextSeatingAnEmptyTable) {
    dealHand();
    receive(server::dealerCall(kSeatOfPos[0], 0, 0));
    ASSERT_NE(client->input.tishi.peek(), nullptr);

    platform.lobby.deliver(shell::Shell::LobbyMsgLeft);
    EXPECT_EQ(client->input.tishi.peek(), nullptr);
    platform.lobby.deliver(shell::Shell::LobbyMsgConnect);
    receive(server::enterTableResult(EnterAccepted, 8));
    seat();

    const shell::MainForm& f = client->MainForm;
    for (int k = 0; k <= 3; ++k) EXPECT_FALSE(f.Nid[k].Caption().isEmpty()) << k;
    for (int i = 0; i < table::kTileCount; ++i) EXPECT_FALSE(f.MJ_Image[i].Visible()) << i;
    EXPECT_FALSE(f.Host.Visible());
    EXPECT_FALSE(f.Zhuang.Visible());
    EXPECT_FALSE(f.Time_Img.Visible());
    EXPECT_EQ(client->input.tishi.peek(), nullptr);
    save(grab(f), QStringLiteral("leave_order_next_seating.png"));
}

TEST_F(HandScreen, DealerCallWaitingNoticeOfAnotherSeat) {
    dealHand();
    client->dispatch.g_iCallStep = 0;
    receive(server::dealerCall(kSeatOfPos[1], 0, 0));
    input::DealerCallForm* dialog = client->input.tishi.peek();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->Label1.Visible());
    save(tableWith({dialog}), QStringLiteral("dealer_call_waiting.png"));
}

} // namespace
