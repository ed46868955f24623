// The result, history and player-information windows: their design, what their
// handlers do, and screenshots of a full won-hand sheet and of the history window.
#include "hand_fixture.h"
#include "input/input_fixture.h"

#include "support/screen.h"
#include "ui/qt/qt_view.h"

#include <QListWidget>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace {

using results_test::HandFixture;

class ResultWindowsTest : public HandFixture {};

TEST_F(ResultWindowsTest, ResultWindowDesign) {
    results::ScoreForm& score = client.results.Score.get();
    EXPECT_EQ(score.Caption(), QStringLiteral("战绩板"));
    EXPECT_EQ(QRectF(0, 0, score.Width(), score.Height()), QRectF(0, 0, 9600, 7200));
    EXPECT_EQ(score.alpha(), 200);
    EXPECT_FALSE(score.Visible());
    // Loaded centred over the table surface.
    EXPECT_EQ(score.Left(), 120 + (15360 - 9600) / 2.0);
    EXPECT_EQ(score.Top(), 300 + (11520 - 7200) / 2.0);
    struct Row {
        const ui::Control& control;
        QRectF rect;
    } rows[] = {
        {score.Tou[0], {120, 480, 675, 615}},       {score.Tou[3], {7320, 480, 675, 615}},
        {score.State[0], {90, 1260, 2265, 4920}},   {score.State[2], {4830, 1260, 2325, 4920}},
        {score.State[3], {7275, 1260, 2235, 4920}}, {score.State[4], {120, 6330, 2205, 750}},
        {score.State[7], {7290, 6330, 2205, 750}},  {score.Image1[0], {8970, 120, 285, 345}},
        {score.Image1[1], {9270, 120, 345, 315}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.control.Name().toStdString() + std::to_string(r.control.Index()));
        EXPECT_EQ(QRectF(r.control.Left(), r.control.Top(), r.control.Width(), r.control.Height()), r.rect);
    }
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(score.State[k].BackColor(), 0x0080C0FF);
        EXPECT_EQ(score.State[k].ForeColor(), 0x000000FF);
        EXPECT_EQ(score.State[k].font().size, 9);
        EXPECT_TRUE(score.State[k].font().bold);
    }
    EXPECT_EQ(score.ID[1].Caption(), QStringLiteral("玩家1"));
    EXPECT_EQ(score.ID[1].ForeColor(), 0x0080FFFF);
    EXPECT_EQ(score.ID[1].font().size, 10.5);
}

TEST_F(ResultWindowsTest, ResultWindowClosesByItsImagesAndMovesByAnyButton) {
    results::ScoreForm& score = client.results.Score.get();
    score.State[0].AddItem(QStringLiteral("line"));
    for (int k = 0; k < 2; ++k) {
        score.Show();
        score.Image1[k].fireClick();
        EXPECT_FALSE(score.Visible());
        EXPECT_TRUE(score.isLoaded());
    }
    score.Show();
    EXPECT_EQ(score.State[0].items(), QStringList{"line"});
    for (int button : {ui::kLeftButton, ui::kRightButton}) score.fireMouseDown(button, 0, 10, 10);
    EXPECT_EQ(score.systemMoves(), 2);
}

TEST_F(ResultWindowsTest, DragStripHidesResultAndHistory) {
    client.results.Score->Show();
    client.results.Hero->Show();
    client.MainForm.LbMove.fireMouseDown(ui::kLeftButton, 0, 5, 5);
    EXPECT_FALSE(client.results.Score->Visible());
    EXPECT_FALSE(client.results.Hero->Visible());
}

