// The won-hand sheet and the drawn-hand sheet: from the stored hand-result rows,
// the amounts and the props settlement to the exact lines of the result window,
// the history window, the table's captions and the profiles.
#include "client/client.h"
#include "hand_fixture.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cstdint>
#include <functional>
#include <utility>

namespace {

using results_test::kCall;
const QString kD30 = QString(30, u'-');
const QString kD26 = QString(26, u'-');

class ResultSheetTest : public results_test::HandFixture {};

TEST_F(ResultSheetTest, WonHandSheetLineByLine) {
    plainWin();
    bothDoublings();
    d.g_sFeeText = QStringLiteral("台费") + QString(16, QChar(u'\0'));
    d.g_byFeePercent = 5;
    d.g_iDrawResultFlag[1] = 1;

    client.results.ShowResultSheet();

    EXPECT_EQ(column(0), (QStringList{"   房间底金:  100",
                                      " ",
                                      "初始金币:1000",
                                      " ",
                                      "庄家",
                                      kD30,
                                      "  ",
                                      kD26,
                                      kCall,
                                      "  ",
                                      "",
                                      "  ",
                                      kD26,
                                      kD30,
                                      " ",
                                      "小计:20金币",
                                      "骰子加倍 ×2",
                                      "财富加倍 ×10",
                                      "胡牌总分：400金币",
                                      "",
                                      " ",
                                      "台费5%",
                                      "最终分:300金币"}));
    EXPECT_EQ(column(1), (QStringList{"   房间底金:  100",
                                      " ",
                                      "初始金币:1000",
                                      " ",
                                      " ",
                                      kD30,
                                      "  ",
                                      kD26,
                                      kCall,
                                      "  ",
                                      "平成  1个  ×2头",
                                      "  ",
                                      kD26,
                                      kD30,
                                      " ",
                                      "小计:-5金币",
                                      "骰子加倍 ×2",
                                      "财富加倍 ×10",
                                      "胡牌总分：-100金币",
                                      "",
                                      "封顶",
                                      " ",
                                      "最终分:-100金币"}));
    EXPECT_EQ(column(4), QStringList{"最终分：300金币"});
    EXPECT_EQ(column(5), QStringList{"最终分：-100金币"});
    for (int s = 0; s < 4; ++s) EXPECT_EQ(client.results.Score->State[s].ForeColor(), 0);

    results::HeroForm& hero = client.results.Hero.get();
    EXPECT_EQ(hero.Num.items(), QStringList{"3" + QString(11, u' ')});
    EXPECT_EQ(hero.Grade[0].items(), QStringList{"300" + QString(6, u' ') + "金币"});
    EXPECT_EQ(hero.Grade[3].items(), QStringList{"-100" + QString(5, u' ') + "金币"});
    EXPECT_EQ(hero.sumScore[0].Caption(), QStringLiteral("300金币"));
    EXPECT_EQ(client.MainForm.Cash[0].Caption(), QStringLiteral("1300金币"));
    EXPECT_EQ(client.MainForm.Cash[2].Caption(), QStringLiteral("900金币"));
    EXPECT_EQ(client.shell.Users[0].Wins, 1);
    EXPECT_EQ(client.shell.Users[1].Losses, 1);
    EXPECT_EQ(client.shell.Users[0].Points, 350);

    results::ScoreForm& score = client.results.Score.get();
    EXPECT_EQ(score.ID[2].Caption(), QStringLiteral("丙2"));
    EXPECT_EQ(score.Tou[2].picture().resourceId(), 193);
    EXPECT_TRUE(score.Visible());
    EXPECT_EQ(score.Left(), 120 + (15360 - 9600) / 2.0);
    EXPECT_EQ(score.Top(), 300 + (11520 - 7200) / 2.0);

    EXPECT_EQ(client.MainForm.Sysmsg[0].items(), QStringList{"请点击【继续】按钮继续游戏！"});
    EXPECT_EQ(client.MainForm.Sysmsg[1].items(), QStringList{"游戏将在15秒内开始"});
    EXPECT_TRUE(client.shell.g_vReadyCountOn);
    EXPECT_EQ(client.shell.g_iCountdown, 15);
    EXPECT_EQ(client.MainForm.Number.Caption(), QStringLiteral("15"));
    EXPECT_EQ(client.MainForm.Number.ForeColor(), 0xFF00);
    EXPECT_TRUE(client.MainForm.Number.Visible());
    EXPECT_TRUE(client.MainForm.Time_Img.Visible());
    EXPECT_EQ(client.input.g_bAnNiuLocked[2], 0);
    EXPECT_EQ(d.g_bHoldLeave, 0);
    EXPECT_EQ(client.props.Prop_ResultStage, 2);
    EXPECT_TRUE(QFile::exists(client.results.RoundHistoryFile()));
}

TEST_F(ResultSheetTest, GoldChangeAndLevelNameFromTheRows) {
    struct Case {
        std::int64_t amount;
        double expected;
    } cases[] = {{-300, -300}, {300, 300}, {0, 0}, {std::int64_t{1} << 40, 1099511627776.0}};
    for (const Case& c : cases) {
        gold(1, c.amount);
        client.results.ShowResultSheet();
        EXPECT_EQ(client.table.g_dHandGold[1], c.expected) << c.amount;
    }
    // The rows as the edge case gives them: 2C 01 and row 30 = 2.
    gold(2, 0);
    rows(2, 22, 0x2C);
    rows(2, 23, 0x01);
    rows(2, 30, 2);
    const int level[] = {0xB8, 0xDF, 0xCA, 0xD6, 0};
    for (int j = 0; j < 5; ++j) rows(3, 31 + j, level[j]);
    client.results.ShowResultSheet();
    EXPECT_EQ(client.table.g_dHandGold[2], -300);
    EXPECT_EQ(client.shell.Users[3].LevelName, QStringLiteral("高手"));
    EXPECT_EQ(client.MainForm.Level[3].Caption(), QStringLiteral("高手"));
}

TEST_F(ResultSheetTest, ProfilesAfterTheHand) {
    struct Case {
        double gold;
        double startGold;
        double points;
        rt::Long handScore;
        double goldAfter;
        double pointsAfter;
        bool win;
    } cases[] = {
        {-300, 100, 295, -10, 0, 1, false}, // gold and points below 0
        {200, 100, 10, 50, 300, 210, true},
        {0, 100, 10, 5, 100, 10, true},  // no gold, a positive hand score: a win
        {0, 100, 10, 0, 100, 10, false}, // no gold, no hand score: a loss
    };
    for (const Case& c : cases) {
        protocol::UserInfo& user = client.shell.Users[1];
        user = {};
        user.Gold = c.startGold;
        user.Points = c.points;
        gold(1, static_cast<std::int64_t>(c.gold));
        client.table.Players[1].HandScore = c.handScore;
        client.results.ShowResultSheet();
        EXPECT_EQ(user.Gold, c.goldAfter) << c.gold;
        EXPECT_EQ(user.Points, c.pointsAfter) << c.gold;
        EXPECT_EQ(user.Wins, c.win ? 1 : 0) << c.gold;
        EXPECT_EQ(user.Losses, c.win ? 0 : 1) << c.gold;
    }
}

TEST_F(ResultSheetTest, UnitFollowsRowOneButTheSubtotalStaysGoldCoins) {
    plainWin();
    client.MainForm.lblDifen.setCaption(QStringLiteral("2"));
    d.g_iDiceDoubling = 2;
    rows(0, 1, 0x0101);
    rows(1, 1, 2);
    client.results.ShowResultSheet();
    EXPECT_TRUE(column(0).contains(QStringLiteral("胡牌总分：400金币")));
    const QStringList bars = column(1);
    EXPECT_TRUE(bars.contains(QStringLiteral("小计:-50金币")));
    EXPECT_TRUE(bars.contains(QStringLiteral("胡牌总分：-100金条")));
    EXPECT_TRUE(bars.contains(QStringLiteral("最终分:-100金条")));
    EXPECT_EQ(column(5), QStringList{"最终分：-100金条"});
    EXPECT_EQ(client.MainForm.Cash[1].Caption(), QStringLiteral("900金条"));
    EXPECT_EQ(client.results.Hero->Grade[1].items(), QStringList{"-100" + QString(5, u' ') + "金条"});
    EXPECT_EQ(client.results.Hero->sumScore[1].Caption(), QStringLiteral("-100金条"));
}

TEST_F(ResultSheetTest, Subtotal) {
    struct Case {
        const char* dice;
        const char* wealth;
        rt::Integer diceOn;
        rt::Long wealthOn;
        const char* stake;
        rt::Long handScore;
        const char* expected; // nullptr: no subtotal line
    } cases[] = {
        {"2", "10", 2, 10, "10", 500, "小计:25金币"}, {"0", "10", 0, 10, "10", 50, "小计:5金币"},
        {"0", "10", 0, 10, "10", 45, "小计:4金币"},   {"0", "10", 0, 10, "10", 55, "小计:6金币"},
        {"3", "0", 3, 0, "", 30, "小计:10金币"},      {"2", "10", 0, 0, "10", 30, nullptr},
        {"2", "0", 2, 10, "10", 30, "小计:15金币"},   {"0", "10", 0, 10, "0", 30, nullptr},
    };
    for (const Case& c : cases) {
        client.MainForm.lblDifen.setCaption(QString::fromLatin1(c.dice));
        client.MainForm.lbwealth.setCaption(QString::fromLatin1(c.wealth));
        d.g_iDiceDoubling = c.diceOn;
        d.g_lWealthMultiple = c.wealthOn;
        d.g_sBaseStake = QString::fromLatin1(c.stake);
        client.table.Players[2].HandScore = c.handScore;
        client.results.ShowResultSheet();
        const QStringList lines = column(2).filter(QStringLiteral("小计:"));
        EXPECT_EQ(lines, c.expected ? QStringList{QString::fromUtf8(c.expected)} : QStringList{})
            << c.dice << " " << c.wealth << " " << c.handScore;
    }
}

TEST_F(ResultSheetTest, FeeLineOnlyForWinnersAndOnlyWithOptionZero) {
    plainWin();
    d.g_sFeeText = QStringLiteral("台费");
    d.g_byFeePercent = 3;
    client.results.ShowResultSheet();
    EXPECT_EQ(column(0).at(column(0).size() - 2), QStringLiteral("台费3%"));
    EXPECT_EQ(column(1).at(column(1).size() - 2), QStringLiteral(" "));

    const qsizetype withFee = column(1).size();

    d.g_byResultOption = 1;
    client.results.ShowResultSheet();
    for (int s = 0; s < 4; ++s) EXPECT_FALSE(column(s).contains(QStringLiteral("台费3%")));
    EXPECT_EQ(column(1).size(), withFee - 1);
}

TEST_F(ResultSheetTest, PropsLinesTakeTheirColourAndTheirCoins) {
    plainWin();
    client.props.Prop_ScoreText[1] = QStringLiteral("金币袋+20") + "00000000" + "|双倍卡00000255";
    client.props.Prop_Score[1] = 40;
    client.props.Prop_ScoreType[1][0] = QStringLiteral("kind");
    client.results.ShowResultSheet();

    const QStringList lines = column(1);
    EXPECT_EQ(lines.mid(lines.size() - 5), (QStringList{"最终分:-100金币", "", "金币袋+20", "双倍卡", ""}));
    EXPECT_EQ(client.results.Score->State[1].ForeColor(), 255);
    EXPECT_EQ(column(5), QStringList{"最终分：-60金币"});
    EXPECT_EQ(client.MainForm.Cash[1].Caption(), QStringLiteral("940金币"));
    EXPECT_EQ(client.results.Hero->sumScore[1].Caption(), QStringLiteral("-60金币"));
    EXPECT_EQ(client.table.g_dHandGold[1], -60);
    EXPECT_EQ(client.props.Prop_Score[1], 0);
    EXPECT_TRUE(client.props.Prop_ScoreText[1].isEmpty());
    EXPECT_TRUE(client.props.Prop_ScoreType[1][0].isEmpty());
    // An item whose last eight characters are no colour keeps the column black and is still cut.
    client.props.Prop_ScoreText[2] = QStringLiteral("ab|礼包abcdefgh");
    client.results.ShowResultSheet();
    EXPECT_EQ(client.results.Score->State[2].ForeColor(), 0);
    EXPECT_TRUE(column(2).contains(QStringLiteral("ab")));
    EXPECT_TRUE(column(2).contains(QStringLiteral("礼包")));
}

TEST_F(ResultSheetTest, OnlookerGetsNoCountdownAndAMinimisedWindowIsNotShown) {
    plainWin();
    client.shell.g_bOnlooker = -1;
    client.MainForm.setWindowState(1);
    client.results.Score->Move(15, 30);
    client.results.ShowResultSheet();
    EXPECT_FALSE(client.shell.g_vReadyCountOn);
    EXPECT_FALSE(client.MainForm.Number.Visible());
    results::ScoreForm& score = client.results.Score.get();
    EXPECT_FALSE(score.Visible());
    EXPECT_EQ(score.Left(), 15);
    EXPECT_EQ(score.Top(), 30);
    EXPECT_EQ(column(4), QStringList{"最终分：300金币"});
}

TEST_F(ResultSheetTest, TableClosingAfterTheHandLetsThePlugInGo) {
    plainWin();
    client.props.Prop_QuitAfterResult = -1;
    client.props.Prop_GameDllState = 1;
    client.props.Prop_Obj = std::make_unique<results_test::SilentPlugin>();
    client.results.ShowResultSheet();
    EXPECT_EQ(client.props.Prop_GameDllState, 0);
    EXPECT_EQ(client.props.Prop_ResultStage, 0);
}

TEST_F(ResultSheetTest, SeatWithoutAvatarIndexIsARuntimeError) {
    plainWin();
    d.RoundNames[2].PicIndex.clear();
    try {
        client.results.ShowResultSheet();
        FAIL() << "no error";
    } catch (const rt::RuntimeError& e) { EXPECT_EQ(e.number(), 13); }
}

// --- Drawn-hand sheet ---------------------------------------------------------------

TEST_F(ResultSheetTest, DrawnHandWithoutProps) {
    client.results.ShowDrawResult();
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(column(s), QStringList{"      黄  庄"});
        EXPECT_EQ(column(s + 4), QStringList{"最终分：0金币"});
        EXPECT_EQ(client.results.Hero->Grade[s].items(), QStringList{"0" + QString(8, u' ') + "金币"});
        EXPECT_EQ(client.MainForm.Cash[s].Caption(), QStringLiteral("1000金币"));
    }
    EXPECT_EQ(client.results.Hero->Num.items(), QStringList{"3" + QString(11, u' ')});
    EXPECT_TRUE(client.results.Score->Visible());
    EXPECT_TRUE(client.shell.g_vReadyCountOn);
    EXPECT_EQ(client.MainForm.Sysmsg[0].items(), QStringList{"请点击【继续】按钮继续游戏！"});
    EXPECT_TRUE(QFile::exists(client.results.RoundHistoryFile()));
    EXPECT_EQ(client.props.Prop_ResultStage, 2);
}

