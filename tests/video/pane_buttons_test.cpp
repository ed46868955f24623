// The video panes' buttons on a laid-out table: closing and reopening a remote
// pane, the hover icons and the own pane's tooltip box, the player information
// over a remote pane. The remote panes are the library's real display controls.
#include "client/client.h"
#include "shell/pictures.h"
#include "support/fakes.h"
#include "support/laid_out_table.h"
#include "support/screen.h"
#include "support/video_fakes.h"
#include "ui/toolkit.h"
#include "video/zoom_window.h"

#include <gtest/gtest.h>

namespace {

class PaneButtons : public testing::Test {
protected:
    PaneButtons() { support::layOutTable(client); }

    // Remote pane k shown by a first frame from slot k.
    void showPane(int k) {
        transport->ids[k] = client.table.Players[k].Name;
        transport->states[k] = 15;
        form.P2PSocket1_DataArrival(k, QByteArray("not a picture"));
        ASSERT_TRUE(form.vshow1[k].Visible());
        plugin->reports.clear();
    }
    bool paneShows(int k) const {
        return form.vshow1[k].Visible() && form.ImgKuang[k].Visible() && form.PicLocal[k].Visible();
    }
    int icon(int i) const { return form.ImCmd[i].picture().resourceId(); }

    fakes::FakePlatform platform;
    Client client{platform.services()};
    video::VideoChat& video = client.video;
    shell::MainForm& form = client.MainForm;
    fakes::VideoFakes recorders{client};
    fakes::RecordingTransport* transport = recorders.transport;
    fakes::PaneReports* plugin = recorders.plugin;
};

// Closing a pane hides picture, frame and strip and shows the reopen icon; a second
// close changes nothing and tells the plug-in nothing. Reopening brings the pane back,
// refreshes it and leaves the reopen icon; frames reach it again.
TEST_F(PaneButtons, CloseOnceAndReopen) {
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        showPane(k);
        form.ImCmd_Click(4 * k);
        form.ImCmd_Click(4 * k);
        EXPECT_EQ(plugin->reports, QStringList{QStringLiteral("hidden %1").arg(k)});
        EXPECT_TRUE(video.g_bPaneClosed[k]);
        EXPECT_FALSE(form.vshow1[k].Visible() || form.ImgKuang[k].Visible() || form.PicLocal[k].Visible());
        EXPECT_TRUE(form.ImgShow[k].Visible());

        form.P2PSocket1_DataArrival(k, QByteArray("while closed"));
        EXPECT_FALSE(form.vshow1[k].Visible()) << "a closed pane shows no frame";

        form.ImgShow_Click(k);
        EXPECT_EQ(plugin->reports.last(), QStringLiteral("shown %1").arg(k));
        EXPECT_FALSE(video.g_bPaneClosed[k]);
        EXPECT_TRUE(paneShows(k));
        EXPECT_TRUE(form.ImgShow[k].Visible()) << "reopening leaves the icon";
        EXPECT_TRUE((k == 1 ? form.Timer_Vshow1 : k == 2 ? form.Timer_Vshow2 : form.Timer_Vshow3).Enabled());
        platform.timers.advance(30);
        plugin->reports.clear();
    }
}

// The zoom button of each pane opens its window and closes it again. Closing a remote
// pane hides its open window (loaded, with its size); reopening the pane does not show it.
TEST_F(PaneButtons, ZoomButtonAndClosingAPaneWithItsWindowOpen) {
    const auto zoomShows = [&](int k) {
        const video::ZoomWindowForm* w = video.ZoomWindow(k).peek();
        return w && w->Visible();
    };
    for (int k = 0; k <= 3; ++k) {
        SCOPED_TRACE(k);
        form.ImCmd_Click(4 * k + 1);
        EXPECT_TRUE(zoomShows(k));
        form.ImCmd_Click(4 * k + 1);
        EXPECT_FALSE(zoomShows(k));
    }
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        showPane(k);
        form.ImCmd_Click(4 * k + 1);
        form.ImCmd_Click(4 * k);
        ASSERT_NE(video.ZoomWindow(k).peek(), nullptr) << "hidden, not unloaded";
        EXPECT_FALSE(zoomShows(k));
        form.ImgShow_Click(k);
        EXPECT_TRUE(paneShows(k));
        EXPECT_FALSE(zoomShows(k));
    }
}

// Without the plug-in loaded, closing and reopening report nothing; the add-friend
// buttons and indices outside the panes do nothing.
TEST_F(PaneButtons, QuietButtons) {
    showPane(2);
    client.props.Prop_GameDllState = 0;
    form.ImCmd_Click(8);
    form.ImgShow_Click(2);
    EXPECT_TRUE(plugin->reports.isEmpty());
    for (const int i : {7, 11, 15, 16, -1}) form.ImCmd_Click(i);
    form.ImgShow_Click(0);
    form.ImgShow_Click(4);
    EXPECT_TRUE(paneShows(2));
    EXPECT_TRUE(platform.launcher.urls.isEmpty() && platform.launcher.programs.empty());
    EXPECT_EQ(form.Sysmsg[0].ListCount(), 0);
}