TEST_F(ResultWindowsTest, HistoryListsSelectTheSameHandAndTheWindowDrags) {
    results::HeroForm& hero = client.results.Hero.get();
    EXPECT_EQ(hero.Caption(), QStringLiteral("英雄榜"));
    EXPECT_EQ(hero.alpha(), 200);
    for (int n = 1; n <= 4; ++n) {
        hero.Num.AddItem(QString::number(n));
        for (int i = 0; i < 4; ++i) hero.Grade[i].AddItem(QString::number(n * 100));
    }
    hero.Grade[1].setListIndex(2);
    hero.Grade[1].fireMouseDown(ui::kLeftButton, 0, 5, 5);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(hero.Grade[i].ListIndex(), 2);
    EXPECT_EQ(hero.Num.ListIndex(), 2);
    hero.Num.setListIndex(0);
    hero.Num.fireMouseDown(ui::kLeftButton, 0, 5, 5);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(hero.Grade[i].ListIndex(), 0);

    hero.fireMouseDown(ui::kLeftButton, 0, 1, 1);
    hero.ID[2].fireMouseDown(ui::kLeftButton, 0, 1, 1);
    hero.Label1.fireMouseDown(ui::kLeftButton, 0, 1, 1);
    hero.Tou[0].fireMouseDown(ui::kLeftButton, 0, 1, 1);
    EXPECT_EQ(hero.systemMoves(), 4);

    hero.Show();
    hero.Image1.fireClick();
    EXPECT_FALSE(hero.Visible());
}

TEST_F(ResultWindowsTest, HistoryWindowLoadsScrolledToTheLastHand) {
    results::HeroForm& hero = client.results.Hero.get();
    for (int n = 1; n <= 30; ++n) hero.Grade[0].AddItem(QString::number(n));
    // The load scrolls only the lists that hold lines.
    hero.Form_Load();
    EXPECT_EQ(hero.Grade[0].TopIndex(), 29);
    EXPECT_EQ(hero.Grade[1].TopIndex(), 0);
}

TEST_F(ResultWindowsTest, PlayerInformationWindow) {
    results::InformationForm& info = client.results.Information.get();
    EXPECT_EQ(info.Caption(), QStringLiteral("Form1"));
    EXPECT_EQ(QRectF(0, 0, info.Width(), info.Height()), QRectF(0, 0, 3300, 4950));
    EXPECT_EQ(info.alpha(), 200);
    EXPECT_EQ(info.Label2.Caption(), QStringLiteral("性    别"));
    EXPECT_EQ(info.Label9.Caption(), QStringLiteral("败场次数"));
    EXPECT_EQ(info.Label9.Top(), 600 + 480 * 8);
    for (int k = 0; k <= 8; ++k) {
        EXPECT_TRUE(info.Inf[k].AutoSize());
        EXPECT_EQ(info.Inf[k].FontSize(), 12);
        EXPECT_EQ(info.Inf[k].BackStyle(), 0);
    }
}

TEST_F(ResultWindowsTest, LeavingTheTableEmptiesTheRoundWindows) {
    plainWin();
    client.results.ShowResultSheet();
    client.results.Hero->ID[1].setCaption(QStringLiteral("bob"));
    client.results.ClearRoundWindows();
    results::ScoreForm& score = client.results.Score.get();
    results::HeroForm& hero = client.results.Hero.get();
    EXPECT_FALSE(score.Visible());
    EXPECT_FALSE(hero.Visible());
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(score.State[i].ListCount() + score.State[i + 4].ListCount(), 0);
        EXPECT_TRUE(score.ID[i].Caption().isEmpty());
        EXPECT_TRUE(score.Tou[i].picture().isNull());
        EXPECT_EQ(hero.Grade[i].ListCount(), 0);
        EXPECT_TRUE(hero.ID[i].Caption().isEmpty());
        EXPECT_TRUE(hero.sumScore[i].Caption().isEmpty());
    }
    EXPECT_EQ(hero.Num.ListCount(), 0);
}

// --- Screens ---------------------------------------------------------------------------

class ResultScreenTest : private input_test::RealViews, public HandFixture {
protected:
    ResultScreenTest() : HandFixture(&views) {}

    bool saveShot(const ui::Form& form, const QString& name, QSize expected) {
        QWidget* window = ui::qt::windowOf(form);
        if (!window) return false;
        const QImage shot = window->grab().toImage();
        EXPECT_EQ(shot.size(), expected);
        // Something beyond the background was painted: many colours.
        QSet<QRgb> colours;
        for (int y = 0; y < shot.height(); y += 7)
            for (int x = 0; x < shot.width(); x += 7) colours.insert(shot.pixel(x, y));
        EXPECT_GT(colours.size(), 20);
        return support::saveScreenshot(shot, name);
    }

