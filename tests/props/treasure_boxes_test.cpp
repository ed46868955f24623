// The treasure-box round on virtual time: the boxes laid out for the player or for
// the other seats, the box drawn at random, the countdown and its own pick, the
// flights, the opening effect, the sheet, the wind-up at the next hand, and the
// round stopped by ExitProps in the middle of a flight.
#include "client/client.h"
#include "support/fakes.h"
#include "support/laid_out_table.h"

#include <gtest/gtest.h>

namespace {

constexpr int kTickMs = 50;
// A flight: five moves 37 ms apart, then the round goes on.
constexpr int kFlightMs = 5 * 37;

// A plug-in that records the round's calls.
struct BoxPlugin : props::Plugin {
    void Rec_MSG(protocol::CommandFrame&) override {}
    void InitShowNext(bool flag) override { calls << QStringLiteral("InitShowNext %1").arg(flag); }
    void ShowGif(rt::Integer effect, bool on) override { calls << QStringLiteral("ShowGif %1 %2").arg(effect).arg(on); }
    QStringList calls;
};

void setPair(props::Pair& pair, rt::Long a, rt::Long b) {
    pair[0] = a;
    pair[1] = b;
}

class TreasureBoxes : public ::testing::Test {
protected:
    TreasureBoxes() {
        support::layOutTable(client);
        for (int k = 0; k < 4; ++k) client.dispatch.RoundNames[k] = {QStringLiteral("p%1").arg(k), QString::number(k)};
        auto owned = std::make_unique<BoxPlugin>();
        plugin = owned.get();
        p.Prop_Obj = std::move(owned);
        p.Prop_GameDllState = 2;
        p.Prop_PumpOn = -1;
        // What InitProps leaves: fifteen boxes, hidden and disabled.
        for (int i = 1; i <= 14; ++i) form.ImgProp.Load(i);
        for (int i = 0; i <= 14; ++i) setPair(p.Prop_BoxPlaces[i], 300 + 80 * (i % 5), 300 + 60 * (i / 5));
        setPair(p.Prop_FlyPoint, 500, 360);
        for (int pos = 0; pos < 4; ++pos) setPair(p.Prop_SeatTargets[pos], 100 + 200 * pos, 600 - 100 * pos);
        setPair(p.Prop_BannerCentre, 512, 200);
        p.Prop_EffectTiming[0] = 50;
        p.Prop_EffectTiming[1] = 10;
        setPair(p.Prop_ClosedSize, 60, 40);
        setPair(p.Prop_OpenedSize, 70, 50);
        form.TimerBong.setEnabled(true);
    }
    void record(int pos, double score, const QString& name, const QString& items = {}) {
        p.Prop_Score[pos] = score;
        p.Prop_ScoreType[0][pos] = name;
        p.Prop_ScoreType[1][pos] = items;
    }
    void advance(int ms) { platform.timers.advance(ms); }
    void passes(int n) { advance(n * kTickMs); }
    int sheetsShown() { return client.results.Hero->Num.ListCount(); }
    ui::Image& box(int k) { return form.ImgProp[k]; }
    // The boxes shown, as indexes.
    std::vector<int> shownBoxes() {
        std::vector<int> shown;
        for (int k = 0; k <= 14; ++k)
            if (box(k).Visible()) shown.push_back(k);
        return shown;
    }
    // The effect's ten steps of 50 ms and the flights to the seats, then the second
    // after the sheet.
    void runEffect(int openingFlights) { advance(10 * 50 + openingFlights * kFlightMs + 10); }