TEST_F(ResultSheetTest, DrawnHandWithPropsLinesUnchanged) {
    d.g_dSessionGold[2] = 50;
    client.props.Prop_Score[2] = 300;
    client.props.Prop_ScoreText[2] = QStringLiteral("宝箱00000255|金币+300");
    client.results.ShowDrawResult();
    EXPECT_EQ(column(2), (QStringList{"      黄  庄", "", "宝箱00000255", "金币+300", ""}));
    EXPECT_EQ(client.results.Score->State[2].ForeColor(), 0x000000FF); // the design's red stays
    EXPECT_EQ(column(6), QStringList{"最终分：300金币"});
    EXPECT_EQ(client.results.Hero->Grade[2].items(), QStringList{"300" + QString(6, u' ') + "金币"});
    EXPECT_EQ(client.results.Hero->sumScore[2].Caption(), QStringLiteral("350金币"));
    EXPECT_EQ(client.MainForm.Cash[2].Caption(), QStringLiteral("1300金币"));
}

// The props path's drawn sheet ends a running turn countdown; a watcher's plaque hides.
TEST_F(ResultSheetTest, DrawnHandInBossModeAndWhileWatching) {
    client.shell.g_bBossMode = -1;
    client.shell.g_bOnlooker = -1;
    client.shell.StartTurnCountdownTask();
    client.MainForm.Number.setVisible(true);
    client.MainForm.Time_Img.setVisible(true);
    client.results.ShowDrawResult();
    EXPECT_FALSE(client.shell.g_vTurnCountOn);
    EXPECT_FALSE(client.MainForm.Number.Visible());
    EXPECT_FALSE(client.MainForm.Time_Img.Visible());
    EXPECT_FALSE(client.results.Score->Visible());
    EXPECT_EQ(column(0), QStringList{"      黄  庄"});
    EXPECT_EQ(client.results.Hero->Grade[0].ListCount(), 1);
    EXPECT_TRUE(QFile::exists(client.results.RoundHistoryFile()));
    EXPECT_FALSE(client.shell.g_vReadyCountOn);
}

