// The table tasks of the scheduler's pass on virtual time: the turn and ready
// countdowns with their colours, tick sound, time-out and automatic ready, the
// blink of the last discard and the chat button, the claim bubble's expiry.
#include "client/client.h"
#include "protocol/command_catalogue.h"
#include "support/fakes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int kTickMs = 50;
const QString kTitle = QStringLiteral("Wexo山庄");
constexpr rt::Long kGreen = 0x00FF00;
constexpr rt::Long kRed = 0x0000FF;

class SchedulerTable : public ::testing::Test {
protected:
    SchedulerTable() {
        platform.lobby.windows.insert(kTitle);
        s.g_sLobbyTitle = kTitle;
        s.g_bInGame = -1;
        s.g_iTurnSeconds = 8;
        s.BuildImageIdTables();
        client.chat.InitSoundFiles();
        client.table.LayoutPlayerPanels();
        client.table.LayoutTable();
        client.table.Players[0].SeatBit = 4;
        platform.gameSocket.state = platform::TcpSocket::Connected;
        client.MainForm.TimerBong.setEnabled(true);
    }

    void ticks(int n) { platform.timers.advance(static_cast<std::int64_t>(n) * kTickMs); }
    void seconds(int n) { ticks(n * 20); }

    // The frames sent so far, as command bytes.
    std::vector<int> sentCommands() const {
        std::vector<int> out;
        for (qsizetype i = 0; i + 272 <= platform.gameSocket.sent.size(); i += 272)
            out.push_back(static_cast<unsigned char>(platform.gameSocket.sent[i + 3]));
        return out;
    }
    int tickSounds() const {
        return static_cast<int>(platform.audio.played.filter(QStringLiteral("tishi.wav")).size());
    }

    fakes::FakePlatform platform;
    Client client{platform.services()};
    shell::Shell& s = client.shell;
    input::Input& in = client.input;
    ui::Label& number = client.MainForm.Number;
};

// 8 seconds: 7 and 6 in green, 5 down to 0 in red with a tick each, the time-out
// one second after 0: the prompt answered, the dealer's call with 5 and 5.
TEST_F(SchedulerTable, TheTurnCountdownShowsTicksAndTimesOut) {
    s.g_iCountdown = 8;
    s.g_vTurnCountOn = true;
    in.g_bCallOpen = -1;
    number.setVisible(true);
    const struct {
        const char* shown;
        rt::Long colour;
        int ticks;
    } steps[] = {{"7", kGreen, 0}, {"6", kGreen, 0}, {"5", kRed, 1}, {"4", kRed, 2},
                 {"3", kRed, 3},   {"2", kRed, 4},   {"1", kRed, 5}, {"0", kRed, 6}};
    ticks(1);
    for (const auto& step : steps) {
        EXPECT_EQ(number.Caption(), QString::fromLatin1(step.shown));
        EXPECT_EQ(number.ForeColor(), step.colour) << step.shown;
        EXPECT_EQ(tickSounds(), step.ticks) << step.shown;
        EXPECT_EQ(in.g_iActionState, 0);
        seconds(1);
    }
    EXPECT_EQ(in.g_iActionState, 3);
    EXPECT_EQ(in.g_iTimeoutCount, 1);
    EXPECT_FALSE(s.g_vTurnCountOn);
    EXPECT_FALSE(number.Visible());
    EXPECT_EQ(s.g_iCountdown, 8);
    EXPECT_EQ(in.g_bCallOpen, 0);
    EXPECT_EQ(in.g_iCallAnswered, 1);
    ticks(2);
    ASSERT_EQ(sentCommands(), std::vector<int>{8});
    EXPECT_EQ(platform.gameSocket.sent[6], 4);
    EXPECT_EQ(platform.gameSocket.sent[11], 5);
    EXPECT_EQ(platform.gameSocket.sent[15], 5);
}