    fakes::FakePlatform platform;
    Client client{platform.services()};
    props::Props& p = client.props;
    shell::MainForm& form = client.MainForm;
    BoxPlugin* plugin = nullptr;
};

// The box drawn for a seat: random × 4, halves to even, so 0 and 4 are half as likely.
TEST_F(TreasureBoxes, TheBoxDrawnAtRandomFollowsItsTable) {
    const struct {
        double random;
        rt::Integer box;
    } cases[] = {{0.0, 0},   {0.124, 0}, {0.125, 0}, {0.126, 1}, {0.374, 1}, {0.375, 2},
                 {0.625, 2}, {0.626, 3}, {0.874, 3}, {0.875, 4}, {0.999, 4}};
    record(1, 10, QStringLiteral("下家"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.random);
        platform.random.values = {c.random};
        p.StartTreasureBoxes();
        EXPECT_EQ(p.Prop_BaoChs[1], c.box);
    }
}

// Without a record of their own the player sees the other seats' groups, in seat
// order from group 0, disabled; nothing is the player's.
TEST_F(TreasureBoxes, SeatsTwoAndThreeGetTheFirstTwoGroups) {
    record(2, 30, QStringLiteral("对家"));
    record(3, 0, QString(), QStringLiteral("鸡蛋"));
    platform.random.values = {0.3, 0.9};
    p.StartTreasureBoxes();
    EXPECT_EQ(p.Prop_BaoChs[0], -1);
    EXPECT_EQ(p.Prop_BaoChs[1], -1);
    EXPECT_EQ(p.Prop_BaoChs[2], 1);
    EXPECT_EQ(p.Prop_BaoChs[3], 5 + 4);
    EXPECT_EQ(shownBoxes(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    for (int k = 0; k <= 9; ++k) EXPECT_FALSE(box(k).Enabled()) << k;
    EXPECT_EQ(box(7).Left(), 300 + 80 * 2);
    EXPECT_EQ(box(7).Top(), 360);
    EXPECT_EQ(box(7).Width(), 60);
    // The red banner, 14 pixels a column, centred on the plug-in's point.
    const ui::Label& banner = form.LbProp;
    EXPECT_EQ(banner.Caption(), QStringLiteral("请等待其他玩家打开宝箱\n5"));
    EXPECT_EQ(banner.Width(), 22 * 14);
    EXPECT_EQ(banner.Left(), 512 - 11 * 14);
    EXPECT_EQ(banner.Top(), 200);
    EXPECT_EQ(banner.ForeColor(), 0xFF);
    EXPECT_TRUE(banner.Visible());
    EXPECT_EQ(p.Prop_BoxRoundOn, -1);
    EXPECT_EQ(p.Prop_BoxSeconds, 5);
}

TEST_F(TreasureBoxes, NoSeatWithARecordShowsTheSheetAtOnce) {
    p.Prop_Score[0] = 40; // a gain alone is no box record
    p.StartTreasureBoxes();
    EXPECT_EQ(sheetsShown(), 1);
    EXPECT_EQ(plugin->calls, QStringList{"InitShowNext 0"});
    EXPECT_EQ(p.Prop_BoxRoundOn, 0);
    EXPECT_TRUE(shownBoxes().empty());
}

// The main path: the player's five boxes, a click, the flight in, the effect, the
// flight to the seat, the sheet, and the banner gone a second later.
TEST_F(TreasureBoxes, ThePlayersChoiceRunsToTheSheet) {
    record(0, 150, QStringLiteral("我"), QStringLiteral("鲜花"));
    p.StartTreasureBoxes();
    EXPECT_EQ(shownBoxes(), (std::vector<int>{0, 1, 2, 3, 4}));
    for (int k = 0; k <= 4; ++k) EXPECT_TRUE(box(k).Enabled()) << k;
    EXPECT_EQ(form.LbProp.Caption(), QStringLiteral("请选择一个宝箱打开\n5"));

    passes(10);
    box(3).fireClick();
    box(1).fireClick(); // a second choice is not taken
    EXPECT_EQ(p.Prop_BoxChosen, -1);
    EXPECT_EQ(p.Prop_BaoChs[0], 3);
    EXPECT_EQ(shownBoxes(), std::vector<int>{3});
    EXPECT_FALSE(box(3).Enabled());
    EXPECT_TRUE(p.flightRunning());

    advance(kFlightMs);
    // Flown in to the point (less half its size), hidden, the effect under way.
    EXPECT_EQ(box(3).Left(), 500 - 30);
    EXPECT_EQ(box(3).Top(), 360 - 20);
    EXPECT_FALSE(box(3).Visible());
    EXPECT_EQ(plugin->calls, QStringList{"ShowGif 1 1"});
    EXPECT_EQ(p.Prop_EffectRunning, -1);
    EXPECT_EQ(form.TimerProp.Interval(), 50);
    runEffect(1);
    EXPECT_EQ(plugin->calls, (QStringList{"ShowGif 1 1", "ShowGif 1 0", "InitShowNext 0"}));
    EXPECT_EQ(sheetsShown(), 1);
    // The opened box at the player's seat, shown.
    EXPECT_TRUE(box(3).Visible());
    EXPECT_EQ(box(3).Left(), 100);
    EXPECT_EQ(box(3).Top(), 600);
    EXPECT_EQ(box(3).Width(), 70);
    EXPECT_TRUE(form.LbProp.Visible());
    EXPECT_TRUE(p.pauseRunning());
    advance(1000);
    EXPECT_FALSE(form.LbProp.Visible());
    EXPECT_FALSE(form.TimerProp.Enabled());
    EXPECT_EQ(sheetsShown(), 1);
    // The countdown ended at its first second after the choice.
    EXPECT_EQ(p.Prop_BoxRoundOn, 0);
    EXPECT_EQ(p.Prop_BoxSeconds, 4);
}

// The countdown picks a box of the player's group when they do not choose, at the
// pass that ends its fifth second.
TEST_F(TreasureBoxes, TheCountdownOpensABoxAtItsTick) {
    record(0, 20, QStringLiteral("我"));
    p.StartTreasureBoxes();
    platform.random.values = {0.6};
    passes(99);
    EXPECT_EQ(p.Prop_BoxRoundOn, -1);
    EXPECT_EQ(p.Prop_BaoChs[0], -1);
    EXPECT_EQ(form.LbProp.Caption(), QStringLiteral("请选择一个宝箱打开\n1"));
    passes(1);
    EXPECT_EQ(form.LbProp.Caption(), QStringLiteral("请选择一个宝箱打开\n0"));
    EXPECT_EQ(p.Prop_BoxRoundOn, 0);
    EXPECT_EQ(p.Prop_BaoChs[0], 2);
    EXPECT_TRUE(p.flightRunning());
    // A click on the flying box or on a hidden one of its group does nothing.
    box(2).fireClick();
    box(4).fireClick();
    EXPECT_EQ(p.Prop_BoxChosen, 0);
    advance(kFlightMs);
    runEffect(1);
    EXPECT_EQ(sheetsShown(), 1);
    EXPECT_EQ(box(2).Left(), 100);
}

// The countdown's own pick with the boxes already gone: the sheet at once, and the
// banner a second later.
TEST_F(TreasureBoxes, TheCountdownsPickWithItsBoxGoneShowsTheSheetAtOnce) {
    record(0, 20, QStringLiteral("我"));
    p.StartTreasureBoxes();
    passes(50);
    p.unloadBoxes();
    platform.random.values = {0.6};
    passes(50);
    EXPECT_EQ(sheetsShown(), 1);
    EXPECT_FALSE(p.sheetAwaitsBoxes());
    EXPECT_TRUE(form.LbProp.Visible());
    advance(1000);
    EXPECT_FALSE(form.LbProp.Visible());
    passes(100);
    EXPECT_EQ(sheetsShown(), 1);
}

// A waiting player sees the others' boxes open at 2 seconds, one flight after the
// other, and each goes to its own seat.
TEST_F(TreasureBoxes, AWaitingPlayerSeesTheOthersOpenAtTwoSeconds) {
    record(1, 10, QStringLiteral("下家"));
    record(3, -5, QStringLiteral("上家"));
    platform.random.values = {0.0, 0.99};
    p.StartTreasureBoxes();
    passes(59);
    EXPECT_EQ(form.LbProp.Caption(), QStringLiteral("请等待玩家打开宝箱\n3"));
    EXPECT_FALSE(p.flightRunning());
    passes(1);
    EXPECT_EQ(form.LbProp.Caption(), QStringLiteral("请等待玩家打开宝箱\n2"));
    EXPECT_TRUE(p.flightRunning());
    advance(kFlightMs);
    EXPECT_FALSE(box(0).Visible());
    EXPECT_TRUE(p.flightRunning()); // the second seat's box
    advance(kFlightMs);
    EXPECT_EQ(p.Prop_EffectRunning, -1);
    runEffect(2);
    EXPECT_EQ(sheetsShown(), 1);
    EXPECT_EQ(p.Prop_BaoChs[0], -1);
    EXPECT_EQ(box(0).Left(), 300);
    EXPECT_EQ(box(0).Top(), 500);
    EXPECT_EQ(box(9).Left(), 700);
    EXPECT_EQ(box(9).Top(), 300);
    EXPECT_EQ(shownBoxes(), (std::vector<int>{0, 9}));
}

// Who chooses follows the boxes shown: a player with a record chooses from their
// own boxes even without a gain, and one without a record never has another seat's
// box opened as theirs.
TEST_F(TreasureBoxes, WhoChoosesFollowsTheBoxesShown) {
    const struct {
        const char* name;
        double ownScore;
        QString ownName;
        QString caption; // after the first second
        std::vector<int> opened;
    } cases[] = {
        {"record_without_gain", 0, QStringLiteral("我"), QStringLiteral("请选择一个宝箱打开\n4"), {2}},
        {"gain_without_record", 40, QString(), QStringLiteral("请等待玩家打开宝箱\n4"), {2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        record(0, c.ownScore, c.ownName);
        record(1, 10, QStringLiteral("下家"));
        platform.random.values = {0.5};
        p.Prop_BoxChosen = 0;
        p.Prop_BoxRoundEnded = 0;
        p.StartTreasureBoxes();
        passes(20);
        EXPECT_EQ(form.LbProp.Caption(), c.caption);
        passes(80);
        advance(kFlightMs);
        runEffect(1);
        std::vector<int> opened;
        for (int pos = 0; pos <= 3; ++pos)
            if (p.Prop_BaoChs[pos] != -1) opened.push_back(p.Prop_BaoChs[pos]);
        EXPECT_EQ(opened, c.opened);
        EXPECT_EQ(p.Prop_BaoChs[0] != -1, c.ownName.size() > 0);
        p.EndTreasureBoxes();
    }
}

TEST_F(TreasureBoxes, EndTreasureBoxesActsOncePerHand) {
    record(0, 20, QStringLiteral("我"));
    p.StartTreasureBoxes();
    p.Prop_ScoreText[0] = QStringLiteral("行");
    p.EndTreasureBoxes();
    p.EndTreasureBoxes();
    EXPECT_TRUE(shownBoxes().empty());
    for (int k = 0; k <= 4; ++k) EXPECT_FALSE(box(k).Enabled()) << k;
    EXPECT_FALSE(form.LbProp.Visible());
    EXPECT_TRUE(form.LbProp.Caption().isEmpty());
    EXPECT_EQ(plugin->calls, QStringList{"InitShowNext 1"});
    EXPECT_TRUE(p.Prop_ScoreText[0].isEmpty());
    EXPECT_EQ(p.Prop_Score[0], 0);
    // The next hand's reset lets it act again.
    p.Prop_BoxRoundEnded = 0;
    p.EndTreasureBoxes();
    EXPECT_EQ(plugin->calls, (QStringList{"InitShowNext 1", "InitShowNext 1"}));
}

// ExitProps in the middle of a flight: the box goes, the round stops there, no
// timer of it fires again.
TEST_F(TreasureBoxes, ExitPropsInTheMiddleOfAFlightStopsTheRound) {
    for (const bool opening : {false, true}) {
        SCOPED_TRACE(opening ? "opening" : "flying_in");
        p.Prop_GameDllState = 2;
        p.Prop_BoxChosen = 0;
        plugin->calls.clear();
        for (int i = 1; i <= 14; ++i)
            if (!form.ImgProp.exists(i)) form.ImgProp.Load(i);
        record(0, 20, QStringLiteral("我"));
        p.StartTreasureBoxes();
        box(3).fireClick();
        if (opening) advance(kFlightMs + 10 * 50);
        advance(2 * 37);
        ASSERT_TRUE(p.flightRunning());
        const int sheets = sheetsShown();
        p.ExitProps(0);
        EXPECT_FALSE(p.flightRunning());
        EXPECT_FALSE(form.ImgProp.exists(3));
        EXPECT_FALSE(form.TimerProp.Enabled());
        EXPECT_EQ(p.Prop_EffectRunning, 0);
        EXPECT_EQ(p.Prop_BoxRoundOn, 0);
        advance(10000);
        EXPECT_EQ(sheetsShown(), sheets);
        EXPECT_FALSE(form.LbProp.Visible());
        EXPECT_EQ(plugin->calls.filter("ShowGif 1 1").size(), opening ? 1 : 0);
        EXPECT_TRUE(plugin->calls.filter("InitShowNext").isEmpty());
    }
}

TEST_F(TreasureBoxes, ADrawnHandEndsWithTheDrawnSheet) {
    p.Prop_DrawHand = -1;
    record(0, 20, QStringLiteral("我"));
    p.StartTreasureBoxes();
    box(0).fireClick();
    advance(kFlightMs);
    runEffect(1);
    EXPECT_EQ(client.results.Score->State[0].List(0), QStringLiteral("      黄  庄"));
}

// The plug-in's numbers are checked: no steps and no interval still end the
// effect (1 step of 50 ms), negative sizes raise nothing, a box index outside the
// loaded boxes is ignored, and a failing member ends nothing.
TEST_F(TreasureBoxes, NumbersFromThePlugInAreChecked) {
    p.Prop_EffectTiming[0] = 0;
    p.Prop_EffectTiming[1] = -3;
    setPair(p.Prop_ClosedSize, -60, -1);
    setPair(p.Prop_OpenedSize, -1, -70);
    record(0, 20, QStringLiteral("我"));
    p.StartTreasureBoxes();
    EXPECT_EQ(box(0).Width(), 0);
    p.OpenTreasureBox(15);
    p.OpenTreasureBox(-7);
    EXPECT_FALSE(p.flightRunning());
    EXPECT_EQ(p.Prop_BaoChs[0], -1);
    box(4).fireClick();
    advance(kFlightMs);
    EXPECT_EQ(form.TimerProp.Interval(), 50);
    EXPECT_EQ(p.Prop_EffectSteps, 1);
    advance(50 + kFlightMs);
    EXPECT_EQ(sheetsShown(), 1);
    EXPECT_FALSE(platform.terminator.ended);
}

// Outside box mode a click on a box left over unloads the run-time boxes.
TEST_F(TreasureBoxes, AClickOutsideBoxModeUnloadsTheBoxes) {
    p.Prop_GameDllState = 1;
    box(0).setVisible(true);
    box(0).setEnabled(true);
    box(0).fireClick();
    EXPECT_EQ(form.ImgProp.UBound(), 0);
    EXPECT_EQ(p.Prop_BoxChosen, 0);
}

} // namespace
