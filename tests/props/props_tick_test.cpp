// The props steps and the deferred local video of the scheduler's pass on virtual
// time: the item pump, the settlement of a hand's result, the treasure-box
// countdown, a pass ended early, and the own camera pane shown four passes later.
#include "client/client.h"
#include "support/fakes.h"
#include "support/laid_out_table.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <vector>

namespace {

constexpr int kTickMs = 50;

struct Item {
    rt::Integer type;
    QString text;
    QByteArray frame;
    std::vector<rt::Long> layout;
};

// A plug-in whose waiting items and settlement answers the test sets.
struct PumpPlugin : props::Plugin {
    void Rec_MSG(protocol::CommandFrame&) override {}
    rt::Long CheckSendBuff() override {
        ++checks;
        return static_cast<rt::Long>(items.size());
    }
    void GetSendBuff(ui::Picture&, QString& text, QByteArray& frame, rt::Integer& itemType,
                     std::vector<rt::Long>& layout, std::vector<rt::Long>& params) override {
        ++gets;
        if (onGet) onGet();
        if (items.empty()) return;
        const Item item = items.front();
        items.pop_front();
        itemType = item.type;
        text = item.text;
        frame = item.frame;
        layout = item.layout;
        params = {7};
    }
    rt::Integer GetScoreInfo(rt::Array<QString, 0, 3>&, rt::Array<double, 0, 3>& amounts,
                             props::ScoreTypes& types) override {
        ++scoreAsks;
        amounts[0] = 0;
        types[0][0] = ownName;
        return scoreReady;
    }
    void InitShowNext(bool flag) override { showNext.push_back(flag); }
    std::deque<Item> items;
    std::function<void()> onGet;
    int checks = 0;
    int gets = 0;
    int scoreAsks = 0;
    rt::Integer scoreReady = 0;
    // The own seat's name text: a box record in treasure-box mode.
    QString ownName;
    std::vector<bool> showNext;
};

class SchedulerProps : public ::testing::Test {
protected:
    SchedulerProps() {
        support::layOutTable(client);
        client.table.Players[0].SeatBit = 4;
        // The seats of the hand that ended, as the result sheet names them.
        for (int k = 0; k < 4; ++k) client.dispatch.RoundNames[k] = {QStringLiteral("p%1").arg(k), QString::number(k)};
        auto owned = std::make_unique<PumpPlugin>();
        plugin = owned.get();
        p.Prop_Obj = std::move(owned);
        p.Prop_GameDllState = 1;
        p.Prop_PumpOn = -1;
        client.MainForm.TimerBong.setEnabled(true);
    }
    void passes(int n) { platform.timers.advance(static_cast<std::int64_t>(n) * kTickMs); }
    int resultsShown() { return client.results.Hero->Num.ListCount(); }
    // Step 14 runs only when the pass was not ended early: a pending pane whose
    // counter moves tells which.
    void armLocalVideo() {
        client.video.g_bLocalVideoPending = -1;
        client.video.g_iLocalVideoTicks = 0;
    }

