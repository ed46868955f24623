// The two leave dialogs on fakes: frmExit's design and warning, its leave and stay
// buttons (the leave frame only while connected and playing, the table idle, the
// lobby back or the program's end), and frmOtherExit's two buttons.
#include "client/client.h"
#include "support/fakes.h"
#include "support/laid_out_table.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

using Call = fakes::FakeLobbyLink::Call;

namespace {

const QString kTitle = QStringLiteral("Wexo山庄");

// Records the plug-in calls the leave makes, with the time each came.
struct RecordingPlugin : props::Plugin {
    explicit RecordingPlugin(fakes::FakeClock& clock) : clock(clock) {}
    void Rec_MSG(protocol::CommandFrame&) override {}
    void UpdataMyProp(bool flag) override { updates.push_back({flag, clock.now}); }
    void InitExit(rt::Integer closing) override { exits.push_back(closing); }
    fakes::FakeClock& clock;
    std::vector<std::pair<bool, std::int64_t>> updates;
    std::vector<rt::Integer> exits;
};

class ExitDialog : public ::testing::Test {
protected:
    ExitDialog() {
        platform.lobby.windows.insert(kTitle);
        client.shell.g_sLobbyTitle = kTitle;
        support::layOutTable(client);
        client.table.Players[0].SeatBit = 4;
        client.table.Players[0].Name = QStringLiteral("alice");
        platform.gameSocket.state = platform::TcpSocket::Connected;
        client.shell.g_vRecvOn = true;
        client.shell.g_vWatchdogOn = true;
        client.MainForm.TimerBong.setEnabled(true);
        client.MainForm.Chat.setText(QStringLiteral("typed"));
        client.MainForm.Move(3000, 1500, 15600, 11940);
    }

    // The frames the server got, as command bytes.
    std::vector<int> sentCommands() const {
        std::vector<int> out;
        for (qsizetype i = 0; i + 272 <= platform.gameSocket.sent.size(); i += 272)
            out.push_back(static_cast<unsigned char>(platform.gameSocket.sent[i + 3]));
        return out;
    }
    shell::ExitForm& dialog() { return client.frmExit.get(); }

    // The table is idle: socket closed, scheduler stopped, seats empty, chat box empty.
    void expectIdle() {
        EXPECT_EQ(platform.gameSocket.state, platform::TcpSocket::Closed);
        EXPECT_FALSE(client.MainForm.TimerBong.Enabled());
        EXPECT_FALSE(client.shell.g_vWatchdogOn);
        EXPECT_EQ(client.table.Players[0].SeatBit, 0);
        EXPECT_EQ(client.shell.g_bTableReady, 0);
        EXPECT_EQ(client.input.g_bAnNiuLocked[2], -1);
        EXPECT_EQ(client.MainForm.Chat.Text(), QString());
        EXPECT_EQ(client.MainForm.WindowState(), 1);
    }

