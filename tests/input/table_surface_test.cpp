// The bare table surface: a click closes the floating windows, a move undoes the
// hover effects (button pictures, a lifted tile, the player-information pop-up, the
// warehouse button, the video tooltip box), a right-button release passes only
// while the pass button is offered and the prompt is unanswered.
#include "input_fixture.h"

#include "protocol/command_catalogue.h"
#include "shell/pictures.h"

namespace {

using input_test::Frame;
using input_test::InputFixture;
using input_test::kOwnSeat;

class TableSurface : public InputFixture {
protected:
    shell::MainForm& form = client.MainForm;
    shell::Shell& s = client.shell;
    input::Input& in = client.input;
    table::Player& own = client.table.Players[0];

    // A prompt offers a pass on another player's discard (13 concealed tiles) or after
    // the own draw (14), with the countdown running.
    void promptOpen(int concealed) {
        s.g_bInGame = -1;
        in.g_iActionState = 0;
        client.dispatch.g_bOperationSent = 0;
        own.ConcealedCount = static_cast<rt::Integer>(concealed);
        for (int j = 0; j <= 4; ++j) {
            form.Operation[j].setVisible(true);
            form.Operation[j].setEnabled(true);
        }
        s.g_iTurnSeconds = 8;
        s.g_iCountdown = 5;
        s.g_vTurnCountOn = true;
        s.g_vTurnCountTicks = 7;
        form.Number.setVisible(true);
        form.Time_Img.setVisible(true);
    }

