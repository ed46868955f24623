// The zoom windows as real Qt windows (offscreen): a frameless window that stays on
// top at its pixel size, the moving camera picture in its well, dragged by a left
// press on its body, closed by its button; and screenshots of the three sizes.
#include "client/client.h"
#include "support/fakes.h"
#include "support/screen.h"
#include "support/test_pattern_camera.h"
#include "video/zoom_window.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using support::TestPatternCamera;

using video::ZoomWindowForm;

// The share of the well's pixels (the display control's place) that are not the
// well's own near-black: how much of the picture shows.
double pictureShare(const QImage& shot, const QRect& well) {
    int lit = 0;
    for (int y = well.top(); y <= well.bottom(); ++y)
        for (int x = well.left(); x <= well.right(); ++x)
            if (qGray(shot.pixel(x, y)) > 40) ++lit;
    return double(lit) / (well.width() * well.height());
}

QRect wellOf(const ZoomWindowForm& w) { return w.vshow1.pixelRect(); }

// The own camera (the test pattern) running into the own pane.
class ZoomQtWindow : public testing::Test {
protected:
    ZoomQtWindow() {
        platform::Services services = platform.services();
        services.views = &views;
        client = std::make_unique<Client>(services);
        client->shell.BuildImageIdTables();
        client->MainForm.Move(0, 0, 15600, 11940);
        client->video.SetUpOwnCamera();
    }
    ~ZoomQtWindow() override {
        if (client->video.g_bCameraOn) client->MainForm.ocumo1->StopCapture();
    }

    TestPatternCamera camera;
    fakes::FakePlatform platform;
    ui::qt::QtViewFactory views;
    std::unique_ptr<Client> client;
};

TEST_F(ZoomQtWindow, OpensOnTopShowsTheCameraAndIsDraggedByItsBody) {
    ASSERT_EQ(client->video.g_bCameraOn, -1);
    video::VideoChat& video = client->video;
    video.ToggleZoomWindow(0);
    ZoomWindowForm& zoom = *video.frm_Local.peek();
    QWidget* window = ui::qt::windowOf(zoom);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->size(), QSize(276, 215));
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);

    platform.timers.advance(1500);
    QImage shot = window->grab().toImage();
    EXPECT_GT(pictureShare(shot, wellOf(zoom)), 0.5) << "the camera's picture fills the well";

    // A right press and drag leaves the window where it is; a left one moves it.
    const QPoint at = window->pos();
    const QPoint body(40, 4);
    QTest::mousePress(window, Qt::RightButton, {}, body);
    QTest::mouseMove(window, body + QPoint(60, 50));
    QTest::mouseRelease(window, Qt::RightButton, {}, body + QPoint(60, 50));
    EXPECT_EQ(window->pos(), at);
    QTest::mousePress(window, Qt::LeftButton, {}, body);
    QTest::mouseMove(window, body + QPoint(60, 50));
    EXPECT_EQ(zoom.systemMoves(), 1);
    EXPECT_NE(window->pos(), at) << "moved with the pointer";
    QTest::mouseRelease(window, Qt::LeftButton, {}, body + QPoint(60, 50));

    // The close button, clicked for real.
    QTest::mouseClick(window, Qt::LeftButton, {}, zoom.ImgCmd[0].pixelRect().center());
    EXPECT_EQ(video.frm_Local.peek(), nullptr);
    EXPECT_FALSE(video.ZoomWindowVisible(0));
}

// --- Screenshots -----------------------------------------------------------------------------

class ZoomScreen : public support::ScreenTest {
protected:
    // The table with the own camera on, its picture also sent to the remote panes'
    // last frames as a peer's picture would be.
    void startWithCamera() {
        open();
        frameLargeScreen();
        show(QStringLiteral("demo$token$127.0.0.1$2000$Room$3$"));
        client->video.SetUpOwnCamera();
        ASSERT_EQ(client->video.g_bCameraOn, -1);
    }
    void TearDown() override {
        if (client && client->video.g_bCameraOn) client->MainForm.ocumo1->StopCapture();
    }
    ZoomWindowForm& zoom(int k) { return *client->video.ZoomWindow(k).peek(); }
    // The picture of window k after a moment of frames, checked to show the camera.
    QImage shoot(int k, int ms) {
        platform.timers.advance(ms);
        const QImage shot = grab(zoom(k));
        EXPECT_GT(pictureShare(shot, wellOf(zoom(k))), 0.5);
        return shot;
    }

    TestPatternCamera camera;
};

TEST_F(ZoomScreen, TheOwnCameraInTheThreeSizes) {
    startWithCamera();
    video::VideoChat& video = client->video;
    video.ToggleZoomWindow(0);
    save(shoot(0, 1500), QStringLiteral("zoom_normal.png"));
    zoom(0).ImgCmd[2].fireClick();
    save(shoot(0, 1000), QStringLiteral("zoom_small.png"));
    zoom(0).ImgCmd[1].fireClick();
    zoom(0).ImgCmd[1].fireClick();
    save(shoot(0, 1000), QStringLiteral("zoom_large.png"));
    save(tableWith({&zoom(0)}), QStringLiteral("zoom_large_over_table.png"));
}

// All four windows open where they open: the own one left of and below the centre,
// the remote ones spread above it, each with the pane's last picture.
TEST_F(ZoomScreen, AllFourWindowsOverTheTable) {
    startWithCamera();
    video::VideoChat& video = client->video;
    platform.timers.advance(1000);
    for (int k = 1; k <= 3; ++k) video.RemoteFrame(k) = video.g_byLocalFrame;
    for (int k = 0; k <= 3; ++k) {
        video.ToggleZoomWindow(k);
        platform.timers.advance(150);
    }
    for (int k = 0; k <= 3; ++k) EXPECT_GT(pictureShare(grab(zoom(k)), wellOf(zoom(k))), 0.5) << k;
    save(tableWith({&zoom(0), &zoom(1), &zoom(2), &zoom(3)}), QStringLiteral("zoom_all_over_table.png"));
}

} // namespace
