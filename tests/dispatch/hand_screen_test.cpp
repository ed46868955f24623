// Screen tests of the hand commands on real windows (offscreen): the turn prompt with
// its offered claim buttons and countdown plaque, and the dealer's call dialog over the
// table, chosen with real clicks. Saved as PNGs for people to judge.
#include "client/client.h"
#include "dispatch/command_catalogue.h"
#include "support/fakes.h"
#include "ui/qt/qt_view.h"

#include <QDir>
#include <QPainter>
#include <QRadioButton>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using namespace dispatch;
namespace server = dispatch::server;

// Seat bits of display positions 0..3 (the own seat is 4).
constexpr rt::Byte kSeatOfPos[4] = {4, 2, 1, 8};

class HandScreen : public ::testing::Test {
protected:
    void SetUp() override {
        folder = qEnvironmentVariable("ORVANE_SCREENSHOTS");
        if (folder.isEmpty()) GTEST_SKIP() << "ORVANE_SCREENSHOTS not set";
        QDir().mkpath(folder);
        platform::Services services = platform.services();
        services.views = &views;
        client = std::make_unique<Client>(services);
        client->shell.Command = QStringLiteral("ann$token$127.0.0.1$2000$雀友大厅一号桌$3$");
        client->MainForm.Show();
        ASSERT_FALSE(platform.terminator.ended);
        seat();
    }

    void receive(const shell::CommandFrame& frame) {
        shell::Shell& s = client->shell;
        s.AppendToReceiveRing(dispatch::frameBytes(frame));
        s.ReceiveFrame(s.ReceiveRing);
        client->dispatch.DispatchCommand(s.info);
        ASSERT_FALSE(platform.terminator.ended);
    }

    // Four players seated through their seat-name and user-information frames.
    void seat() {
        const QString accounts[4] = {"ann", "bob", "cat", "dan"};
        const QString nicknames[4] = {"阿丽丝", "小王", "老李", "丹丹"};
        const auto profile = [&](int i) {
            server::UserInfoFields u;
            u.account = accounts[i];
            u.nickname = nicknames[i];
            u.title = QStringLiteral("雀友");
            u.avatar = (i % 2 ? QStringLiteral("w") : QStringLiteral("m")) + QString::number(2 * i + 1);
            u.sex = i % 2 ? 0 : 1;
            u.gold = 12000 + 1500 * i;
            u.levelName = QStringLiteral("长工");
            u.wealthMultiple = 10;
            return u;
        };
        // The own seat is bit 4 (index 2): seat index i holds account (i + 2) mod 4... kept simple:
        // the seat-name frames name the account of each seat bit.
        const int accountOfSeatIndex[4] = {2, 1, 0, 3};
        receive(server::userInfo(15, profile(0)));
        for (int i = 0; i < 4; ++i)
            receive(server::seatName(static_cast<rt::Byte>(1 << i), accounts[accountOfSeatIndex[i]]));
        for (int i = 0; i < 4; ++i)
            receive(server::userInfo(static_cast<rt::Byte>(1 << i), profile(accountOfSeatIndex[i])));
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

    QImage grab(const ui::Form& form) {
        QWidget* window = ui::qt::windowOf(form);
        EXPECT_NE(window, nullptr);
        return window ? window->grab().toImage() : QImage();
    }

    // The table with a dialog painted over it where it stands on the screen.
    QImage tableWith(const ui::Form& dialog) {
        QImage table = grab(client->MainForm);
        const QImage over = grab(dialog);
        QPainter p(&table);
        const QPoint at = dialog.pixelGeometry().topLeft() - client->MainForm.pixelGeometry().topLeft();
        p.setOpacity(dialog.alpha() / 255.0);
        p.drawImage(at, over);
        return table;
    }

    QString folder;
    fakes::FakePlatform platform;
    ui::qt::QtViewFactory views;
    std::unique_ptr<Client> client;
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
    ASSERT_TRUE(grab(f).save(folder + "/turn_prompt_own.png"));

    // Another seat's prompt moves the plaque beside that player (position 2, across).
    receive(server::turnPrompt(kSeatOfPos[2], 0, 7));
    EXPECT_EQ(f.Number.Caption(), QStringLiteral("7"));
    ASSERT_TRUE(grab(f).save(folder + "/turn_prompt_across.png"));
}

TEST_F(HandScreen, DealerCallDialogChosenWithRealClicks) {
    dealHand();
    receive(server::dealerCall(kSeatOfPos[0], 0, 0));
    input::DealerCallForm* dialog = client->input.tishi.peek();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->Visible());
    ASSERT_TRUE(tableWith(*dialog).save(folder + "/dealer_call_dialog.png"));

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
    ASSERT_EQ(s.g_lSendWrite - s.g_lSendRead, shell::kFrameSize);
    EXPECT_EQ(s.SendRing[s.g_lSendRead + 3], CmdDealerCall);
    EXPECT_EQ(s.SendRing[s.g_lSendRead + 11], 3);
    EXPECT_EQ(s.SendRing[s.g_lSendRead + 15], 1);

    // The server's later frame shows the call on the board.
    receive(server::dealerCall(kSeatOfPos[0], 3, 1));
    EXPECT_EQ(client->MainForm.Label3.Caption(), QStringLiteral("3头1摸"));
    ASSERT_TRUE(grab(client->MainForm).save(folder + "/dealer_call_made.png"));
}

TEST_F(HandScreen, DealerCallWaitingNoticeOfAnotherSeat) {
    dealHand();
    client->dispatch.g_iCallStep = 0;
    receive(server::dealerCall(kSeatOfPos[1], 0, 0));
    input::DealerCallForm* dialog = client->input.tishi.peek();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->Label1.Visible());
    ASSERT_TRUE(tableWith(*dialog).save(folder + "/dealer_call_waiting.png"));
}

} // namespace
