// The tests' props plug-in at the demo table over loopback, with props on: its
// greeting in the system box, its frame at the server, the seats' pictures, its
// lines on the sheet; started with the value 2, the treasure-box round at the
// end of the hand. The demo plug-in there over two hands: the gold its items and
// boxes give reaches the table's accounts. Settlements that take more than a seat
// has: the panels stay at 0 and equal the table's accounts.
#include "client/client.h"
#include "plugin_folder.h"
#include "protocol/command_catalogue.h"
#include "results/results.h"
#include "servers/demo_table.h"
#include "support/loopback_client.h"
#include "table_engine/demo_props.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace {

class PropsAtTheDemoTable : public ::testing::Test, public support::LoopbackClient {
protected:
    PropsAtTheDemoTable() : LoopbackClient({.realLimitMs = 60000}) {}

    // The working test plug-in installed and the client at the demo table with props
    // on (field 14 of the lobby line), the plug-in started with `startValue` (the
    // line's last field).
    void startWithPlugin(int startValue, const char* library = ORVANE_TEST_PLUGIN_WORKING,
                         demotable::DemoOptions options = {}) {
        props_test::installPlugin(platform.programFolder.path(), library);
        options.seed = 3;
        options.turnSeconds = 1;
        options.props = true;
        startDemo(options, true, QStringLiteral("演示桌$0$$0$$$0$$$1$%1$").arg(startValue));
    }
};

bool sheetShown(Client& client) {
    results::ScoreForm* sheet = client.results.Score.peek();
    return sheet != nullptr && sheet->Visible();
}

TEST_F(PropsAtTheDemoTable, ThePlugInGreetsSendsAndSettlesTheHand) {
    startWithPlugin(0);
    ASSERT_TRUE(tickUntil([&] { return client->props.Prop_GameDllState == 1; }, 400));
    ASSERT_TRUE(tickUntil([&] { return sent(protocol::CmdPropsMessage) == 1; }, 400));
    // The system box's line also lands in the chat history.
    const ui::ListBox& history = client->chat.Talk().Text1;
    bool greeted = false;
    for (int i = 0; i < history.ListCount(); ++i)
        greeted |= history.List(i).contains(QStringLiteral("测试道具插件已启动"));
    EXPECT_TRUE(greeted);
    client->MainForm.Bank_MouseMove(0, 0, 0, 0);
    save(QStringLiteral("props_warehouse_button.png"));
    client->MainForm.Bank_Click();
    EXPECT_TRUE(props_test::PluginHandles(platform.programFolder.path()).callLines().contains("setbankstate 0"));

    readyAtDemo();
    // The plug-in has no window to draw the seats' pictures in: the table shows them.
    shell::MainForm& form = client->MainForm;
    ASSERT_TRUE(tickUntil(
        [&] {
            return !form.Nid[1].Caption().isEmpty() && !form.Nid[2].Caption().isEmpty() &&
                   !form.Nid[3].Caption().isEmpty();
        },
        400));
    for (int k = 0; k <= 3; ++k) {
        EXPECT_TRUE(client->MainForm.Tou[k].Visible()) << k;
        EXPECT_FALSE(client->MainForm.Tou[k].picture().isNull()) << k;
    }
    save(QStringLiteral("props_seats.png"));
    ASSERT_TRUE(tickUntil([&] { return table->handsPlayed() == 1; }, 20000)) << "phase " << int(table->phase());
    ASSERT_TRUE(tickUntil([&] { return sheetShown(*client); }, 400));
    const ui::ListBox& ownColumn = client->results.Score->State[0];
    QStringList lines;
    for (int i = 0; i < ownColumn.ListCount(); ++i) lines << ownColumn.List(i);
    EXPECT_TRUE(lines.contains(QStringLiteral("测试道具 鲜花x1"))) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("测试金币 +20"))) << lines.join('\n').toStdString();
    save(QStringLiteral("props_result_sheet.png"), client->results.Score.peek());
    EXPECT_TRUE(errorLines.empty()) << errorLines.front().toStdString();
    EXPECT_FALSE(platform.terminator.ended);
}

