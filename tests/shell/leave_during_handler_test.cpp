// A leave while a frame's handler waits with events running: the hand start's
// animation of the wall and its dice roll. The client, started by a lobby line over
// a real socket to the loopback game server, is seated when the hand starts; at the
// first event turn of the wait the lobby's leave order or the exit dialog's leave
// comes. The leave wins: one leave frame, then the handler stops quietly, with no
// box, no end and nothing of the hand on the idle table.
#include "client/client.h"
#include "protocol/command_catalogue.h"
#include "support/frame_builder.h"
#include "support/loopback_client.h"
#include "support/scripted_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

using shell::Shell;

const QString kLobbyTitle = QStringLiteral("Wexo山庄");
const std::array<QString, 4> kAccounts = {QStringLiteral("bob"), QStringLiteral("alice"), QStringLiteral("carol"),
                                          QStringLiteral("dave")};
// alice sits at seat 1 and deals.
constexpr int kOwnSeat = 1;

bool isLeaveFrame(const QByteArray& f) { return f[3] == protocol::CmdContinue && f[15] == 0; }

struct LeaveCase {
    const char* name;
    // The wait of the hand start at whose first event turn the leave comes.
    std::function<bool(const Client&)> waiting;
    std::function<void(support::LoopbackClient&)> leave;
    // A connect order follows the leave at once: the next table's login is all
    // that goes out after the leave frame.
    bool connects = false;
    // The connection was lost just before the leave: no leave frame can go out.
    bool connectionLost = false;
};

void PrintTo(const LeaveCase& c, std::ostream* os) { *os << c.name; }

class LeaveDuringTheHandStart : public ::testing::TestWithParam<LeaveCase>, public support::LoopbackClient {
protected:
    LeaveDuringTheHandStart() : support::LoopbackClient({.realWindows = false}) {
        platform.lobby.windows.insert(kLobbyTitle);
    }
};

TEST_P(LeaveDuringTheHandStart, StopsTheHandStartQuietly) {
    const LeaveCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(start(QStringLiteral("alice"), QStringLiteral("tok"), QStringLiteral("Room$0$")));
    ASSERT_TRUE(tickUntil([&] { return sent(protocol::CmdEnterTable) == 1; }));
    ASSERT_TRUE(
        deliver(support::seatingFrames(kAccounts, kOwnSeat), [&] { return client->table.Players[0].SeatBit != 0; }));

    // The round setup and the hand start, the rest of the deal not sent.
    const std::vector<protocol::CommandFrame> hand = support::dealtHand(kOwnSeat, kOwnSeat);
    bool left = false;
    try {
        left = atFirstEventTurn(
            [&] {
                ASSERT_TRUE(server.send(frames::toBytes({hand[0], hand[1]})));
                tickUntil([&] { return left; }, 100);
                // Past the rest of the hand start and a login of a new connection.
                tickUntil([] { return false; }, 100);
            },
            [&] {
                left = true;
                c.leave(*this);
            },
            [&] { return c.waiting(*client); });
    } catch (const platform::ProgramEnded&) {}
    ASSERT_TRUE(left) << "the hand start did not wait";

    EXPECT_FALSE(platform.terminator.ended) << platform.terminator.reason.toStdString();
    EXPECT_TRUE(platform.dialogs.shown.empty()) << platform.dialogs.shown.front().text.toStdString();
    const std::vector<QByteArray>& frames = server.frames();
    ASSERT_EQ(std::count_if(frames.begin(), frames.end(), isLeaveFrame), c.connectionLost ? 0 : 1);
    if (!c.connectionLost) {
        std::vector<int> afterTheLeave;
        for (auto f = std::find_if(frames.begin(), frames.end(), isLeaveFrame) + 1; f != frames.end(); ++f)
            afterTheLeave.push_back((*f)[3]);
        EXPECT_EQ(afterTheLeave, c.connects ? std::vector<int>{protocol::CmdEnterTable} : std::vector<int>{});
    }
    EXPECT_EQ(socket.State(), c.connects ? platform::TcpSocket::Connected : platform::TcpSocket::Closed);

    // Nothing of the hand on the table: no wall, no dice, no compass or dealer.
    const shell::MainForm& f = client->MainForm;
    EXPECT_EQ(client->dispatch.g_bHandRunning, 0);
    int wallTilesShown = 0;
    for (int i = 0; i <= f.MJ_Image.UBound(); ++i) wallTilesShown += f.MJ_Image.exists(i) && f.MJ_Image[i].Visible();
    EXPECT_EQ(wallTilesShown, 0);
    EXPECT_FALSE(f.Sai_Image[0].Visible());
    EXPECT_FALSE(f.Sai_Image[1].Visible());
    EXPECT_FALSE(f.ZhiNan.Visible());
    EXPECT_FALSE(f.Zhuang.Visible());
}

const auto duringTheWall = [](const Client& client) { return client.dispatch.g_bHandRunning != 0; };
const auto duringTheDice = [](const Client& client) { return client.MainForm.Sai_Image[0].Visible(); };
const auto leaveOrder = [](support::LoopbackClient& t) { t.platform.lobby.deliver(Shell::LobbyMsgLeft); };
const auto exitDialogLeave = [](support::LoopbackClient& t) {
    t.client->shell.ShowExitDialog();
    t.client->frmExit->pbCloseMe.fireClick();
};
const auto lostConnectionThenLeaveOrder = [](support::LoopbackClient& t) {
    t.socket.Close();
    t.platform.lobby.deliver(Shell::LobbyMsgLeft);
};
const auto leaveThenConnectOrder = [](support::LoopbackClient& t) {
    t.platform.lobby.deliver(Shell::LobbyMsgLeft);
    t.platform.lobby.deliver(Shell::LobbyMsgConnect);
};

INSTANTIATE_TEST_SUITE_P(
    Leave, LeaveDuringTheHandStart,
    ::testing::Values(LeaveCase{"leave_order_wall", duringTheWall, leaveOrder},
                      LeaveCase{"exit_dialog_wall", duringTheWall, exitDialogLeave},
                      LeaveCase{"leave_then_connect_order_wall", duringTheWall, leaveThenConnectOrder, true},
                      LeaveCase{"lost_connection_then_leave_order_wall", duringTheWall, lostConnectionThenLeaveOrder,
                                false, true},
                      LeaveCase{"leave_order_dice", duringTheDice, leaveOrder},
                      LeaveCase{"exit_dialog_dice", duringTheDice, exitDialogLeave},
                      LeaveCase{"leave_then_connect_order_dice", duringTheDice, leaveThenConnectOrder, true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
