// The gold check ends the stay whatever is still pending at the table. The table's
// pauses wait in a queue that the test runs, so the computer players' ready frames
// after the hand's end come due only once the gold check went out: none of them, and
// nothing else of the stay, may follow it. The test waits for the frames it looks at,
// so it does not depend on the machine's speed.
#include "protocol/command_catalogue.h"
#include "servers/demo_table.h"
#include "servers/game_server.h"
#include "support/peers/scripted_player.h"
#include "table_engine/demo_props.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>

namespace {

using namespace protocol;
using demotable::commandOf;
using demotable::DemoOptions;
using demotable::DemoTable;
using demotable::ScriptedPlayer;
using demotable::valueOf;
using loopback::GameServer;

// A props settlement of one hand: each seat's signed change, by seat index.
CommandFrame settlement(std::array<std::int32_t, 4> changes) {
    CommandFrame f{};
    f[frame_offset::kCmdLow] = CmdPropsMessage;
    f[frame_offset::kSeatBit] = 1;
    f[frame_offset::kValues + 1] = DEMO_PROPS_SETTLEMENT;
    for (int s = 0; s < 4; ++s)
        for (int i = 0; i < 4; ++i)
            f[DEMO_PROPS_AMOUNTS + 4 * s + i] =
                static_cast<rt::Byte>(static_cast<std::uint32_t>(changes[static_cast<std::size_t>(s)]) >> (24 - 8 * i));
    return f;
}

bool isGoldCheck(const QByteArray& f) { return commandOf(f) == CmdContinue && valueOf(f, 3) >= ContinueGoldCheck; }

class DemoTablePendingAtTheGoldCheck : public testing::TestWithParam<bool> {};

TEST_P(DemoTablePendingAtTheGoldCheck, NothingOfTheStayFollowsTheGoldCheck) {
    std::deque<std::function<void()>> pending;
    bool holding = false;
    const auto runOne = [&] {
        if (holding || pending.empty()) return;
        const std::function<void()> work = std::move(pending.front());
        pending.pop_front();
        work();
    };
    DemoOptions options;
    options.seed = 3;
    options.props = true;
    options.computersWin = GetParam();
    options.keptGold = {{"demo", 900}};
    options.after = [&](int, std::function<void()> work) { pending.push_back(std::move(work)); };
    std::vector<QString> errors;
    options.log = [&](const QString& line) {
        if (line.startsWith(u"error")) errors.push_back(line);
    };
    GameServer server;
    ASSERT_TRUE(server.listen());
    DemoTable table(server, options);
    ScriptedPlayer client{1};
    client.readyAfterHand = false;
    client.connectTo(server.port());
    ASSERT_TRUE(GameServer::waitFor([&] { return server.hasClient(); }));
    client.login();
    const std::vector<QByteArray>& f = client.received;
    ASSERT_TRUE(GameServer::waitFor(
        [&] {
            // Nothing runs once the hand is over: its end scheduled the computer players' readies.
            if (table.handsPlayed() == 0) runOne();
            return table.handsPlayed() == 1 && client.count(CmdContinue) == 1;
        },
        20000));
    ASSERT_NE(table.phase(), DemoTable::Phase::SentAway) << "the hand itself took the last gold";
    ASSERT_FALSE(pending.empty()) << "the computer players' readies wait";

    holding = true;
    client.send(settlement({-1000, 500, 500, 0}));
    ASSERT_TRUE(GameServer::waitFor([&] { return !f.empty() && isGoldCheck(f.back()); }));
    EXPECT_EQ(table.phase(), DemoTable::Phase::SentAway);
    const std::size_t atTheCheck = f.size();
    holding = false;
    client.send(readyRecord(1));
    GameServer::waitFor(
        [&] {
            runOne();
            return false;
        },
        300);
    EXPECT_TRUE(pending.empty());
    EXPECT_EQ(f.size(), atTheCheck) << "a frame followed the gold check: command " << commandOf(f.back());
    EXPECT_TRUE(errors.empty()) << errors.front().toStdString();
}

INSTANTIATE_TEST_SUITE_P(DemoTable, DemoTablePendingAtTheGoldCheck, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "won_hands" : "drawn_hands";
                         });

} // namespace