// A hand in treasure-box mode: the real plug-in loaded by the real loader at the
// real demo table. The hand ends in the player's five chests, a pick, the flight,
// the counting coins and the sheet; the next hand's start ends the round.
TEST_F(PropsAtTheDemoTable, AHandEndsInTheTreasureBoxRound) {
    startWithPlugin(2);
    ASSERT_TRUE(tickUntil([&] { return client->props.Prop_GameDllState == 2; }, 400));
    const props_test::PluginHandles plugin(platform.programFolder.path());
    ASSERT_TRUE(plugin.loaded());
    // A banner of the plug-in's without a time limit: it stays until the round.
    const int32_t layout[4] = {360, 44, 332, 180};
    plugin.push(1, "道具插件：宝箱模式已开启", nullptr, 0, layout, 4);
    plugin.setSeat(0, 150, "我", "鲜花x1|金币卡");
    plugin.setSeat(1, 30, "下家", "");
    plugin.setSeat(2, -50, "对家", "");
    ui::Label& banner = client->MainForm.LbProp;
    ASSERT_TRUE(tickUntil([&] { return banner.Visible(); }, 40));
    save(QStringLiteral("props_banner.png"));

    readyAtDemo();
    ASSERT_TRUE(tickUntil([&] { return table->handsPlayed() == 1; }, 20000)) << "phase " << int(table->phase());
    shell::MainForm& form = client->MainForm;
    ASSERT_TRUE(tickUntil([&] { return form.ImgProp[0].Visible(); }, 400));
    for (int k = 0; k <= 4; ++k) {
        EXPECT_TRUE(form.ImgProp[k].Visible()) << k;
        EXPECT_TRUE(form.ImgProp[k].Enabled()) << k;
        EXPECT_FALSE(form.ImgProp[k].picture().isNull()) << k;
    }
    EXPECT_FALSE(form.ImgProp[5].Visible());
    EXPECT_TRUE(banner.Caption().startsWith(QStringLiteral("请选择一个宝箱打开")));
    EXPECT_FALSE(sheetShown(*client));
    save(QStringLiteral("props_boxes.png"));
    // The start of this hand told the plug-in that no round is left over.
    plugin.clearCalls();

    form.ImgProp[2].fireClick();
    ASSERT_TRUE(tickUntil([&] { return client->props.Prop_EffectRunning != 0; }, 40));
    // Half-way through the ten steps the coins are counting.
    ASSERT_TRUE(tickUntil([&] { return client->props.Prop_EffectCount >= 5; }, 40));
    EXPECT_TRUE(banner.Caption().startsWith(QStringLiteral("我")));
    save(QStringLiteral("props_coin_text.png"));
    ASSERT_TRUE(tickUntil([&] { return sheetShown(*client); }, 100));
    EXPECT_TRUE(banner.Caption().contains(QStringLiteral("金币卡")));
    EXPECT_TRUE(form.ImgProp[2].Visible()); // the opened chest at the player's seat
    save(QStringLiteral("props_boxes_sheet.png"));
    QStringList calls = plugin.callLines();
    EXPECT_TRUE(calls.contains("ShowGif 1 1"));
    EXPECT_TRUE(calls.contains("ShowGif 1 0"));
    EXPECT_TRUE(calls.contains("InitShowNext 0"));
    EXPECT_FALSE(calls.contains("InitShowNext 1"));

    // The next hand's start ends the round: the chests go, the plug-in hears of it.
    using Phase = demotable::DemoTable::Phase;
    ASSERT_TRUE(tickUntil([&] { return table->phase() == Phase::AwaitReady; }, 400));
    client->shell.g_iCountdown = 0;
    client->shell.g_vReadyCountOn = true;
    ASSERT_TRUE(tickUntil([&] { return plugin.callLines().contains("InitShowNext 1"); }, 400));
    EXPECT_FALSE(form.ImgProp[2].Visible());
    EXPECT_FALSE(banner.Visible());
    EXPECT_EQ(plugin.callLines().count("InitShowNext 1"), 1);
    EXPECT_TRUE(errorLines.empty()) << errorLines.front().toStdString();
    EXPECT_FALSE(platform.terminator.ended);
}

// The lines of a sheet column.
QStringList columnLines(const ui::ListBox& column) {
    QStringList lines;
    for (int i = 0; i < column.ListCount(); ++i) lines << column.List(i);
    return lines;
}

