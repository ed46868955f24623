// The end of the game at a table: players who left during play (command 16,
// value 1) and the gold check (values 3..255), on every path of their end state.
#include "dispatch_fixture.h"
#include "support/case_name.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using namespace dispatch;
using namespace protocol;
using dispatch_test::DispatchFixture;

// Own seat bit 4 ("me", nickname 我); positions 1, 2, 3 hold seat bits 2, 1, 8
// with the nicknames 甲, 乙, 丙.
class EndOfTableFixture : public DispatchFixture {
protected:
    EndOfTableFixture() {
        shell::Shell& s = client.shell;
        const QString nicknames[4] = {QStringLiteral("我"), QStringLiteral("甲"), QStringLiteral("乙"),
                                      QStringLiteral("丙")};
        for (int p = 0; p < 4; ++p) {
            s.Users[p].Nickname = nicknames[p];
            s.Users[p].Account = client.table.Players[p].Name;
            s.Users[p].Gold = 1000;
            client.MainForm.Nid[p].setCaption(nicknames[p]);
        }
        client.MainForm.Move(1500, 1500, 15600, 11940);
        platform.gameSocket.state = platform::TcpSocket::Connected;
        platform.clock.setLocalDateTime(QDateTime(QDate(2026, 5, 1), QTime(9, 5, 7)));
        client.dispatch.g_iUserCount = 3;
        client.dispatch.g_bHandRunning = -1;
        client.shell.g_vReadyCountOn = true;
        client.shell.g_vWatchdogOn = true;
        client.shell.g_bCanRecon = -1;
        client.shell.g_bTableReady = -1;
        client.MainForm.TimerBong.setEnabled(true);
    }
    bool receive(rt::Integer kind, rt::Byte seatsThatStay, rt::Byte byte11 = 0) {
        server::ContinueFields fields;
        fields.seatBits = seatsThatStay;
        fields.byte11 = byte11;
        return dispatch(server::continueRequest(kind, fields));
    }
    void loadPlugin() { client.props.Prop_GameDllState = 1; }
    shell::OtherExitForm* notice() { return client.frmOtherExit.peek(); }
    bool centred(const ui::Form& window) const {
        const shell::MainForm& m = client.MainForm;
        return window.Left() == m.Left() + (m.Width() - window.Width()) / 2 &&
               window.Top() == m.Top() + (m.Height() - window.Height()) / 2;
    }
    // Seats 1..3 are empty, their accounts kept.
    void expectOtherSeatsEmpty() {
        for (int p = 1; p <= 3; ++p) {
            EXPECT_TRUE(client.table.Players[p].Name.isEmpty()) << p;
            EXPECT_TRUE(client.shell.Users[p].Nickname.isEmpty()) << p;
            EXPECT_EQ(client.shell.Users[p].Gold, 0) << p;
            EXPECT_FALSE(client.shell.Users[p].Account.isEmpty()) << p;
            EXPECT_TRUE(client.MainForm.Nid[p].Caption().isEmpty()) << p;
        }
    }
};

class EndOfTable : public EndOfTableFixture, public ::testing::Test {};

TEST_F(EndOfTable, AllSeatsStillThereChangesNothing) {
    ASSERT_TRUE(receive(ContinuePlayersLeft, 15));
    EXPECT_EQ(client.shell.g_bGameOver, 0);
    EXPECT_TRUE(client.shell.g_vReadyCountOn);
    EXPECT_EQ(notice(), nullptr);
    EXPECT_EQ(platform.gameSocket.closes, 0);
    EXPECT_TRUE(lines(0).isEmpty());
}

// Players who left during play: the leaver lists, the lines with the time
// without leading zeros, the dialog and the leave without a frame.
struct LeftCase {
    const char* name;
    rt::Byte stay;
    QString names;
    int usersLeft;
};

class PlayersLeft : public EndOfTableFixture, public ::testing::TestWithParam<LeftCase> {};