// A pane whose picture a reset hid while its strip stayed closes all the same (no
// report: nothing was shown) and a reopen before any frame refreshes nothing.
TEST_F(PaneButtons, ClosingAPaneWithoutAPicture) {
    form.PicLocal[3].setVisible(true);
    form.ImgKuang[3].setVisible(true);
    form.ImCmd_Click(12);
    EXPECT_TRUE(plugin->reports.isEmpty());
    EXPECT_FALSE(form.PicLocal[3].Visible() || form.ImgKuang[3].Visible() || form.vshow1[3].Visible());
    form.ImgShow_Click(3);
    EXPECT_TRUE(form.Timer_Vshow3.Enabled());
    // The display refuses an empty frame with error 9: the refresh does not feed one.
    EXPECT_NO_THROW(video.RefreshPane(3));
    EXPECT_FALSE(form.Timer_Vshow3.Enabled());
}

// Hovering gives a button its hover icon once; moving on keeps it until the pointer
// reaches a strip, which gives every marked button its normal icon back.
TEST_F(PaneButtons, HoverIconsLastUntilAStrip) {
    const int normal[4] = {shell::PicId_AlbumNormal, 851, 852, 853};
    const int hover[4] = {shell::PicId_AlbumHover, 855, 856, 857};
    const int remoteNormal[4] = {850, 851, 852, 858};
    const int remoteHover[4] = {854, 855, 856, 859};
    for (int i = 0; i <= 15; ++i) {
        const int b = i % 4;
        EXPECT_EQ(icon(i), i < 4 ? normal[b] : remoteNormal[b]) << i;
        form.ImCmd_MouseMove(i, 0, 0, 1, 1);
        EXPECT_EQ(icon(i), i < 4 ? hover[b] : remoteHover[b]) << i;
        EXPECT_TRUE(video.g_bImCmdHover[i]);
    }
    // Leaving a button straight onto the table hides the tip but keeps the icons.
    client.video.g_bCameraOn = -1;
    form.Pic1_MouseMove(0, 0, 500, 500);
    EXPECT_FALSE(form.Tiplbl.Visible());
    EXPECT_EQ(icon(0), shell::PicId_AlbumHover);

    form.ImCmd_MouseMove(3, 0, 0, 1, 1);
    form.PicLocal_MouseMove(2, 0, 0, 1, 1);
    EXPECT_FALSE(form.Tiplbl.Visible());
    for (int i = 0; i <= 15; ++i) {
        EXPECT_EQ(icon(i), i < 4 ? normal[i % 4] : remoteNormal[i % 4]) << i;
        EXPECT_FALSE(video.g_bImCmdHover[i]);
    }
}

// Pane 0's buttons place the tooltip box just right of themselves at every move, on
// the large screen and the small one, inside the table; the other panes' buttons never
// show it.
TEST_F(PaneButtons, TooltipBoxBesideTheOwnButtons) {
    struct Tip {
        const char* text;
        double width;
    };
    const Tip tips[4] = {{"像册", 28}, {"放大", 28}, {"拍照", 28}, {"音乐盒子", 54}};
    for (const float scale : {1.0f, 0.78125f}) {
        SCOPED_TRACE(scale);
        client.shell.g_fScaleX = client.shell.g_fScaleY = scale;
        const ui::PictureBox& strip = form.PicLocal[0];
        for (int i : {0, 1, 2, 3, 1}) {
            form.ImCmd_MouseMove(i, 0, 0, 1, 1);
            const ui::TextBox& tip = form.Tiplbl;
            EXPECT_EQ(tip.Text(), QString::fromUtf8(tips[i].text));
            EXPECT_DOUBLE_EQ(tip.Width(), tips[i].width * scale);
            EXPECT_DOUBLE_EQ(tip.Left(), strip.Left() + form.ImCmd[i].Left() + form.ImCmd[i].Width());
            EXPECT_DOUBLE_EQ(tip.Top(), strip.Top() + 10 * scale);
            EXPECT_TRUE(tip.Visible());
        }
        form.PicLocal_MouseMove(0, 0, 0, 1, 1);
        for (int i = 4; i <= 15; ++i) form.ImCmd_MouseMove(i, 0, 0, 1, 1);
        EXPECT_FALSE(form.Tiplbl.Visible());
        form.PicLocal_MouseMove(1, 0, 0, 1, 1);
    }
    // Under a running camera the strip ends just above the table's edge: the box stays on the table.
    client.shell.g_fScaleX = client.shell.g_fScaleY = 1.0f;
    form.PicLocal[0].setTop(749);
    form.ImCmd_MouseMove(3, 0, 0, 1, 1);
    EXPECT_DOUBLE_EQ(form.Tiplbl.Top() + form.Tiplbl.Height(), form.Pic1.ScaleHeight());
}