// The demo plug-in as `run.sh --props-boxes` installs it, over two hands at the
// demo table with the seat change between them, which sends every profile again
// from the table's accounts: after each hand every panel shows the gold of the
// table's account (the gold card and the box round's coins included), and the
// second sheet starts from the gold the first one ended with.
TEST_F(PropsAtTheDemoTable, TheDemoPlugInsGoldAddsUpFromHandToHandInBoxMode) {
    demotable::DemoOptions options;
    options.adPage = QStringLiteral("http://127.0.0.1:9/advert");
    options.seatShuffle = true;
    options.seatChangeMs = 0;
    startWithPlugin(2, ORVANE_DEMO_PLUGIN, options);
    ASSERT_TRUE(tickUntil([&] { return client->props.Prop_GameDllState == 2; }, 400));
    tickUntil([] { return false; }, 4);
    save(QStringLiteral("demo_props_greeting.png"));
    readyAtDemo();

    shell::Shell& shell = client->shell;
    const auto seatOf = [&](int pos) {
        const int bit = client->table.Players[pos].SeatBit;
        return bit == 1 ? 0 : bit == 2 ? 1 : bit == 4 ? 2 : 3;
    };
    std::array<double, 4> start{};
    for (int pos = 0; pos < 4; ++pos) start[static_cast<std::size_t>(pos)] = table->profile(seatOf(pos)).Gold;
    for (int hand = 1; hand <= 2; ++hand) {
        SCOPED_TRACE(hand);
        ASSERT_TRUE(tickUntil([&] { return table->handsPlayed() == hand; }, 20000)) << "phase " << int(table->phase());
        // The five chests, the countdown's own pick, the counting coins, the flights.
        ASSERT_TRUE(tickUntil([&] { return client->props.Prop_EffectRunning != 0; }, 400));
        ASSERT_TRUE(tickUntil([&] { return client->props.Prop_EffectCount >= 15; }, 400));
        if (hand == 1) save(QStringLiteral("demo_props_coins.png"));
        ASSERT_TRUE(tickUntil([&] { return sheetShown(*client); }, 400));
        // The settlement reaches the table before the player can ready.
        ASSERT_TRUE(tickUntil([&] { return sent(protocol::CmdPropsMessage) == 1 + hand; }, 40));
        tickUntil([] { return false; }, 4);
        save(QStringLiteral("demo_props_sheet_%1.png").arg(hand), client->results.Score.peek());
        for (int pos = 0; pos < 4; ++pos) {
            SCOPED_TRACE(pos);
            // A won hand's sheet names the gold each seat started with (a drawn one has no such line).
            const QStringList lines = columnLines(client->results.Score->State[pos]);
            if (table->lastOutcome() == demotable::HandOutcome::Won)
                EXPECT_TRUE(lines.contains(QStringLiteral("初始金币:") +
                                           results::amountText(start[static_cast<std::size_t>(pos)])))
                    << lines.join('\n').toStdString();
            const double gold = table->profile(seatOf(pos)).Gold;
            EXPECT_EQ(shell.Users[pos].Gold, gold);
            EXPECT_EQ(client->MainForm.Cash[pos].Caption(), results::amountText(gold) + QStringLiteral("金币"));
            start[static_cast<std::size_t>(pos)] = gold;
        }
        EXPECT_TRUE(columnLines(client->results.Score->State[0]).contains(QStringLiteral("鲜花+1 金币卡+50")));
        EXPECT_TRUE(columnLines(client->results.Score->State[1]).contains(QStringLiteral("宝箱 +30")));
        EXPECT_TRUE(columnLines(client->results.Score->State[3]).contains(QStringLiteral("宝箱 -20")));
        // The ready countdown readies the player; the next hand starts from these amounts.
        if (hand == 1) {
            ASSERT_TRUE(tickUntil([&] { return client->dispatch.g_bHandRunning == -1; }, 2000));
            for (int pos = 0; pos < 4; ++pos)
                EXPECT_EQ(client->dispatch.g_dStartGold[pos], start[static_cast<std::size_t>(pos)]) << pos;
        }
    }
    EXPECT_TRUE(errorLines.empty()) << errorLines.front().toStdString();
    EXPECT_FALSE(platform.terminator.ended);
}

// A props settlement that takes more than a seat has. The plug-in gives the seat at
// `pos` the coin change and tells the demo table the same change, as a plug-in
// does; every account starts with kKeptGold. The client books at most the seat's
// gold: its panel, the hand's and the session's totals stay at 0 or above and the
// panels equal the table's accounts; the props line keeps the plug-in's text. The
// own seat left at 0 meets the gold-short end.
struct FloorCase {
    const char* name;
    bool won; // a hand the computer players win, else a drawn one (no gold moves)
    int pos;
    int change;
};

constexpr double kKeptGold = 300;

class PropsSettlementFloor : public PropsAtTheDemoTable, public ::testing::WithParamInterface<FloorCase> {};

