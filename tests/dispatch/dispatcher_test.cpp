// The dispatcher's entry: every number reaches its handler or the props plug-in,
// and a run-time error in a handler takes the error path.
#include "dispatch_fixture.h"
#include "support/case_name.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

namespace {

using namespace dispatch_test;
using protocol::Command;

// A record of command cmd with every other field zero.
protocol::CommandRecord bare(rt::Integer cmd) {
    protocol::CommandRecord rec;
    rec.cmd = cmd;
    return rec;
}

class Dispatcher : public DispatchFixture, public testing::Test {};

// Numbers the dispatcher hands to the plug-in: every one without a handler, and
// the props commands.
std::set<int> pluginNumbers() {
    std::set<int> handled;
    for (const auto& e : protocol::commandCatalogue())
        if (e.direction != protocol::Direction::ToServer) handled.insert(e.number);
    std::set<int> out;
    for (int n = 0; n < 256; ++n)
        if (!handled.contains(n)) out.insert(n);
    out.insert({protocol::CmdPropsInfo, protocol::CmdPropsMessage, protocol::CmdPropsScore});
    return out;
}

// Every number 0..255, with an empty payload and then with a random one, on a
// fresh Client (a new one after the program ended): handled or handed to the
// plug-in; nothing but the program's end escapes. In four blocks, run apart.
class DispatcherAllNumbers : public testing::TestWithParam<int> {};

TEST_P(DispatcherAllNumbers, EveryNumberIsHandledOrHandedToThePlugin) {
    struct Run : DispatchFixture {
        Run() { client.props.Prop_GameDllState = 1; }
        using DispatchFixture::client;
        using DispatchFixture::dispatch;
        using DispatchFixture::plugin;
    };
    const std::set<int> toPlugin = pluginNumbers();
    std::mt19937 random(static_cast<unsigned>(20261212 + GetParam()));
    for (int cmd = GetParam() * 64; cmd < GetParam() * 64 + 64; ++cmd) {
        auto run = std::make_unique<Run>();
        for (bool randomPayload : {false, true}) {
            SCOPED_TRACE(testing::Message() << "command " << cmd << (randomPayload ? " random" : " zero"));
            protocol::CommandFrame frame;
            if (randomPayload)
                for (int i = 0; i < protocol::kFrameSize; ++i) frame[i] = static_cast<rt::Byte>(random() & 0xFF);
            frame[protocol::frame_offset::kCmdLow] = static_cast<rt::Byte>(cmd);
            run->plugin->frames.clear();
            const bool goesOn = run->dispatch(frame);
            if (toPlugin.contains(cmd)) {
                EXPECT_TRUE(goesOn);
                ASSERT_EQ(run->plugin->frames.size(), 1u);
                EXPECT_EQ(protocol::frameBytes(run->plugin->frames[0]), protocol::frameBytes(frame));
            } else if (cmd != protocol::CmdChat) {
                // (Chat frames reach the plug-in only as props messages, from the intake.)
                EXPECT_TRUE(run->plugin->frames.empty());
            }
            if (!goesOn) run = std::make_unique<Run>();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Blocks, DispatcherAllNumbers, testing::Range(0, 4),
                         [](const testing::TestParamInfo<int>& info) {
                             return support::caseName("numbers_from_" + std::to_string(info.param * 64));
                         });

TEST_F(Dispatcher, UnhandledNumbersWithoutPluginLeaveNoTrace) {
    for (int cmd : {0, 10, 24, 28, 30, 200}) {
        client.props.Prop_GameDllState = cmd == 200 ? -1 : 0;
        EXPECT_TRUE(dispatch(protocol::frameFromRecord(bare(cmd))));
    }
    EXPECT_TRUE(plugin->frames.empty());
    client.props.Prop_GameDllState = 2;
    EXPECT_TRUE(dispatch(protocol::frameFromRecord(bare(10))));
    EXPECT_EQ(plugin->frames.size(), 1u);
}

TEST_F(Dispatcher, ByteThreeAloneSelectsTheHandler) {
    client.props.Prop_GameDllState = 1;
    protocol::CommandFrame frame = protocol::server::wildTile(0x25, 0x24);
    frame[protocol::frame_offset::kCmdHigh] = 1;
    EXPECT_TRUE(dispatch(frame));
    EXPECT_TRUE(plugin->frames.empty());
}

TEST_F(Dispatcher, PropsScoreOnlyWithThePluginLoaded) {
    EXPECT_TRUE(dispatch(protocol::frameFromRecord(bare(protocol::CmdPropsScore))));
    EXPECT_EQ(client.props.Prop_ScoreArrived, 0);
    EXPECT_TRUE(plugin->frames.empty());
    client.props.Prop_GameDllState = 1;
    EXPECT_TRUE(dispatch(protocol::frameFromRecord(bare(protocol::CmdPropsScore))));
    EXPECT_EQ(client.props.Prop_ScoreArrived, -1);
    EXPECT_EQ(plugin->frames.size(), 1u);
}

// A run-time error in a handler (an invalid character code from a leave frame)
// restores the lobby window and ends, with nothing shown or sent: status 1 and the
// line naming the error, the dispatcher's trap and the command.
TEST_F(Dispatcher, RunTimeErrorTakesTheErrorPath) {
    protocol::CommandFrame frame = protocol::server::userLeft(QString());
    frame[protocol::layout::kLeftShiftedFirst] = 1;
    EXPECT_FALSE(dispatch(frame));
    EXPECT_TRUE(lobbyRestored());
    EXPECT_TRUE(platform.dialogs.shown.empty());
    EXPECT_TRUE(platform.gameSocket.sent.isEmpty());
    EXPECT_EQ(platform.terminator.exitCode, 1);
    EXPECT_EQ(platform.terminator.reason,
              QStringLiteral("run-time error 5 (invalid procedure call or argument) in DispatchCommand (command 21)"));
}

} // namespace