    fakes::FakePlatform platform;
    Client client{platform.services()};
    props::Props& p = client.props;
    PumpPlugin* plugin = nullptr;
};

TEST_F(SchedulerProps, NothingRunsBeforeThePlugInHasInitialised) {
    p.Prop_PumpOn = 0;
    plugin->items.push_back({0, QStringLiteral("道具"), {}, {}});
    p.Prop_ResultPending = -1;
    p.Prop_BoxRoundOn = -1;
    passes(40);
    EXPECT_EQ(plugin->checks, 0);
    EXPECT_EQ(p.Prop_ResultPending, -1);
    EXPECT_EQ(p.Prop_BoxTicks, 0);
    EXPECT_EQ(resultsShown(), 0);
}

struct PumpCase {
    const char* name;
    Item item;
    std::function<void(Client&, const std::vector<int>& clicks, const std::vector<int>& hovers)> check;
};

class SchedulerPropsPump : public SchedulerProps, public ::testing::WithParamInterface<PumpCase> {};

TEST_P(SchedulerPropsPump, ActsOnEachKindOfItem) {
    std::vector<int> clicks, hovers;
    client.MainForm.Tou.Click = [&](int i) { clicks.push_back(i); };
    client.MainForm.Tou.MouseMove = [&](int i, int, int, double, double) { hovers.push_back(i); };
    plugin->items.push_back(GetParam().item);
    passes(1);
    EXPECT_EQ(plugin->gets, 1);
    GetParam().check(client, clicks, hovers);
}

QByteArray propsFrame(int size) {
    QByteArray frame(size, '\0');
    if (size > 3) frame[3] = 45;
    return frame;
}

const auto nothingQueued = [](Client& c, const std::vector<int>& clicks, const std::vector<int>& hovers) {
    EXPECT_EQ(c.shell.g_lSendWrite, 0);
    EXPECT_TRUE(clicks.empty());
    EXPECT_TRUE(hovers.empty());
};

INSTANTIATE_TEST_SUITE_P(
    Props, SchedulerPropsPump,
    ::testing::Values(
        PumpCase{"text_line",
                 {0, QStringLiteral("获得道具：鲜花"), {}, {}},
                 [](Client& c, auto&, auto&) {
                     EXPECT_EQ(c.MainForm.Sysmsg[0].List(0), QStringLiteral("获得道具：鲜花"));
                     EXPECT_EQ(c.chat.Talk().Text1.ListCount(), 1);
                     EXPECT_TRUE(c.props.Prop_ItemText.isEmpty());
                 }},
        PumpCase{"empty_text_line",
                 {0, QString(), {}, {}},
                 [](Client& c, auto&, auto&) { EXPECT_EQ(c.MainForm.Sysmsg[0].ListCount(), 0); }},
        PumpCase{"banner",
                 {1, QStringLiteral("横幅"), {}, {1, 2, 3, 4}},
                 [](Client& c, auto&, auto&) {
                     EXPECT_TRUE(c.props.Prop_ItemText.isEmpty());
                     EXPECT_TRUE(c.props.Prop_ItemLayout.empty());
                     EXPECT_TRUE(c.props.Prop_ItemParams.empty());
                 }},
        PumpCase{"banner_short_layout",
                 {1, QStringLiteral("横幅"), {}, {1, 2, 3}},
                 [](Client& c, auto&, auto&) { EXPECT_EQ(c.props.Prop_ItemText, QStringLiteral("横幅")); }},
        PumpCase{"frame",
                 {2, QString(), propsFrame(272), {}},
                 [](Client& c, auto&, auto&) {
                     EXPECT_EQ(c.shell.g_lSendWrite, 272);
                     EXPECT_TRUE(c.shell.g_vSendOn);
                     EXPECT_EQ(c.shell.SendRing[3], 45);
                 }},
        PumpCase{"short_frame", {2, QString(), propsFrame(271), {}}, nothingQueued},
        PumpCase{"avatar_click",
                 {3, QStringLiteral("2"), {}, {}},
                 [](Client&, auto& clicks, auto&) { EXPECT_EQ(clicks, std::vector<int>{2}); }},
        PumpCase{"avatar_click_own", {3, QStringLiteral("0"), {}, {}}, nothingQueued},
        PumpCase{"avatar_click_past", {3, QStringLiteral("4"), {}, {}}, nothingQueued},
        PumpCase{"avatar_hover_own",
                 {5, QStringLiteral("0"), {}, {}},
                 [](Client&, auto&, auto& hovers) { EXPECT_EQ(hovers, std::vector<int>{0}); }},
        PumpCase{"avatar_hover_last",
                 {5, QStringLiteral("3"), {}, {}},
                 [](Client&, auto&, auto& hovers) { EXPECT_EQ(hovers, std::vector<int>{3}); }},
        PumpCase{"avatar_hover_past", {5, QStringLiteral("4"), {}, {}}, nothingQueued},
        PumpCase{"table_key",
                 {4, QStringLiteral("112"), {}, {}},
                 [](Client& c, auto&, auto&) {
                     EXPECT_EQ(c.shell.g_bBossMode, -1);
                     EXPECT_EQ(c.MainForm.WindowState(), 1);
                 }},
        PumpCase{"unknown", {9, QStringLiteral("1"), {}, {}}, nothingQueued},
        // The item number: the leading number, 0 when none, halves to even; one
        // outside 16 bits drops the item. No text ends the program.
        PumpCase{"avatar_click_half_down", {3, QStringLiteral("2.5"), {}, {}},
                 [](Client&, auto& clicks, auto&) { EXPECT_EQ(clicks, std::vector<int>{2}); }},
        PumpCase{"avatar_click_half_up_past", {3, QStringLiteral("3.5"), {}, {}}, nothingQueued},
        PumpCase{"avatar_click_leading_number", {3, QStringLiteral("1号"), {}, {}},
                 [](Client&, auto& clicks, auto&) { EXPECT_EQ(clicks, std::vector<int>{1}); }},
        PumpCase{"avatar_click_letters", {3, QStringLiteral("abc"), {}, {}}, nothingQueued},
        PumpCase{"avatar_hover_empty", {5, QString(), {}, {}},
                 [](Client&, auto&, auto& hovers) { EXPECT_EQ(hovers, std::vector<int>{0}); }},
        PumpCase{"table_key_beyond_16_bits", {4, QStringLiteral("70000"), {}, {}},
                 [](Client& c, auto&, auto&) { EXPECT_EQ(c.shell.g_bBossMode, 0); }},
        PumpCase{"table_key_letters", {4, QStringLiteral("abc"), {}, {}},
                 [](Client& c, auto&, auto&) { EXPECT_EQ(c.shell.g_bBossMode, 0); }},
        PumpCase{"table_key_huge", {4, QStringLiteral("1e400"), {}, {}},
                 [](Client& c, auto&, auto&) { EXPECT_EQ(c.shell.g_bBossMode, 0); }},
        PumpCase{"table_key_esc", {4, QStringLiteral("27"), {}, {}},
                 [](Client& c, auto&, auto&) { EXPECT_TRUE(c.frmExit->Visible()); }},
        // Frames only of the commands the plug-in is fed.
        PumpCase{"frame_of_a_command_with_a_handler", {2, QString(), [] {
                                                           QByteArray f = propsFrame(272);
                                                           f[3] = 5; // a draw
                                                           return f;
                                                       }(),
                                                       {}},
                 nothingQueued},
        PumpCase{"frame_beyond_a_byte", {2, QString(), [] {
                                             QByteArray f = propsFrame(272);
                                             f[2] = 1;
                                             return f;
                                         }(),
                                         {}},
                 nothingQueued},
        PumpCase{"frame_without_a_handler", {2, QString(), [] {
                                                 QByteArray f = propsFrame(272);
                                                 f[3] = 60;
                                                 return f;
                                             }(),
                                             {}},
                 [](Client& c, auto&, auto&) { EXPECT_EQ(c.shell.g_lSendWrite, 272); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A watching client sends nothing in the watched player's name.
TEST_F(SchedulerProps, AWatchingClientSendsNoFrameOfThePlugIn) {
    client.shell.g_bOnlooker = -1;
    plugin->items.push_back({2, QString(), propsFrame(272), {}});
    passes(1);
    EXPECT_EQ(plugin->gets, 1);
    EXPECT_EQ(client.shell.g_lSendWrite, 0);
}

// The plug-in made unavailable in the middle of the pump after a hand ended: the
// pass ends, the next one shows the sheet, and it is shown and saved once.
TEST_F(SchedulerProps, APlugInGoneMidPumpAfterAHandShowsOneSheet) {
    p.Prop_ResultPending = -1;
    for (int k = 0; k < 3; ++k) plugin->items.push_back({0, QStringLiteral("行%1").arg(k), {}, {}});
    plugin->onGet = [&] { p.Prop_GameDllState = -1; };
    passes(1);
    EXPECT_EQ(resultsShown(), 0);
    passes(1);
    EXPECT_EQ(resultsShown(), 1);
    passes(20);
    EXPECT_EQ(resultsShown(), 1);
    EXPECT_EQ(plugin->gets, 1);
    EXPECT_TRUE(plugin->showNext.empty());
}

TEST_F(SchedulerProps, APlugInGoneInTheMiddleOfThePumpEndsThePass) {
    for (int k = 0; k < 3; ++k) plugin->items.push_back({0, QStringLiteral("行%1").arg(k), {}, {}});
    plugin->onGet = [&] { p.Prop_GameDllState = 0; };
    armLocalVideo();
    passes(1);
    EXPECT_EQ(plugin->gets, 1);
    EXPECT_EQ(client.video.g_iLocalVideoTicks, 0);
    // The scheduler keeps running.
    EXPECT_TRUE(client.MainForm.TimerBong.Enabled());
}

// --- Settlement ----------------------------------------------------------------------

TEST_F(SchedulerProps, WithoutThePlugInAPendingResultShowsOnceAndEndsThePass) {
    p.Prop_GameDllState = 0;
    p.Prop_ResultPending = -1;
    armLocalVideo();
    passes(1);
    EXPECT_EQ(resultsShown(), 1);
    EXPECT_EQ(p.Prop_ResultPending, 0);
    EXPECT_EQ(client.video.g_iLocalVideoTicks, 0);
    EXPECT_TRUE(client.MainForm.TimerBong.Enabled());
    // The next passes run to their end: shown once, the pane's four passes counted.
    passes(4);
    EXPECT_EQ(resultsShown(), 1);
    EXPECT_EQ(client.video.g_bLocalVideoPending, 0);
}

TEST_F(SchedulerProps, ScoreNotComingShowsTheResultAndTellsThePlugIn) {
    p.Prop_ResultPending = -1;
    passes(1);
    EXPECT_EQ(resultsShown(), 1);
    EXPECT_EQ(plugin->scoreAsks, 0);
    EXPECT_EQ(plugin->showNext, std::vector<bool>{false});
}

TEST_F(SchedulerProps, TheArrivedScoreIsAskedForUntilItIsReady) {
    p.Prop_ResultPending = -1;
    p.Prop_ScoreArrived = -1;
    p.Prop_BoxChosen = -1;
    passes(3);
    EXPECT_EQ(plugin->scoreAsks, 3);
    EXPECT_EQ(resultsShown(), 0);
    plugin->scoreReady = 1;
    passes(2);
    EXPECT_EQ(plugin->scoreAsks, 4);
    EXPECT_EQ(resultsShown(), 1);
    EXPECT_EQ(p.Prop_ResultPending, 0);
    EXPECT_EQ(p.Prop_ScoreArrived, 0);
    EXPECT_EQ(p.Prop_BoxChosen, 0);
    EXPECT_EQ(plugin->showNext, std::vector<bool>{false});
}

TEST_F(SchedulerProps, InTreasureBoxModeTheBoxesComeInsteadOfTheResult) {
    p.Prop_GameDllState = 2;
    p.Prop_ResultPending = -1;
    p.Prop_ScoreArrived = -1;
    plugin->scoreReady = 1;
    plugin->ownName = QStringLiteral("我");
    passes(1);
    EXPECT_EQ(p.Prop_ResultPending, 0);
    EXPECT_EQ(resultsShown(), 0);
    EXPECT_TRUE(plugin->showNext.empty());
    EXPECT_TRUE(client.MainForm.ImgProp[0].Visible());
    EXPECT_EQ(p.Prop_BoxRoundOn, -1);
}

TEST_F(SchedulerProps, ADrawnHandShowsTheDrawnSheet) {
    p.Prop_ResultPending = -1;
    p.Prop_DrawHand = -1;
    passes(1);
    EXPECT_EQ(client.results.Score->State[0].List(0), QStringLiteral("      黄  庄"));
}

// --- Treasure boxes ----------------------------------------------------------------------

// 5 seconds of 20 passes each: the banner counts down; a player without a box
// record (name or item text) waits for the others and the round ends at 2, whatever
// they gained; one with a record chooses until 0; a chosen box ends the round at
// the next second.
TEST_F(SchedulerProps, TheTreasureBoxRoundCountsDownItsSeconds) {
    const struct {
        const char* name;
        double score;
        QString ownName;
        QString items;
        rt::Integer chosen;
        QString banner; // after the first second
        int endsAfter;  // seconds
    } cases[] = {
        {"waits", 0, QString(), QString(), 0, QStringLiteral("请等待玩家打开宝箱\n4"), 3},
        {"gained_without_record", 12, QString(), QString(), 0, QStringLiteral("请等待玩家打开宝箱\n4"), 3},
        {"has_items", 0, QString(), QStringLiteral("鲜花"), 0, QStringLiteral("请选择一个宝箱打开\n4"), 5},
        {"named", 0, QStringLiteral("我"), QString(), 0, QStringLiteral("请选择一个宝箱打开\n4"), 5},
        {"gained", 12, QStringLiteral("我"), QString(), 0, QStringLiteral("请选择一个宝箱打开\n4"), 5},
        {"chosen", 12, QStringLiteral("我"), QString(), -1, QString(), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        client.MainForm.LbProp.setCaption(QString());
        p.Prop_Score[0] = c.score;
        p.Prop_ScoreType[0][0] = c.ownName;
        p.Prop_ScoreType[1][0] = c.items;
        p.Prop_BoxChosen = c.chosen;
        p.Prop_BoxRoundOn = -1;
        p.Prop_BoxSeconds = 5;
        p.Prop_BoxTicks = 0;
        passes(19);
        EXPECT_EQ(p.Prop_BoxSeconds, 5);
        passes(1);
        EXPECT_EQ(client.MainForm.LbProp.Caption(), c.banner);
        passes(20 * (c.endsAfter - 1) - 1);
        EXPECT_EQ(p.Prop_BoxRoundOn, c.endsAfter == 1 ? 0 : -1);
        passes(1);
        EXPECT_EQ(p.Prop_BoxRoundOn, 0);
        EXPECT_EQ(p.Prop_BoxSeconds, 5 - c.endsAfter);
    }
}

// --- Deferred local video ------------------------------------------------------------------

TEST_F(SchedulerProps, TheOwnCameraPaneShowsFourPassesLater) {
    p.Prop_PumpOn = 0;
    client.video.g_bCameraOn = -1;
    client.MainForm.ocumo1.setVisible(false);
    armLocalVideo();
    passes(3);
    EXPECT_FALSE(client.MainForm.ocumo1.Visible());
    EXPECT_EQ(client.video.g_iLocalVideoTicks, 3);
    passes(1);
    EXPECT_TRUE(client.MainForm.ocumo1.Visible());
    EXPECT_EQ(client.video.g_bLocalVideoPending, 0);
    EXPECT_EQ(client.video.g_iLocalVideoTicks, 0);
}

} // namespace
