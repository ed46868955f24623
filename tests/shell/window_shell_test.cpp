#include "client/client.h"
#include "shell/pictures.h"
#include "support/fakes.h"
#include "support/screen.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class WindowShellTest : public ::testing::Test {
protected:
    fakes::FakePlatform platform;
    Client client{platform.services()};
    shell::MainForm& form = client.MainForm;

    // Which of the three pictures (1 normal, 2 hover, 3 pressed) element 0 shows; 0 none of them.
    static int shown(const ui::ControlArray<ui::Image>& button) {
        for (int i = 1; i <= 3; ++i)
            if (button[0].picture().image() == button[i].picture().image()) return i;
        return 0;
    }
};

// --- Frame ---------------------------------------------------------------------------

struct FrameCase {
    double width, height;
    double closeLeft, minLeft, stripWidth;
};

class FrameGeometryTest : public WindowShellTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(FrameGeometryTest, ButtonsStripAndCaptionFollowTheWindowWidth) {
    const FrameCase& c = GetParam();
    form.Move(0, 0, c.width, c.height);
    form.PaintSkinFrame();
    EXPECT_DOUBLE_EQ(form.ImgClose[0].Left(), c.closeLeft);
    EXPECT_DOUBLE_EQ(form.ImgMin[0].Left(), c.minLeft);
    EXPECT_DOUBLE_EQ(form.ImgClose[0].Top(), 25);
    EXPECT_DOUBLE_EQ(form.ImgMin[0].Top(), 25);
    EXPECT_EQ(QRectF(form.LbMove.Left(), form.LbMove.Top(), form.LbMove.Width(), form.LbMove.Height()),
              QRectF(290, 0, c.stripWidth, 240 + 50));
    EXPECT_EQ(QPointF(form.lcaption.Left(), form.lcaption.Top()), QPointF(300, 25));
    EXPECT_EQ(form.lcaption.ForeColor(), ui::rgb(255, 255, 255));
    EXPECT_EQ(QRectF(form.ImgIcon.Left(), form.ImgIcon.Top(), form.ImgIcon.Width(), form.ImgIcon.Height()),
              QRectF(50, 50, 240, 240));
    EXPECT_TRUE(form.ImgIcon.Stretch());
    EXPECT_EQ(form.ImgIcon.picture().image(), form.Icon().image());
    EXPECT_EQ(shown(form.ImgClose), 1);
    EXPECT_EQ(shown(form.ImgMin), 1);

    // The eight parts of the skin: the corners unscaled, the edges stretched along.
    const QImage& surface = form.surfaceImage();
    const QImage skin = shell::designPicture("skin").convertToFormat(surface.format());
    const int w = static_cast<int>(c.width / 15), h = static_cast<int>(c.height / 15);
    ASSERT_EQ(surface.size(), QSize(w, h));
    struct Spot {
        QPoint window, skin;
    };
    for (const Spot& s : {Spot{{0, 0}, {0, 0}}, Spot{{w - 1, 0}, {45, 0}}, Spot{{w / 2, 10}, {12, 10}},
                          Spot{{3, 20}, {3, 20}}, Spot{{w - 3, 20}, {43, 20}}, Spot{{0, h - 1}, {0, 219}},
                          Spot{{w / 2, h - 4}, {12, 216}}, Spot{{w - 1, h - 1}, {45, 219}}})
        EXPECT_EQ(surface.pixel(s.window), skin.pixel(s.skin)) << s.window.x() << "," << s.window.y();
}

INSTANTIATE_TEST_SUITE_P(Widths, FrameGeometryTest,
                         ::testing::Values(FrameCase{15600, 11940, 15290, 15020, 14730},
                                           FrameCase{12000, 9000, 11690, 11420, 11130}),
                         [](const auto& info) { return "Width" + std::to_string(static_cast<int>(info.param.width)); });

// --- Title buttons -------------------------------------------------------------------

