// The main scheduler on virtual time: the send task, the receive task with its
// holds and its idle watchdog, the login task, the socket watchdog and the
// keep-alive timer.
#include "client/client.h"
#include "support/fakes.h"
#include "support/laid_out_table.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <vector>

namespace {

constexpr int kTickMs = 50;
const QString kLobbyTitle = QStringLiteral("Lobby of the test");

// Records the frames that reach the props plug-in: the dispatcher hands it the
// commands it does not handle itself.
// It also records the other calls the scheduler makes on it, and runs `during`
// when a frame reaches it (in the middle of a pass).
class RecordingPlugin : public props::Plugin {
public:
    RecordingPlugin(std::vector<int>& commands, QStringList& calls, std::function<void()>& during)
        : m_commands(commands), m_calls(calls), m_during(during) {}
    void Rec_MSG(protocol::CommandFrame& frame) override {
        m_commands.push_back(frame[3]);
        if (m_during) m_during();
    }
    void rec_state(rt::Integer kind, bool up, rt::Integer) override {
        m_calls << QStringLiteral("rec_state %1 %2").arg(kind).arg(up ? "True" : "False");
    }
    void InitExit(rt::Integer closing) override { m_calls << QStringLiteral("InitExit %1").arg(closing); }

private:
    std::vector<int>& m_commands;
    QStringList& m_calls;
    std::function<void()>& m_during;
};

QByteArray frameOf(int cmd, int seatBit = 0, int value0 = 0) {
    QByteArray f(272, '\0');
    f[3] = static_cast<char>(cmd);
    f[6] = static_cast<char>(seatBit);
    f[8] = static_cast<char>((value0 >> 8) & 0xFF);
    f[9] = static_cast<char>(value0 & 0xFF);
    return f;
}

class SchedulerTest : public ::testing::Test {
protected:
    SchedulerTest() {
        platform.lobby.windows.insert(kLobbyTitle);
        s.g_sLobbyTitle = kLobbyTitle;
        s.g_bLinkReady = -1;
        client.props.Prop_GameDllState = 1;
        client.props.Prop_Obj = std::make_unique<RecordingPlugin>(dispatched, pluginCalls, duringDispatch);
        client.MainForm.TimerBong.setEnabled(true);
        support::layOutTable(client);
    }

    void ticks(int n) { platform.timers.advance(static_cast<std::int64_t>(n) * kTickMs); }

    void connect() { platform.gameSocket.state = platform::TcpSocket::Connected; }

    // The frames written to the socket, each by its command byte.
    std::vector<int> sentCommands() const {
        std::vector<int> out;
        for (qsizetype i = 0; i + 272 <= platform.gameSocket.sent.size(); i += 272)
            out.push_back(static_cast<unsigned char>(platform.gameSocket.sent[i + 3]));
        return out;
    }

    void queue(int cmd, int value0 = 0) {
        protocol::CommandRecord rec;
        rec.cmd = static_cast<rt::Integer>(cmd);
        rec.value[0] = static_cast<rt::Integer>(value0);
        s.SendCommand(rec);
    }