    // A self-drawn win of the dealer with every kind of item: patterns, four of a kind,
    // sea, kongs, both doublings, the fee and a props line.
    void fullWin() {
        bothDoublings();
        client.table.g_iWinnerPos = 0;
        d.g_iCallChoice1 = 3;
        d.g_iCallChoice2 = 2;
        d.g_sCallText = QStringLiteral("叫3头2摸");
        d.g_sFeeText = QStringLiteral("扣台费");
        d.g_byFeePercent = 5;
        rows(0, 14, 1);
        rows(0, 4, 0x88);
        rows(0, 5, 0x02);
        rows(0, 6, 3);
        rows(0, 2, 0x01);
        rows(0, 11, 1);
        for (int s = 1; s < 4; ++s) rows(s, 47, 6);
        client.table.g_iMeldLogTile[0] = 0x2025;
        client.table.g_iMeldLog[0][0] = 3;
        client.table.g_iMeldLogTile[1] = 0x16;
        client.table.g_iMeldLog[1][2] = 1;
        client.table.g_iMeldLogCount = 2;
        client.table.Players[0].HandScore = 3600;
        gold(0, 34200);
        const std::int64_t paid[] = {0, -12000, -11400, -10800};
        for (int s = 1; s < 4; ++s) {
            client.table.Players[s].HandScore = -1200;
            gold(s, paid[s]);
        }
        const int level[] = {0xB8, 0xDF, 0xCA, 0xD6};
        for (int j = 0; j < 4; ++j) rows(0, 31 + j, level[j]);
        client.props.Prop_ScoreText[0] = QStringLiteral("幸运星 +500") + "00008000";
        client.props.Prop_Score[0] = 500;
    }

    QString folder = support::screenshotFolder();
};

TEST_F(ResultScreenTest, WonHandSheetWithFullBreakdown) {
    if (folder.isEmpty()) GTEST_SKIP() << "ORVANE_SCREENSHOTS not set";
    fullWin();
    client.results.ShowResultSheet();
    const QStringList winner = column(0);
    EXPECT_TRUE(winner.contains(QStringLiteral("5条暗杠  6个")));
    EXPECT_TRUE(column(1).contains(QStringLiteral("清一色对对成  3")));
    EXPECT_TRUE(saveShot(client.results.Score.get(), QStringLiteral("result_sheet.png"), QSize(640, 480)));
}

TEST_F(ResultScreenTest, HistoryWindowWithSeveralRounds) {
    if (folder.isEmpty()) GTEST_SKIP() << "ORVANE_SCREENSHOTS not set";
    results::HeroForm& hero = client.results.Hero.get();
    for (int s = 0; s < 4; ++s) {
        hero.ID[s].setCaption(d.RoundNames[s].Name);
        client.shell.LoadGifResource(rt::CIntText(client.shell.g_sPicAvatar[s * 3]), QStringLiteral("GIF"),
                                     hero.Tou[s]);
    }
    const std::int64_t rounds[][4] = {
        {300, -100, -100, -100}, {-50, 150, -50, -50}, {0, 0, 0, 0}, {-200, -200, 600, -200}, {1200, -400, -400, -400}};
    for (const auto& round : rounds) {
        d.juNum = static_cast<rt::Integer>(d.juNum + 1);
        if (round[0] == 0 && round[1] == 0) {
            for (int k = 0; k < 8; ++k) client.results.Score->State[k].Clear();
            client.results.ShowDrawResult();
            continue;
        }
        for (int s = 0; s < 4; ++s) {
            gold(s, round[s]);
            client.table.Players[s].HandScore = static_cast<rt::Long>(round[s]);
        }
        client.table.g_iWinnerPos = 0;
        client.results.ShowResultSheet();
    }
    client.results.Score->setVisible(false);
    hero.Show();
    hero.Num.setListIndex(3);
    hero.Num.fireMouseDown(ui::kLeftButton, 0, 5, 5);
    EXPECT_EQ(hero.Num.ListCount(), 5);
    EXPECT_EQ(hero.sumScore[2].Caption(), QStringLiteral("50金币"));
    EXPECT_TRUE(saveShot(hero, QStringLiteral("history_window.png"), QSize(600, 380)));
}

