// The end of a hand through the dispatcher: the hand-end frames' amounts and fee
// text, the drawn hand with and without the props plug-in, and the hand-result
// frames handed to the result sheet or the plug-in.
#include "client/client.h"
#include "protocol/command_catalogue.h"
#include "runtime/gbk.h"
#include "support/fakes.h"
#include "support/laid_out_table.h"

#include <gtest/gtest.h>

#include <QFile>

#include <array>
#include <cstdint>

namespace {

using namespace dispatch;
using namespace protocol;
using namespace protocol::server;

class SettlingPlugin : public props::Plugin {
public:
    void Rec_MSG(protocol::CommandFrame&) override {}
    void InitShowEnd() override { ++initShowEnd; }
    int initShowEnd = 0;
};

class HandEndTest : public ::testing::Test {
protected:
    HandEndTest() {
        client.shell.BuildImageIdTables();
        client.table.Players[0].SeatBit = 1;
        shell::MainForm& main = client.MainForm;
        main.Move(0, 0, 15600, 11940);
        for (int s = 1; s < 4; ++s) {
            if (!main.Cash.exists(s)) main.Cash.Load(s);
            if (!main.Level.exists(s)) main.Level.Load(s);
        }
        for (int s = 0; s < 4; ++s) client.dispatch.RoundNames[s] = {QStringLiteral("p%1").arg(s), QString::number(s)};
    }

    // The frame arrives and is dispatched as the receive task does.
    void receive(const protocol::CommandFrame& frame) {
        QByteArray bytes(protocol::kFrameSize, '\0');
        for (int i = 0; i < protocol::kFrameSize; ++i) bytes[i] = static_cast<char>(frame[i]);
        client.shell.AppendToReceiveRing(bytes);
        client.shell.ReceiveFrame(client.shell.ReceiveRing);
        client.dispatch.DispatchCommand(client.shell.info);
    }
    // A hand-end frame of seat bit `seat` with value(1) = value1.
    static protocol::CommandFrame handEndFrame(rt::Byte seat, std::int64_t amount, int value1 = 2) {
        protocol::CommandFrame frame = handEnd(seat, amount);
        putValue(frame, 1, static_cast<rt::Integer>(value1));
        return frame;
    }
    void fourHandEnds(const std::array<std::int64_t, 4>& amounts) {
        for (int t = 0; t < 4; ++t) receive(handEndFrame(static_cast<rt::Byte>(1 << t), amounts[t]));
    }
    void fourHandResults(rt::Integer option = 0) {
        std::array<rt::Byte, 46> rows{};
        for (int t = 0; t < 4; ++t) receive(handResult(static_cast<rt::Byte>(1 << t), 100, 1, option, rows));
    }
    void loadPlugin() {
        auto plugin = std::make_unique<SettlingPlugin>();
        this->plugin = plugin.get();
        client.props.Prop_GameDllState = 1;
        client.props.Prop_Obj = std::move(plugin);
    }
    results::ScoreForm& score() { return client.results.Score.get(); }