TEST_F(WindowShellTest, HoverIsSetOncePerVisitAndPressedWhileTheButtonIsDown) {
    form.PaintSkinFrame();
    form.m_bTitleButtonsIdle = -1;
    struct Step {
        const char* what;
        std::function<void()> act;
        int close, minimise, idle;
    };
    const Step steps[] = {
        {"over close", [&] { form.ImgClose[0].fireMouseMove(0, 0, 10, 10); }, 2, 1, 0},
        {"over minimise, flag already 0", [&] { form.ImgMin[0].fireMouseMove(0, 0, 10, 10); }, 2, 1, 0},
        {"press minimise", [&] { form.ImgMin[0].fireMouseDown(1, 0, 10, 10); }, 2, 3, 0},
        {"release minimise", [&] { form.ImgMin[0].fireMouseUp(1, 0, 10, 10); }, 2, 2, 0},
        {"over the strip", [&] { form.LbMove.fireMouseMove(0, 0, 10, 10); }, 1, 1, -1},
        {"over a hidden element", [&] { form.ImgClose[2].fireMouseMove(0, 0, 1, 1); }, 1, 1, -1},
        {"press a hidden element", [&] { form.ImgMin[3].fireMouseDown(1, 0, 1, 1); }, 1, 1, -1},
        {"over minimise again", [&] { form.ImgMin[0].fireMouseMove(0, 0, 10, 10); }, 1, 2, 0},
        {"the window's own restore", [&] { form.RestoreTitleButtons(); }, 1, 1, -1},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(shown(form.ImgClose), s.close) << s.what;
        EXPECT_EQ(shown(form.ImgMin), s.minimise) << s.what;
        EXPECT_EQ(form.m_bTitleButtonsIdle, s.idle) << s.what;
    }
    EXPECT_EQ(form.LbMove.MousePointer(), ui::kPointerArrow);
}

TEST_F(WindowShellTest, CloseActsAsTheExitButtonAndMinimiseMinimises) {
    std::vector<int> tableButtonClicks;
    form.AnNiu.Click = [&](int index) { tableButtonClicks.push_back(index); };
    form.ImgClose[1].fireClick();
    form.ImgMin[2].fireClick();
    EXPECT_TRUE(tableButtonClicks.empty());
    EXPECT_EQ(form.WindowState(), 0);
    form.ImgClose[0].fireClick();
    EXPECT_EQ(tableButtonClicks, std::vector<int>{8});
    form.ImgMin[0].fireClick();
    EXPECT_EQ(form.WindowState(), 1);
}

TEST_F(WindowShellTest, TitleButtonsCarryTheHandPointerAndTheirTips) {
    for (const auto* button : {&form.ImgClose, &form.ImgMin}) {
        const ui::Image& e = (*button)[0];
        EXPECT_EQ(e.MousePointer(), ui::kPointerCustom);
        EXPECT_EQ(e.MouseIcon().image().size(), QSize(32, 32));
        EXPECT_EQ(e.mouseIconHotSpot(), QPoint(12, 4));
        EXPECT_EQ(e.Width(), 240);
        for (int i = 1; i <= 3; ++i) EXPECT_FALSE((*button)[i].Visible());
    }
    EXPECT_EQ(form.ImgClose[0].ToolTipText(), "关闭");
    EXPECT_EQ(form.ImgMin[0].ToolTipText(), "最小化");
}

// --- Drag strip ----------------------------------------------------------------------

TEST_F(WindowShellTest, LeftButtonOnTheStripHidesTheFloatingWindowsThenMovesTheWindow) {
    QStringList hidden;
    const char* names[] = {"Talk", "huifu", "Score", "Hero", "VosSet"};
    for (int i = 0; i < shell::MainForm::FloatingWindowCount; ++i)
        form.hideFloatingWindow[i] = [&hidden, name = names[i]] { hidden << name; };

    form.LbMove.fireMouseDown(ui::kRightButton, 0, 5, 5);
    EXPECT_TRUE(hidden.isEmpty());
    EXPECT_EQ(form.systemMoves(), 0);

    form.LbMove.fireMouseDown(ui::kLeftButton, 0, 5, 5);
    EXPECT_EQ(hidden, (QStringList{"Talk", "huifu", "Score", "Hero", "VosSet"}));
    EXPECT_EQ(form.systemMoves(), 1);
    EXPECT_EQ(form.LbMove.MousePointer(), ui::kPointerSizeAll);
}

