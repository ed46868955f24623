// The props banner, the coin panel of an opening box and the box flights on
// virtual time.
#include "client/client.h"
#include "support/fakes.h"
#include "support/laid_out_table.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class PropEffects : public ::testing::Test {
protected:
    PropEffects() {
        support::layOutTable(client);
        for (int k = 0; k < 4; ++k) {
            client.dispatch.RoundNames[k] = {QStringLiteral("p%1").arg(k), QString::number(k)};
            client.shell.Users[k].Gold = 1000;
        }
        p.Prop_GameDllState = 1;
        p.Prop_BannerCentre[0] = 500;
        p.Prop_BannerCentre[1] = 100;
        form.ImgProp.Load(1);
    }
    void advance(int ms) { platform.timers.advance(ms); }
    QStringList historyLines() { return client.chat.Talk().Text1.items(); }

    fakes::FakePlatform platform;
    Client client{platform.services()};
    props::Props& p = client.props;
    shell::MainForm& form = client.MainForm;
};

// Coin changes (150, 0, -50, 30) over ten steps of the effect: lines for positions
// 0, 2 and 3; the loss counts at 0 until the final step shows it.
TEST_F(PropEffects, TheCoinPanelCountsTheChangesUp) {
    const double changes[4] = {150, 0, -50, 30};
    const QString names[4] = {QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙"), QStringLiteral("丁")};
    for (int i = 0; i < 4; ++i) {
        p.Prop_Score[i] = changes[i];
        p.Prop_ScoreType[0][i] = names[i];
    }
    p.Prop_ScoreType[1][3] = QStringLiteral("鲜花x1|鸡蛋x2");
    p.Prop_EffectSteps = 10;
    p.Prop_EffectRunning = -1;
    // The player's box flies to its seat after the last step, before the sheet.
    p.Prop_BaoChs[0] = 1;
    p.ShowPropCoinText(-1);
    const props::Props::CoinLayout& layout = p.Prop_CoinLayout;
    EXPECT_EQ(layout.NumberWidth, 3);
    EXPECT_EQ(layout.NameWidth, 2);
    EXPECT_FLOAT_EQ(layout.Increment[0], 15);
    EXPECT_FLOAT_EQ(layout.Increment[2], 0);
    // Two lines a gain and one an item piece: 6 lines of 30; the widest piece (6
    // columns) is wider than name and number (2 + 3), so (6 + 4) columns of 14.
    ui::Label& panel = form.LbProp;
    EXPECT_EQ(panel.Height(), 6 * 30);
    EXPECT_EQ(panel.Width(), (6 + 4) * 14);
    EXPECT_EQ(panel.Left(), 500 - 70);
    EXPECT_EQ(panel.Top(), 100);
    EXPECT_EQ(panel.ForeColor(), 0xFFFF);
    EXPECT_EQ(panel.Alignment(), 2);
    EXPECT_TRUE(panel.Visible());
    EXPECT_TRUE(panel.Caption().isEmpty());

    // The effect's ticks on TimerProp.
    form.TimerProp.setInterval(50);
    form.TimerProp.setEnabled(true);
    QStringList captions;
    for (int step = 1; step <= 10; ++step) {
        advance(50);
        captions << panel.Caption();
    }
    EXPECT_EQ(captions[0], QStringLiteral("甲0  金币\n丙0  金币\n丁0  金币"));
    EXPECT_EQ(captions[1], QStringLiteral("甲15 金币\n丙0  金币\n丁3  金币"));
    EXPECT_EQ(captions[8], QStringLiteral("甲120金币\n丙0  金币\n丁24 金币"));
    EXPECT_EQ(captions[9], QStringLiteral("甲150金币\n丙-50金币\n丁30 金币\n鲜花x1\n鸡蛋x2"));
    EXPECT_EQ(p.Prop_EffectRunning, 0);
    EXPECT_FALSE(form.TimerProp.Enabled());
    // The history: only a line that starts the text keeps the word "金币".
    EXPECT_EQ(historyLines(), (QStringList{"甲150金币 ", "丙-50 ", "丁30  ", "鲜花x1 ", "鸡蛋x2 "}));
    // The whole text, uncut, as the newest system line.
    EXPECT_EQ(form.Sysmsg[0].List(0), captions[9]);
}

// With no gain the number column is one character wide ("0").
TEST_F(PropEffects, APanelWithoutGainsIsNarrowAndShort) {
    p.Prop_Score[1] = -20;
    p.Prop_ScoreType[0][1] = QStringLiteral("四个汉字");
    p.Prop_EffectSteps = 4;
    p.ShowPropCoinText(-1);
    EXPECT_EQ(p.Prop_CoinLayout.NumberWidth, 1);
    EXPECT_EQ(p.Prop_CoinLayout.NameWidth, 8);
    EXPECT_EQ(form.LbProp.Height(), 50);
    EXPECT_EQ(form.LbProp.Width(), (1 + 8 + 4) * 14);
    p.ShowPropCoinText(4);
    EXPECT_EQ(form.LbProp.Caption(), QStringLiteral("四个汉字-20金币"));
}

// A loss larger than the seat's gold: the final amounts, on the panel and in the
// history, are what the sheet books, no more than the gold the seat has once the
// hand's own change is in (a drawn hand moves none).
struct BookedCase {
    const char* name;
    double gold;
    double handGold; // the won hand's change for the seat
    bool drawn;
    double loss;
    const char* shown;
};

void PrintTo(const BookedCase& c, std::ostream* os) { *os << c.name; }

class CoinPanelBooks : public PropEffects, public ::testing::WithParamInterface<BookedCase> {};

TEST_P(CoinPanelBooks, TheAmountTheSheetBooks) {
    const BookedCase& c = GetParam();
    client.shell.Users[2].Gold = c.gold;
    // The hand-result row of the seat: the amount little-endian from 22, the sign in 30.
    auto& row = client.dispatch.g_iHandResult[2];
    const auto amount = static_cast<rt::Long>(std::abs(c.handGold));
    row[22] = static_cast<rt::Integer>(amount & 0xFF);
    row[23] = static_cast<rt::Integer>(amount >> 8);
    row[30] = c.handGold < 0 ? 2 : 1;
    p.Prop_DrawHand = c.drawn ? -1 : 0;
    p.Prop_Score[2] = c.loss;
    p.Prop_ScoreType[0][2] = QStringLiteral("丙");
    p.Prop_EffectSteps = 2;
    p.ShowPropCoinText(-1);
    p.ShowPropCoinText(2);
    const QString shown = QString::fromUtf8(c.shown);
    EXPECT_EQ(form.LbProp.Caption(), QStringLiteral("丙") + shown + QStringLiteral("金币"));
    EXPECT_EQ(historyLines(), QStringList{QStringLiteral("丙") + shown + QStringLiteral("金币 ")});
}

INSTANTIATE_TEST_SUITE_P(Props, CoinPanelBooks,
                         ::testing::Values(BookedCase{"loss_within_the_gold", 300, 0, false, -100, "-100"},
                                           BookedCase{"loss_beyond_the_gold", 300, 0, false, -1000, "-300"},
                                           BookedCase{"drawn_hand", 300, 500, true, -1000, "-300"},
                                           BookedCase{"after_a_won_hand", 300, 200, false, -1000, "-500"},
                                           BookedCase{"after_a_lost_hand", 300, -100, false, -1000, "-200"},
                                           BookedCase{"hand_took_all_the_gold", 300, -400, false, -1000, "0"}),
                         [](const ::testing::TestParamInfo<BookedCase>& info) { return std::string(info.param.name); });

TEST_F(PropEffects, TextDisplayWidthCountsColumns) {
    const struct {
        QString text;
        rt::Integer width;
    } cases[] = {{QString(), 0},
                 {QStringLiteral("ab1"), 3},
                 {QStringLiteral("四个汉字"), 8},
                 {QStringLiteral("金币x2"), 6},
                 {QStringLiteral("，"), 2}};
    for (const auto& c : cases) EXPECT_EQ(props::Props::TextDisplayWidth(c.text), c.width) << c.text.toStdString();
}

// A flight from (0, 0) to (10, 5): a move, then 37 ms, five times; the round goes on
// after the last wait.
TEST_F(PropEffects, AFlightVisitsFivePointsThirtySevenMillisecondsApart) {
    ui::Image& box = form.ImgProp[1];
    box.Move(0, 0);
    int continued = 0;
    ASSERT_TRUE(p.MoveControlAnimated(0, 0, 10, 5, 1, [&] { ++continued; }));
    std::vector<std::pair<double, double>> visited{{box.Left(), box.Top()}};
    for (int i = 1; i < 5; ++i) {
        advance(36);
        EXPECT_EQ(visited.back(), std::make_pair(box.Left(), box.Top()));
        advance(1);
        visited.emplace_back(box.Left(), box.Top());
    }
    EXPECT_EQ(visited, (std::vector<std::pair<double, double>>{{2, 1}, {4, 2}, {6, 3}, {8, 4}, {10, 5}}));
    advance(36);
    EXPECT_EQ(continued, 0);
    advance(1);
    EXPECT_EQ(continued, 1);
    EXPECT_FALSE(p.flightRunning());
    // A box that is not loaded does not fly.
    EXPECT_FALSE(p.MoveControlAnimated(0, 0, 10, 5, 7, [&] { ++continued; }));
    advance(1000);
    EXPECT_EQ(continued, 1);
}

// A timed banner of (100, 30) lasts 30 ticks of 100 ms; an opening box holds its count.
TEST_F(PropEffects, ATimedBannerLastsItsTicksAndHoldsDuringAnEffect) {
    const std::vector<rt::Long> layout{200, 40, 400, 240};
    p.ShowPropBanner(QStringLiteral("道具横幅"), layout, {100, 30, 12, 0xFF00, 2});
    ui::Label& banner = form.LbProp;
    EXPECT_TRUE(banner.Visible());
    EXPECT_EQ(banner.Caption(), QStringLiteral("道具横幅"));
    EXPECT_EQ(banner.Left(), 400);
    EXPECT_EQ(banner.Width(), 200);
    EXPECT_EQ(banner.FontSize(), 12);
    EXPECT_EQ(banner.ForeColor(), 0xFF00);
    advance(2999);
    EXPECT_TRUE(banner.Visible());
    advance(1);
    EXPECT_FALSE(banner.Visible());
    EXPECT_TRUE(banner.Caption().isEmpty());
    EXPECT_FALSE(form.TimerProp.Enabled());

    p.ShowPropBanner(QStringLiteral("道具横幅"), layout, {100, 30, 12, 0xFF00, 2});
    advance(1000);
    EXPECT_EQ(p.Prop_BannerTicks, 10);
    p.Prop_EffectRunning = -1;
    p.Prop_EffectSteps = 1000;
    advance(5000);
    EXPECT_EQ(p.Prop_BannerTicks, 10);
    EXPECT_TRUE(banner.Visible());
    p.Prop_EffectRunning = 0;
    advance(1999);
    EXPECT_TRUE(banner.Visible());
    advance(1);
    EXPECT_FALSE(banner.Visible());
}

// A banner without a time stays; a layout with a negative size is dropped and an
// interval beyond the timer's range raises nothing.
TEST_F(PropEffects, BannersWithoutTimeOrWithOddNumbers) {
    ui::Label& banner = form.LbProp;
    p.ShowPropBanner(QStringLiteral("常驻"), {200, 40, 400, 240}, {0, 30});
    advance(60000);
    EXPECT_TRUE(banner.Visible());
    EXPECT_EQ(p.Prop_BannerOn, 0);
    p.ShowPropBanner(QStringLiteral("坏"), {-1, 40, 400, 240}, {100, 30});
    EXPECT_EQ(banner.Caption(), QStringLiteral("常驻"));
    p.ShowPropBanner(QStringLiteral("长"), {200, 40, 400, 240}, {70000, 1});
    EXPECT_EQ(form.TimerProp.Interval(), 65535);
    advance(65535);
    EXPECT_FALSE(banner.Visible());
}

} // namespace