    fakes::FakePlatform platform;
    Client client{platform.services()};
    SettlingPlugin* plugin = nullptr;
};

TEST_F(HandEndTest, AmountOfASeat) {
    struct Case {
        std::int64_t amount;
        int value1;
        rt::Long handScore;
    } cases[] = {
        {5, 1, 5},
        {5, 0, -5},
        {-5, 1, -5},
        {-5, 0, 5},
        {5, 2, 5},
        {2147483647, 2, 2147483647},
        {-2147483647, 2, -2147483647},
        {-2147483647, 0, 2147483647},
    };
    for (const Case& c : cases) {
        // Seat bit 4 is display position 2 from seat bit 1.
        receive(handEndFrame(4, c.amount, c.value1));
        EXPECT_EQ(client.table.Players[2].HandScore, c.handScore) << c.amount << " " << c.value1;
        EXPECT_EQ(client.shell.info.SeatBit, 2);
    }
    EXPECT_FALSE(platform.terminator.ended);
}

TEST_F(HandEndTest, AmountBeyondALongTakesTheErrorPath) {
    for (std::int64_t amount : {std::int64_t{2147483648}, std::int64_t{-2147483648}, std::int64_t{1} << 40}) {
        fakes::FakePlatform fresh;
        Client other(fresh.services());
        other.table.Players[0].SeatBit = 1;
        const protocol::CommandFrame frame = handEndFrame(2, amount);
        QByteArray bytes(protocol::kFrameSize, '\0');
        for (int i = 0; i < protocol::kFrameSize; ++i) bytes[i] = static_cast<char>(frame[i]);
        other.shell.AppendToReceiveRing(bytes);
        other.shell.ReceiveFrame(other.shell.ReceiveRing);
        EXPECT_THROW(other.dispatch.DispatchCommand(other.shell.info), platform::ProgramEnded) << amount;
        EXPECT_TRUE(fresh.terminator.ended);
    }
}

TEST_F(HandEndTest, FeeTextAndCappedFlags) {
    protocol::CommandFrame frame = handEnd(2, 10, QStringLiteral("台费"), 5);
    frame[25] = 1;
    receive(frame);
    EXPECT_EQ(client.dispatch.g_sFeeText, QStringLiteral("台费") + QString(16, QChar(u'\0')));
    EXPECT_EQ(client.dispatch.g_byFeePercent, 5);
    // Without a wealth multiplier the capped flag is not taken.
    EXPECT_EQ(client.dispatch.g_iDrawResultFlag[3], 0);

    client.dispatch.g_lWealthMultiple = 10;
    frame = handEndFrame(2, 10, 2);
    frame[25] = 1;
    receive(frame);
    EXPECT_EQ(client.dispatch.g_iDrawResultFlag[3], 1);
    EXPECT_EQ(client.dispatch.g_sFeeText, QStringLiteral("台费") + QString(16, QChar(u'\0')));

    // A lead byte at 46 takes byte 47 as its second byte; the last fee text counts.
    frame = handEndFrame(2, 10, 1);
    for (int i = 27; i < 46; ++i) frame[i] = 'a';
    frame[46] = 0xB8;
    frame[47] = 0xDF;
    receive(frame);
    EXPECT_EQ(client.dispatch.g_sFeeText, QString(19, u'a') + QStringLiteral("高"));
}

TEST_F(HandEndTest, EveryHandEndFrameArmsTheHoldsAndClearsItsSeat) {
    score().State[1].AddItem(QStringLiteral("old"));
    score().State[5].AddItem(QStringLiteral("old"));
    score().State[2].AddItem(QStringLiteral("kept"));
    client.dispatch.g_bShowPrevResult = -1;
    client.dispatch.g_byHeldPropA[40] = 7;
    receive(handEndFrame(8, 10)); // seat bit 8: display position 1
    EXPECT_TRUE(score().State[1].items().isEmpty());
    EXPECT_TRUE(score().State[5].items().isEmpty());
    EXPECT_EQ(score().State[2].items(), QStringList{"kept"});
    EXPECT_EQ(client.dispatch.g_bHoldLeave, -1);
    EXPECT_EQ(client.dispatch.g_bHoldPropA, -1);
    EXPECT_EQ(client.dispatch.g_bHoldPropB, -1);
    EXPECT_EQ(client.dispatch.g_byHeldPropA[40], 0);
    EXPECT_EQ(client.dispatch.g_bShowPrevResult, 0);
}

TEST_F(HandEndTest, DrawnHandWithoutThePlugIn) {
    client.dispatch.juNum = 2;
    client.dispatch.g_bHandRunning = -1;
    fourHandEnds({0, 0, 0, 0});
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(score().State[t].items(), QStringList{"      黄  庄"});
        EXPECT_EQ(score().State[t + 4].items(), QStringList{"最终分：0金币"});
        EXPECT_EQ(score().ID[t].ForeColor(), 0xFF);
        EXPECT_EQ(score().ID[t].Caption(), QStringLiteral("p%1").arg(t));
        EXPECT_EQ(client.results.Hero->Grade[t].items(), QStringList{"0" + QString(8, u' ') + "金币"});
    }
    EXPECT_EQ(score().Tou[1].picture().resourceId(), 192);
    EXPECT_TRUE(score().Visible());
    EXPECT_EQ(score().Left(), (15600 - 9600) / 2.0);
    EXPECT_EQ(score().Top(), (11940 - 7200) / 2.0);
    EXPECT_EQ(client.results.Hero->Num.items(), QStringList{"2" + QString(11, u' ')});
    EXPECT_TRUE(gbk::decode([&] {
                    QFile file(client.results.RoundHistoryFile());
                    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
                }())
                    .contains(QStringLiteral("[juNum:2]")));
    EXPECT_EQ(client.MainForm.Sysmsg[0].items(), QStringList{"请点击【继续】按钮继续游戏！"});
    EXPECT_EQ(client.MainForm.Sysmsg[1].items(), QStringList{"游戏将在15秒内开始"});
    EXPECT_EQ(client.input.g_bAnNiuLocked[2], 0);
    EXPECT_EQ(client.shell.g_bTableReady, 0);
    EXPECT_TRUE(client.shell.g_vReadyCountOn);
    EXPECT_EQ(client.shell.g_iCountdown, 15);
    EXPECT_EQ(client.MainForm.Number.Caption(), QStringLiteral("15"));
    EXPECT_EQ(client.MainForm.Number.ForeColor(), 0xFF00);
    EXPECT_TRUE(client.MainForm.Number.Visible());
    EXPECT_TRUE(client.MainForm.Time_Img.Visible());
    EXPECT_EQ(client.dispatch.g_bHandRunning, 0);
    EXPECT_EQ(client.dispatch.g_bHoldLeave, 0);
    EXPECT_EQ(client.table.g_iResultCount, 0);
}

