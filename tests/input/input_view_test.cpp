// Real input under the offscreen platform: a mouse press on a tile of the shown
// table queues the discard, a click on an offered claim button queues its claim,
// through the window's own input path; a right click that passes leaves the keyboard
// where the player types.
#include "local_play_fixture.h"
#include "support/screen.h"
#include "table/table.h"
#include "ui/qt/qt_view.h"

#include <QTest>
#include <QWidget>

namespace {

using namespace inputtest;

struct Views {
    ui::qt::QtViewFactory views;
};

class InputView : public Views, public LocalPlayFixture, public ::testing::Test {
protected:
    InputView() : LocalPlayFixture(1.0f, &views) {
        s.g_bInGame = -1;
        t.ClearTable();
        t.ResetTableDisplay();
        t.ResetHandData();
        const rt::Byte bits[4] = {kOwnSeat, 2, 1, 8};
        for (int p = 0; p <= 3; ++p) t.Players[p].SeatBit = bits[p];
        pic1 = ui::qt::widgetOf(form.Pic1);
    }
    // The centre of a control on the table surface, in the surface's pixels.
    QPoint centreOf(const ui::Control& c) const { return c.pixelRect().center(); }

    void save(const QString& name) {
        if (support::screenshotFolder().isEmpty()) return;
        ASSERT_TRUE(support::saveScreenshot(ui::qt::windowOf(form)->grab().toImage(), name));
    }

    QWidget* pic1 = nullptr;
};

TEST_F(InputView, APressOnATileDiscardsItAndAClickOnAButtonClaims) {
    ASSERT_NE(pic1, nullptr);
    hand({0x81, 0x82, 0x83, 0x41, 0x42, 0x43, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x16, 0x16});
    prompt(protocol::OpPass | protocol::OpWin);
    // The pointer over the fifth tile lifts it; the press discards it.
    QTest::mouseMove(pic1, centreOf(form.MJ_Image[44]));
    QTest::mousePress(pic1, Qt::LeftButton, {}, centreOf(form.MJ_Image[44]));
    QTest::mouseRelease(pic1, Qt::LeftButton, {}, centreOf(form.MJ_Image[44]));
    EXPECT_EQ(queued(), (std::vector<Frame>{pass(), discard(0x42)}));
    EXPECT_EQ(t.Players[0].ConcealedCount, 13);
    save(QStringLiteral("local_play_discard.png"));

    // Another seat's 5 characters offered for a pung: a click on the pung button.
    clearQueue();
    hand({0x81, 0x82, 0x83, 0x45, 0x45, 0x49, 0x23, 0x24, 0x26, 0x27, 0x29, 0x16, 0x16});
    t.g_iLastDiscard = 0x45;
    t.g_iLastDiscardImage = 90;
    prompt(protocol::OpPass | protocol::OpPung);
    save(QStringLiteral("local_play_claim_offer.png"));
    QTest::mouseClick(pic1, Qt::LeftButton, {}, centreOf(form.Operation[1]));
    EXPECT_EQ(queued(), std::vector<Frame>{claim(protocol::OpPung, 0x45, 0x45, 0x45)});
    EXPECT_FALSE(form.Operation[1].Visible());
}

// A right press away from the hand passes the offered claim: a right click on the
// bare table or on a tile outside the hand. A watching client passes nothing in the
// watched player's name, and the prompt it shows stays as it is.
TEST_F(InputView, ARightPressPassesForAPlayerAndNothingForAWatcher) {
    ASSERT_NE(pic1, nullptr);
    struct Case {
        const char* name;
        bool watching;
        bool onTile;
    };
    const Case cases[] = {
        {"player, bare table", false, false},
        {"player, tile away from the hand", false, true},
        {"watcher, bare table", true, false},
        {"watcher, tile away from the hand", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearQueue();
        hand({0x81, 0x82, 0x83, 0x45, 0x45, 0x49, 0x23, 0x24, 0x26, 0x27, 0x29, 0x16, 0x16});
        // Another seat's discard in the middle of the table, offered for a pung.
        t.g_iLastDiscard = 0x45;
        t.g_iLastDiscardImage = 90;
        t.ShowTileImage(90, static_cast<rt::Integer>(table::facePicture(0, 0x45)));
        form.MJ_Image[90].Move(380, 280, 36, 50);
        prompt(protocol::OpPass | protocol::OpPung);
        s.g_bOnlooker = c.watching ? -1 : 0;

        const QPoint at = c.onTile ? centreOf(form.MJ_Image[90]) : QPoint(300, 200);
        if (!c.onTile) {
            // Nothing shown there: the press and release reach the surface itself.
            for (const ui::Control* k : form.children(&form.Pic1))
                ASSERT_FALSE(k->Visible() && k->pixelRect().contains(at)) << k->Name().toStdString();
        }
        QTest::mouseClick(pic1, Qt::RightButton, {}, at);

        if (c.watching) {
            EXPECT_TRUE(queued().empty());
            EXPECT_TRUE(form.Operation[4].Visible());
            EXPECT_TRUE(s.g_vTurnCountOn);
        } else {
            EXPECT_EQ(queued(), std::vector<Frame>{pass()});
            EXPECT_FALSE(form.Operation[4].Visible());
            EXPECT_FALSE(s.g_vTurnCountOn);
        }
    }
}

// A right click on the bare table that passes the offered claim is a table action, like
// a click on a table button: the keyboard stays in the chat box where the player types.
// A right click with nothing to pass, and a left click, give the table the keyboard.
TEST_F(InputView, ARightClickThatPassesLeavesTheKeyboardInTheChatBox) {
    ASSERT_NE(pic1, nullptr);
    form.SetFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(ui::qt::windowOf(form)));
    QWidget* chat = ui::qt::widgetOf(form.Chat);
    struct Case {
        const char* name;
        bool offered;
        Qt::MouseButton button;
        bool chatKeepsTheKeys;
    };
    const Case cases[] = {
        {"right click passing the offered claim", true, Qt::RightButton, true},
        {"right click with nothing to pass", false, Qt::RightButton, false},
        {"left click while a claim is offered", true, Qt::LeftButton, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearQueue();
        hand({0x81, 0x82, 0x83, 0x45, 0x45, 0x49, 0x23, 0x24, 0x26, 0x27, 0x29, 0x16, 0x16});
        t.g_iLastDiscard = 0x45;
        prompt(protocol::OpPass | protocol::OpPung);
        if (!c.offered) form.Operation[4].setVisible(false);
        form.Chat.SetFocus();
        ASSERT_TRUE(chat->hasFocus());

        QTest::mouseClick(pic1, c.button, {}, QPoint(300, 200));

        EXPECT_EQ(form.Chat.hasFocus(), c.chatKeepsTheKeys);
        EXPECT_EQ(chat->hasFocus(), c.chatKeepsTheKeys);
        EXPECT_EQ(form.Pic1.hasFocus(), !c.chatKeepsTheKeys);
        EXPECT_EQ(pic1->hasFocus(), !c.chatKeepsTheKeys);
        if (c.chatKeepsTheKeys) { EXPECT_EQ(queued(), std::vector<Frame>{pass()}); }
    }
}

} // namespace
