// What the zoom windows show: the one-shot feed of a pane's last frame after the
// window opened or changed size, and every new frame of the pane while the
// window is visible, from the own camera and from the peers. The frames are the
// library's test-pattern camera's JPEGs; the display controls are the library's.
#include "client/client.h"
#include "support/fakes.h"
#include "support/laid_out_table.h"
#include "support/test_pattern_camera.h"
#include "support/video_fakes.h"
#include "video/zoom_window.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using support::TestPatternCamera;

using video::ZoomWindowForm;

class ZoomFeed : public testing::Test {
protected:
    ZoomFeed() {
        support::layOutTable(client);
        auto t = std::make_unique<fakes::RecordingTransport>();
        transport = t.get();
        video.P2PSocket1 = std::move(t);
        const char* names[4] = {"me", "ann", "bob", "cat"};
        for (int i = 0; i < 4; ++i) client.table.Players[i].Name = QString::fromLatin1(names[i]);
    }
    ~ZoomFeed() override {
        if (form.ocumo1.hasObject()) form.ocumo1->StopCapture();
    }

    // `count` JPEG frames of the test pattern as the capture control raises them;
    // the control's own handler is kept aside meanwhile.
    std::vector<QByteArray> cameraFrames(std::size_t count) {
        std::vector<QByteArray> frames;
        auto handler = std::exchange(form.ocumo1->Frame, [&](OcumoShow::ByteArray& data) { frames.push_back(data); });
        form.ocumo1->Init();
        form.ocumo1->setUseJPG(true);
        EXPECT_EQ(form.ocumo1->StartCapture(), 0);
        for (int step = 0; step < 100 && frames.size() < count; ++step) platform.timers.advance(100);
        form.ocumo1->StopCapture();
        form.ocumo1->Frame = std::move(handler);
        EXPECT_GE(frames.size(), count);
        return frames;
    }
    ZoomWindowForm* window(int k) { return video.ZoomWindow(k).peek(); }
    bool showsPicture(int k) { return window(k) && !window(k)->vshow1.picture().isNull(); }
    void clearPicture(int k) { window(k)->vshow1->Clear(); }

    TestPatternCamera camera;
    fakes::FakePlatform platform;
    Client client{platform.services()};
    video::VideoChat& video = client.video;
    shell::MainForm& form = client.MainForm;
    fakes::RecordingTransport* transport = nullptr;
};

// --- The one-shot feed ---------------------------------------------------------------------

TEST_F(ZoomFeed, AnOpenedWindowShowsThePanesLastFrameOnce100msLater) {
    video.g_byRemoteFrame2 = cameraFrames(1).front();
    video.ToggleZoomWindow(2);
    platform.timers.advance(99);
    EXPECT_FALSE(showsPicture(2));
    EXPECT_TRUE(form.Timer_Zoom.Enabled());
    platform.timers.advance(1);
    EXPECT_TRUE(showsPicture(2));
    EXPECT_FALSE(form.Timer_Zoom.Enabled());
    EXPECT_EQ(window(2)->vshow1.picture().image().size(), QSize(256, 192)) << "stretched over the display control";
    // Once: nothing shows it again.
    clearPicture(2);
    platform.timers.advance(500);
    EXPECT_FALSE(showsPicture(2));
}

TEST_F(ZoomFeed, ASizeStepFeedsTheWindowAgain) {
    video.g_byLocalFrame = cameraFrames(1).front();
    video.ToggleZoomWindow(0);
    platform.timers.advance(100);
    clearPicture(0);
    video.g_iZoomPane = 3;
    window(0)->ImgCmd[2].fireClick();
    EXPECT_EQ(video.g_iZoomPane, 0);
    platform.timers.advance(100);
    EXPECT_TRUE(showsPicture(0));
}

// Two windows opened within the interval: the one timer event feeds the pane set last.
TEST_F(ZoomFeed, TheFeedGoesToThePaneOpenedLast) {
    const QByteArray frame = cameraFrames(1).front();
    video.g_byRemoteFrame1 = frame;
    video.g_byRemoteFrame3 = frame;
    video.ToggleZoomWindow(1);
    platform.timers.advance(50);
    video.ToggleZoomWindow(3);
    platform.timers.advance(50);
    EXPECT_TRUE(showsPicture(3));
    EXPECT_FALSE(showsPicture(1));
    EXPECT_FALSE(form.Timer_Zoom.Enabled());
}

