// The dealer's call: the first command-8 frame opens tishi with the choices for the
// local dealer (and the watched one) or as a waiting notice; the answers it sends
// (chosen, default, the time-out's), what the later frames show on the board.
#include "dispatch_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace dispatch;
using namespace protocol;
namespace server = protocol::server;
using dispatch_test::DispatchFixture;

// Seats of the fixture: "me" on seat bit 4; display positions 1..3 on 2, 1, 8.
constexpr rt::Byte kOwnSeat = 4;
constexpr rt::Byte kSeatOfPos[4] = {4, 2, 1, 8};
constexpr int kTickMs = 50;

class DealerCallTest : public DispatchFixture, public ::testing::Test {
protected:
    DealerCallTest() {
        client.shell.g_iTurnSeconds = 8;
        client.MainForm.Move(0, 0, 15600, 11940);
    }
    input::DealerCallForm* dialog() { return client.input.tishi.peek(); }
    void openLocalCall() {
        ASSERT_TRUE(dispatch(server::dealerCall(kOwnSeat, 0, 0)));
        ASSERT_NE(dialog(), nullptr);
    }
    void expectAnswer(const protocol::CommandFrame& frame, int tou, int mo) {
        EXPECT_EQ(frame[3], CmdDealerCall);
        EXPECT_EQ(frame[6], kOwnSeat);
        EXPECT_EQ(frame[9], 0);
        EXPECT_EQ(frame[11], tou);
        EXPECT_EQ(frame[13], 0);
        EXPECT_EQ(frame[15], mo);
    }
};

TEST_F(DealerCallTest, AnotherDealersCallShowsTheWaitingNotice) {
    struct Case {
        int pos;
        QString nickname;
        QString text;
    } cases[] = {
        {1, QStringLiteral("小王"), QStringLiteral("小王正在叫头，请稍候...")},
        {3, QString(), QStringLiteral("正在叫头，请稍候...")},
    };
    for (const Case& c : cases) {
        client.dispatch.g_iCallStep = 0;
        client.shell.Users[c.pos].Nickname = c.nickname;
        client.input.g_iActionState = 2;
        ASSERT_TRUE(dispatch(server::dealerCall(kSeatOfPos[c.pos], 0, 0)));
        input::DealerCallForm* d = dialog();
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->Visible());
        EXPECT_TRUE(d->topMost());
        EXPECT_EQ(client.input.g_bCallOpen, 0);
        EXPECT_EQ(client.input.g_iActionState, 0);
        EXPECT_EQ(client.dispatch.g_iCallStep, 1);
        EXPECT_TRUE(d->Label1.Visible());
        EXPECT_EQ(d->Label1.Caption(), c.text);
        for (const ui::Control* hidden :
             std::initializer_list<const ui::Control*>{&d->Label2, &d->Label3, &d->Frame1, &d->Frame2, &d->Image1})
            EXPECT_FALSE(hidden->Visible()) << hidden->Name().toStdString();
        EXPECT_FALSE(client.shell.g_vTurnCountOn);
        // Clicking it closes it; nothing is sent.
        d->fireClick();
        EXPECT_EQ(dialog(), nullptr);
        EXPECT_TRUE(sentFrames().empty());
    }
}

TEST_F(DealerCallTest, LocalDealerGetsTheChoicesAndSixSeconds) {
    for (const rt::Integer boss : {0, -1}) {
        client.dispatch.g_iCallStep = 0;
        client.shell.g_bBossMode = boss;
        openLocalCall();
        input::DealerCallForm& d = *dialog();
        EXPECT_EQ(client.input.g_bCallOpen, -1);
        EXPECT_TRUE(d.Visible());
        EXPECT_TRUE(d.Frame1.Visible());
        EXPECT_TRUE(d.Frame2.Visible());
        EXPECT_TRUE(d.Image1.Visible());
        EXPECT_TRUE(d.Image1.Enabled());
        EXPECT_FALSE(d.Label1.Visible());
        EXPECT_FALSE(d.Label1.Enabled());
        EXPECT_EQ(d.Image1.picture().resourceId(), rt::CIntText(client.shell.g_sPicDialogButton[0]));
        // Each new dialog shows 5 and 5 chosen.
        EXPECT_TRUE(d.Option1[5].Value());
        EXPECT_TRUE(d.Option2[5].Value());
        EXPECT_EQ(client.shell.g_iCountdown, 6) << boss;
        EXPECT_EQ(client.MainForm.Number.Caption(), QStringLiteral("6"));
        EXPECT_TRUE(client.MainForm.Time_Img.Visible());
        EXPECT_TRUE(client.shell.g_vTurnCountOn);
        // The background does not close the local call.
        d.fireClick();
        ASSERT_NE(dialog(), nullptr);
        // Hover pictures: highlighted over the OK picture, normal over the background.
        d.Image1.fireMouseMove(0, 0, 1, 1);
        EXPECT_EQ(d.Image1.picture().resourceId(), rt::CIntText(client.shell.g_sPicDialogButton[1]));
        d.fireMouseMove(0, 0, 1, 1);
        EXPECT_EQ(d.Image1.picture().resourceId(), rt::CIntText(client.shell.g_sPicDialogButton[0]));
        d.Unload();
    }
}