// The history window under real events through its window: a press on a line of any
// of the five lists selects that hand in all five, and its body moves the window
// only while it is dragged with the button held.
class HistoryWindowInput : private input_test::RealViews, public HandFixture {
protected:
    HistoryWindowInput() : HandFixture(&views) {
        results::HeroForm& hero = client.results.Hero.get();
        for (int n = 1; n <= 4; ++n) {
            hero.Num.AddItem(QString::number(n));
            for (int i = 0; i < 4; ++i) hero.Grade[i].AddItem(QString::number(n * 100));
        }
        hero.Show();
        window = ui::qt::windowOf(hero);
    }
    QPoint lineCentre(const ui::ListBox& list, int line) const {
        auto* widget = qobject_cast<QListWidget*>(ui::qt::widgetOf(list));
        return widget->viewport()->mapTo(window, widget->visualItemRect(widget->item(line)).center());
    }
    QWidget* window = nullptr;
};

TEST_F(HistoryWindowInput, APressOnALineSelectsThatHandInAllFiveLists) {
    results::HeroForm& hero = client.results.Hero.get();
    ASSERT_NE(window, nullptr);
    const struct {
        ui::ListBox& list;
        int line;
    } presses[] = {{hero.Grade[1], 2}, {hero.Num, 1}, {hero.Grade[3], 3}, {hero.Grade[0], 0}};
    for (const auto& p : presses) {
        SCOPED_TRACE(p.list.Name().toStdString() + " " + std::to_string(p.line));
        const QPoint at = lineCentre(p.list, p.line);
        QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, at);
        std::vector<ui::ListBox*> lists{&hero.Num};
        for (int i = 0; i < 4; ++i) lists.push_back(&hero.Grade[i]);
        for (ui::ListBox* list : lists) {
            EXPECT_EQ(list->ListIndex(), p.line) << list->Name().toStdString() << list->Index();
            EXPECT_EQ(qobject_cast<QListWidget*>(ui::qt::widgetOf(*list))->currentRow(), p.line);
        }
    }
}

TEST_F(HistoryWindowInput, TheWindowFollowsThePointerOnlyWhileDragged) {
    results::HeroForm& hero = client.results.Hero.get();
    ASSERT_NE(window, nullptr);
    QWindow* handle = window->windowHandle();
    const QPoint start = window->pos();
    const QPoint label = hero.Label1.pixelRect().center();

    // A plain click on "点击查看明细": afterwards the pointer moves without a button and the
    // window stays where it is.
    QTest::mousePress(handle, Qt::LeftButton, {}, label);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, label);
    EXPECT_EQ(hero.systemMoves(), 1);
    QTest::mouseMove(handle, label + QPoint(60, 40));
    QTest::mouseMove(handle, label + QPoint(90, 70));
    EXPECT_EQ(window->pos(), start);

    // A press and a move shorter than the drag distance: no move either.
    QTest::mousePress(handle, Qt::LeftButton, {}, label);
    QTest::mouseMove(handle, label + QPoint(2, 1));
    EXPECT_EQ(window->pos(), start);

    // Dragged with the button held: the window follows the pointer (moved by the view
    // where the system cannot), and stops at the release.
    QTest::mouseMove(handle, label + QPoint(40, 25));
    EXPECT_EQ(window->pos(), start + QPoint(40, 25));
    const QPoint global = window->mapToGlobal(label);
    QTest::mouseMove(handle, global + QPoint(30, -10) - window->pos());
    EXPECT_EQ(window->pos(), start + QPoint(70, 15));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, global + QPoint(30, -10) - window->pos());
    const QPoint dropped = window->pos();
    QTest::mouseMove(handle, label + QPoint(100, 100));
    EXPECT_EQ(window->pos(), dropped);
    // The model knows where the window went.
    EXPECT_EQ(hero.Left(), dropped.x() * 15);
    EXPECT_EQ(hero.Top(), dropped.y() * 15);
}

} // namespace