TEST_F(WindowShellTest, DragOnTheStripHidesTheChatWindows) {
    client.chat.Talk().Show();
    client.chat.huifu().Show();
    form.LbMove.fireMouseDown(ui::kLeftButton, 0, 5, 5);
    EXPECT_FALSE(client.chat.Talk().Visible());
    EXPECT_FALSE(client.chat.huifu().Visible());
    EXPECT_EQ(form.systemMoves(), 1);
}

// --- Web banners ---------------------------------------------------------------------

TEST_F(WindowShellTest, AdvertBannerShowsOverTheLogoUntilItFailsOnce) {
    form.Bird.Move(936, 680);
    form.WebBrowser1.Navigate("http://127.0.0.1:9/ad.html");
    form.WebBrowser1.DownloadComplete();
    EXPECT_EQ(form.M_Dom1, "http://127.0.0.1:9/ad.html");
    EXPECT_FALSE(form.M_Dom1_oncontextmenu());

    form.WebBrowser1.DocumentComplete("http://127.0.0.1:9/ad.html");
    EXPECT_TRUE(form.WebBrowser1.Visible());
    EXPECT_EQ(QPointF(form.WebBrowser1.Left(), form.WebBrowser1.Top()), QPointF(938, 682));

    form.WebBrowser1.NavigateError("http://127.0.0.1:9/ad.html", -1);
    EXPECT_FALSE(form.WebBrowser1.Visible());
    EXPECT_EQ(client.shell.g_bBannerFailed, -1);
    form.WebBrowser1.DocumentComplete("http://127.0.0.1:9/frame.html");
    EXPECT_FALSE(form.WebBrowser1.Visible()) << "a failed banner stays hidden for the run";
}

TEST_F(WindowShellTest, SeatChangePageHidesOnErrorWithoutFailingTheAdvert) {
    form.WebBrowser2.setVisible(true);
    form.WebBrowser2.Navigate("http://127.0.0.1:9/seat.html");
    form.WebBrowser2.DownloadComplete();
    EXPECT_EQ(form.M_Dom2, "http://127.0.0.1:9/seat.html");
    EXPECT_FALSE(form.M_Dom2_oncontextmenu());
    form.WebBrowser2.NavigateError("http://127.0.0.1:9/seat.html", -1);
    EXPECT_FALSE(form.WebBrowser2.Visible());
    EXPECT_EQ(client.shell.g_bBannerFailed, 0);
}

// --- Is_File_Exist ---------------------------------------------------------------------