// --- The system lines after a hand ----------------------------------------------------

// Both sheets ask a player to press continue before the game starts in 15 seconds; a
// watcher, who cannot ready and has no ready countdown, reads no such prompt: the
// system box keeps what it held.
struct PromptCase {
    const char* name;
    rt::Integer onlooker;
    QStringList line0, line1;
};

class ReadyPrompt : public ResultSheetTest, public ::testing::WithParamInterface<PromptCase> {};

TEST_P(ReadyPrompt, OnlyAPlayerIsAskedToContinue) {
    client.shell.g_bOnlooker = GetParam().onlooker;
    const std::pair<const char*, std::function<void()>> sheets[] = {
        {"won",
         [&] {
             plainWin();
             client.results.ShowResultSheet();
         }},
        {"drawn", [&] { client.results.ShowDrawResult(); }},
    };
    for (const auto& [name, show] : sheets) {
        SCOPED_TRACE(name);
        for (int i : {0, 1}) {
            client.MainForm.Sysmsg[i].Clear();
            client.MainForm.Sysmsg[i].AddItem(QStringLiteral("earlier line %1").arg(i));
        }
        show();
        EXPECT_EQ(client.MainForm.Sysmsg[0].items(), GetParam().line0);
        EXPECT_EQ(client.MainForm.Sysmsg[1].items(), GetParam().line1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReadyPrompt,
    ::testing::Values(PromptCase{"Player", 0, {"请点击【继续】按钮继续游戏！"}, {"游戏将在15秒内开始"}},
                      PromptCase{"Watcher", -1, {"earlier line 0"}, {"earlier line 1"}}),
    [](const ::testing::TestParamInfo<PromptCase>& info) { return std::string(info.param.name); });

} // namespace
