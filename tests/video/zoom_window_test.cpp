// The zoom windows' geometry: the three sizes with their display control,
// buttons and backgrounds on both screens, the placement relative to the main
// window, the buttons at the ends of the size range, opening and closing by the
// pane's zoom button, and dragging by the body.
#include "client/client.h"
#include "support/fakes.h"
#include "support/laid_out_table.h"
#include "video/zoom_window.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using video::ZoomWindowForm;

constexpr double kSmallScreen = 0.78125;
enum Button { kClose = 0, kEnlarge = 1, kShrink = 2 };

class ZoomFixture {
protected:
    ZoomFixture() { support::layOutTable(client); }

    // The screen's scale factors, and a main window of that screen's size.
    void useScale(double s) {
        client.shell.g_fScaleX = client.shell.g_fScaleY = static_cast<float>(s);
        form.Move(1800, 900, 15600 * s, 11940 * s);
    }
    ZoomWindowForm* window(int k) { return video.ZoomWindow(k).peek(); }
    void click(int k, Button b) { window(k)->ImgCmd[b].fireClick(); }

    fakes::FakePlatform platform;
    Client client{platform.services()};
    video::VideoChat& video = client.video;
    shell::MainForm& form = client.MainForm;
};

// --- The three sizes ---------------------------------------------------------------------

// A size as the window shows it, in design twips (before the scale factors).
struct Look {
    double width, height;
    std::array<double, 4> show; // Left, Top, Width, Height
    int picture;                // on a normal screen; a small screen's is 3 further
    double buttonWidth, buttonHeight;
    std::array<double, 3> buttonLefts;
    double buttonTop;
};

// Loaded: normal size, the buttons right to left from the display control's right
// edge, half a button apart.
const Look kNormalAtLoad = {4140, 3225, {150, 240, 3840, 2880}, 871, 225, 240, {3765, 3427.5, 3090}, 0};
// Stepped back to normal: the buttons at fixed Lefts.
const Look kNormalAfterStep = {4140, 3225, {150, 240, 3840, 2880}, 871, 225, 240, {3750, 3380, 3000}, 0};
// Small: 80 from the right edge, 60 apart, 30 down.
const Look kSmall = {2625, 2070, {110, 230, 2400, 1800}, 870, 150, 160, {2395, 2185, 1975}, 30};
// Large: 150 from the right edge, 60 apart, 80 down.
const Look kLarge = {6510, 5115, {240, 480, 6000, 4500}, 872, 337.5, 360, {6022.5, 5625, 5227.5}, 80};

struct SizeCase {
    const char* name;
    std::vector<Button> clicks;
    const Look* look;
};

class ZoomSizes : public ZoomFixture, public testing::TestWithParam<std::tuple<SizeCase, double>> {};

TEST_P(ZoomSizes, WindowDisplayButtonsAndBackgroundFollowTheSize) {
    const auto& [c, s] = GetParam();
    useScale(s);
    video.ToggleZoomWindow(2);
    ZoomWindowForm& w = *window(2);
    for (Button b : c.clicks) click(2, b);
    const Look& look = *c.look;

    EXPECT_EQ(w.Width(), look.width * s);
    EXPECT_EQ(w.Height(), look.height * s);
    EXPECT_EQ(w.vshow1.Left(), look.show[0] * s);
    EXPECT_EQ(w.vshow1.Top(), look.show[1] * s);
    EXPECT_EQ(w.vshow1.Width(), look.show[2] * s);
    EXPECT_EQ(w.vshow1.Height(), look.show[3] * s);
    const bool small = s < 1;
    EXPECT_EQ(w.PicSetOffset, small ? 3 : 0);
    EXPECT_EQ(w.picture().resourceId(), look.picture + (small ? 3 : 0));
    for (int i = 0; i <= 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(w.ImgCmd[i].Width(), look.buttonWidth * s);
        EXPECT_EQ(w.ImgCmd[i].Height(), look.buttonHeight * s);
        EXPECT_EQ(w.ImgCmd[i].Left(), look.buttonLefts[i] * s);
        EXPECT_EQ(w.ImgCmd[i].Top(), look.buttonTop * s);
    }
    // The background's pixels fill the window.
    EXPECT_EQ(w.picture().width(), std::round(look.width * s / 15));
    EXPECT_EQ(w.picture().height(), std::round(look.height * s / 15));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ZoomSizes,
    testing::Combine(testing::Values(SizeCase{"Loaded", {}, &kNormalAtLoad}, SizeCase{"Shrunk", {kShrink}, &kSmall},
                                     SizeCase{"Enlarged", {kEnlarge}, &kLarge},
                                     SizeCase{"ShrunkThenEnlarged", {kShrink, kEnlarge}, &kNormalAfterStep},
                                     SizeCase{"EnlargedThenShrunk", {kEnlarge, kShrink}, &kNormalAfterStep},
                                     SizeCase{
                                         "UpAndDownTwice", {kEnlarge, kShrink, kShrink, kEnlarge, kEnlarge}, &kLarge},
                                     SizeCase{"EnlargedAtLarge", {kEnlarge, kEnlarge}, &kLarge},
                                     SizeCase{"ShrunkAtSmall", {kShrink, kShrink}, &kSmall}),
                     testing::Values(1.0, kSmallScreen)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) < 1 ? "Small" : "Normal") +
               "Screen";
    });