// The information window over remote pane k: 0.14 of the main window down, the left
// edge, a third and two thirds across (the product rounded half to even, then \ 3);
// nothing for an empty seat or while the window shows.
TEST_F(PaneButtons, PlayerInformationOverARemotePane) {
    form.Move(1005, 2010, 15001, 11940);
    form.Pic1.Move(120, 300, 14761, 11520);
    client.shell.Users[1].Nickname = QStringLiteral("安妮");
    client.shell.Users[1].Sex = 0;
    client.shell.Users[1].Location = QStringLiteral("杭州");
    client.shell.Users[1].Points = 1200;
    client.shell.Users[1].Credit = 98;
    client.shell.Users[1].LoginCount = 31;
    client.shell.Users[1].DropCount = 2;
    client.shell.Users[1].Wins = 17;
    client.shell.Users[1].Losses = 12;
    for (int k = 2; k <= 3; ++k) client.shell.Users[k].Nickname = QStringLiteral("player%1").arg(k);
    results::InformationForm& info = client.results.Information();
    // (k - 1) * 15001 = 0, 15001, 30002: \ 3 gives 0, 5000, 10000.
    const double lefts[4] = {0, 0, 5000, 10000};
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        form.vshow1[k].MouseMove(0, 0, 10, 10); // the display control raises the move
        ASSERT_TRUE(info.Visible());
        EXPECT_DOUBLE_EQ(info.Top(), 300 + 2010 + 0.14 * 11940);
        EXPECT_DOUBLE_EQ(info.Left(), 120 + 1005 + lefts[k]);
        EXPECT_EQ(info.Inf[0].Caption(), client.shell.Users[k].Nickname);
        info.setVisible(false);
    }
    form.vshow1[1].MouseMove(0, 0, 10, 10);
    const QStringList values = {"安妮", "女", "杭州", "1200", "98", "31", "2", "17", "12"};
    for (int i = 0; i <= 8; ++i) EXPECT_EQ(info.Inf[i].Caption(), values[i]) << i;

    // While it shows, another pane changes nothing.
    form.vshow1[3].MouseMove(0, 0, 10, 10);
    EXPECT_EQ(info.Inf[0].Caption(), QStringLiteral("安妮"));
    EXPECT_DOUBLE_EQ(info.Left(), 120 + 1005);
    info.setVisible(false);
    client.shell.Users[2].Nickname.clear();
    form.vshow1[2].MouseMove(0, 0, 10, 10);
    EXPECT_FALSE(info.Visible()) << "nobody at position 2";
}

// Pictures given to the pane buttons, in the order they changed.
class PictureOrder : public ui::ViewFactory {
    struct Observer : ui::FormObserver {
        explicit Observer(QList<int>& log) : log(log) {}
        void formChanged(ui::Aspect) override {}
        void controlChanged(ui::Control& c, ui::Aspect what) override {
            if (what == ui::Aspect::Picture && c.Name() == QStringLiteral("ImCmd")) log << c.Index();
        }
        void controlAdded(ui::Control&) override {}
        void controlRemoved(ui::Control&) override {}
        void startSystemMove() override {}
        QList<int>& log;
    };

public:
    std::unique_ptr<ui::FormObserver> realise(ui::Form&) override { return std::make_unique<Observer>(log); }
    QList<int> log;
};

// A move over a strip restores the marked buttons in a fixed order: 0; 1 to 3; 4 to
// 6; 8 to 10; 12 to 14; then the add-friend buttons 7, 11, 15.
TEST(PaneButtonsOrder, HoverIconsAreRestoredInTheirOrder) {
    fakes::FakePlatform platform;
    PictureOrder views;
    platform::Services services = platform.services();
    services.views = &views;
    Client client(services);
    client.shell.Command = support::sampleCommandLine(QStringLiteral("ann"));
    client.MainForm.Show();
    ASSERT_FALSE(platform.terminator.ended);
    for (const int i : {15, 7, 3, 12, 0, 9, 4, 11, 1, 14, 2, 5, 10, 8, 13, 6})
        client.MainForm.ImCmd_MouseMove(i, 0, 0, 1, 1);
    views.log.clear();
    client.MainForm.PicLocal_MouseMove(0, 0, 0, 1, 1);
    EXPECT_EQ(views.log, (QList<int>{0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 12, 13, 14, 7, 11, 15}));
}

} // namespace
