// Hover help: the doubling plaques' tooltips and the player-information pop-up
// (filled, placed by position and screen size, kept while shown, gone with the
// table left), and a screenshot of the pop-up over the table.
#include "input_fixture.h"

#include "shell/exit_form.h"
#include "support/screen.h"
#include "ui/qt/qt_view.h"

#include <QPainter>
#include <QWidget>

namespace {

using input_test::InputFixture;

void seat(protocol::UserInfo& user, const char* nickname, rt::Byte sex, const char* location, double points) {
    user.Nickname = QString::fromUtf8(nickname);
    user.Sex = sex;
    user.Location = QString::fromUtf8(location);
    user.Points = points;
    user.Credit = 100;
    user.LoginCount = 321;
    user.DropCount = 2;
    user.Wins = 57;
    user.Losses = 49;
}

class PlayerInfo : public InputFixture {
protected:
    explicit PlayerInfo(ui::ViewFactory* views = nullptr, int width = 1280, int height = 1024)
        : InputFixture(views, width, height) {
        seat(client.shell.Users[0], "阿丽丝", 0, "杭州", 1520);
        seat(client.shell.Users[1], "小王", 1, "宁波", 300);
        seat(client.shell.Users[2], "老李", 1, "温州", 12345678901234.0);
        client.shell.Users[3].Nickname.clear();
    }
    shell::MainForm& form = client.MainForm;
    results::InformationForm& info() { return client.results.Information(); }
};

TEST_F(PlayerInfo, PlaqueTooltipsFollowTheirLabelsWhileTheDoublingIsOn) {
    struct Plaque {
        ui::Image& image;
        ui::Label& label;
        std::function<void(rt::Long)> gate;
        QString words;
    };
    Plaque plaques[] = {
        {form.imgBeishu, form.lblDifen,
         [&](rt::Long v) { client.dispatch.g_iDiceDoubling = static_cast<rt::Integer>(v); },
         QStringLiteral("骰子加倍 ×")},
        {form.Imgwealth, form.lbwealth, [&](rt::Long v) { client.dispatch.g_lWealthMultiple = v; },
         QStringLiteral("财富加倍 ×")},
    };
    for (Plaque& p : plaques) {
        SCOPED_TRACE(p.words.toStdString());
        for (ui::Control* hovered : {static_cast<ui::Control*>(&p.image), static_cast<ui::Control*>(&p.label)}) {
            p.image.setToolTipText(QStringLiteral("earlier hand"));
            p.label.setToolTipText(QStringLiteral("earlier hand"));
            p.label.setCaption(QStringLiteral("10"));
            p.gate(0);
            hovered->fireMouseMove(0, 0, 1, 1);
            EXPECT_EQ(p.image.ToolTipText(), QStringLiteral("earlier hand"));
            EXPECT_EQ(p.label.ToolTipText(), QStringLiteral("earlier hand"));
            // The caption at the moment of the move, whatever the gate value is.
            p.gate(2);
            hovered->fireMouseMove(0, 0, 1, 1);
            EXPECT_EQ(p.image.ToolTipText(), p.words + "10");
            EXPECT_EQ(p.label.ToolTipText(), p.words + "10");
        }
    }
}

TEST_F(PlayerInfo, PopUpShowsTheHoveredPlayerAtTheSeatsPlace) {
    form.Move(450, 300);
    const ui::PictureBox& p1 = form.Pic1;
    const double left = 450 + p1.Left(), top = 300 + p1.Top();
    struct Case {
        int pos;
        double left, top;
        QStringList values;
    };
    const Case cases[] = {
        {0, left, top + 0.42 * p1.Height(), {"阿丽丝", "女", "杭州", "1520", "100", "321", "2", "57", "49"}},
        {1, left, top + 0.11 * p1.Height(), {"小王", "男", "宁波", "300", "100", "321", "2", "57", "49"}},
        {2,
         left + 5120,
         top + 0.11 * p1.Height(),
         {"老李", "男", "温州", "12345678901234", "100", "321", "2", "57", "49"}},
    };
    ASSERT_EQ(p1.Width(), 15360);
    for (const Case& c : cases) {
        // The nickname, gold and level labels give exactly the avatar's pop-up.
        for (int hovered = 0; hovered < 4; ++hovered) {
            SCOPED_TRACE(testing::Message() << "position " << c.pos << " control " << hovered);
            info().Hide();
            switch (hovered) {
            case 0: form.Tou[c.pos].fireMouseMove(0, 0, 1, 1); break;
            case 1: form.Nid[c.pos].fireMouseMove(0, 0, 1, 1); break;
            case 2: form.Cash[c.pos].fireMouseMove(0, 0, 1, 1); break;
            default: form.Level[c.pos].fireMouseMove(0, 0, 1, 1); break;
            }
            ASSERT_TRUE(info().Visible());
            EXPECT_EQ(info().Left(), c.left);
            EXPECT_EQ(info().Top(), c.top);
            QStringList shown;
            for (int k = 0; k <= 8; ++k) shown << info().Inf[k].Caption();
            EXPECT_EQ(shown, c.values);
        }
    }
}

TEST_F(PlayerInfo, PopUpKeepsTheFirstPlayerAndEmptySeatsShowNothing) {
    form.Tou[3].fireMouseMove(0, 0, 1, 1);
    EXPECT_FALSE(info().Visible());
    form.Tou[1].fireMouseMove(0, 0, 1, 1);
    const double left = info().Left(), top = info().Top();
    form.Tou[0].fireMouseMove(0, 0, 1, 1);
    EXPECT_EQ(info().Inf[0].Caption(), QStringLiteral("小王"));
    EXPECT_EQ(QPointF(info().Left(), info().Top()), QPointF(left, top));
    // The props plug-in's items may name any position; one past the table shows nothing.
    info().Hide();
    form.Tou_MouseMove(4, 0, 0, 0, 0);
    EXPECT_FALSE(info().Visible());
}

// What takes the client away from the table the pop-up shows a player of: a leave
// (the lobby's order, the player's own through the leave dialog) or the lobby's
// connect order to another table.
struct TableGoes {
    const char* name;
    std::function<void(Client&, fakes::FakePlatform&)> go;
};

void PrintTo(const TableGoes& c, std::ostream* os) { *os << c.name; }

class PlayerInfoWithTheTable : public PlayerInfo, public testing::WithParamInterface<TableGoes> {};

TEST_P(PlayerInfoWithTheTable, PopUpGoesAndOnlyANewHoverBringsItBack) {
    form.Tou[2].fireMouseMove(0, 0, 1, 1);
    ASSERT_TRUE(info().Visible());

    GetParam().go(client, platform);
    EXPECT_FALSE(info().Visible()) << "the pop-up stayed up after the table went";

    // The next table's player at that seat, under the pointer.
    seat(client.shell.Users[2], "新来的", 1, "苏州", 10);
    form.Tou[2].fireMouseMove(0, 0, 1, 1);
    EXPECT_TRUE(info().Visible());
    EXPECT_EQ(info().Inf[0].Caption(), QStringLiteral("新来的"));
}

INSTANTIATE_TEST_SUITE_P(Leave, PlayerInfoWithTheTable,
                         testing::Values(TableGoes{"leave_order",
                                                   [](Client&, fakes::FakePlatform& platform) {
                                                       platform.lobby.deliver(shell::Shell::LobbyMsgLeft);
                                                   }},
                                         TableGoes{"leave_dialog",
                                                   [](Client& client, fakes::FakePlatform&) {
                                                       client.frmExit.get().pbCloseMe_Click();
                                                   }},
                                         TableGoes{"connect_order",
                                                   [](Client&, fakes::FakePlatform& platform) {
                                                       platform.lobby.deliver(shell::Shell::LobbyMsgConnect);
                                                   }}),
                         [](const auto& info) { return std::string(info.param.name); });

class SmallScreenPlayerInfo : public PlayerInfo {
protected:
    SmallScreenPlayerInfo() : PlayerInfo(nullptr, 800, 600) {}
};

TEST_F(SmallScreenPlayerInfo, OwnPopUpStandsHigherOnASmallScreen) {
    const ui::PictureBox& p1 = form.Pic1;
    ASSERT_LT(client.shell.g_fScaleX, 1.0f);
    form.Tou[0].fireMouseMove(0, 0, 1, 1);
    EXPECT_EQ(info().Top(), form.Top() + p1.Top() + 0.3 * p1.Height());
    info().Hide();
    form.Tou[1].fireMouseMove(0, 0, 1, 1);
    EXPECT_EQ(info().Top(), form.Top() + p1.Top() + 0.11 * p1.Height());
}

// --- Screen ------------------------------------------------------------------------------

class PlayerInfoScreen : private input_test::RealViews, public PlayerInfo {
protected:
    PlayerInfoScreen() : PlayerInfo(&views) {}
    void SetUp() override {
        if (support::screenshotFolder().isEmpty()) GTEST_SKIP() << "ORVANE_SCREENSHOTS not set";
    }
};

TEST_F(PlayerInfoScreen, PopUpOverTheTable) {
    shell::Shell& s = client.shell;
    const QString levels[3] = {"雀圣", "新手", "高手"};
    s.Users[2].Points = 4860;
    for (int k = 0; k <= 2; ++k) support::showPanel(client, k, k * 6, s.Users[k].Nickname, 12000 + 1500 * k, levels[k]);
    form.Nid[2].fireMouseMove(0, 0, 1, 1);
    ASSERT_TRUE(info().Visible());

    // The main window with the pop-up painted where it stands over it.
    QWidget* mainWindow = ui::qt::windowOf(form);
    QWidget* popUp = ui::qt::windowOf(info());
    ASSERT_NE(mainWindow, nullptr);
    ASSERT_NE(popUp, nullptr);
    QImage shot = mainWindow->grab().toImage();
    const QImage pop = popUp->grab().toImage();
    EXPECT_EQ(pop.size(), QSize(220, 330));
    QPainter painter(&shot);
    painter.setOpacity(info().alpha() / 255.0);
    const QPoint at((info().Left() - form.Left()) / 15, (info().Top() - form.Top()) / 15);
    painter.drawImage(at, pop);
    painter.end();
    ASSERT_TRUE(support::saveScreenshot(shot, QStringLiteral("player_information.png")));
}

} // namespace
