// The start-up layout of the player panels and the table, at both screen sizes.
#include "table/table.h"
#include "table_fixture.h"

#include <cmath>

namespace {

using tabletest::kSmall;
using tabletest::TableFixture;

// A value held as the layout holds it (single precision).
double f(double v) { return static_cast<float>(v); }
// A design number scaled for the small layout.
double s(double v) { return f(v * kSmall); }

struct Box {
    double left, top, width, height;
};

struct Row {
    const char* name;
    ui::Control& control;
    Box large;
    Box small;
    bool visible;
};

class LayoutTest : public TableFixture, public ::testing::TestWithParam<float> {
protected:
    LayoutTest() : TableFixture(GetParam()) {}
    bool isSmall() const { return GetParam() < 1.0f; }

    void expectRows(const std::vector<Row>& rows) {
        for (const Row& r : rows) {
            SCOPED_TRACE(r.name);
            const Box& b = isSmall() ? r.small : r.large;
            const auto check = [](const char* what, double expected, double actual) {
                if (!std::isnan(expected)) { EXPECT_DOUBLE_EQ(actual, expected) << what; }
            };
            check("Left", b.left, r.control.Left());
            check("Top", b.top, r.control.Top());
            check("Width", b.width, r.control.Width());
            check("Height", b.height, r.control.Height());
            EXPECT_EQ(r.control.Visible(), r.visible);
        }
    }
};

TEST_P(LayoutTest, PlayerPanelsStandWhereTheDesignPutsThemScaled) {
    const double kuang[4] = {0, 0, 342, 685};
    std::vector<Row> rows = {
        {"Tou(0)", form.Tou[0], {10, 666, 85, 90}, {s(10), s(666), s(85), s(90)}, true},
        {"Tou(1)", form.Tou[1], {7, 15, 70, 62}, {s(7), s(15), s(70), s(62)}, true},
        {"Tou(2)", form.Tou[2], {350, 15, 70, 62}, {s(350), s(15), s(70), s(62)}, true},
        {"Tou(3)", form.Tou[3], {693, 15, 70, 62}, {s(693), s(15), s(70), s(62)}, true},
        {"Nid(0)", form.Nid[0], {181, 700, 161, 25}, {s(181), s(700), 161, 25}, true},
        {"Cash(0)", form.Cash[0], {181, 724, 161, 17}, {s(181), s(724), 161, 17}, true},
        {"Level(0)", form.Level[0], {181, 744, 161, 17}, {s(181), s(744), 161, 17}, true},
        {"Nid(1)", form.Nid[1], {165, 15, 161, 25}, {s(165), s(15), 161, 25}, true},
        {"Cash(2)", form.Cash[2], {509, 40, 161, 17}, {s(509), s(40), 161, 17}, true},
        {"Level(3)", form.Level[3], {852, 64, 161, 17}, {s(852), s(64), 161, 17}, true},
        {"OK(0)", form.OK[0], {460, 610, 45, 61}, {s(460), s(610), 45, 61}, false},
        {"OK(1)", form.OK[1], {60, 280, 45, 61}, {s(60), s(280), 45, 61}, false},
        {"OK(2)", form.OK[2], {460, 110, 45, 61}, {s(460), s(110), 45, 61}, false},
        {"OK(3)", form.OK[3], {900, 280, 45, 61}, {s(900), s(280), 45, 61}, false},
        {"PicLocal(0)", form.PicLocal[0], {9, 742, 87, 17}, {s(9), s(742), s(87), s(17)}, false},
        {"AnNiu(0)", form.AnNiu[0], {573, 730, 48, 30}, {s(573), s(730), 48, 30}, true},
        {"AnNiu(1)", form.AnNiu[1], {648, 699, 55, 31}, {s(648), s(699), 43, 24}, true},
        {"AnNiu(2)", form.AnNiu[2], {718, 699, 55, 31}, {f(s(648) + s(70)), s(699), 43, 24}, true},
        {"AnNiu(4)",
         form.AnNiu[4],
         {858, 699, 55, 31},
         {f(f(f(s(648) + s(70)) + s(70)) + s(70)), s(699), 43, 24},
         true},
        {"AnNiu(5)", form.AnNiu[5], {648, 731, 55, 31}, {s(648), f(s(699) + s(32)), 43, 24}, true},
        {"AnNiu(8)",
         form.AnNiu[8],
         {858, 731, 55, 31},
         {f(f(f(s(648) + s(70)) + s(70)) + s(70)), f(s(699) + s(32)), 43, 24},
         true},
        {"Bank", form.Bank, {699, 658, 54, 29}, {s(699), s(658), s(54), s(29)}, true},
        {"Tavik", form.Tavik, {870, 110, 100, 105}, {s(870), s(110), 100, 105}, true},
        {"Label3", form.Label3, {880, 170, 80, 19}, {f(s(870) + s(10)), f(s(110) + s(80)), f(100 - s(20)), 19}, true},
        {"QX_Image", form.QX_Image, {890, 169, 36, 56}, {f(s(870) + 20), f(s(110) + 59), 36, 56}, false},
        {"Location", form.Location, {760, 668, 161, 25}, {s(760), s(668), 161, 25}, true},
        {"imgword1", form.imgword1, {640, 659, 57, 13}, {s(640), s(659), s(57), s(13)}, true},
        {"imgword2", form.imgword2, {640, 675, 57, 13}, {s(640), s(675), s(57), s(13)}, true},
        {"imgLocation", form.imgLocation, {632, 654, 394, 39}, {s(632), s(654), s(394), s(39)}, true},
    };
    for (int k = 1; k <= 3; ++k) {
        const double frameLeft = isSmall() ? s(kuang[k]) : kuang[k];
        const double frameWidth = isSmall() ? s(126) : 126;
        const double frameHeight = isSmall() ? s(105) : 105;
        const double inset5x = isSmall() ? s(5) : 5, inset5y = inset5x, inset10 = isSmall() ? s(10) : 10;
        const Box frame{frameLeft, 3, frameWidth, frameHeight};
        const Box display{f(frameLeft + inset5x), f(3 + inset5y), f(frameWidth - inset10), f(frameHeight - inset10)};
        const Box strip{f(frameLeft + frameWidth), isSmall() ? s(88) : 88, isSmall() ? s(145) : 145,
                        isSmall() ? s(17) : 17};
        const double reopen[4] = {0, 32, 376, 720};
        const Box icon{isSmall() ? s(reopen[k]) : reopen[k], isSmall() ? s(80) : 80, isSmall() ? s(16) : 16,
                       isSmall() ? s(14) : 14};
        rows.push_back({"ImgKuang", form.ImgKuang[k], frame, frame, false});
        rows.push_back({"vshow1", form.vshow1[k], display, display, false});
        rows.push_back({"PicLocal", form.PicLocal[k], strip, strip, false});
        rows.push_back({"ImgShow", form.ImgShow[k], icon, icon, false});
    }
    expectRows(rows);

    // The edge places the layout promises at the factor 1.0.
    if (!isSmall()) {
        EXPECT_DOUBLE_EQ(form.PicLocal[1].Left(), 126);
        EXPECT_DOUBLE_EQ(form.PicLocal[2].Left(), 468);
        EXPECT_DOUBLE_EQ(form.PicLocal[3].Left(), 811);
        EXPECT_EQ(QRectF(form.vshow1[2].Left(), form.vshow1[2].Top(), form.vshow1[2].Width(), form.vshow1[2].Height()),
                  QRectF(347, 8, 116, 95));
    }
}

TEST_P(LayoutTest, TableControlsStandWhereTheDesignPutsThemScaled) {
    const double timeLeft = s(870), timeTop = f(s(110) + 105);
    const std::vector<Row> rows = {
        {"ZhiNan", form.ZhiNan, {16, 110, 81, 79}, {16, s(110), 81, 79}, false},
        {"Time_Img", form.Time_Img, {870, 215, 81, 38}, {timeLeft, timeTop, s(81), s(38)}, false},
        {"Number", form.Number, {918, 220, 24, 24}, {f(timeLeft + s(48) + 2), f(timeTop + s(5)), s(24), s(24)}, false},
        {"Operation(0)", form.Operation[0], {358, 461, 50, 71}, {279.6875, 360.15625, 39.0625, 55.46875}, false},
        {"Operation(1)", form.Operation[1], {408, 461, 50, 71}, {318.75, 360.15625, 39.0625, 55.46875}, false},
        {"Operation(4)", form.Operation[4], {558, 461, 50, 71}, {435.9375, 360.15625, 39.0625, 55.46875}, false},
        {"Sysmsg(0)", form.Sysmsg[0], {312, 696, 281, 13}, {s(312), 541.75, s(281), 12.15625}, true},
        {"Sysmsg(1)", form.Sysmsg[1], {312, 709, 281, 13}, {s(312), 553.90625, s(281), 12.15625}, true},
        {"Lbchat", form.Lbchat, {594, 694, 25, 33}, {s(594), s(694), s(25), s(33)}, true},
        {"Chat", form.Chat, {318, 729, 244, 18}, {s(318), s(729), s(244), s(18)}, true},
        {"Bird", form.Bird, {936, 680, 82, 80}, {s(936), s(680), s(82), s(80)}, true},
        {"WebBrowser1", form.WebBrowser1, {938, 682, 82, 80}, {s(936) + 2, s(680) + 2, s(82), s(80)}, false},
        {"ocumo1", form.ocumo1, {10, 666, 85, 83}, {s(10), s(666), s(85), f(s(90) - s(7))}, false},
        {"imgBeishu", form.imgBeishu, {4, 585, 80, 29}, {s(4), s(585), 80, 29}, false},
        {"lblDifen", form.lblDifen, {56, 586, 60, 28}, {s(56) + 8, s(586), 60, 28}, false},
        {"Imgwealth", form.Imgwealth, {4, 617, 80, 29}, {s(4), s(617), 80, 29}, false},
        {"lbwealth", form.lbwealth, {56, 617, 60, 28}, {s(56) + 8, s(617), 60, 28}, false},
        {"imgsezi(0)", form.imgsezi[0], {18, 559, 24, 24}, {s(18), s(553), 24, 24}, false},
        {"imgsezi(1)", form.imgsezi[1], {48, 559, 24, 24}, {s(48) + 3, s(553), 24, 24}, false},
        {"lbfont(0)", form.lbfont[0], {424, 280, 179, 27}, {s(424) - 10, s(280), 179, 27}, false},
        {"lbfont(1)", form.lbfont[1], {424, 312, 179, 27}, {s(424) - 10, s(312), 179, 27}, false},
        {"lbfont(2)", form.lbfont[2], {424, 344, 179, 27}, {s(424) - 10, s(344), 179, 27}, false},
    };
    expectRows(rows);
}

TEST_P(LayoutTest, ButtonsTakeTheirScreenSetPicturesAndStartUnlockedButTheReadyButton) {
    const std::vector<int> ids = isSmall() ? std::vector<int>{101, 381, 383, 387, 389, 391, 393, 395, 397}
                                           : std::vector<int>{101, 103, 105, 109, 111, 113, 115, 117, 119};
    for (int i = 0; i <= 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(form.AnNiu[i].picture().resourceId(), ids[static_cast<std::size_t>(i)]);
        EXPECT_EQ(client.input.g_bAnNiuLocked[i], i == 2 ? -1 : 0);
        EXPECT_EQ(client.input.g_bAnNiuHover[i], 0);
        EXPECT_TRUE(form.AnNiu[i].Visible());
    }
    // Claim buttons: the chow picture has no resource, so that button keeps the design's.
    const int claimIds[5] = {0, 144, 147, 150, 153};
    for (int i = 0; i <= 4; ++i) {
        EXPECT_EQ(form.Operation[i].picture().resourceId(), claimIds[i]) << i;
        EXPECT_FALSE(form.Operation[i].Enabled()) << i;
    }
    EXPECT_FALSE(form.Operation[0].picture().isNull());
    for (int i = 0; i <= 15; ++i) EXPECT_EQ(form.SZ_Image[i].picture().resourceId(), 161 + i) << i;
}

TEST_P(LayoutTest, FontsFollowTheScreen) {
    const ui::Font designNid = form.Nid[0].font();
    EXPECT_DOUBLE_EQ(form.Label3.FontSize(), isSmall() ? 12 : 14);
    EXPECT_DOUBLE_EQ(form.Level[0].FontSize(), isSmall() ? 8 : 10.5);
    EXPECT_DOUBLE_EQ(form.Level[2].FontSize(), isSmall() ? 8 : 10.5);
    EXPECT_DOUBLE_EQ(form.Cash[1].FontSize(), isSmall() ? 8 : form.Cash[0].FontSize());
    EXPECT_EQ(form.Nid[3].font(), designNid);
    EXPECT_DOUBLE_EQ(form.Number.FontSize(), isSmall() ? 12 : 18);
    EXPECT_DOUBLE_EQ(form.lbwealth.FontSize(), 18);
    EXPECT_DOUBLE_EQ(form.lblDifen.FontSize(), 18);
    EXPECT_DOUBLE_EQ(form.font().size, 10);
}

TEST_P(LayoutTest, TilePicturesExistHiddenWithTheFirstOnTop) {
    ASSERT_EQ(form.MJ_Image.Count(), 112);
    for (int i = 0; i < 112; ++i) {
        EXPECT_FALSE(form.MJ_Image[i].Visible()) << i;
        if (i > 0) { EXPECT_GT(stackIndex(form.MJ_Image[0]), stackIndex(form.MJ_Image[i])) << i; }
    }
    // The elements are copies of the design's: same container and stretch.
    EXPECT_EQ(form.MJ_Image[111].Container(), &form.Pic1);
    EXPECT_TRUE(form.MJ_Image[111].Stretch());
}

TEST_P(LayoutTest, PaneButtonsShrinkInTheirStripsOnlyOnTheSmallScreen) {
    for (int i = 0; i <= 15; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(form.ImCmd[i].MousePointer(), ui::kPointerCustom);
        EXPECT_EQ(form.ImCmd[i].Stretch(), isSmall());
        EXPECT_DOUBLE_EQ(form.ImCmd[i].Width(), isSmall() ? s(16) : 16);
    }
    EXPECT_DOUBLE_EQ(form.ImCmd[5].Left(), isSmall() ? 31.25 : 40);
}

TEST_P(LayoutTest, StartFlagsAndWealth) {
    EXPECT_EQ(table.g_bTableFresh, -1);
    EXPECT_EQ(table.g_bSeatNamesDone, 0);
    EXPECT_EQ(client.dispatch.g_bShowPrevResult, 0);
    for (rt::Long w : client.shell.g_lSeatWealth) EXPECT_EQ(w, 0);
}

INSTANTIATE_TEST_SUITE_P(Scales, LayoutTest, ::testing::Values(1.0f, kSmall),
                         [](const auto& info) { return info.param < 1.0f ? "Small" : "Large"; });

TEST(LayoutMissingPicture, AButtonWithoutItsPictureKeepsTheSizeSetBeforeIt) {
    fakes::FakePlatform platform;
    Client client(platform.services());
    client.shell.BuildImageIdTables();
    // The exit button's picture names an id that does not exist.
    client.shell.g_sPicAnNiu[18] = QStringLiteral("121");
    client.table.LayoutPlayerPanels();
    client.table.LayoutTable();
    const ui::Image& exit = client.MainForm.AnNiu[8];
    EXPECT_TRUE(exit.picture().isNull());
    EXPECT_DOUBLE_EQ(exit.Width(), 60);
    EXPECT_DOUBLE_EQ(exit.Height(), 30);
    EXPECT_DOUBLE_EQ(exit.Left(), 858);
    EXPECT_DOUBLE_EQ(client.MainForm.AnNiu[7].Width(), 55);
}

} // namespace