    fakes::FakePlatform platform;
    Client client{platform.services()};
    shell::Shell& s = client.shell;
    std::vector<int> dispatched;
    QStringList pluginCalls;
    std::function<void()> duringDispatch;
};

// --- Send task -----------------------------------------------------------------------

TEST_F(SchedulerTest, QueuedFramesWaitForTheSocketThenGoOnePerTickInOrder) {
    queue(2);
    queue(7);
    queue(20);
    ticks(10);
    EXPECT_TRUE(platform.gameSocket.sent.isEmpty());
    EXPECT_TRUE(s.g_vSendOn);

    connect();
    ticks(1);
    EXPECT_EQ(sentCommands(), (std::vector<int>{2}));
    ticks(2);
    EXPECT_EQ(sentCommands(), (std::vector<int>{2, 7, 20}));
    EXPECT_TRUE(s.g_vSendOn);
    // The next run finds the ring empty and switches the task off.
    ticks(1);
    EXPECT_FALSE(s.g_vSendOn);
}

struct HoldCase {
    const char* name;
    int value0;
    bool holdA, holdB, handRunning;
    bool sent, heldA, heldB;
};

class PropsHold : public SchedulerTest, public ::testing::WithParamInterface<HoldCase> {};

TEST_P(PropsHold, Command45IsHeldOrSent) {
    const HoldCase& c = GetParam();
    dispatch::Dispatcher& d = client.dispatch;
    d.g_bHoldPropA = c.holdA ? -1 : 0;
    d.g_bHoldPropB = c.holdB ? -1 : 0;
    d.g_bHandRunning = c.handRunning ? -1 : 0;
    connect();
    queue(45, c.value0);
    queue(45, c.value0);
    ticks(2);
    // Only the first matching frame is held: the flag is cleared by the hold.
    const bool held = c.heldA || c.heldB;
    EXPECT_EQ(sentCommands().size(), held ? 1u : 2u);
    EXPECT_EQ(d.g_byHeldPropA[3], c.heldA ? 45 : 0);
    EXPECT_EQ(d.g_byHeldPropB[3], c.heldB ? 45 : 0);
    if (c.heldA) { EXPECT_EQ(d.g_bHoldPropA, 0); }
    if (c.heldB) { EXPECT_EQ(d.g_bHoldPropB, 0); }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PropsHold,
    ::testing::Values(HoldCase{"CodeAHeld", 129 * 8 + 7, true, false, true, false, true, false},
                      HoldCase{"CodeAWithoutHold", 129 * 8, false, false, false, true, false, false},
                      HoldCase{"CodeBHeldBetweenHands", 386 * 8, false, true, false, false, false, true},
                      HoldCase{"CodeBSentDuringAHand", 386 * 8, false, true, true, true, false, false},
                      HoldCase{"OtherCodeSent", 130 * 8, true, true, false, true, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Receive task ----------------------------------------------------------------------

TEST_F(SchedulerTest, BurstIsTakenTwoTicksAfterArrivalThenOnePerTick) {
    connect();
    platform.gameSocket.deliver(frameOf(60) + frameOf(61) + frameOf(62));
    ticks(1);
    EXPECT_TRUE(dispatched.empty());
    ticks(1);
    EXPECT_EQ(dispatched, (std::vector<int>{60}));
    ticks(1);
    EXPECT_EQ(dispatched, (std::vector<int>{60, 61}));
    ticks(1);
    EXPECT_EQ(dispatched, (std::vector<int>{60, 61, 62}));
    EXPECT_EQ(s.g_vRecvTicks, 0);
}

TEST_F(SchedulerTest, HeldUserLeftBlocksLaterFramesAndStartsTheKeepAlive) {
    connect();
    client.table.Players[0].SeatBit = 1;
    client.dispatch.g_bHoldLeave = -1;
    platform.gameSocket.deliver(frameOf(21, 4) + frameOf(60));
    ticks(20);
    EXPECT_TRUE(dispatched.empty());
    EXPECT_TRUE(client.MainForm.TimerKeepAlive.Enabled());

    // Once the hold ends, the frame and those behind it are dispatched in order.
    client.dispatch.g_bHoldLeave = 0;
    ticks(4);
    EXPECT_EQ(dispatched, (std::vector<int>{60}));
    EXPECT_TRUE(client.MainForm.TimerKeepAlive.Enabled());
}

TEST_F(SchedulerTest, HeldUserLeftOfTheOwnSeatLeavesTheKeepAliveOff) {
    connect();
    client.table.Players[0].SeatBit = 4;
    client.dispatch.g_bHoldLeave = -1;
    platform.gameSocket.deliver(frameOf(21, 4));
    ticks(10);
    EXPECT_FALSE(client.MainForm.TimerKeepAlive.Enabled());
}

TEST_F(SchedulerTest, SilenceDuringAHandLeavesTheTableWhenTheLobbyIsThere) {
    connect();
    s.g_vRecvOn = true;
    client.dispatch.g_bHandRunning = -1;
    ticks(5998);
    EXPECT_EQ(s.IdleTicks, 2999);
    EXPECT_EQ(client.MainForm.WindowState(), 0);
    ticks(2);
    EXPECT_EQ(s.IdleTicks, 0);
    EXPECT_EQ(client.MainForm.Sysmsg[0].List(0), QStringLiteral("已经与服务器断开连接，请重新入座！"));
    EXPECT_EQ(client.MainForm.Sysmsg[0].ListCount(), 1);
    EXPECT_EQ(client.MainForm.WindowState(), 1);
    EXPECT_EQ(platform.gameSocket.state, platform::TcpSocket::Closed);
    ASSERT_FALSE(platform.lobby.calls.empty());
    EXPECT_EQ(platform.lobby.calls.back().kind, fakes::FakeLobbyLink::Call::Restore);
    // The join's lobby hears why: not a player who left.
    EXPECT_EQ(platform.terminator.reason,
              QStringLiteral("the game server sent nothing during the hand for five minutes; the connection counts "
                             "as lost"));
    EXPECT_FALSE(platform.terminator.ended);
}

// --- The pass as a whole --------------------------------------------------------------

// The timer is off while a pass runs (a pass is never entered twice) and on again after.
TEST_F(SchedulerTest, TheTimerIsOffDuringAPassAndOnAfterIt) {
    connect();
    std::vector<bool> enabledDuring;
    duringDispatch = [&] { enabledDuring.push_back(client.MainForm.TimerBong.Enabled()); };
    platform.gameSocket.deliver(frameOf(60));
    ticks(2);
    EXPECT_EQ(enabledDuring, std::vector<bool>{false});
    EXPECT_TRUE(client.MainForm.TimerBong.Enabled());
}

// A run-time error in a pass takes the program's fatal path: the lobby restored, then the end.
TEST_F(SchedulerTest, ARunTimeErrorInAPassRestoresTheLobbyAndEnds) {
    connect();
    s.g_vSendOn = true;
    // A read index no frame boundary has: taking a frame there is a subscript error.
    s.g_lSendRead = 34816 - 100;
    s.g_lSendWrite = 300;
    EXPECT_THROW(ticks(1), platform::ProgramEnded);
    EXPECT_EQ(platform.terminator.exitCode, 1);
    EXPECT_TRUE(platform.terminator.reason.startsWith(QStringLiteral("run-time error 9 (subscript out of range) in ")))
        << platform.terminator.reason.toStdString();
    ASSERT_FALSE(platform.lobby.calls.empty());
    EXPECT_EQ(platform.lobby.calls.back().kind, fakes::FakeLobbyLink::Call::Restore);
    EXPECT_TRUE(platform.gameSocket.sent.isEmpty());
}

// Any other error out of a pass (memory that ran out, say) ends that pass only:
// one line on standard error, the timer on again, and the next passes go on.
TEST_F(SchedulerTest, AnErrorOtherThanARunTimeErrorEndsOnlyThatPass) {
    connect();
    bool thrown = false;
    duringDispatch = [&] {
        if (thrown) return;
        thrown = true;
        throw std::bad_alloc();
    };
    platform.gameSocket.deliver(frameOf(60) + frameOf(61));
    ::testing::internal::CaptureStderr();
    ticks(2);
    const QString err = QString::fromStdString(::testing::internal::GetCapturedStderr());
    EXPECT_TRUE(thrown);
    EXPECT_TRUE(client.MainForm.TimerBong.Enabled());
    const QStringList lines = err.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1) << err.toStdString();
    EXPECT_TRUE(lines[0].contains(QLatin1String("scheduler"))) << lines[0].toStdString();
    ticks(4);
    EXPECT_EQ(dispatched, (std::vector<int>{60, 61}));
    EXPECT_FALSE(platform.terminator.ended);
}

// The props plug-in hears of a lost connection: the socket watchdog tells it the
// link is down, the silence watchdog tells it to exit.
TEST_F(SchedulerTest, ALostConnectionIsToldToThePropsPlugin) {
    s.g_vWatchdogOn = true;
    s.g_bCanRecon = -1;
    ticks(1);
    EXPECT_EQ(pluginCalls, QStringList{QStringLiteral("rec_state 3 False")});

    pluginCalls.clear();
    connect();
    s.g_vRecvOn = true;
    client.dispatch.g_bHandRunning = -1;
    ticks(6000);
    EXPECT_EQ(pluginCalls, QStringList{QStringLiteral("InitExit 0")});
    EXPECT_EQ(client.props.Prop_GameDllState, 0);
}

TEST_F(SchedulerTest, SilenceDuringAHandEndsTheProgramWithoutTheLobby) {
    connect();
    platform.lobby.windows.clear();
    s.g_vRecvOn = true;
    client.dispatch.g_bHandRunning = -1;
    EXPECT_THROW(ticks(6000), platform::ProgramEnded);
    EXPECT_TRUE(platform.terminator.ended);
    EXPECT_TRUE(platform.dialogs.shown.empty());
}

TEST_F(SchedulerTest, FramesKeepTheIdleWatchdogAtZero) {
    connect();
    client.dispatch.g_bHandRunning = -1;
    for (int i = 0; i < 5; ++i) {
        platform.gameSocket.deliver(frameOf(60));
        ticks(1000);
    }
    EXPECT_LE(s.IdleTicks, 500);
    EXPECT_FALSE(platform.terminator.ended);
}

// --- Login task ----------------------------------------------------------------------

TEST_F(SchedulerTest, LoginPostsConnectUntilTheSocketIsUpThenSendsTheFrameOnce) {
    s.LoginFrame[3] = 18;
    s.LoginFrame[16] = 'a';
    s.g_vLoginOn = true;
    s.g_vLoginTicks = 0;
    platform.gameSocket.state = platform::TcpSocket::Connecting;
    ticks(12);
    EXPECT_EQ(platform.lobby.posted(), (std::vector<std::uint32_t>(3, shell::Shell::LobbyMsgConnect)));
    EXPECT_TRUE(platform.gameSocket.sent.isEmpty());

    connect();
    ticks(40);
    ASSERT_EQ(platform.gameSocket.sent.size(), 272);
    EXPECT_EQ(platform.gameSocket.sent[3], 18);
    EXPECT_EQ(platform.gameSocket.sent[16], 'a');
    EXPECT_EQ(platform.lobby.posted().back(), shell::Shell::LobbyMsgConnected);
    EXPECT_EQ(s.g_bLoginPending, -1);
    EXPECT_FALSE(s.g_vLoginOn);
    EXPECT_TRUE(s.g_vWatchdogOn);
}

// A direct reconnection keeps the frames that waited: they follow the reconnect frame.
TEST_F(SchedulerTest, FramesThatWaitedFollowTheReconnectFrame) {
    s.LoginFrame[3] = 18;
    queue(2);
    queue(7);
    s.ReconnectServer(s.LoginFrame);
    ticks(8);
    EXPECT_EQ(sentCommands(), (std::vector<int>{28, 2, 7}));
}

// --- Socket watchdog --------------------------------------------------------------------

TEST_F(SchedulerTest, DroppedSocketWithoutReconnectLeavesTheClientWhereItIs) {
    s.g_vWatchdogOn = true;
    s.g_bCanRecon = 0;
    ticks(100);
    EXPECT_FALSE(platform.terminator.ended);
    EXPECT_TRUE(s.g_vWatchdogOn);
    EXPECT_TRUE(client.MainForm.TimerBong.Enabled());
}

TEST_F(SchedulerTest, DroppedSocketWithReconnectHandsOverToTheReconnectForm) {
    s.g_vWatchdogOn = true;
    s.g_bCanRecon = -1;
    s.g_bInGame = -1;
    ticks(1);
    EXPECT_FALSE(s.g_vWatchdogOn);
    EXPECT_EQ(s.g_bInGame, 0);
    ASSERT_TRUE(client.frmReconnect.isLoaded());
    EXPECT_FALSE(client.frmReconnect->Visible());
    EXPECT_FALSE(platform.terminator.ended);
}

TEST_F(SchedulerTest, DroppedSocketWithoutTheLobbyEndsTheProgram) {
    platform.lobby.windows.clear();
    s.g_vWatchdogOn = true;
    EXPECT_THROW(ticks(1), platform::ProgramEnded);
    EXPECT_TRUE(platform.dialogs.shown.empty());
    EXPECT_EQ(platform.terminator.exitCode, 1);
    EXPECT_EQ(platform.terminator.reason, QStringLiteral("the lobby window \"%1\" cannot be found").arg(kLobbyTitle));
}

// --- Keep-alive ----------------------------------------------------------------------------

TEST_F(SchedulerTest, KeepAliveEveryFiveSecondsWhileOn) {
    connect();
    client.table.Players[0].SeatBit = 4;
    client.MainForm.TimerKeepAlive.setEnabled(true);
    ticks(201); // 10.05 s
    ASSERT_EQ(sentCommands(), (std::vector<int>{24, 24}));
    EXPECT_EQ(platform.gameSocket.sent[6], 4);
    client.MainForm.TimerKeepAlive.setEnabled(false);
    ticks(200);
    EXPECT_EQ(sentCommands().size(), 2u);
}

} // namespace
