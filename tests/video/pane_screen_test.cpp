// The video panes on real windows: the own camera with its strip and tooltip box,
// the three remote panes showing the test pattern with hover icons on their
// buttons, one pane closed to its reopen icon, and the player information over a
// remote pane; the pointer moving along the own strip under the tooltip box.
#include "ocumo/frame_sources.h"
#include "support/screen.h"
#include "support/video_fakes.h"

#include <QDir>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

class PaneScreen : public support::ScreenTest {
protected:
    // The own camera running on the test pattern, its pane and strip shown as a deal shows them.
    void startOwnCamera() {
        start(support::sampleCommandLine(QStringLiteral("ann")));
        qputenv(OcumoShow::kCameraVariable, OcumoShow::kTestPatternName);
        seatThroughFrames(support::sampleProfiles());
        qunsetenv(OcumoShow::kCameraVariable);
        video::VideoChat& video = client->video;
        ASSERT_EQ(video.g_bCameraOn, -1);
        platform.timers.advance(2000);
        ASSERT_FALSE(video.g_byLocalFrame.isEmpty());
        video.SetLocalVideo(video.g_bCameraOn, 0); // as a deal shows the own pane
        ASSERT_TRUE(client->MainForm.ocumo1.Visible() && client->MainForm.PicLocal[0].Visible());
    }
};

TEST_F(PaneScreen, PanesWithHoverIconsAndPlayerInformation) {
    ASSERT_NO_FATAL_FAILURE(startOwnCamera());
    shell::MainForm& form = client->MainForm;
    video::VideoChat& video = client->video;
    EXPECT_DOUBLE_EQ(form.PicLocal[0].Top(), form.ocumo1.Top() + form.ocumo1.Height()) << "the strip below the camera";

    // Each remote player sends the test pattern.
    auto transport = std::make_unique<fakes::RecordingTransport>();
    for (int k = 1; k <= 3; ++k) {
        transport->ids[k] = client->table.Players[k].Name;
        transport->states[k] = 15;
    }
    fakes::RecordingTransport& remote = *transport;
    video.P2PSocket1 = std::move(transport);
    for (int k = 1; k <= 3; ++k) form.P2PSocket1_DataArrival(k, video.g_byLocalFrame);
    ASSERT_EQ(remote.calls, QStringList());
    form.ImCmd_Click(12); // pane 3 closed: its reopen icon shows

    form.ImCmd_MouseMove(9, 0, 0, 4, 4);
    form.ImCmd_MouseMove(11, 0, 0, 4, 4);
    form.ImCmd_MouseMove(3, 0, 0, 4, 4);
    ASSERT_TRUE(form.Tiplbl.Visible());
    form.vshow1[2].MouseMove(0, 0, 20, 20);
    results::InformationForm& info = client->results.Information();
    ASSERT_TRUE(info.Visible());
    EXPECT_EQ(info.Inf[0].Caption(), client->shell.Users[2].Nickname);
    EXPECT_TRUE(form.ImgShow[3].Visible());

    const QImage shot = tableWith({&info});
    save(shot, QStringLiteral("video_pane_buttons.png"));
    // The top of the table twice as large, to judge the icons.
    const QImage top = shot.copy(0, 0, shot.width(), shot.height() / 5);
    save(top.scaled(top.size() * 2), QStringLiteral("video_pane_buttons_top.png"));
    const QImage own = shot.copy(0, shot.height() * 4 / 5, shot.width() / 3, shot.height() / 5);
    save(own.scaled(own.size() * 2), QStringLiteral("video_pane_buttons_own.png"));
    form.ocumo1->StopCapture();
}

// The own strip's tooltip box is a hint only. Hovering a button puts the box just
// right of it, over the next button; moving right along the strip (real pointer
// events through the window) the pointer reaches that button under the box: it lights,
// and a click there acts. Zoom to photo (a photo taken), then photo to music (the
// running music plug-in asked to show itself).
TEST_F(PaneScreen, TheTooltipBoxLetsThePointerOnToTheNextButton) {
    ASSERT_NO_FATAL_FAILURE(startOwnCamera());
    shell::MainForm& form = client->MainForm;
    video::VideoChat& video = client->video;
    platform.lobby.windows.insert(QStringLiteral("tolvanebox"));
    QWidget* window = ui::qt::windowOf(form);
    ASSERT_TRUE(window && window->windowHandle());
    QWindow* handle = window->windowHandle();
    const auto inWindow = [&](const ui::Control& c) {
        QWidget* parent = c.isWindowed() ? ui::qt::widgetOf(c)->parentWidget() : ui::qt::widgetOf(*c.Container());
        return QRect(parent->mapTo(window, c.pixelRect().topLeft()), c.pixelRect().size());
    };
    const auto photos = [&] {
        return QDir(platform.programFolder.path() + QStringLiteral("/photo")).entryList(QDir::Files).size();
    };

    QTest::mouseMove(handle, inWindow(form.ImCmd[1]).center());
    ASSERT_TRUE(video.g_bImCmdHover[1]) << "the pointer reaches the zoom button";
    const struct {
        int button;
        const char* tipBefore; // the box over it, left by the button before
        int hoverIcon;
    } steps[] = {{2, "放大", 856}, {3, "拍照", 857}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.button);
        const int i = step.button;
        ASSERT_TRUE(form.Tiplbl.Visible());
        ASSERT_EQ(form.Tiplbl.Text(), QString::fromUtf8(step.tipBefore));
        // Where the box covers the next button.
        const QRect covered = inWindow(form.Tiplbl) & inWindow(form.ImCmd[i]);
        ASSERT_FALSE(covered.isEmpty()) << "the box lies over the next button";
        const QPoint at = covered.center();
        QTest::mouseMove(handle, at);
        EXPECT_TRUE(video.g_bImCmdHover[i]) << "the button under the box lights";
        EXPECT_EQ(form.ImCmd[i].picture().resourceId(), step.hoverIcon);
        if (i == 2) {
            // The strip with the lit photo button and its box over the music button, twice as large.
            const QImage shot = window->grab().toImage();
            const QImage strip = shot.copy(inWindow(form.PicLocal[0]).adjusted(-10, -10, 60, 30) & shot.rect());
            save(strip.scaled(strip.size() * 2), QStringLiteral("video_own_strip_photo_lit.png"));
            const qsizetype before = photos();
            QTest::mouseClick(handle, Qt::LeftButton, {}, at);
            EXPECT_EQ(photos(), before + 1) << "the click takes a photo";
        } else {
            platform.lobby.calls.clear();
            QTest::mouseClick(handle, Qt::LeftButton, {}, at);
            EXPECT_EQ(platform.lobby.posted(), std::vector<std::uint32_t>{0x46F}) << "the music plug-in is asked up";
        }
    }
    form.ocumo1->StopCapture();
}

} // namespace
