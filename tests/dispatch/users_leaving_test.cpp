// A user leaving the table and the gold updates.
#include "dispatch_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace dispatch_test;
namespace server = protocol::server;

class UserLeft : public DispatchFixture, public testing::Test {
protected:
    UserLeft() {
        // "bob" sits at position 2 with a full panel and a video link in slot 1.
        shell::Shell& s = client.shell;
        s.Users[2].Nickname = QStringLiteral("Bobby");
        s.Users[2].Account = QStringLiteral("bob");
        s.Users[2].Gold = 500;
        s.Users[2].VoiceGroup = QStringLiteral("27");
        client.MainForm.Nid[2].setCaption(QStringLiteral("[侠]Bobby"));
        client.MainForm.Cash[2].setCaption(QStringLiteral("500金币"));
        client.MainForm.OK[2].setVisible(true);
        client.MainForm.vshow1[2].setVisible(true);
        client.video.g_bPeerShown[2] = true;
        client.video.g_byRemoteFrame2 = "jpeg";
        peers->ids[1] = QStringLiteral("bob");
        client.dispatch.g_iUserCount = 4;
        platform.clock.setLocalDateTime(QDateTime(QDate(2026, 12, 12), QTime(9, 5, 7)));
    }
};

TEST_F(UserLeft, ClearsTheLeaversPlaceAndStartsTheReadyCountdown) {
    client.props.Prop_GameDllState = 1;
    client.dispatch.g_bHandSinceLogin = 1;
    client.dispatch.g_bPropsReinitDue = -1;
    client.table.g_bTableFresh = -1;
    client.MainForm.TimerKeepAlive.setEnabled(false);

    ASSERT_TRUE(dispatch(server::userLeft(QStringLiteral("bob"), true)));

    shell::Shell& s = client.shell;
    EXPECT_EQ(lines(0), QStringList{QStringLiteral("Bobby退出了游戏 9:5:7")});
    EXPECT_TRUE(lines(1).isEmpty());
    EXPECT_TRUE(client.table.Players[2].Name.isEmpty());
    EXPECT_EQ(client.table.Players[1].Name, QStringLiteral("ann"));
    EXPECT_TRUE(s.Users[2].Nickname.isEmpty());
    EXPECT_EQ(s.Users[2].Gold, 0);
    EXPECT_EQ(s.Users[2].Account, QStringLiteral("bob"));
    EXPECT_EQ(s.Users[2].VoiceGroup, QStringLiteral("27"));
    EXPECT_TRUE(client.MainForm.Nid[2].Caption().isEmpty());
    EXPECT_TRUE(client.MainForm.Cash[2].Caption().isEmpty());
    EXPECT_FALSE(client.MainForm.OK[2].Visible());
    EXPECT_FALSE(client.MainForm.vshow1[2].Visible());
    EXPECT_FALSE(client.video.g_bPeerShown[2]);
    EXPECT_TRUE(client.video.g_byRemoteFrame2.isEmpty());
    EXPECT_EQ(client.dispatch.g_iUserCount, 3);
    for (int q = 0; q <= 3; ++q) EXPECT_EQ(client.table.Players[q].SeatBit, 0);
    EXPECT_EQ(peers->calls, QStringList{QStringLiteral("Quit 1")});
    // The plug-in forgets the seat and is re-initialised once for the hand.
    EXPECT_EQ(plugin->calls, (QStringList{"ClearUser 2", "rec_state 2 false 1", "rec_state 2 false 2",
                                          "rec_state 2 false 3", "Ainit newqxp.xml"}));
    EXPECT_EQ(client.dispatch.g_bPropsReinitDue, 0);
    // Ready countdown of 10 s (byte 11 = 1).
    EXPECT_TRUE(s.g_vReadyCountOn);
    EXPECT_EQ(s.g_iCountdown, 10);
    EXPECT_TRUE(client.MainForm.Number.Visible());
    EXPECT_EQ(client.MainForm.Number.Caption(), QStringLiteral("10"));
    EXPECT_FALSE(client.input.g_bAnNiuLocked[2]);
    EXPECT_EQ(client.table.g_bTableFresh, -1);
    EXPECT_TRUE(client.MainForm.TimerKeepAlive.Enabled());

    // A second leave of the hand only clears its seat in the plug-in.
    plugin->calls.clear();
    ASSERT_TRUE(dispatch(server::userLeft(QStringLiteral("cat"))));
    EXPECT_EQ(plugin->calls, QStringList{QStringLiteral("ClearUser 3")});
    // Each leave marks the table fresh again, so the countdown starts over (15 s).
    EXPECT_EQ(s.g_iCountdown, 15);
}

struct CountdownCase {
    const char* name;
    bool shortCountdown;
    bool bossMode;
    rt::Integer seconds;
};

class UserLeftCountdown : public UserLeft, public testing::WithParamInterface<CountdownCase> {};

TEST_P(UserLeftCountdown, LastsByByteElevenOrOneSecondInBossMode) {
    client.table.g_bTableFresh = -1;
    client.shell.g_bBossMode = GetParam().bossMode ? -1 : 0;
    protocol::CommandFrame frame = server::userLeft(QStringLiteral("bob"));
    frame[protocol::layout::kLeftShortCountdown] = GetParam().shortCountdown ? 1 : 2;
    ASSERT_TRUE(dispatch(frame));
    EXPECT_EQ(client.shell.g_iCountdown, GetParam().seconds);
}