    // The own concealed run in slots 2..5, on images 40..43 at the hand row.
    void ownHand() {
        own.FirstConcealed = 2;
        own.ConcealedCount = 4;
        own.HandY = 600;
        for (int k = 0; k < 4; ++k) {
            own.Tiles[2 + k] = {table::kSlotConcealed, 0x21, static_cast<rt::Integer>(40 + k)};
            form.MJ_Image[40 + k].Move(100 + 45 * k, 600, 45, 60);
        }
        in.g_bAnNiuLocked[2] = -1;
    }
};

TEST_F(TableSurface, ClickOnEitherSurfaceClosesTheSixFloatingWindows) {
    for (ui::PictureBox* surface : {&form.Pic1, &form.Pic2}) {
        SCOPED_TRACE(surface->Name().toStdString());
        std::vector<ui::Form*> windows = {&client.chat.Talk(),    &client.chat.huifu(),  &client.results.Score(),
                                          &client.results.Hero(), &client.chat.VosSet(), &client.frmExit()};
        for (ui::Form* w : windows) w->Show();
        surface->fireClick();
        for (ui::Form* w : windows) EXPECT_FALSE(w->Visible()) << w->Name().toStdString();
    }
}

TEST_F(TableSurface, FirstClickLoadsTheFloatingWindowsHidden) {
    EXPECT_FALSE(client.chat.Talk.isLoaded());
    EXPECT_FALSE(client.frmExit.isLoaded());
    form.Pic1.fireClick();
    EXPECT_TRUE(client.chat.Talk.isLoaded());
    EXPECT_TRUE(client.chat.huifu.isLoaded());
    EXPECT_TRUE(client.results.Score.isLoaded());
    EXPECT_TRUE(client.results.Hero.isLoaded());
    EXPECT_TRUE(client.chat.VosSet.isLoaded());
    EXPECT_TRUE(client.frmExit.isLoaded());
    EXPECT_FALSE(client.frmExit->Visible());
}

TEST_F(TableSurface, RightReleasePassesOnlyOnAnOpenPrompt) {
    struct Case {
        const char* name;
        int button;
        int actionState;
        bool inGame;
        bool passShown;
        bool alreadySent;
        int concealed;
        bool passes;     // the state moves to 1 and the buttons are reset
        bool frame;      // a pass frame is queued
        bool stopsCount; // the countdown is stopped
        bool watching = false;
    };
    const Case cases[] = {
        {"claim on a discard", 2, 0, true, true, false, 13, true, true, true},
        {"kong or win after the own draw", 2, 0, true, true, false, 14, true, true, false},
        {"pass already sent", 2, 0, true, true, true, 13, true, false, true},
        {"acted already", 2, 1, true, true, false, 13, false, false, false},
        {"acting", 2, 2, true, true, false, 13, false, false, false},
        {"left button", 1, 0, true, true, false, 13, false, false, false},
        {"middle button", 4, 0, true, true, false, 13, false, false, false},
        {"pass button hidden", 2, 0, true, false, false, 13, false, false, false},
        {"not seated in a game", 2, 0, false, true, false, 13, false, false, false},
        // The watched player's prompt is only shown: nothing is passed in its name.
        {"watching", 2, 0, true, true, false, 13, false, false, false, true},
    };
    for (const Case& c : cases) {
        for (ui::PictureBox* surface : {&form.Pic1, &form.Pic2}) {
            SCOPED_TRACE(testing::Message() << c.name << " on " << surface->Name().toStdString());
            promptOpen(c.concealed);
            s.g_lSendRead = s.g_lSendWrite;
            in.g_iActionState = static_cast<rt::Integer>(c.actionState);
            s.g_bInGame = c.inGame ? -1 : 0;
            form.Operation[4].setVisible(c.passShown);
            client.dispatch.g_bOperationSent = c.alreadySent ? -1 : 0;
            s.g_bOnlooker = c.watching ? -1 : 0;

            surface->fireMouseUp(c.button, 0, 10, 10);

            const std::vector<Frame> frames = queued();
            ASSERT_EQ(frames.size(), c.frame ? 1u : 0u);
            if (c.frame) {
                EXPECT_EQ(frames[0].cmd, protocol::CmdOperation);
                EXPECT_EQ(frames[0].seatBit, kOwnSeat);
                EXPECT_EQ(frames[0].v[0], protocol::OpPass);
                EXPECT_EQ(frames[0].v[1] | frames[0].v[2] | frames[0].v[3], 0);
            }
            EXPECT_EQ(in.g_iActionState, c.passes ? 1 : c.actionState);
            if (c.passes) {
                EXPECT_EQ(client.dispatch.g_bOperationSent, -1);
                for (int j = 0; j <= 4; ++j) {
                    EXPECT_FALSE(form.Operation[j].Visible()) << j;
                    EXPECT_FALSE(form.Operation[j].Enabled()) << j;
                    // The inactive picture, where our pictures have it.
                    ui::Picture inactive;
                    if (s.LoadGifResource(rt::CIntText(s.g_sPicOperation[3 * j]), QStringLiteral("GIF"), inactive)) {
                        EXPECT_EQ(form.Operation[j].picture().resourceId(), inactive.resourceId()) << j;
                    }
                }
            } else {
                EXPECT_TRUE(form.Operation[0].Enabled());
            }
            EXPECT_EQ(s.g_vTurnCountOn, !c.stopsCount);
            EXPECT_EQ(form.Number.Visible(), !c.stopsCount);
            EXPECT_EQ(form.Time_Img.Visible(), !c.stopsCount);
            EXPECT_EQ(s.g_iCountdown, c.stopsCount ? 8 : 5);
        }
    }
}

TEST_F(TableSurface, MoveLowersOnlyTheFirstLiftedTileThatThePointerLeft) {
    ownHand();
    // Slots 3 and 5 lifted; the pointer stands over slot 5's picture.
    form.MJ_Image[41].setTop(590);
    form.MJ_Image[43].setTop(590);
    const double overSlot5 = form.MJ_Image[43].Left() + 5;
    form.Pic1.fireMouseMove(0, 0, overSlot5, 595);
    EXPECT_EQ(form.MJ_Image[41].Top(), 600);
    EXPECT_EQ(form.MJ_Image[43].Top(), 590);
    // The strip that the lift uncovered still counts as over the tile.
    form.Pic1.fireMouseMove(0, 0, overSlot5, 590 + 60 + 9);
    EXPECT_EQ(form.MJ_Image[43].Top(), 590);
    form.Pic1.fireMouseMove(0, 0, overSlot5, 590 + 60 + 10);
    EXPECT_EQ(form.MJ_Image[43].Top(), 600);
}

TEST_F(TableSurface, MoveNeverLowersATileWhileWatchingOrBetweenHands) {
    ownHand();
    form.MJ_Image[41].setTop(590);
    s.g_bOnlooker = -1;
    form.Pic1.fireMouseMove(0, 0, 1, 1);
    EXPECT_EQ(form.MJ_Image[41].Top(), 590);
    s.g_bOnlooker = 0;
    in.g_bAnNiuLocked[2] = 0;
    form.Pic1.fireMouseMove(0, 0, 1, 1);
    EXPECT_EQ(form.MJ_Image[41].Top(), 590);
}

TEST_F(TableSurface, MoveUndoesThePopUpTheWarehouseHighlightAndTheVideoTip) {
    client.results.Information->Show();
    form.g_bBankHover = -1;
    s.LoadGifResource(451, QStringLiteral("GIF"), form.Bank);
    form.Tiplbl.setVisible(true);
    client.video.g_bCameraOn = 0;
    form.Pic1.fireMouseMove(0, 0, 1, 1);
    EXPECT_FALSE(client.results.Information->Visible());
    EXPECT_EQ(form.g_bBankHover, 0);
    EXPECT_EQ(form.Bank.picture().resourceId(), shell::PicId_BankNormal);
    EXPECT_TRUE(form.Tiplbl.Visible()) << "the tip box is the camera's: left alone without it";
    client.video.g_bCameraOn = -1;
    form.Pic1.fireMouseMove(0, 0, 1, 1);
    EXPECT_FALSE(form.Tiplbl.Visible());
}

TEST_F(TableSurface, MoveOverTheBackgroundDoesNothing) {
    client.results.Information->Show();
    form.Pic2.fireMouseMove(0, 0, 1, 1);
    EXPECT_TRUE(client.results.Information->Visible());
}

} // namespace