TEST_P(PropsSettlementFloor, TakesTheSeatsGoldNoLowerThanZeroAsTheTableDoes) {
    const FloorCase& c = GetParam();
    demotable::DemoOptions options;
    options.computersWin = c.won;
    options.keptGold = {{"demo", kKeptGold}, {"qingzhu", kKeptGold}, {"bailu", kKeptGold}, {"laozhou", kKeptGold}};
    startWithPlugin(0, ORVANE_TEST_PLUGIN_WORKING, options);
    ASSERT_TRUE(tickUntil([&] { return client->props.Prop_GameDllState == 1; }, 400));
    const props_test::PluginHandles plugin(platform.programFolder.path());
    ASSERT_TRUE(plugin.loaded());
    // The own seat settles nothing of its own when another seat is the case's.
    if (c.pos != 0) plugin.setSeat(0, 0, "我", "鲜花");
    const QByteArray name = QStringLiteral("座位%1").arg(c.pos).toUtf8();
    plugin.setSeat(c.pos, c.change, name.constData(), "");
    readyAtDemo();
    ASSERT_TRUE(tickUntil([&] { return table->handsPlayed() == 1; }, 20000)) << "phase " << int(table->phase());
    ASSERT_EQ(table->lastOutcome(), c.won ? demotable::HandOutcome::Won : demotable::HandOutcome::Drawn);
    ASSERT_TRUE(tickUntil([&] { return sheetShown(*client); }, 400));

    // The plug-in's settlement at the table, by seat index.
    const auto seatOf = [&](int pos) {
        const int bit = client->table.Players[pos].SeatBit;
        return bit == 1 ? 0 : bit == 2 ? 1 : bit == 4 ? 2 : 3;
    };
    std::array<std::uint8_t, protocol::kFrameSize> frame{};
    frame[protocol::frame_offset::kCmdLow] = protocol::CmdPropsMessage;
    frame[protocol::frame_offset::kSeatBit] = static_cast<std::uint8_t>(client->table.Players[0].SeatBit);
    frame[protocol::frame_offset::kValues + 1] = DEMO_PROPS_SETTLEMENT;
    const auto change = static_cast<std::uint32_t>(c.change);
    for (int i = 0; i < 4; ++i)
        frame[static_cast<std::size_t>(DEMO_PROPS_AMOUNTS + 4 * seatOf(c.pos) + i)] =
            static_cast<std::uint8_t>(change >> (24 - 8 * i));
    const int messages = sent(protocol::CmdPropsMessage);
    plugin.push(2, nullptr, frame.data(), frame.size(), nullptr, 0);
    ASSERT_TRUE(tickUntil([&] { return sent(protocol::CmdPropsMessage) == messages + 1; }, 40));
    const bool ownEmptied = table->profile(seatOf(0)).Gold == 0;
    if (ownEmptied) ASSERT_TRUE(tickUntil([&] { return client->shell.g_bGameOver == -1; }, 40));
    tickUntil([] { return false; }, 4);

    const results::ScoreForm& score = client->results.Score.get();
    const QString picture = QStringLiteral("props_floor_%1.png").arg(QString::fromLatin1(c.name));
    if (ownEmptied)
        saveWith(picture, {&score, client->frmOtherExit.peek()});
    else
        saveWith(picture, {&score});
    // The gold-short end takes the other seats off the table: only the own panel stays.
    for (int pos = 0; pos < (ownEmptied ? 1 : 4); ++pos) {
        SCOPED_TRACE(pos);
        const double gold = table->profile(seatOf(pos)).Gold;
        EXPECT_EQ(client->shell.Users[pos].Gold, gold);
        EXPECT_EQ(client->MainForm.Cash[pos].Caption(), results::amountText(gold) + QStringLiteral("金币"));
        // The hand's total (the sheet's box line) and the session's, the props change in them.
        const QString hand = results::amountText(gold - kKeptGold) + QStringLiteral("金币");
        EXPECT_EQ(score.State[pos + 4].List(0), QStringLiteral("最终分：") + hand);
        EXPECT_EQ(client->dispatch.g_dSessionGold[pos], gold - kKeptGold);
        EXPECT_EQ(client->results.Hero->sumScore[pos].Caption(), hand);
    }
    // The sheet's props line is the plug-in's own.
    const QString line = QStringLiteral("测试金币 %1%2").arg(c.change > 0 ? "+" : "").arg(c.change);
    const QStringList lines = columnLines(score.State[c.pos]);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(line); }))
        << lines.join('\n').toStdString();
    EXPECT_EQ(table->phase() == demotable::DemoTable::Phase::SentAway, ownEmptied);
    if (ownEmptied) EXPECT_TRUE(client->MainForm.Sysmsg[0].List(0).endsWith(QStringLiteral("金币不够，退出游戏！")));
    EXPECT_TRUE(errorLines.empty()) << errorLines.front().toStdString();
    EXPECT_FALSE(platform.terminator.ended);
}

INSTANTIATE_TEST_SUITE_P(Props, PropsSettlementFloor,
                         ::testing::Values(FloorCase{"own_seat_more_than_it_has", false, 0, -800},
                                           FloorCase{"own_seat_all_it_has", false, 0, -300},
                                           FloorCase{"own_seat_gains", false, 0, 50},
                                           FloorCase{"other_seat_more_than_it_has", false, 1, -800},
                                           FloorCase{"other_seat_all_it_has", false, 3, -300},
                                           // A won hand moves gold first: whatever it left, 1000 is more.
                                           FloorCase{"own_seat_more_after_a_won_hand", true, 0, -1000},
                                           FloorCase{"other_seat_more_after_a_won_hand", true, 2, -1000}),
                         [](const ::testing::TestParamInfo<FloorCase>& info) { return std::string(info.param.name); });

} // namespace