class ZoomWindows : public ZoomFixture, public testing::Test {};

// One design, four windows: each knows its pane, caption and tooltips; every
// display control shows JPEG frames stretched over it.
TEST_F(ZoomWindows, EachWindowHasItsPaneCaptionAndTooltips) {
    struct Row {
        const char* name;
        const char* caption;
        std::array<const char*, 3> tips;
    };
    const Row rows[4] = {{"frm_Local", "Local", {"关闭", "放大", "缩小"}},
                         {"frm_Remote1", "Remote", {"", "", ""}},
                         {"frm_Remote2", "Form1", {"", "", ""}},
                         {"frm_Remote3", "Form1", {"", "", ""}}};
    for (int k = 0; k <= 3; ++k) {
        SCOPED_TRACE(k);
        video.ToggleZoomWindow(k);
        ZoomWindowForm& w = *window(k);
        EXPECT_EQ(w.Name(), QString::fromLatin1(rows[k].name));
        EXPECT_EQ(w.Caption(), QString::fromLatin1(rows[k].caption));
        EXPECT_EQ(w.pane(), k);
        EXPECT_EQ(w.BorderStyle(), 0);
        for (int i = 0; i <= 2; ++i) {
            EXPECT_EQ(w.ImgCmd[i].ToolTipText(), QString::fromUtf8(rows[k].tips[i]));
            EXPECT_EQ(w.ImgCmd[i].picture().resourceId(), 860 + i);
        }
        ASSERT_TRUE(w.vshow1.hasObject());
        EXPECT_TRUE(w.vshow1->AutoResize());
        EXPECT_TRUE(w.vshow1->userJPG());
    }
}

// --- Placement ---------------------------------------------------------------------------

struct Main {
    double left, top, width, height;
};
// A rule of the placement table: the window's Left and Top from the main window
// and the window's own Width and Height.
using Rule = std::function<std::array<double, 2>(const Main& m, double W, double H)>;

struct PlaceCase {
    int pane;
    Rule opening, stepped, large;
};

const Rule kLocalCentre = [](const Main& m, double W, double H) {
    return std::array{m.left + (m.width - W) / 2 - 0.2 * m.width, m.top + (m.height - H) / 2 + 0.2 * m.height};
};
const Rule kRemote3 = [](const Main& m, double W, double H) {
    return std::array{m.left + (m.width - W) / 2 + 0.25 * m.width, m.top + (m.height - H) / 2 - 0.2 * m.height};
};
const PlaceCase kPlaces[] = {
    {0, kLocalCentre, kLocalCentre,
     [](const Main& m, double, double H) {
         return std::array{m.left + 0.05 * m.width, m.top + m.height - H - 0.07 * m.height};
     }},
    {1,
     [](const Main& m, double W, double H) {
         return std::array{m.left + (m.width - W) / 2 - 0.25 * m.width, m.top + (m.height - H) / 2 - 0.2 * m.height};
     },
     [](const Main& m, double W, double H) {
         return std::array{m.left + (m.width - W) / 2 - 0.2 * m.width, m.top + (m.height - H) / 2 - 0.2 * m.height};
     },
     [](const Main& m, double, double) {
         return std::array{m.left + 0.05 * m.width, m.top + 0.07 * m.height};
     }},
    {2,
     [](const Main& m, double W, double H) {
         return std::array{m.left + (m.width - W) / 2, m.top + (m.height - H) / 2 - 0.2 * m.height};
     },
     [](const Main& m, double W, double H) {
         return std::array{m.left + (m.width - W) / 2 + 0.2 * m.width, m.top + (m.height - H) / 2 - 0.2 * m.height};
     },
     [](const Main& m, double W, double) {
         return std::array{m.left + m.width - W - 0.05 * m.width, m.top + 0.07 * m.height};
     }},
    // Right of the centre at every size, so that it never covers frm_Remote1.
    {3, kRemote3, kRemote3, kRemote3},
};

class ZoomPlacement : public ZoomFixture, public testing::TestWithParam<std::tuple<PlaceCase, double>> {
protected:
    void expectPlaced(const Rule& rule, const char* when) {
        SCOPED_TRACE(when);
        const ZoomWindowForm& w = *window(std::get<0>(GetParam()).pane);
        const Main m{form.Left(), form.Top(), form.Width(), form.Height()};
        const auto [left, top] = rule(m, w.Width(), w.Height());
        EXPECT_DOUBLE_EQ(w.Left(), left);
        EXPECT_DOUBLE_EQ(w.Top(), top);
    }
};