TEST_F(DealerCallTest, OkSendsTheChosenOrTheDefaultCall) {
    struct Case {
        int tou, mo; // -1: left as it is
        int sentTou, sentMo;
    } cases[] = {{-1, -1, 5, 5}, {1, 0, 1, 0}, {3, -1, 3, 5}, {-1, 2, 5, 2}};
    for (const Case& c : cases) {
        client.dispatch.g_iCallStep = 0;
        client.shell.g_lSendRead = client.shell.g_lSendWrite;
        openLocalCall();
        input::DealerCallForm& d = *dialog();
        if (c.tou >= 0) d.Option1[c.tou].setValue(true);
        if (c.mo >= 0) d.Option2[c.mo].setValue(true);
        d.Image1.fireClick();
        const std::vector<protocol::CommandFrame> sent = sentFrames();
        ASSERT_EQ(sent.size(), 1u) << c.tou << c.mo;
        expectAnswer(sent[0], c.sentTou, c.sentMo);
        EXPECT_EQ(dialog(), nullptr);
        EXPECT_EQ(client.input.g_bCallOpen, 0);
        EXPECT_FALSE(client.shell.g_vTurnCountOn);
        EXPECT_EQ(client.shell.g_iCountdown, 8);
        EXPECT_FALSE(client.MainForm.Number.Visible());
        EXPECT_FALSE(client.MainForm.Time_Img.Visible());
    }
}

TEST_F(DealerCallTest, TimeOutSendsOneDefaultAnswerAndClosesTheDialog) {
    for (const rt::Integer watching : {0, -1}) {
        platform.gameSocket.sent.clear();
        platform.gameSocket.state = platform::TcpSocket::Connected;
        client.shell.g_bOnlooker = watching;
        client.shell.g_bInGame = -1;
        client.dispatch.g_iCallStep = 0;
        client.table.Players[0].ConcealedCount = 0; // no move to play yet
        openLocalCall();
        dialog()->Option1[2].setValue(true); // chosen but never confirmed
        client.MainForm.TimerBong.setEnabled(true);
        // Six seconds down, the time-out one second after 0, a few ticks to send.
        for (int s = 0; s < 9 && client.input.g_bCallOpen != 0; ++s) platform.timers.advance(20 * kTickMs);
        platform.timers.advance(4 * kTickMs);
        client.MainForm.TimerBong.setEnabled(false);
        EXPECT_EQ(client.input.g_bCallOpen, 0);
        EXPECT_EQ(dialog(), nullptr);
        const QByteArray& sent = platform.gameSocket.sent;
        if (watching) {
            // The watched player's call is not made by the watching client.
            EXPECT_TRUE(sent.isEmpty());
            continue;
        }
        ASSERT_EQ(sent.size(), protocol::kFrameSize);
        EXPECT_EQ(sent[3], CmdDealerCall);
        EXPECT_EQ(sent[11], 5);
        EXPECT_EQ(sent[15], 5);
    }
}

TEST_F(DealerCallTest, LaterFramesCloseTheDialogAndShowTheCall) {
    shell::MainForm& f = client.MainForm;
    openLocalCall();
    struct Case {
        int tou, mo;
        const char* text;
    } cases[] = {{4, 0, "4头"}, {4, 2, "4头2摸"}, {1, 5, "1头5摸"}};
    for (const Case& c : cases) {
        ASSERT_TRUE(
            dispatch(server::dealerCall(kOwnSeat, static_cast<rt::Integer>(c.tou), static_cast<rt::Integer>(c.mo))));
        EXPECT_EQ(dialog(), nullptr);
        EXPECT_EQ(f.Label3.Caption(), QString::fromUtf8(c.text));
        EXPECT_TRUE(f.Label3.Visible());
        EXPECT_EQ(client.dispatch.g_sCallText, QString::fromUtf8(c.text));
        EXPECT_EQ(client.dispatch.g_iCallChoice1, c.tou);
        EXPECT_EQ(client.dispatch.g_iCallChoice2, c.mo);
    }
    // The later frame leaves the open flag to the answer or the time-out.
    EXPECT_EQ(client.input.g_bCallOpen, -1);
    EXPECT_TRUE(sentFrames().empty());
}

TEST_F(DealerCallTest, WatchedDealersCallShowsTheChoicesButSendsNothing) {
    client.shell.g_bOnlooker = -1;
    openLocalCall();
    input::DealerCallForm& d = *dialog();
    EXPECT_EQ(client.input.g_bCallOpen, -1);
    EXPECT_TRUE(d.Frame1.Visible());
    d.Option1[1].setValue(true);
    d.Image1.fireClick();
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(client.input.g_bCallOpen, 0);
    EXPECT_TRUE(sentFrames().empty());
}

} // namespace
