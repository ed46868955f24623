// The video library's controls on the main window: the panes hold the library's
// objects, keep their size in step, show what the objects hand over, and pass
// mouse input on; the screen shows the camera pane and a received frame.
#include "client/client.h"
#include "support/fakes.h"
#include "support/screen.h"
#include "support/test_pattern_camera.h"

#include <gtest/gtest.h>

namespace {

using support::TestPatternCamera;

using OcumoShow::ByteArray;

// The client's camera set-up for a hand: over the own avatar, stretched, JPEG, two a second.
short startOwnCamera(shell::MainForm& form) {
    form.ocumo1->Init();
    form.ocumo1.Move(form.Tou[0].Left(), form.Tou[0].Top(), form.Tou[0].Width(), form.Tou[0].Height() - 7);
    form.ocumo1->setAutoResize(true);
    form.ocumo1->setUseJPG(true);
    form.ocumo1->setRate(2);
    return form.ocumo1->StartCapture();
}

class VideoPanes : public testing::Test {
protected:
    TestPatternCamera camera;
    fakes::FakePlatform platform;
    Client client{platform.services()};
    shell::MainForm& form = client.MainForm;
};

TEST_F(VideoPanes, EachPaneHoldsItsLibraryControlAtItsOwnSize) {
    ASSERT_TRUE(form.ocumo1.hasObject());
    EXPECT_STREQ(form.ocumo1->progId(), "OcumoShow.ocumo");
    for (int k = 1; k <= 3; ++k) {
        ASSERT_TRUE(form.vshow1[k].hasObject());
        EXPECT_EQ(form.vshow1[k]->extentWidth(), form.vshow1[k].Width() * 15);
        EXPECT_EQ(form.vshow1[k]->extentHeight(), form.vshow1[k].Height() * 15);
    }
    // A control that sizes itself resizes its pane: the camera takes the video's size.
    form.ocumo1->Init();
    ASSERT_EQ(form.ocumo1->StartCapture(), 0);
    EXPECT_EQ(form.ocumo1.Width(), 160);
    EXPECT_EQ(form.ocumo1.Height(), 120);
}

// The panes wait with a caption ("摄像头未连接", "等待视频"). A pane draws it when its
// surface is first used (painted, drawn on or read), so the hidden panes lay out
// no text at start-up; what is read then is what drawing at once would have made.
TEST_F(VideoPanes, AHiddenPaneDrawsItsCaptionOnlyWhenItsSurfaceIsUsed) {
    for (video::HostedControlBase* pane :
         {static_cast<video::HostedControlBase*>(&form.ocumo1), static_cast<video::HostedControlBase*>(&form.vshow1[1]),
          static_cast<video::HostedControlBase*>(&form.vshow1[2]),
          static_cast<video::HostedControlBase*>(&form.vshow1[3])})
        EXPECT_FALSE(pane->hasSurface()) << pane->Name().toStdString() << " drew its caption while hidden";

    ui::PictureBox drawnAtOnce(form, QStringLiteral("drawnAtOnce"));
    drawnAtOnce.setContainer(&form.Pic1);
    drawnAtOnce.copyPropertiesFrom(form.vshow1[1]);
    drawnAtOnce.CurrentX = 4;
    drawnAtOnce.CurrentY = 4;
    drawnAtOnce.Print(QStringLiteral("等待视频"));
    EXPECT_EQ(form.vshow1[1].surfaceImage(), drawnAtOnce.surfaceImage());
}

TEST_F(VideoPanes, TheCameraFramesReachTheClientAndAReceivedFrameShowsInARemotePane) {
    std::vector<ByteArray> sent;
    form.ocumo1->Frame = [&](ByteArray& data) { sent.push_back(data); };
    ASSERT_EQ(startOwnCamera(form), 0);
    platform.timers.advance(1100);
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(form.ocumo1.picture().width(), form.ocumo1.Width()) << "the preview fills the stretched pane";

    form.vshow1[2]->setUserJPG(true);
    form.vshow1[2]->Frame(sent.back());
    EXPECT_EQ(form.vshow1[2].picture().image().size(), QSize(160, 120));
    EXPECT_TRUE(form.vshow1[2].noticeText().isEmpty());
}

TEST_F(VideoPanes, AnUndecodableRemoteFrameIsShownWithoutAModalBox) {
    form.vshow1[1]->setUserJPG(true);
    form.vshow1[1]->Frame(ByteArray("garbage from a peer", 20));
    EXPECT_TRUE(platform.dialogs.shown.empty());
    EXPECT_EQ(form.vshow1[1].noticeText(), QStringLiteral("Failed to read JPG"));
    EXPECT_TRUE(form.vshow1[1].picture().isNull());
}

TEST_F(VideoPanes, MouseInputOnAPaneReachesTheControlInTwips) {
    std::vector<std::array<float, 4>> moves;
    form.vshow1[3]->MouseMove = [&](short& b, short& s, float& x, float& y) {
        moves.push_back({float(b), float(s), x, y});
    };
    form.vshow1[3].fireMouseMove(1, 2, 10, 20);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0], (std::array<float, 4>{1, 2, 150, 300}));
}