TEST_P(PlayersLeft, OthersLeftEndsTheGame) {
    const LeftCase& c = GetParam();
    ASSERT_TRUE(receive(ContinuePlayersLeft, c.stay));
    EXPECT_EQ(lines(0), QStringList{c.names + QStringLiteral("退出了游戏！ 9:5:7")});
    EXPECT_EQ(lines(1), QStringList{c.names + QStringLiteral("请退出重新开始游戏.")});
    ASSERT_NE(notice(), nullptr);
    EXPECT_EQ(notice()->Label1.Caption(), QStringLiteral("玩家") + c.names + QStringLiteral("退出了游戏！游戏结束！"));
    EXPECT_TRUE(notice()->Visible());
    EXPECT_TRUE(notice()->topMost());
    EXPECT_TRUE(centred(*notice()));
    results::HeroForm& hero = client.results.Hero.get();
    EXPECT_TRUE(hero.Visible());
    EXPECT_TRUE(centred(hero));
    EXPECT_EQ(client.dispatch.g_iUserCount, c.usersLeft);
    expectOtherSeatsEmpty();
    EXPECT_EQ(client.shell.g_bGameOver, -1);
    EXPECT_EQ(client.shell.g_bTableReady, 0);
    EXPECT_EQ(client.dispatch.g_bHandRunning, 0);
    EXPECT_FALSE(client.shell.g_vReadyCountOn);
    // The socket closed before the leave: no leave frame, the scheduler stopped.
    EXPECT_GE(platform.gameSocket.closes, 1);
    EXPECT_TRUE(platform.gameSocket.sent.isEmpty());
    EXPECT_FALSE(client.MainForm.TimerBong.Enabled());
    EXPECT_EQ(client.shell.g_bCanRecon, 0);
    EXPECT_FALSE(platform.terminator.ended);
    EXPECT_TRUE(platform.dialogs.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(
    EndOfTable, PlayersLeft,
    ::testing::Values(LeftCase{"one other leaver at seat bit 1", 15 - 1, QStringLiteral("乙,"), 2},
                      LeftCase{"seat bits 2 and 8, bit 2 first", 15 - 2 - 8, QStringLiteral("甲,丙,"), 1},
                      LeftCase{"own seat and a higher one: the higher decides", 15 - 4 - 8, QStringLiteral("我,丙,"),
                               1}),
    [](const testing::TestParamInfo<LeftCase>& info) { return support::caseName(info.param.name); });

TEST_F(EndOfTable, OwnSeatLeftEndsTheProgramAtOnce) {
    loadPlugin();
    EXPECT_FALSE(receive(ContinuePlayersLeft, 15 - 4));
    EXPECT_TRUE(platform.terminator.ended);
    EXPECT_EQ(platform.terminator.exitCode, 0);
    EXPECT_EQ(platform.terminator.reason, QStringLiteral("the server took the player \"me\" off the table"));
    EXPECT_FALSE(lobbyRestored());
    EXPECT_EQ(client.props.Prop_GameDllState, 0);
    EXPECT_GE(platform.gameSocket.closes, 1);
    EXPECT_EQ(notice(), nullptr);
    EXPECT_TRUE(lines(0).isEmpty());
    EXPECT_TRUE(platform.dialogs.shown.empty());
}

TEST_F(EndOfTable, WatchingEndsAfterTheMessage) {
    client.shell.g_bOnlooker = -1;
    EXPECT_FALSE(receive(ContinuePlayersLeft, 15 - 8));
    ASSERT_EQ(platform.dialogs.shown.size(), 1u);
    EXPECT_EQ(platform.dialogs.shown[0].text, QStringLiteral("有用户退出，旁观结束！"));
    EXPECT_TRUE(platform.terminator.ended);
    EXPECT_FALSE(lobbyRestored());
    // A watching client sends no leave frame.
    EXPECT_TRUE(platform.gameSocket.sent.isEmpty());
}

// The own player short of gold at a table with a wealth multiple: the plaque shows
// the smallest positive multiple left, sized by it and the screen, and keeps its place.
TEST_F(EndOfTable, GoldCheckSizesTheWealthPlaqueByTheScreenAndTheMultipleLeft) {
    struct Case {
        float scale;
        rt::Long ownWealth;
        double fontSize;
    } cases[] = {{1.0f, 100, 12}, {1.0f, 99, 16}, {0.78125f, 150, 11}, {0.78125f, 40, 15}};
    for (const Case& c : cases) {
        Client& cl = client;
        cl.shell.g_fScaleX = c.scale;
        cl.shell.g_fScaleY = c.scale;
        cl.dispatch.g_lWealthMultiple = 5;
        cl.shell.g_lSeatWealth = {};
        cl.shell.g_lSeatWealth[0] = c.ownWealth;
        cl.shell.g_lSeatWealth[3] = 20; // cleared with its seat
        cl.MainForm.lbwealth.Move(77, 555);
        ASSERT_TRUE(receive(3, 15 - 4));
        shell::MainForm& f = cl.MainForm;
        EXPECT_EQ(f.lbwealth.Caption(), QString::number(c.ownWealth));
        EXPECT_EQ(f.lbwealth.font().size, c.fontSize) << c.scale << " " << c.ownWealth;
        EXPECT_EQ(f.lbwealth.Left(), 77);
        EXPECT_EQ(f.lbwealth.Top(), 555);
        EXPECT_EQ(cl.shell.g_lSeatWealth[3], 0);
        EXPECT_TRUE(f.lbwealth.Visible());
        EXPECT_TRUE(f.Imgwealth.Visible());
    }
}

// The gold check, by who is short and the state of the table.
struct GoldCase {
    const char* name;
    rt::Byte stay;   // seats with enough gold
    rt::Byte byte11; // change-room mask
    bool minimised;
    bool watching;
    rt::Integer propsStage; // Prop_ResultStage; the plug-in is loaded
    rt::Long wealthMultiple;
    QString line;
    std::optional<QString> dialog; // none: the table is not left
    bool scoreShown;
    // The check comes during the seat change, the seat bits cleared by the ready.
    bool seatChange = false;
};

class GoldCheck : public EndOfTableFixture, public ::testing::TestWithParam<GoldCase> {};

const QString kShortLine = QStringLiteral("金币不够，退出游戏！");
const QString kChangeRoom = QStringLiteral("您的金币不够，请更换房间或充值后继续游戏！");
const QString kAllowance = QStringLiteral("您的金币不够，请领取低保或充值后继续游戏！");

TEST_P(GoldCheck, NamesTheShortAndLeavesWhenTheOwnPlayerIsShort) {
    const GoldCase& c = GetParam();
    shell::Shell& s = client.shell;
    shell::MainForm& f = client.MainForm;
    if (c.minimised) f.setWindowState(1);
    s.g_bOnlooker = c.watching ? -1 : 0;
    loadPlugin();
    client.props.Prop_ResultStage = c.propsStage;
    client.dispatch.g_lWealthMultiple = c.wealthMultiple;
    s.g_lSeatWealth[0] = 150;
    s.g_lSeatWealth[2] = 40;
    client.dispatch.g_bShufflePending = -1;
    f.LblShuffle.setVisible(true);
    if (c.seatChange) {
        client.dispatch.g_bSeatShuffle = -1;
        client.dispatch.StartPendingSeatShuffle();
        ASSERT_EQ(client.table.Players[0].SeatBit, 0);
    }

    // Every value from 3 up is the gold check.
    EXPECT_EQ(receive(3 + c.stay * 16, c.stay, c.byte11), !c.watching);

    EXPECT_EQ(lines(0), QStringList{c.line});
    EXPECT_FALSE(f.LblShuffle.Visible());
    EXPECT_EQ(client.dispatch.g_bShufflePending, 0);
    EXPECT_FALSE(s.g_vReadyCountOn);
    EXPECT_EQ(client.dispatch.g_bHandRunning, 0);
    EXPECT_EQ(s.g_bTableReady, 0);
    results::ScoreForm* score = client.results.Score.peek();
    EXPECT_EQ(score && score->Visible(), c.scoreShown);
    if (c.scoreShown) { EXPECT_TRUE(centred(*score)); }

    if (!c.dialog) {
        EXPECT_EQ(notice(), nullptr);
        EXPECT_EQ(platform.gameSocket.closes, 0);
        EXPECT_EQ(s.g_bCanRecon, -1);
        EXPECT_EQ(s.g_bGameOver, 0);
        EXPECT_EQ(client.dispatch.g_iUserCount, 3);
        EXPECT_EQ(client.props.Prop_GameDllState, 1);
    } else {
        ASSERT_NE(notice(), nullptr);
        EXPECT_EQ(notice()->Label1.Caption(), *c.dialog);
        EXPECT_TRUE(notice()->Visible());
        EXPECT_TRUE(centred(*notice()));
        EXPECT_EQ(s.g_bGameOver, -1);
        EXPECT_EQ(s.g_bCanRecon, 0);
        EXPECT_FALSE(s.g_vWatchdogOn);
        EXPECT_FALSE(s.g_vLoginOn);
        EXPECT_FALSE(f.TimerBong.Enabled());
        EXPECT_FALSE(f.TimerKeepAlive.Enabled());
        EXPECT_GE(platform.gameSocket.closes, 1);
        EXPECT_TRUE(platform.gameSocket.sent.isEmpty());
        EXPECT_EQ(client.dispatch.g_iUserCount, 0);
        expectOtherSeatsEmpty();
        // A props result still to come: the plug-in stays until it is shown, and
        // forgets the other users meanwhile.
        const bool pending = c.propsStage == 1;
        EXPECT_EQ(client.props.Prop_QuitAfterResult, pending ? -1 : 0);
        EXPECT_EQ(client.props.Prop_GameDllState, pending ? 1 : 0);
        EXPECT_EQ(plugin->calls.filter(QStringLiteral("ClearUser")).size(), pending ? 3 : 0);
        // The plaque shows the smallest positive multiple left, or goes.
        EXPECT_EQ(f.lbwealth.Visible(), c.wealthMultiple != 0);
        EXPECT_EQ(f.Imgwealth.Visible(), c.wealthMultiple != 0);
        if (c.wealthMultiple != 0) {
            EXPECT_EQ(f.lbwealth.Caption(), QStringLiteral("150"));
            EXPECT_EQ(f.lbwealth.font().size, 12);
        }
    }
    EXPECT_EQ(platform.terminator.ended, c.watching);
    EXPECT_EQ(platform.dialogs.shown.size(), c.watching ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    EndOfTable, GoldCheck,
    ::testing::Values(GoldCase{"nobody short", 15, 0, false, false, 0, 0, kShortLine, std::nullopt, true},
                      GoldCase{"others short", 15 - 2 - 8, 0, false, false, 0, 0,
                               QStringLiteral("玩家甲，丙") + kShortLine, std::nullopt, true},
                      GoldCase{"own player and another short, to change room", 15 - 4 - 2, 4, false, false, 0, 0,
                               QStringLiteral("玩家甲，me") + kShortLine, kChangeRoom, true},
                      GoldCase{"own player alone short, minimum allowance", 15 - 4, 8, false, false, 0, 5,
                               QStringLiteral("me") + kShortLine, kAllowance, true},
                      GoldCase{"own player short while minimised", 15 - 4, 0, true, false, 0, 0,
                               QStringLiteral("me") + kShortLine, kAllowance, false},
                      GoldCase{"own player short with a props result pending", 15 - 4, 0, false, false, 1, 0,
                               QStringLiteral("me") + kShortLine, kAllowance, true},
                      GoldCase{"watching, nobody short", 15, 0, false, true, 0, 0, kShortLine, std::nullopt, true},
                      // The seat change clears the own seat bit, not the seat the line names.
                      GoldCase{"others short during the seat change", 15 - 2 - 8, 0, false, false, 0, 0,
                               QStringLiteral("玩家甲，丙") + kShortLine, std::nullopt, true, true},
                      GoldCase{"own player and another short during the seat change, to change room", 15 - 4 - 2, 4,
                               false, false, 0, 0, QStringLiteral("玩家甲，me") + kShortLine, kChangeRoom, true, true},
                      GoldCase{"own player alone short during the seat change", 15 - 4, 8, false, false, 0, 0,
                               QStringLiteral("me") + kShortLine, kAllowance, true, true}),
    [](const testing::TestParamInfo<GoldCase>& info) { return support::caseName(info.param.name); });

} // namespace