// A seat without a usable avatar index at a drawn hand's fourth frame ends the
// client through the dispatcher's error path, with and without the plug-in.
TEST_F(HandEndTest, DrawnHandWithoutAnAvatarIndexTakesTheErrorPath) {
    for (const bool withPlugin : {false, true}) {
        for (const char* index : {"", "x", "20", "-1"}) {
            fakes::FakePlatform fresh;
            Client other(fresh.services());
            other.shell.BuildImageIdTables();
            other.table.Players[0].SeatBit = 1;
            if (withPlugin) other.props.Prop_GameDllState = 1;
            for (int s = 0; s < 4; ++s) other.dispatch.RoundNames[s] = {QStringLiteral("p"), QStringLiteral("3")};
            other.dispatch.RoundNames[2].PicIndex = QString::fromLatin1(index);
            bool ended = false;
            for (int t = 0; t < 4 && !ended; ++t) {
                const protocol::CommandFrame frame = handEndFrame(static_cast<rt::Byte>(1 << t), 0);
                QByteArray bytes(protocol::kFrameSize, '\0');
                for (int i = 0; i < protocol::kFrameSize; ++i) bytes[i] = static_cast<char>(frame[i]);
                other.shell.AppendToReceiveRing(bytes);
                other.shell.ReceiveFrame(other.shell.ReceiveRing);
                try {
                    other.dispatch.DispatchCommand(other.shell.info);
                } catch (const platform::ProgramEnded&) {
                    ended = true;
                    EXPECT_EQ(t, 3) << "only the fourth frame shows the sheet";
                }
            }
            EXPECT_TRUE(ended) << '"' << index << "\" plug-in " << withPlugin;
            EXPECT_TRUE(fresh.terminator.ended);
        }
    }
}

TEST_F(HandEndTest, DrawnHandInBossModeWhileWatching) {
    client.shell.g_bBossMode = -1;
    client.shell.g_bOnlooker = -1;
    fourHandEnds({0, 0, 0, 0});
    EXPECT_FALSE(score().Visible());
    EXPECT_EQ(score().State[0].items(), QStringList{"      黄  庄"});
    EXPECT_FALSE(client.shell.g_vReadyCountOn);
    // A watcher, who cannot ready, reads no prompt to continue.
    EXPECT_TRUE(client.MainForm.Sysmsg[0].items().isEmpty());
    EXPECT_TRUE(client.MainForm.Sysmsg[1].items().isEmpty());
}

// The turn countdown of the last prompt ends with the hand's sheet, its plaque with
// it: a player's plaque then counts the ready countdown, a watcher's is hidden.
struct SheetCase {
    const char* name;
    bool drawn;
    bool watching;
};

class TurnPlaqueAtTheSheet : public HandEndTest, public ::testing::WithParamInterface<SheetCase> {};

TEST_P(TurnPlaqueAtTheSheet, EndsWithTheTurnCountdown) {
    const SheetCase& c = GetParam();
    client.shell.g_bOnlooker = c.watching ? -1 : 0;
    shell::MainForm& main = client.MainForm;
    // The seats' panels that the plaque is placed beside.
    support::loadOtherSeatPanels(client);
    receive(turnPrompt(4, 0, 12));
    ASSERT_TRUE(client.shell.g_vTurnCountOn);
    ASSERT_TRUE(main.Number.Visible() && main.Time_Img.Visible());

    if (c.drawn) {
        fourHandEnds({0, 0, 0, 0});
    } else {
        fourHandEnds({300, -100, -100, -100});
        fourHandResults();
    }
    ASSERT_TRUE(score().Visible());
    EXPECT_FALSE(client.shell.g_vTurnCountOn);
    EXPECT_EQ(client.shell.g_vReadyCountOn, !c.watching);
    EXPECT_EQ(main.Number.Visible(), !c.watching);
    EXPECT_EQ(main.Time_Img.Visible(), !c.watching);
    if (!c.watching) EXPECT_EQ(main.Number.Caption(), QStringLiteral("15"));
}