// Without sound no tick plays; a player who acted is not timed out and the
// countdown stays on; outside a game nothing counts.
TEST_F(SchedulerTable, TheTurnCountdownRespectsSoundActionAndGame) {
    client.chat.g_bSoundOn = 0;
    s.g_iCountdown = 2;
    s.g_vTurnCountOn = true;
    in.g_iActionState = 2;
    seconds(5);
    EXPECT_EQ(tickSounds(), 0);
    EXPECT_EQ(s.g_iCountdown, 0);
    EXPECT_TRUE(s.g_vTurnCountOn);
    EXPECT_EQ(in.g_iActionState, 2);

    s.g_bInGame = 0;
    s.g_iCountdown = 3;
    seconds(3);
    EXPECT_EQ(s.g_iCountdown, 3);
}

// The table hides itself (the boss key) at the time-out that reaches the limit;
// a limit of 0 never hides it. A watching client counts no time-out: it can never
// act to reset the count.
TEST_F(SchedulerTable, TimeOutsUpToTheLimitPressTheBossKey) {
    const struct {
        const char* name;
        rt::Integer limit;
        rt::Integer onlooker;
        bool hidden;
        rt::Integer counted;
    } cases[] = {
        {"no limit", 0, 0, false, 3},
        // In boss mode the time-outs are not counted.
        {"limit 2", 2, 0, true, 2},
        {"watching, limit 1", 1, -1, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        s.g_iAutoHideLimit = c.limit;
        s.g_bOnlooker = c.onlooker;
        s.g_bBossMode = 0;
        in.g_iTimeoutCount = 0;
        client.MainForm.setWindowState(0);
        for (int timeout = 1; timeout <= 3; ++timeout) {
            in.g_iActionState = 0;
            s.g_iCountdown = 0;
            s.g_vTurnCountOn = true;
            seconds(1);
            EXPECT_EQ(in.g_iActionState, 3) << timeout; // the countdown still ran out
        }
        EXPECT_EQ(s.g_bBossMode, c.hidden ? -1 : 0);
        EXPECT_EQ(client.MainForm.WindowState(), c.hidden ? 1 : 0);
        EXPECT_EQ(in.g_iTimeoutCount, c.counted);
        EXPECT_FALSE(platform.terminator.ended);
    }
}

// The ready countdown readies the client at its end: the result windows go as the
// ready button hides them; on a table not cleared yet it clears it and locks the
// start button first; a watching client sends nothing.
TEST_F(SchedulerTable, TheReadyCountdownReadiesTheClientAtItsEnd) {
    const struct {
        const char* name;
        rt::Integer tableReady;
        rt::Integer onlooker;
        std::vector<int> sent;
    } cases[] = {
        {"table not cleared", 0, 0, {16}},
        {"table cleared", -1, 0, {16}},
        {"watching", 0, -1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform.gameSocket.sent.clear();
        in.g_bAnNiuLocked[2] = 0;
        s.g_bTableReady = c.tableReady;
        s.g_bOnlooker = c.onlooker;
        s.g_iCountdown = 2;
        s.g_vReadyCountOn = true;
        number.setVisible(true);
        // The last hand's sheet and the history window are open.
        client.results.Score().setVisible(true);
        client.results.Hero().setVisible(true);
        seconds(2);
        EXPECT_TRUE(client.results.Score->Visible());
        EXPECT_EQ(number.Caption(), QStringLiteral("0"));
        EXPECT_EQ(tickSounds(), 0);
        EXPECT_TRUE(s.g_vReadyCountOn);
        seconds(1);
        EXPECT_FALSE(s.g_vReadyCountOn);
        EXPECT_FALSE(number.Visible());
        // Hidden as the ready button hides them.
        EXPECT_FALSE(client.results.Score->Visible());
        EXPECT_FALSE(client.results.Hero->Visible());
        EXPECT_EQ(s.g_bTableReady, -1);
        EXPECT_EQ(in.g_bAnNiuLocked[2], c.tableReady ? 0 : -1);
        ticks(2);
        EXPECT_EQ(sentCommands(), c.sent);
        if (!c.sent.empty()) { EXPECT_EQ(platform.gameSocket.sent[15], 1); }
    }
}

// One count, one countdown: another seat's 15 s prompt runs out with the local
// prompt answered (its countdown sits at 0), then a drawn hand starts the ready
// countdown; the ready frame comes after the full 15 seconds, not at double speed.
// A prompt that comes while the ready countdown runs stops that countdown in turn.
TEST_F(SchedulerTable, TheTurnAndTheReadyCountdownNeverRunTogether) {
    shell::MainForm& main = client.MainForm;
    for (int seat = 1; seat < 4; ++seat) {
        if (!main.Cash.exists(seat)) main.Cash.Load(seat);
        if (!main.Level.exists(seat)) main.Level.Load(seat);
    }
    for (int seat = 0; seat < 4; ++seat)
        client.dispatch.RoundNames[seat] = {QStringLiteral("p%1").arg(seat), QString::number(seat)};
    const auto arrive = [&](const protocol::CommandFrame& frame) {
        s.AppendToReceiveRing(protocol::frameBytes(frame));
        ticks(2);
    };
    in.g_iActionState = 2;
    client.dispatch.g_bHandRunning = -1;

    arrive(protocol::server::turnPrompt(2, 0, 15));
    ASSERT_TRUE(s.g_vTurnCountOn);
    seconds(17);
    EXPECT_EQ(s.g_iCountdown, 0);
    EXPECT_TRUE(s.g_vTurnCountOn);

    for (int t = 0; t < 4; ++t) {
        protocol::CommandFrame end = protocol::server::handEnd(static_cast<rt::Byte>(1 << t), 0);
        protocol::putValue(end, 1, 2);
        arrive(end);
    }
    ASSERT_TRUE(s.g_vReadyCountOn);
    EXPECT_FALSE(s.g_vTurnCountOn);
    EXPECT_EQ(sentCommands(), std::vector<int>{});
    int elapsedTicks = 0;
    while (sentCommands().empty() && elapsedTicks < 20 * 20) {
        ticks(1);
        ++elapsedTicks;
    }
    ASSERT_EQ(sentCommands(), std::vector<int>{16});
    EXPECT_GE(elapsedTicks, 14 * 20);
    EXPECT_LE(elapsedTicks, 16 * 20);

    // The next hand's ready countdown, then a prompt: the ready countdown stops.
    platform.gameSocket.sent.clear();
    client.results.StartReadyCountdown();
    seconds(3);
    arrive(protocol::server::turnPrompt(2, 0, 15));
    EXPECT_FALSE(s.g_vReadyCountOn);
    EXPECT_TRUE(s.g_vTurnCountOn);
    seconds(20);
    EXPECT_EQ(sentCommands(), std::vector<int>{});
}

// The last discard blinks while its count lasts and ends shown; the chat button
// blinks eight times and ends on its normal picture.
TEST_F(SchedulerTable, TheLastDiscardAndTheChatButtonBlink) {
    table::Table& t = client.table;
    shell::MainForm& form = client.MainForm;
    t.g_iLastDiscardImage = 5;
    t.g_iBlinkCount = 3;
    form.MJ_Image[5].setVisible(true);
    s.g_iChatBlink = 8;
    s.g_vBlinkOn = true;
    std::vector<bool> shown;
    for (int run = 0; run < 10; ++run) {
        ticks(8);
        shown.push_back(form.MJ_Image[5].Visible());
    }
    EXPECT_EQ(shown, (std::vector<bool>{false, true, false, true, true, true, true, true, true, true}));
    EXPECT_EQ(s.g_iChatBlink, 0);
    EXPECT_EQ(form.AnNiu[1].picture().resourceId(), rt::CIntText(s.g_sPicAnNiu[2]));
}

// A claim bubble goes 40 ticks after its counter was zeroed.
TEST_F(SchedulerTable, AClaimBubbleGoesAfterFortyTicks) {
    table::Table& t = client.table;
    t.g_iBubbleView = 1;
    t.g_bBubbleShown = -1;
    client.MainForm.Speak[1].setVisible(true);
    client.MainForm.Words.setVisible(true);
    s.g_vBubbleTicks = 0;
    ticks(39);
    EXPECT_TRUE(client.MainForm.Speak[1].Visible());
    ticks(1);
    EXPECT_FALSE(client.MainForm.Speak[1].Visible());
    EXPECT_FALSE(client.MainForm.Words.Visible());
}

} // namespace