TEST_F(VideoPanes, AFailingMemberBecomesTheRuntimesError) {
    form.vshow1[1]->setUserJPG(true);
    try {
        form.vshow1[1].call([](OcumoShow::vshow& v) { v.Frame(ByteArray()); });
        ADD_FAILURE() << "no error";
    } catch (const rt::RuntimeError& e) { EXPECT_EQ(e.number(), 9); }
}

TEST(VideoPanesWithoutTheLibrary, AreEmptyAndRaiseError91WhenUsed) {
    fakes::FakePlatform platform;
    platform::Services services = platform.services();
    services.videoLibrary = nullptr;
    Client client(services);
    EXPECT_FALSE(client.MainForm.ocumo1.hasObject());
    try {
        client.MainForm.ocumo1->Init();
        ADD_FAILURE() << "no error";
    } catch (const rt::RuntimeError& e) { EXPECT_EQ(e.number(), 91); }
}

// --- Screen --------------------------------------------------------------------------

using VideoPanesScreen = support::ScreenTest;

TEST_F(VideoPanesScreen, TheOwnCameraAndAReceivedFrame) {
    TestPatternCamera camera;
    shell::MainForm& form = open().MainForm;
    frameLargeScreen();
    show(QStringLiteral("demo$token$127.0.0.1$2000$Room$3$"));

    ByteArray last;
    form.ocumo1->Frame = [&](ByteArray& data) { last = data; };
    ASSERT_EQ(startOwnCamera(form), 0);
    form.ocumo1.setVisible(true);
    form.ocumo1.ZOrder(0);
    platform.timers.advance(2000);
    ASSERT_FALSE(last.isEmpty());
    // A peer's frame (the own camera's, as it would arrive) in the second remote pane.
    form.vshow1[2]->setUserJPG(true);
    form.vshow1[2]->setAutoResize(true);
    form.vshow1[2]->Frame(last);
    form.ImgKuang[2].setVisible(true);
    form.vshow1[2].setVisible(true);
    form.vshow1[2].ZOrder(0);

    save(grab(form), QStringLiteral("video_panes.png"));
}

// A remote pane shown at the table shows its caption until the first frame, which
// replaces it.
TEST_F(VideoPanesScreen, AShownPaneShowsItsCaptionUntilItsFirstFrame) {
    TestPatternCamera camera;
    shell::MainForm& form = open().MainForm;
    frameLargeScreen();
    show(QStringLiteral("demo$token$127.0.0.1$2000$Room$3$"));
    video::DisplayHost& pane = form.vshow1[1];
    form.ImgKuang[1].setVisible(true);
    pane.setVisible(true);
    pane.ZOrder(0);
    const QRect inWindow = pane.pixelRect().translated(form.Pic1.pixelRect().topLeft());
    const auto captionPixels = [&](const QImage& shot) {
        const QImage band = shot.copy(inWindow.x(), inWindow.y(), inWindow.width(), 24);
        int n = 0;
        for (int y = 0; y < band.height(); ++y)
            for (int x = 0; x < band.width(); ++x) {
                // The caption's light grey, smoothed at its edges, over the black pane.
                const QColor c = band.pixelColor(x, y);
                n += c.red() > 96 && std::abs(c.red() - c.green()) < 16 && std::abs(c.red() - c.blue()) < 16;
            }
        return n;
    };

    const QImage waiting = grab(form);
    save(waiting.copy(inWindow.adjusted(-8, -8, 8, 8)).scaled(inWindow.size() * 2 + QSize(32, 32)),
         QStringLiteral("video_pane_caption.png"));
    EXPECT_GT(captionPixels(waiting), 20) << "the caption shows on the shown pane";

    ByteArray last;
    form.ocumo1->Frame = [&](ByteArray& data) { last = data; };
    ASSERT_EQ(startOwnCamera(form), 0);
    platform.timers.advance(1100);
    ASSERT_FALSE(last.isEmpty());
    pane->setUserJPG(true);
    pane->Frame(last);
    const QImage showing = grab(form);
    save(showing.copy(inWindow.adjusted(-8, -8, 8, 8)).scaled(inWindow.size() * 2 + QSize(32, 32)),
         QStringLiteral("video_pane_first_frame.png"));
    const QImage shown = showing.copy(inWindow).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(
        shown,
        pane.picture().image().copy(0, 0, inWindow.width(), inWindow.height()).convertToFormat(QImage::Format_RGB32))
        << "the frame, with no caption over it";
    form.ocumo1->StopCapture();
}

} // namespace