TEST_F(WindowShellTest, FileExistsOnlyWhenTheStoredNameMatchesInCase) {
    QTemporaryDir dir;
    for (const char* name : {"vidiosetting.ini", "Tolvane.exe"}) {
        QFile f(dir.path() + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    struct Case {
        const char* spec;
        const char* fileName;
        bool expected;
    };
    const Case cases[] = {
        {"vidiosetting.ini", "vidiosetting.ini", true},
        {"VIDIOSETTING.INI", "vidiosetting.ini", true}, // found without regard to case, stored name equal
        {"tolvane.exe", "tolvane.exe", false},          // stored as Tolvane.exe
        {"Tolvane.exe", "Tolvane.exe", true},
        {"missing.ini", "missing.ini", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(form.Is_File_Exist(dir.path() + "/" + c.spec, c.fileName), c.expected) << c.spec << " " << c.fileName;

    // Beside a name differing only in case (sorted first), the exact name is found.
    QFile upper(dir.path() + "/VIDIOSETTING.INI");
    ASSERT_TRUE(upper.open(QIODevice::WriteOnly));
    EXPECT_TRUE(form.Is_File_Exist(dir.path() + "/vidiosetting.ini", "vidiosetting.ini"));
    EXPECT_TRUE(form.Is_File_Exist(dir.path() + "/VIDIOSETTING.INI", "VIDIOSETTING.INI"));
    EXPECT_TRUE(form.Is_File_Exist(dir.path() + "/Vidiosetting.ini", "VIDIOSETTING.INI")); // no exact name: the first
}

// --- Window design ---------------------------------------------------------------------

TEST_F(WindowShellTest, DesignPicturesAreInPlace) {
    std::vector<std::pair<QString, const ui::Picture*>> pictured = {
        {"Pic1", &form.Pic1.picture()},
        {"Pic2", &form.Pic2.picture()},
        {"Skin", &form.Skin.picture()},
        {"Operation(0)", &form.Operation[0].picture()},
        {"ZhiNan", &form.ZhiNan.picture()},
        {"Host", &form.Host.picture()},
        {"Time_Img", &form.Time_Img.picture()},
        {"OK(0)", &form.OK[0].picture()},
        {"Tavik", &form.Tavik.picture()},
        {"QX_Image", &form.QX_Image.picture()},
        {"Bank", &form.Bank.picture()},
        {"imgLocation", &form.imgLocation.picture()},
        {"imgBeishu", &form.imgBeishu.picture()},
        {"Imgwealth", &form.Imgwealth.picture()},
        {"Bird", &form.Bird.picture()},
        {"ImgShuffle", &form.ImgShuffle.picture()},
        {"ImgProp(0)", &form.ImgProp[0].picture()},
    };
    for (int i = 0; i <= 3; ++i) {
        pictured.push_back({QString("ImgClose(%1)").arg(i), &form.ImgClose[i].picture()});
        pictured.push_back({QString("ImgMin(%1)").arg(i), &form.ImgMin[i].picture()});
        pictured.push_back({QString("PicLocal(%1)").arg(i), &form.PicLocal[i].picture()});
    }
    for (int k = 1; k <= 3; ++k) {
        pictured.push_back({QString("ImgKuang(%1)").arg(k), &form.ImgKuang[k].picture()});
        pictured.push_back({QString("ImgShow(%1)").arg(k), &form.ImgShow[k].picture()});
    }
    for (int i = 0; i <= 15; ++i) pictured.push_back({QString("ImCmd(%1)").arg(i), &form.ImCmd[i].picture()});
    for (const auto& [name, picture] : pictured) EXPECT_FALSE(picture->isNull()) << name.toStdString();

    EXPECT_EQ(form.Skin.picture().image().size(), QSize(46, 220));
    EXPECT_EQ(form.Bank.picture().resourceId(), shell::PicId_BankNormal);
    EXPECT_EQ(form.ImCmd[0].picture().resourceId(), shell::PicId_AlbumNormal);
    EXPECT_EQ(form.ImCmd[7].picture().resourceId(), 858);
    // The pane buttons sit in their strips.
    for (int i = 0; i <= 15; ++i) EXPECT_EQ(form.ImCmd[i].Container(), &form.PicLocal[i / 4]) << i;
}

// Each control's design place (pixels of its container; the title band in twips), whether it
// starts shown and, for a picture, whether it stretches: a picture without stretch takes its
// picture's size when one is loaded, so a wrong flag changes what the table shows.
TEST_F(WindowShellTest, ControlsStartAtTheirDesignPlaces) {
    enum Fit { kNotAPicture, kOwnSize, kStretch };
    struct Row {
        const char* name;
        const ui::Control& control;
        double left, top, width, height;
        bool visible;
        Fit fit;
    };
    const Row rows[] = {
        {"Skin", form.Skin, 166 * 15, 52 * 15, 46 * 15, 220 * 15, false, kOwnSize},
        {"ImgIcon", form.ImgIcon, 270 * 15, 116 * 15, 25 * 15, 17 * 15, true, kOwnSize},
        {"lcaption", form.lcaption, 270 * 15, 92 * 15, 120 * 15, 14 * 15, true, kNotAPicture},
        {"LbMove", form.LbMove, 5 * 15, 0, 209 * 15, 23 * 15, true, kNotAPicture},
        {"ImgClose(0)", form.ImgClose[0], 238 * 15, 216 * 15, 240, 240, true, kOwnSize},
        {"ImgMin(0)", form.ImgMin[0], 238 * 15, 234 * 15, 240, 240, true, kOwnSize},
        {"MJ_Image(0)", form.MJ_Image[0], 136, 120, 41, 57, false, kStretch},
        {"Operation(0)", form.Operation[0], 312, 304, 65, 33, true, kStretch},
        {"Chi(0)", form.Chi[0], 504, 256, 25, 25, false, kStretch},
        {"Chi(5)", form.Chi[5], 528, 304, 25, 25, false, kStretch},
        {"Gang(0)", form.Gang[0], 600, 328, 33, 25, false, kStretch},
        {"Gang(4)", form.Gang[4], 600, 232, 33, 25, false, kStretch},
        {"ZhiNan", form.ZhiNan, 16, 112, 81, 79, false, kStretch},
        {"Host", form.Host, 16, 192, 71, 25, false, kOwnSize},
        {"Zhuang", form.Zhuang, 56, 192, 25, 25, false, kNotAPicture},
        {"Sai_Image(0)", form.Sai_Image[0], 48, 272, 20, 20, false, kOwnSize},
        {"Sai_Image(1)", form.Sai_Image[1], 96, 272, 20, 20, false, kOwnSize},
        {"SZ_Image(0)", form.SZ_Image[0], 16, 48, 30, 30, false, kStretch},
        {"imgsezi(1)", form.imgsezi[1], 92, 472, 24, 24, false, kOwnSize},
        {"Time_Img", form.Time_Img, 205, 235, 81, 38, false, kStretch},
        {"Number", form.Number, 250, 240, 24, 24, false, kNotAPicture},
        {"Speak(2)", form.Speak[2], 520, 40, 81, 81, false, kStretch},
        {"Words", form.Words, 360, 56, 49, 49, true, kStretch},
        {"tsSpeak(1)", form.tsSpeak[1], 440, 352, 81, 85, false, kStretch},
        {"imgKoupai(1)", form.imgKoupai[1], 518, 500, 87, 31, false, kOwnSize},
        {"Tou(0)", form.Tou[0], 5, 15, 70, 62, true, kStretch},
        {"Level(0)", form.Level[0], 160, 56, 161, 17, true, kNotAPicture},
        {"OK(0)", form.OK[0], 348, 162, 45, 61, false, kStretch},
        {"AnNiu(0)", form.AnNiu[0], 328, 296, 49, 25, true, kOwnSize},
        {"Tavik", form.Tavik, 862, 108, 100, 105, true, kOwnSize},
        {"QX_Image", form.QX_Image, 250, 158, 41, 57, false, kStretch},
        {"Bank", form.Bank, 648, 552, 54, 29, true, kStretch},
        {"imgword2", form.imgword2, 628, 673, 57, 13, true, kOwnSize},
        {"lbwealth", form.lbwealth, 128, 530, 60, 28, false, kNotAPicture},
        {"lbfont(2)", form.lbfont[2], 416, 216, 179, 27, false, kNotAPicture},
        {"Sysmsg(1)", form.Sysmsg[1], 312, 712, 281, 14, true, kNotAPicture},
        {"Bird", form.Bird, 935, 680, 82, 80, true, kStretch},
        {"LblShuffle", form.LblShuffle, 168, 568, 185, 25, false, kNotAPicture},
        {"ImgProp(0)", form.ImgProp[0], 264, 480, 75, 35, false, kOwnSize},
        {"ImgKuang(3)", form.ImgKuang[3], 688, 8, 126, 105, true, kStretch},
        {"ImCmd(2)", form.ImCmd[2], 136.0 / 3, 0, 16, 14, true, kOwnSize},
        {"ImCmd(7)", form.ImCmd[7], 104, 0, 16, 14, true, kOwnSize},
        {"ImgShow(2)", form.ImgShow[2], 408, 104, 16, 14, true, kStretch},
        {"Tiplbl", form.Tiplbl, 376, 584, 54, 14, false, kNotAPicture},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(QRectF(r.control.Left(), r.control.Top(), r.control.Width(), r.control.Height()),
                  QRectF(r.left, r.top, r.width, r.height));
        EXPECT_EQ(r.control.Visible(), r.visible);
        const auto* image = dynamic_cast<const ui::Image*>(&r.control);
        ASSERT_EQ(image != nullptr, r.fit != kNotAPicture);
        if (image) { EXPECT_EQ(image->Stretch(), r.fit == kStretch); }
    }
}

// --- Screen --------------------------------------------------------------------------

using MainWindowScreen = support::ScreenTest;

TEST_F(MainWindowScreen, MainWindowAsLaidOutAtStart) {
    open();
    frameLargeScreen();
    // Showing the window runs the start-up: a line that connects nowhere.
    show(QStringLiteral("demo$token$127.0.0.1$2000$Room$3$"));
    const QImage shot = grab(client->MainForm);
    EXPECT_EQ(shot.size(), QSize(1040, 796));
    save(shot, QStringLiteral("main_window.png"));
}

} // namespace