INSTANTIATE_TEST_SUITE_P(Sheets, TurnPlaqueAtTheSheet,
                         ::testing::Values(SheetCase{"WonPlaying", false, false}, SheetCase{"WonWatching", false, true},
                                           SheetCase{"DrawnPlaying", true, false},
                                           SheetCase{"DrawnWatching", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HandEndTest, DrawnHandWithThePlugIn) {
    loadPlugin();
    client.props.Prop_ScoreText[2] = QStringLiteral("old");
    fourHandEnds({0, 0, 0, 0});
    EXPECT_EQ(plugin->initShowEnd, 1);
    EXPECT_EQ(client.props.Prop_DrawHand, -1);
    EXPECT_EQ(client.props.Prop_ResultPending, -1);
    EXPECT_EQ(client.props.Prop_ResultStage, 1);
    EXPECT_TRUE(client.props.Prop_ScoreText[2].isEmpty());
    EXPECT_TRUE(score().State[0].items().isEmpty());
    EXPECT_FALSE(score().Visible());
    EXPECT_TRUE(client.MainForm.Sysmsg[0].items().isEmpty());
    EXPECT_FALSE(client.shell.g_vReadyCountOn);
    EXPECT_EQ(score().ID[3].Caption(), QStringLiteral("p3"));
    EXPECT_EQ(client.dispatch.g_bHoldLeave, 0);
}

TEST_F(HandEndTest, WonHandWaitsForItsResults) {
    fourHandEnds({300, -100, -100, -100});
    EXPECT_EQ(client.dispatch.g_bHoldLeave, -1);
    EXPECT_FALSE(score().Visible());

    fourHandResults();
    EXPECT_TRUE(score().Visible());
    EXPECT_EQ(client.dispatch.g_iHandResult[0][0], 100);
    EXPECT_EQ(score().State[4].items(), QStringList{"最终分：0金币"});
    // Shown here: nothing is left for the props step to settle.
    EXPECT_EQ(client.props.Prop_ResultPending, 0);
    EXPECT_EQ(client.dispatch.g_bHoldLeave, 0);
    EXPECT_EQ(client.table.g_iResultFrames, 0);
}

// A plug-in that went unavailable after it had started (its pump still on): the
// dispatcher shows each won hand's sheet, and the props step shows none again.
TEST_F(HandEndTest, AWonHandAfterThePlugInWentShowsItsSheetOnce) {
    loadPlugin();
    client.props.Prop_PumpOn = -1;
    client.props.Prop_GameDllState = -1;
    for (int hand = 1; hand <= 2; ++hand) {
        fourHandResults();
        for (int pass = 0; pass < 4; ++pass) client.props.PropsTick();
        EXPECT_EQ(client.results.Hero->Num.ListCount(), hand);
    }
    EXPECT_EQ(plugin->initShowEnd, 0);
}

TEST_F(HandEndTest, HandResultsGoToThePlugInWhenLoaded) {
    loadPlugin();
    client.props.Prop_Score[1] = 5;
    fourHandResults();
    EXPECT_EQ(plugin->initShowEnd, 1);
    EXPECT_EQ(client.props.Prop_ResultStage, 1);
    EXPECT_EQ(client.props.Prop_DrawHand, 0);
    EXPECT_EQ(client.props.Prop_Score[1], 0);
    EXPECT_FALSE(score().Visible());
}

TEST_F(HandEndTest, HandResultRowsAndAnOptionBeyondAByte) {
    std::array<rt::Byte, 46> rows{};
    rows[0] = 0x11;
    rows[45] = 0xFE;
    receive(handResult(2, -3, 0x0101, 1, rows));
    EXPECT_EQ(client.dispatch.g_iHandResult[3][0], -3);
    EXPECT_EQ(client.dispatch.g_iHandResult[3][1], 0x0101);
    EXPECT_EQ(client.dispatch.g_iHandResult[3][2], 0x11);
    EXPECT_EQ(client.dispatch.g_iHandResult[3][47], 0xFE);
    EXPECT_EQ(client.dispatch.g_byResultOption, 1);

    EXPECT_THROW(receive(handResult(2, 0, 0, 256, rows)), platform::ProgramEnded);
}

} // namespace