// A pane without a frame yet: the window stays open and empty, nothing is reported.
// A window closed before the feed is not loaded again by it.
TEST_F(ZoomFeed, NoFrameOrNoWindowFeedsNothing) {
    video.ToggleZoomWindow(0);
    platform.timers.advance(100);
    ASSERT_NE(window(0), nullptr);
    EXPECT_TRUE(window(0)->Visible());
    EXPECT_FALSE(showsPicture(0));
    EXPECT_TRUE(platform.dialogs.shown.empty());

    video.g_byRemoteFrame1 = cameraFrames(1).front();
    video.ToggleZoomWindow(1);
    video.ToggleZoomWindow(1);
    platform.timers.advance(100);
    EXPECT_EQ(window(1), nullptr);
    EXPECT_FALSE(platform.terminator.ended);
}

// --- The frame flow ------------------------------------------------------------------------

// With video switched off and no peer the own camera still shows in its zoom window,
// every frame while the window is visible; nothing is sent.
TEST_F(ZoomFeed, OwnFramesReachTheOwnWindowWhileItIsVisible) {
    client.shell.g_bVideoOn = 0;
    client.video.SetUpOwnCamera();
    ASSERT_EQ(video.g_bCameraOn, -1);
    video.ToggleZoomWindow(0);
    window(0)->vshow1.setVisible(false);
    platform.timers.advance(1000);
    EXPECT_TRUE(showsPicture(0));
    EXPECT_TRUE(window(0)->vshow1.Visible()) << "made visible by the frame";
    const QImage first = window(0)->vshow1.picture().image();
    platform.timers.advance(1000);
    EXPECT_NE(window(0)->vshow1.picture().image(), first) << "the pattern moves";

    video.HideZoomWindow(0);
    clearPicture(0);
    platform.timers.advance(1000);
    EXPECT_FALSE(showsPicture(0)) << "a hidden window gets no frame";
    EXPECT_TRUE(transport->calls.isEmpty()) << transport->calls.join(", ").toStdString();
}

TEST_F(ZoomFeed, APeersFramesReachItsPanesWindowWhileItIsVisible) {
    const std::vector<QByteArray> frames = cameraFrames(2);
    transport->ids[1] = QStringLiteral("bob");
    transport->states[1] = 15;
    video.ToggleZoomWindow(2);
    video.ToggleZoomWindow(3);
    window(2)->vshow1.setVisible(false);

    form.P2PSocket1_DataArrival(1, frames[0]);
    EXPECT_TRUE(showsPicture(2)) << "the pane's first frame";
    EXPECT_TRUE(window(2)->vshow1.Visible());
    clearPicture(2);
    form.P2PSocket1_DataArrival(1, frames[1]);
    EXPECT_TRUE(showsPicture(2)) << "a later frame";
    EXPECT_FALSE(showsPicture(3)) << "another player's window";

    // A closed pane shows nothing, its window neither.
    clearPicture(2);
    video.g_bPaneClosed[2] = true;
    form.P2PSocket1_DataArrival(1, frames[0]);
    EXPECT_FALSE(showsPicture(2));
    video.g_bPaneClosed[2] = false;
    video.HideZoomWindow(2);
    form.P2PSocket1_DataArrival(1, frames[0]);
    EXPECT_FALSE(showsPicture(2)) << "a hidden window";
}

// All three remote panes show their latest frame again 30 ms after their first.
TEST_F(ZoomFeed, EveryRemotePaneIsRefreshed30msAfterItsFirstFrame) {
    const QByteArray frame = cameraFrames(1).front();
    const char* ids[4] = {"", "ann", "bob", "cat"};
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        transport->ids[k] = QString::fromLatin1(ids[k]);
        transport->states[k] = 15;
        form.P2PSocket1_DataArrival(k, frame);
        form.vshow1[k]->Clear();
        platform.timers.advance(30);
        EXPECT_FALSE(form.vshow1[k].picture().isNull());
    }
}

} // namespace