INSTANTIATE_TEST_SUITE_P(Countdowns, UserLeftCountdown,
                         testing::Values(CountdownCase{"byte_11_is_1", true, false, 10},
                                         CountdownCase{"byte_11_is_2", false, false, 15},
                                         CountdownCase{"boss_mode", true, true, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UserLeft, OwnAccountEndsAtOnceWithoutTheLobby) {
    EXPECT_FALSE(dispatch(server::userLeft(QStringLiteral("me"))));
    EXPECT_FALSE(lobbyRestored());
    EXPECT_EQ(platform.terminator.exitCode, 0);
    EXPECT_EQ(platform.terminator.reason, QStringLiteral("the server took the player \"me\" off the table"));
    EXPECT_EQ(client.table.Players[2].Name, QStringLiteral("bob"));
}

TEST_F(UserLeft, ShiftedFirstCharacterIsStoredAsItsCodePlusOne) {
    protocol::CommandFrame frame = server::userLeft(QStringLiteral("cob"));
    frame[protocol::layout::kLeftShiftedFirst] = 1;
    ASSERT_TRUE(dispatch(frame));
    EXPECT_TRUE(client.table.Players[2].Name.isEmpty());
}

// Byte 16 = 0 without the shift: a name of code 0 matches nobody, yet the seats
// are reset; a watching client then ends after its message.
TEST_F(UserLeft, EmptyNameClearsNobodyButResetsSeatsAndEndsAWatcher) {
    client.shell.g_bOnlooker = -1;
    client.table.g_bTableFresh = -1;
    EXPECT_FALSE(dispatch(server::userLeft(QString())));
    EXPECT_EQ(client.table.Players[2].Name, QStringLiteral("bob"));
    for (int q = 0; q <= 3; ++q) EXPECT_EQ(client.table.Players[q].SeatBit, 0);
    EXPECT_TRUE(peers->calls.isEmpty());
    // A watcher's table counts no ready time.
    EXPECT_FALSE(client.shell.g_vReadyCountOn);
    ASSERT_EQ(platform.dialogs.shown.size(), 1u);
    EXPECT_EQ(platform.dialogs.shown[0].text, QStringLiteral("有用户退出，旁观结束！"));
    EXPECT_FALSE(lobbyRestored());
}

TEST_F(UserLeft, WealthPlaqueShowsTheSmallestRemainingMultiple) {
    client.dispatch.g_lWealthMultiple = 5;
    client.shell.g_lSeatWealth[0] = 300;
    client.shell.g_lSeatWealth[2] = 20;
    client.shell.g_lSeatWealth[3] = 150;
    ASSERT_TRUE(dispatch(server::userLeft(QStringLiteral("bob"))));
    EXPECT_EQ(client.shell.g_lSeatWealth[2], 0);
    EXPECT_EQ(client.MainForm.lbwealth.Caption(), QStringLiteral("150"));
    EXPECT_EQ(client.MainForm.lbwealth.font().size, 13);
    EXPECT_DOUBLE_EQ(client.MainForm.lbwealth.Left(), 52);
    EXPECT_DOUBLE_EQ(client.MainForm.lbwealth.Top(), 622);
    EXPECT_TRUE(client.MainForm.Imgwealth.Visible());
}

struct GoldCase {
    const char* name;
    protocol::CommandFrame frame;
    int pos; // the position whose gold changes, -1 none
    double before;
    double after;
};

class Gold : public DispatchFixture, public testing::TestWithParam<GoldCase> {};

TEST_P(Gold, ChangesTheNamedPlayersGoldNeverBelowZero) {
    const GoldCase& c = GetParam();
    shell::Shell& s = client.shell;
    for (int p = 0; p <= 3; ++p) {
        s.Users[p].Gold = c.before;
        s.Users[p].Account = client.table.Players[p].Name;
    }
    ASSERT_TRUE(dispatch(c.frame));
    for (int p = 0; p <= 3; ++p) {
        EXPECT_EQ(s.Users[p].Gold, p == c.pos ? c.after : c.before) << p;
        EXPECT_EQ(client.MainForm.Cash[p].Caption().isEmpty(), p != c.pos) << p;
    }
    if (c.pos >= 0 && c.after < 1e15) {
        EXPECT_EQ(client.MainForm.Cash[c.pos].Caption(), QString::number(c.after, 'f', 0) + QStringLiteral("金币"));
    }
}

protocol::CommandFrame allOnes() {
    protocol::CommandFrame f = server::ownGold(0);
    for (int i = 17; i <= 24; ++i) f[i] = 0xFF;
    return f;
}

INSTANTIATE_TEST_SUITE_P(
    Changes, Gold,
    testing::Values(GoldCase{"own_minus_ten_thousand", server::ownGold(-10000), 0, 25000, 15000},
                    GoldCase{"own_clamped_at_zero", server::ownGold(-10000), 0, 3000, 0},
                    // Nothing changes but the caption is written again.
                    GoldCase{"own_zero_change", server::ownGold(0), 0, 77, 77},
                    GoldCase{"own_all_ff", allOnes(), 0, 0, 18446744073709551615.0},
                    GoldCase{"user_plus", server::userGold(250, QStringLiteral("bob")), 2, 100, 350},
                    GoldCase{"user_clamped", server::userGold(-250, QStringLiteral("cat")), 3, 100, 0},
                    GoldCase{"user_own_account_never", server::userGold(250, QStringLiteral("me")), -1, 100, 100},
                    GoldCase{"user_unknown", server::userGold(250, QStringLiteral("zed")), -1, 100, 100}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
