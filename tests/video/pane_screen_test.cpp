// The video panes on real windows: the own camera with its strip and tooltip box,
// the three remote panes showing the test pattern with hover icons on their
// buttons, one pane closed to its reopen icon, and the player information over a
// remote pane.
#include "ocumo/frame_sources.h"
#include "support/screen.h"
#include "support/video_fakes.h"

#include <gtest/gtest.h>

namespace {

class PaneScreen : public support::ScreenTest {};

TEST_F(PaneScreen, PanesWithHoverIconsAndPlayerInformation) {
    start(support::sampleCommandLine(QStringLiteral("ann")));
    qputenv(OcumoShow::kCameraVariable, OcumoShow::kTestPatternName);
    seatThroughFrames(support::sampleProfiles());
    qunsetenv(OcumoShow::kCameraVariable);
    shell::MainForm& form = client->MainForm;
    video::VideoChat& video = client->video;
    ASSERT_EQ(video.g_bCameraOn, -1);
    platform.timers.advance(2000);
    ASSERT_FALSE(video.g_byLocalFrame.isEmpty());
    video.SetLocalVideo(video.g_bCameraOn, 0); // as a deal shows the own pane
    ASSERT_TRUE(form.ocumo1.Visible() && form.PicLocal[0].Visible());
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

} // namespace