    fakes::FakePlatform platform;
    Client client{platform.services()};
};

TEST_F(ExitDialog, IsTheTranslucentLeaveQuestionWithItsTwoButtons) {
    shell::ExitForm& form = dialog();
    EXPECT_EQ(form.Caption(), QStringLiteral("退出"));
    EXPECT_EQ(form.Label1.Caption(), QStringLiteral("您真的要退出吗？"));
    EXPECT_EQ(form.Label2.Caption(), QStringLiteral("游戏正在进行，逃跑会扣分！"));
    EXPECT_EQ(form.alpha(), 200);
    EXPECT_FALSE(form.picture().isNull());
    const struct {
        const ui::Image& button;
        int picture;
    } buttons[] = {{form.pbCloseMe, 0}, {form.pbCancel, 2}};
    for (const auto& b : buttons) {
        EXPECT_EQ(b.button.Width(), 65 * 15);
        EXPECT_EQ(b.button.Height(), 30 * 15);
        EXPECT_EQ(b.button.picture().resourceId(), rt::CIntText(client.shell.g_sPicDialogButton[b.picture]));
    }
    EXPECT_FALSE(form.Visible());
}

TEST_F(ExitDialog, LoadedDuringTheSeatShuffleShowsNoBackground) {
    client.dispatch.g_bShuffleOn = -1;
    EXPECT_TRUE(dialog().picture().isNull());
}

// The warning shows only in a running hand of a playing client, whoever opens the dialog.
TEST_F(ExitDialog, WarnsOfThePenaltyOnlyInARunningHandOfAPlayer) {
    const struct {
        rt::Integer handRunning, onlooker;
        bool warning;
    } cases[] = {{0, 0, false}, {-1, 0, true}, {-1, -1, false}, {0, -1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "hand " << c.handRunning << " onlooker " << c.onlooker);
        client.dispatch.g_bHandRunning = c.handRunning;
        client.shell.g_bOnlooker = c.onlooker;
        client.shell.ShowExitDialog();
        EXPECT_TRUE(dialog().Visible());
        EXPECT_EQ(dialog().Label2.Visible(), c.warning);
        // A second call puts it away; the next case opens it afresh.
        client.shell.ShowExitDialog();
        EXPECT_FALSE(dialog().Visible());
        dialog().Unload();
    }
}

TEST_F(ExitDialog, OpensCentredOverTheTableOnTop) {
    client.shell.ShowExitDialog();
    shell::ExitForm& form = dialog();
    EXPECT_TRUE(form.Visible());
    EXPECT_TRUE(form.topMost());
    EXPECT_EQ(form.Left(), 3000 + (15600 - form.Width()) / 2);
    EXPECT_EQ(form.Top(), 1500 + (11940 - form.Height()) / 2);
}

TEST_F(ExitDialog, StayUnloadsTheDialogAndChangesNothingElse) {
    client.shell.ShowExitDialog();
    dialog().pbCancel.fireClick();
    EXPECT_FALSE(client.frmExit.isLoaded());
    EXPECT_TRUE(platform.gameSocket.sent.isEmpty());
    EXPECT_EQ(platform.gameSocket.state, platform::TcpSocket::Connected);
    EXPECT_TRUE(client.MainForm.TimerBong.Enabled());
    EXPECT_EQ(client.MainForm.Chat.Text(), QStringLiteral("typed"));
    EXPECT_TRUE(platform.lobby.calls.empty());
}

struct LeaveCase {
    const char* name;
    bool connected;
    rt::Integer onlooker;
    bool leaveFrame;
};

void PrintTo(const LeaveCase& c, std::ostream* os) { *os << c.name; }

class ExitDialogLeave : public ExitDialog, public ::testing::WithParamInterface<LeaveCase> {};

// Leave: the goodbye frame (command 16, the own seat bit, nothing else) only on a
// live connection of a playing client; in every case the table goes idle and the
// lobby comes back.
TEST_P(ExitDialogLeave, SaysGoodbyeWhenItCanAndHandsTheScreenBackToTheLobby) {
    const LeaveCase& c = GetParam();
    if (!c.connected) platform.gameSocket.state = platform::TcpSocket::Closed;
    client.shell.g_bOnlooker = c.onlooker;
    client.shell.ShowExitDialog();

    dialog().pbCloseMe.fireClick();

    ASSERT_FALSE(platform.terminator.ended);
    QByteArray expected;
    if (c.leaveFrame) {
        expected = QByteArray(272, '\0');
        expected[3] = 16;
        expected[6] = 4;
    }
    EXPECT_EQ(platform.gameSocket.sent.toHex(), expected.toHex());
    expectIdle();
    EXPECT_FALSE(client.frmExit.isLoaded());
    EXPECT_EQ(client.shell.g_bCanRecon, 0);
    EXPECT_EQ(platform.lobby.calls, (std::vector<Call>{{Call::Restore, kTitle, {}}}));
}

INSTANTIATE_TEST_SUITE_P(Exit, ExitDialogLeave,
                         ::testing::Values(LeaveCase{"connected", true, 0, true},
                                           LeaveCase{"not_connected", false, 0, false},
                                           LeaveCase{"watching", true, -1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExitDialog, LeaveWithTheLobbyGoneEndsTheProgramAfterTheGoodbye) {
    platform.lobby.windows.clear();
    client.shell.ShowExitDialog();
    EXPECT_THROW(dialog().pbCloseMe.fireClick(), platform::ProgramEnded);
    // The player asked to leave the table, not to end the program: the end says why.
    EXPECT_EQ(platform.terminator.exitCode, 1);
    EXPECT_TRUE(platform.terminator.reason.contains(QStringLiteral("lobby window")))
        << platform.terminator.reason.toStdString();
    EXPECT_EQ(sentCommands(), std::vector<int>{16});
    EXPECT_EQ(platform.gameSocket.state, platform::TcpSocket::Closed);
}

// With the props plug-in loaded it hears of the leave a quarter second before the goodbye.
TEST_F(ExitDialog, LeaveTellsThePropsPlugInFirst) {
    auto plugin = std::make_unique<RecordingPlugin>(platform.clock);
    RecordingPlugin& p = *plugin;
    client.props.Prop_Obj = std::move(plugin);
    client.props.Prop_GameDllState = 1;
    client.props.Prop_PumpOn = -1;
    std::int64_t sentAt = -1;
    platform.pacer.onProcessEvents = [&] {
        if (sentAt < 0 && !platform.gameSocket.sent.isEmpty()) sentAt = platform.clock.now;
    };
    client.shell.ShowExitDialog();

    dialog().pbCloseMe.fireClick();

    ASSERT_EQ(p.updates.size(), 1u);
    EXPECT_FALSE(p.updates[0].first);
    ASSERT_GE(sentAt, 0);
    EXPECT_GE(sentAt - p.updates[0].second, 250);
    // The idle reset lets the plug-in go.
    EXPECT_EQ(p.exits, std::vector<rt::Integer>{0});
    EXPECT_EQ(client.props.Prop_GameDllState, 0);
    EXPECT_EQ(client.props.Prop_PumpOn, 0);
}

// --- The other-players-left notice -------------------------------------------------------

TEST_F(ExitDialog, OtherExitLeaveResetsWithoutAGoodbyeAndRestoresTheLobby) {
    shell::OtherExitForm& notice = client.frmOtherExit.get();
    notice.showNotice(QStringLiteral("其他玩家已经离开"));
    EXPECT_EQ(notice.alpha(), 200);
    EXPECT_EQ(notice.imgOK.picture().resourceId(), rt::CIntText(client.shell.g_sPicDialogButton[0]));
    EXPECT_EQ(notice.imgCancel.picture().resourceId(), rt::CIntText(client.shell.g_sPicDialogButton[2]));
    EXPECT_EQ(client.shell.g_bGameOver, -1);

    notice.imgOK.fireClick();

    EXPECT_TRUE(platform.gameSocket.sent.isEmpty());
    expectIdle();
    EXPECT_FALSE(client.frmOtherExit.isLoaded());
    EXPECT_EQ(platform.lobby.calls, (std::vector<Call>{{Call::Restore, kTitle, {}}}));
}

TEST_F(ExitDialog, OtherExitStayKeepsTheTableButNoLongerWatchesTheSocket) {
    client.dispatch.g_bHandRunning = -1;
    client.frmOtherExit->showNotice(QStringLiteral("其他玩家已经离开"));
    client.MainForm.Chat.setText(QStringLiteral("typed"));

    client.frmOtherExit->imgCancel.fireClick();

    EXPECT_FALSE(client.frmOtherExit.isLoaded());
    EXPECT_EQ(client.shell.g_bGameOver, -1);
    EXPECT_EQ(client.dispatch.g_bHandRunning, 0);
    EXPECT_FALSE(client.shell.g_vWatchdogOn);
    EXPECT_EQ(client.MainForm.Chat.Text(), QString());
    EXPECT_EQ(platform.gameSocket.state, platform::TcpSocket::Connected);
    EXPECT_EQ(client.MainForm.WindowState(), 0);
    EXPECT_TRUE(platform.lobby.calls.empty());
}

} // namespace