TEST_P(ZoomPlacement, EachRuleUsesTheMainWindowAndTheSizeItPlaces) {
    const auto& [c, s] = GetParam();
    useScale(s);
    video.ToggleZoomWindow(c.pane);
    expectPlaced(c.opening, "opened at normal size");
    click(c.pane, kShrink);
    expectPlaced(c.stepped, "shrunk to small");
    click(c.pane, kEnlarge);
    expectPlaced(c.stepped, "enlarged to normal");
    click(c.pane, kEnlarge);
    expectPlaced(c.large, "enlarged to large");
    // Hidden (as a closed pane hides it) and opened again over a moved main window:
    // still large, placed by the opening rule.
    video.HideZoomWindow(c.pane);
    EXPECT_FALSE(video.ZoomWindowVisible(c.pane));
    form.Move(300, 150, form.Width(), form.Height());
    video.ToggleZoomWindow(c.pane);
    EXPECT_EQ(window(c.pane)->size(), video::ZoomSize::Large);
    expectPlaced(c.opening, "opened again at large size");
}

INSTANTIATE_TEST_SUITE_P(Table, ZoomPlacement,
                         testing::Combine(testing::ValuesIn(kPlaces), testing::Values(1.0, kSmallScreen)),
                         [](const auto& info) {
                             return "Pane" + std::to_string(std::get<0>(info.param).pane) +
                                    (std::get<1>(info.param) < 1 ? "SmallScreen" : "NormalScreen");
                         });

// --- Buttons, toggling, dragging ---------------------------------------------------------

// At the ends of the range the size buttons do nothing: no geometry changes and
// the one-shot feed does not start again.
TEST_F(ZoomWindows, EnlargeAtLargeAndShrinkAtSmallDoNothing) {
    for (const auto& [to, again] : {std::pair{kEnlarge, kEnlarge}, std::pair{kShrink, kShrink}}) {
        SCOPED_TRACE(to);
        video.ToggleZoomWindow(1);
        click(1, to);
        platform.timers.advance(100);
        ASSERT_FALSE(form.Timer_Zoom.Enabled());
        video.g_iZoomPane = 7;
        ZoomWindowForm& w = *window(1);
        const QRectF before(w.Left(), w.Top(), w.Width(), w.Height());
        std::array<QRectF, 3> buttons;
        for (int i = 0; i <= 2; ++i)
            buttons[i] = QRectF(w.ImgCmd[i].Left(), w.ImgCmd[i].Top(), w.ImgCmd[i].Width(), w.ImgCmd[i].Height());
        const int picture = w.picture().resourceId();

        click(1, again);
        EXPECT_EQ(QRectF(w.Left(), w.Top(), w.Width(), w.Height()), before);
        for (int i = 0; i <= 2; ++i)
            EXPECT_EQ(QRectF(w.ImgCmd[i].Left(), w.ImgCmd[i].Top(), w.ImgCmd[i].Width(), w.ImgCmd[i].Height()),
                      buttons[i]);
        EXPECT_EQ(w.picture().resourceId(), picture);
        EXPECT_FALSE(form.Timer_Zoom.Enabled());
        EXPECT_EQ(video.g_iZoomPane, 7);
        video.ToggleZoomWindow(1);
    }
}

// The zoom button toggles: open (shown, on top, fed once soon), then closed (unloaded),
// then open again at normal size. The window's own close button unloads it too.
TEST_F(ZoomWindows, TheZoomButtonOpensAndClosesTheWindow) {
    video.ToggleZoomWindow(0);
    ASSERT_NE(window(0), nullptr);
    EXPECT_TRUE(window(0)->Visible());
    EXPECT_FALSE(window(0)->isModal());
    EXPECT_TRUE(window(0)->topMost());
    EXPECT_TRUE(video.ZoomWindowVisible(0));
    EXPECT_EQ(video.g_iZoomPane, 0);
    EXPECT_TRUE(form.Timer_Zoom.Enabled());
    click(0, kEnlarge);
    EXPECT_EQ(window(0)->size(), video::ZoomSize::Large);

    video.ToggleZoomWindow(0);
    EXPECT_EQ(window(0), nullptr);
    EXPECT_FALSE(video.ZoomWindowVisible(0));
    video.ToggleZoomWindow(0);
    ASSERT_NE(window(0), nullptr);
    EXPECT_EQ(window(0)->size(), video::ZoomSize::Normal);
    EXPECT_EQ(window(0)->Width(), 4140);

    click(0, kClose);
    EXPECT_EQ(window(0), nullptr);
    // The other windows are not touched, and a pane outside 0..3 has no window.
    EXPECT_EQ(window(1), nullptr);
    try {
        video.ToggleZoomWindow(4);
        ADD_FAILURE() << "no error";
    } catch (const rt::RuntimeError& e) { EXPECT_EQ(e.number(), 9); }
}

// A left press on the body hands the window to the system to drag; other buttons
// do nothing.
TEST_F(ZoomWindows, OnlyALeftPressOnTheBodyDragsTheWindow) {
    video.ToggleZoomWindow(3);
    ZoomWindowForm& w = *window(3);
    w.fireMouseDown(ui::kRightButton, 0, 100, 100);
    w.fireMouseDown(ui::kMiddleButton, 0, 100, 100);
    EXPECT_EQ(w.systemMoves(), 0);
    w.fireMouseDown(ui::kLeftButton, 0, 100, 100);
    EXPECT_EQ(w.systemMoves(), 1);
}

} // namespace
