// Leaving end to end: the client started by a lobby line over a real socket to the
// loopback game server. Through the exit dialog (a real lobby window endpoint, the
// windows real under the offscreen platform) the server gets the goodbye frame, the
// connection closes and the lobby window is asked to come back. On the lobby's leave
// order in the middle of a hand (the fake lobby link), what the lobby orders during
// the leave's wait is done after the leave, and the hand left behind plays no tile.
#include "client/client.h"
#include "platform/lobby_link.h"
#include "protocol/command_catalogue.h"
#include "support/frame_builder.h"
#include "support/lobby_window.h"
#include "support/loopback_client.h"
#include "support/microsocks.h"
#include "support/scripted_table.h"
#include "ui/qt/qt_view.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <QWidget>

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

namespace server = protocol::server;
using shell::Shell;

const QString kTitle = QStringLiteral("雀友大厅");

TEST(LeaveLoopback, TheExitDialogSaysGoodbyeToTheServerAndRestoresTheLobby) {
    support::RecordingLobbyWindow lobbyWindow(kTitle);
    ASSERT_TRUE(lobbyWindow.isOpen());
    std::vector<platform::WindowMessage>& toLobby = lobbyWindow.received;
    // The lobby answers from this thread's event loop, so a restore waits out its short limit.
    platform::QtLobbyLink link(lobbyWindow.folder(), 300);

    support::LoopbackClient loop({.lobby = &link, .realLimitMs = 5000});
    loopback::GameServer& server = loop.server;
    fakes::FakePlatform& platform = loop.platform;
    Client& client = *loop.client;
    // A custom lobby: its title and the table's caption come on the line.
    ASSERT_NO_FATAL_FAILURE(loop.start(QStringLiteral("alice"), QStringLiteral("tok"),
                                       QStringLiteral("Room$0$0$0$0$0$1$%1$一号桌$").arg(kTitle)));

    ASSERT_TRUE(loop.tickUntil([&] { return server.frames().size() == 1; }, 200));
    EXPECT_EQ(server.frames()[0][3], 18);
    // Seated: the login answered, then the four seat names, alice on the seat of bit 2.
    server.send(protocol::frameBytes(server::enterTableResult(protocol::EnterAccepted)));
    const char* names[4] = {"bob", "alice", "carol", "dave"};
    for (int i = 0; i < 4; ++i)
        server.send(frames::FrameBuilder(3).seatBit(1 << i).text(16, QString::fromLatin1(names[i])).data());
    ASSERT_TRUE(loop.tickUntil([&] { return client.table.Players[0].SeatBit == 2; }, 100));
    // Start-up restored the lobby and the shown table minimised it again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return toLobby.size() >= 2; }, 3000));
    const std::vector<platform::WindowMessage> atStart{{platform::kWmSysCommand, platform::kScRestore, 0},
                                                       {platform::kWmSysCommand, platform::kScMinimize, 0}};
    EXPECT_EQ(std::vector<platform::WindowMessage>(toLobby.begin(), toLobby.begin() + 2), atStart);
    toLobby.clear();

    // The exit button (and Esc, and the title bar's close button) opens the dialog.
    client.shell.ShowExitDialog();
    shell::ExitForm& dialog = client.frmExit.get();
    QWidget* window = ui::qt::windowOf(dialog);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->isVisible());
    EXPECT_FALSE(dialog.Label2.Visible()); // between hands: no penalty warning
    const QPoint leave(static_cast<int>((dialog.pbCloseMe.Left() + dialog.pbCloseMe.Width() / 2) / 15),
                       static_cast<int>((dialog.pbCloseMe.Top() + dialog.pbCloseMe.Height() / 2) / 15));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, leave);

    ASSERT_FALSE(platform.terminator.ended);
    ASSERT_TRUE(loopback::GameServer::waitFor([&] { return server.frames().size() == 2; }));
    QByteArray goodbye(272, '\0');
    goodbye[3] = 16;
    goodbye[6] = 2;
    EXPECT_EQ(server.frames()[1].toHex(), goodbye.toHex());
    EXPECT_TRUE(loopback::GameServer::waitFor([&] { return !server.hasClient(); }));
    EXPECT_EQ(loop.socket.State(), platform::TcpSocket::Closed);
    EXPECT_FALSE(client.frmExit.isLoaded());
    EXPECT_EQ(client.MainForm.WindowState(), 1);
    EXPECT_FALSE(client.MainForm.TimerBong.Enabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !toLobby.empty(); }, 3000));
    EXPECT_EQ(toLobby.front(), (platform::WindowMessage{platform::kWmSysCommand, platform::kScRestore, 0}));

    // The lobby's next connect order frees the ready button for the next table.
    EXPECT_EQ(client.input.g_bAnNiuLocked[2], -1);
    ASSERT_EQ(platform::lobby::deliver(lobbyWindow.folder(), platform::lobby::clientEndpointName(::getpid()),
                                       platform::lobby::Kind::Post, {shell::Shell::LobbyMsgConnect, 0, 0}),
              platform::lobby::Delivery::Delivered);
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.input.g_bAnNiuLocked[2] == 0; }, 3000));
    ASSERT_TRUE(loop.tickUntil([&] { return server.frames().size() == 3; }, 200));
    EXPECT_EQ(server.frames()[2][3], 18);
}

// The lobby's Leave and Connect buttons pressed one right after the other in the
// middle of a hand at the demo table: both orders reach the client through a real
// lobby window endpoint while the leave waits. The client leaves with one leave
// frame, answers "left", then logs in on a new connection and is seated again.
TEST(LeaveLoopback, ALeaveOrderFollowedAtOnceByAConnectOrderSeatsTheClientAgain) {
    support::RecordingLobbyWindow lobbyWindow(kTitle);
    ASSERT_TRUE(lobbyWindow.isOpen());
    const QString& folder = lobbyWindow.folder();
    platform::QtLobbyLink link(folder, 300);

    support::LoopbackClient loop({.lobby = &link, .realWindows = false});
    ASSERT_NO_FATAL_FAILURE(loop.startDemo({}, false, QStringLiteral("演示桌$0$0$0$0$0$1$%1$一号桌$").arg(kTitle)));
    ASSERT_NO_FATAL_FAILURE(loop.readyAtDemo());
    Client& client = *loop.client;
    ASSERT_TRUE(loop.tickUntil([&] { return client.dispatch.g_bHandRunning != 0; }, 400));
    const rt::Byte seatBit = client.table.Players[0].SeatBit;
    ASSERT_NE(seatBit, 0);
    lobbyWindow.received.clear();

    // As the lobby's buttons send them: its connect order comes with a restore of the window.
    const std::vector<platform::WindowMessage> orders{{static_cast<std::uint32_t>(Shell::LobbyMsgLeft), 0, 0},
                                                      {static_cast<std::uint32_t>(Shell::LobbyMsgConnect), 0, 0},
                                                      {platform::kWmSysCommand, platform::kScRestore, 0}};
    for (const platform::WindowMessage& order : orders)
        ASSERT_EQ(platform::lobby::deliver(folder, platform::lobby::clientEndpointName(::getpid()),
                                           platform::lobby::Kind::Post, order),
                  platform::lobby::Delivery::Delivered);
    using Phase = demotable::DemoTable::Phase;
    ASSERT_TRUE(loop.tickUntil(
        [&] {
            return loop.server.connectionsAccepted() == 2 && loop.table->phase() == Phase::AwaitReady &&
                   client.table.Players[0].SeatBit == seatBit;
        },
        400));
    EXPECT_EQ(std::count_if(loop.server.frames().begin(), loop.server.frames().end(),
                            [](const QByteArray& f) { return f[3] == protocol::CmdContinue && f[15] == 0; }),
              1);
    EXPECT_EQ(loop.sent(protocol::CmdEnterTable), 2);
    EXPECT_TRUE(loop.errorLines.empty()) << loop.errorLines.front().toStdString();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !lobbyWindow.received.empty() && lobbyWindow.codes().back() == Shell::LobbyMsgConnected; }, 3000));
    EXPECT_EQ(lobbyWindow.codes().front(), Shell::LobbyMsgLeft);
    EXPECT_EQ(client.MainForm.WindowState(), 0) << "the table stayed minimised";
    EXPECT_FALSE(loop.platform.terminator.ended);
}

// --- The lobby's leave order in the middle of a hand -------------------------------

const QString kLobbyTitle = QStringLiteral("Wexo山庄");
const std::array<QString, 4> kAccounts = {QStringLiteral("bob"), QStringLiteral("alice"), QStringLiteral("carol"),
                                          QStringLiteral("dave")};
// alice sits at seat 1 (seat bit 2) and deals.
constexpr int kOwnSeat = 1;
constexpr rt::Byte kOwnBit = 2;

bool isLeaveFrame(const QByteArray& f) { return f[3] == protocol::CmdContinue && f[15] == 0; }

// The client seated by the loopback server on its own turn of a hand (fourteen
// tiles), its lobby window present behind the fake lobby link.
class LeaveOrderInAHand : public ::testing::Test, public support::LoopbackClient {
protected:
    LeaveOrderInAHand() : support::LoopbackClient({.realWindows = false}) {
        platform.lobby.windows.insert(kLobbyTitle);
    }

    void seatInAHand() {
        ASSERT_NO_FATAL_FAILURE(start(QStringLiteral("alice"), QStringLiteral("tok"), QStringLiteral("Room$0$")));
        ASSERT_TRUE(tickUntil([&] { return sent(protocol::CmdEnterTable) == 1; }));
        std::vector<protocol::CommandFrame> frames = support::seatingFrames(kAccounts, kOwnSeat);
        for (const protocol::CommandFrame& f : support::dealtHand(kOwnSeat, kOwnSeat)) frames.push_back(f);
        frames.push_back(server::drawTile(kOwnBit, 0x29));
        ASSERT_TRUE(deliver(frames, [&] { return client->table.Players[0].ConcealedCount == 14; }));
        ASSERT_EQ(client->table.Players[0].SeatBit, kOwnBit);
    }

    // Seated in the middle of a hand, or between hands.
    void seat(bool inHand) {
        if (inHand) {
            ASSERT_NO_FATAL_FAILURE(seatInAHand());
            return;
        }
        ASSERT_NO_FATAL_FAILURE(start(QStringLiteral("alice"), QStringLiteral("tok"), QStringLiteral("Room$0$")));
        ASSERT_TRUE(tickUntil([&] { return sent(protocol::CmdEnterTable) == 1; }));
        ASSERT_TRUE(deliver(support::seatingFrames(kAccounts, kOwnSeat),
                            [&] { return client->table.Players[0].SeatBit == kOwnBit; }));
    }

    // The lobby's leave order (what the lobby heard before is forgotten); `during`
    // runs at the first event turn of its wait, once the leave frame is out.
    void leaveOrder(const std::function<void()>& during = {}) {
        platform.lobby.calls.clear();
        order(Shell::LobbyMsgLeft, during);
    }

    // A lobby order; `during` runs at the first event turn of its waits.
    void order(std::uint32_t msg, const std::function<void()>& during) {
        const bool ran = atFirstEventTurn([&] { platform.lobby.deliver(msg); }, during);
        ASSERT_TRUE(!during || ran);
    }

    // The lobby's order with the client's own waits (a leave's) running its timers on
    // virtual time, 10 ms an event turn, as under the real event loop. A peer in
    // another process (a proxy) needs real time to answer: each turn then takes
    // `realMsPerTurn` of it.
    void orderWithTimersRunning(std::uint32_t msg, int realMsPerTurn = 0) {
        withTimersRunning([&] { platform.lobby.deliver(msg); }, realMsPerTurn);
    }
    void withTimersRunning(const std::function<void()>& what, int realMsPerTurn) {
        const std::function<void()> turn = platform.pacer.onProcessEvents;
        const int step = platform.pacer.eventStepMs;
        bool advancing = false;
        platform.pacer.eventStepMs = 0;
        platform.pacer.onProcessEvents = [&] {
            if (realMsPerTurn > 0) QThread::msleep(static_cast<unsigned long>(realMsPerTurn));
            turn();
            if (advancing) return;
            advancing = true;
            platform.timers.advance(10);
            advancing = false;
        };
        what();
        platform.pacer.onProcessEvents = turn;
        platform.pacer.eventStepMs = step;
    }

public:
    // The server sends the frames, and they wait whole in the client's receive ring
    // (events run here without the client's own waits or timers).
    void sendIntoTheRing(const std::vector<protocol::CommandFrame>& frames) {
        const shell::Shell& s = client->shell;
        const rt::Long arrived =
            (s.g_lRecvWrite + static_cast<rt::Long>(frames.size()) * protocol::kFrameSize) % protocol::kRingSize;
        ASSERT_TRUE(server.send(frames::toBytes(frames)));
        for (int i = 0; i < 500 && s.g_lRecvWrite != arrived; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ASSERT_EQ(s.g_lRecvWrite, arrived);
    }

protected:
    // The frames the server received from the client's last login on, by command.
    std::vector<int> commandsSinceLogin() const {
        const std::vector<int> all = sentCommands();
        const auto login = std::find(all.rbegin(), all.rend(), int{protocol::CmdEnterTable});
        return {login.base() - 1, all.end()};
    }
};

struct OrdersDuringTheWait {
    const char* name;
    // What the server and the lobby do while the leave waits.
    std::function<void(LeaveOrderInAHand&)> during;
    bool connects; // a connect order is among them
};

void PrintTo(const OrdersDuringTheWait& c, std::ostream* os) { *os << c.name; }

class LeaveOrderWait : public LeaveOrderInAHand, public ::testing::WithParamInterface<OrdersDuringTheWait> {};

TEST_P(LeaveOrderWait, OrdersOfTheLobbyAreCarriedOutAfterTheLeave) {
    const OrdersDuringTheWait& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(seatInAHand());

    leaveOrder([&] { c.during(*this); });

    ASSERT_FALSE(platform.terminator.ended);
    // The leave is answered first.
    ASSERT_FALSE(platform.lobby.posted().empty());
    EXPECT_EQ(platform.lobby.posted().front(), Shell::LobbyMsgLeft);
    if (!c.connects) {
        // Each leave order is answered; only the first sends a leave frame.
        EXPECT_EQ(platform.lobby.posted(), (std::vector<std::uint32_t>{Shell::LobbyMsgLeft, Shell::LobbyMsgLeft}));
        EXPECT_TRUE(loopback::GameServer::waitFor([&] { return !server.hasClient(); }));
        EXPECT_EQ(std::count_if(server.frames().begin(), server.frames().end(), isLeaveFrame), 1);
        EXPECT_EQ(server.connectionsAccepted(), 1);
        EXPECT_EQ(socket.State(), platform::TcpSocket::Closed);
        return;
    }

    // The connect order, done after the leave: a new connection whose first frame is
    // the login, answered as usual, and the client is seated again.
    ASSERT_TRUE(tickUntil([&] { return sent(protocol::CmdEnterTable) == 2; }, 40));
    EXPECT_EQ(server.connectionsAccepted(), 2);
    EXPECT_EQ(std::count_if(server.frames().begin(), server.frames().end(), isLeaveFrame), 1);
    EXPECT_EQ(commandsSinceLogin(), std::vector<int>{protocol::CmdEnterTable});
    EXPECT_EQ(platform.lobby.posted().back(), Shell::LobbyMsgConnected);
    ASSERT_TRUE(deliver(support::seatingFrames(kAccounts, kOwnSeat),
                        [&] { return client->table.Players[0].SeatBit == kOwnBit; }));
    EXPECT_EQ(socket.State(), platform::TcpSocket::Connected);
    // The lobby's restore after its connect order came after the leave's minimise.
    EXPECT_EQ(client->MainForm.WindowState(), 0);
    // Nothing that the old table sent during the wait is acted on at the new one.
    tickUntil([] { return false; }, 20);
    EXPECT_EQ(client->table.g_iLastDiscardImage, -1);
    EXPECT_FALSE(client->shell.g_vTurnCountOn);
    EXPECT_EQ(commandsSinceLogin(), std::vector<int>{protocol::CmdEnterTable});
}

// The lobby's connect order, and its restore of the client's window right after it.
const auto connectOrder = [](LeaveOrderInAHand& t) {
    t.platform.lobby.deliver(Shell::LobbyMsgConnect);
    t.platform.lobby.deliver(platform::kWmSysCommand, platform::kScRestore);
};
const auto secondLeaveOrder = [](LeaveOrderInAHand& t) { t.platform.lobby.deliver(Shell::LobbyMsgLeft); };
// The old table goes on while the leave frame travels: seat 2 discards and the own
// turn is prompted; both frames reach the client's receive ring, then the connect order.
const auto oldHandFramesThenConnectOrder = [](LeaveOrderInAHand& t) {
    ASSERT_NO_FATAL_FAILURE(
        t.sendIntoTheRing({server::discard(4, 0x43), server::turnPrompt(kOwnBit, protocol::OpPass, 8)}));
    connectOrder(t);
};

INSTANTIATE_TEST_SUITE_P(Leave, LeaveOrderWait,
                         ::testing::Values(OrdersDuringTheWait{"connect_order", connectOrder, true},
                                           OrdersDuringTheWait{"old_hand_frames_then_connect_order",
                                                               oldHandFramesThenConnectOrder, true},
                                           OrdersDuringTheWait{"second_leave_order", secondLeaveOrder, false}),
                         [](const auto& info) { return std::string(info.param.name); });

class StalePrompt : public LeaveOrderInAHand, public ::testing::WithParamInterface<bool> {};

// After the next connect order (with or without a leave order before it, in the
// middle of a hand), a turn prompt that still names the old hand's seat (or the
// cleared own seat) before the seating times out without a move: the hand left
// behind has no tile to play.
TEST_P(StalePrompt, AfterTheNextConnectPlaysNothingOfTheOldHand) {
    const bool leaveFirst = GetParam();
    ASSERT_NO_FATAL_FAILURE(seatInAHand());
    if (leaveFirst) leaveOrder();
    platform.lobby.deliver(Shell::LobbyMsgConnect);
    ASSERT_TRUE(tickUntil([&] { return sent(protocol::CmdEnterTable) == 2; }, 40));

    ASSERT_TRUE(deliver({server::enterTableResult(protocol::EnterAccepted), server::turnPrompt(0, protocol::OpPass, 3),
                         server::turnPrompt(kOwnBit, protocol::OpPass, 3)},
                        [&] { return client->shell.g_bInGame == -1; }));
    // Past every countdown the prompts could have started.
    tickUntil([] { return false; }, 12 * 20);
    ASSERT_FALSE(platform.terminator.ended);
    const std::vector<int> commands = commandsSinceLogin();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), int{protocol::CmdOperation}), 0);
    EXPECT_EQ(std::count(commands.begin(), commands.end(), int{protocol::CmdDiscard}), 0);
}

INSTANTIATE_TEST_SUITE_P(Leave, StalePrompt, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "leave_then_connect" : "connect_alone"; });

// --- The lobby's orders while the connection is lost or not yet seated -----------

// Not a lobby order: the player's leave through the exit dialog.
constexpr std::uint32_t kExitDialogLeave = 0;

struct LostConnectionCase {
    const char* name;
    bool inHand;
    // A lobby order, or kExitDialogLeave.
    std::uint32_t order;
    // The game server accepts connections again after the loss (with the give-up box
    // up: while the box shows).
    bool serverBack;
    // Virtual time the connect order's connection waits for its events: past the
    // reconnection's next attempt or not.
    int connectionDelayMs = 0;
    // The order comes while the box of the failed reconnection ("重连失败") is up.
    bool boxUp = false;
    // The order comes once the server is back and has the reconnect frame, which it
    // has not answered: the reconnection's login is still pending.
    bool unanswered = false;
};

void PrintTo(const LostConnectionCase& c, std::ostream* os) { *os << c.name; }

class LostConnectionOrder : public LeaveOrderInAHand, public ::testing::WithParamInterface<LostConnectionCase> {
protected:
    // The order or the exit dialog's leave (what the lobby heard before is forgotten).
    void give(const LostConnectionCase& c) {
        platform.lobby.calls.clear();
        if (c.order != kExitDialogLeave) {
            platform.lobby.deliver(c.order);
            return;
        }
        client->shell.ShowExitDialog();
        client->frmExit->pbCloseMe.fireClick();
    }
};

// The connection drops and the hidden reconnection runs, or has given up and its box
// is up, when the player leaves or the lobby's order comes: the leave or the order
// ends the reconnection. After a leave nothing connects again, no box shows and the
// client does not end; after a connect the only login is the enter-table one, and
// its seating stands.
TEST_P(LostConnectionOrder, EndsTheReconnection) {
    const LostConnectionCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(seat(c.inHand));
    ASSERT_EQ(client->shell.g_bCanRecon, -1);
    server.onFrame = [&](const QByteArray& frame) {
        if (frame[3] == protocol::CmdEnterTable)
            server.send(frames::toBytes(support::seatingFrames(kAccounts, kOwnSeat)));
    };
    server.dropClient();
    ASSERT_TRUE(tickUntil([&] { return client->frmReconnect.isLoaded(); }, 40));
    const quint16 port = server.port();
    if (!c.serverBack || c.boxUp) server.stopListening();
    if (c.unanswered)
        ASSERT_TRUE(tickUntil(
            [&] { return !server.frames().empty() && server.frames().back()[3] == protocol::CmdReconnect; }, 200));
    const std::size_t before = server.frames().size();

    if (c.boxUp) {
        bool given = false;
        platform.dialogs.whileShown = [&](const fakes::ShownMessage&) {
            if (given) return;
            given = true;
            if (c.serverBack) ASSERT_TRUE(server.listen(port));
            give(c);
        };
        // The attempts fail for about 64 s; the box comes up at the next tick.
        ASSERT_TRUE(tickUntil([&] { return given; }, 70 * 20));
        ASSERT_EQ(platform.dialogs.shown.size(), 1u);
    } else {
        withTimersRunning([&] { give(c); }, 0);
        platform.timers.advance(c.connectionDelayMs);
    }
    // Past the reconnection's last attempt and its box (about 67 s after the loss).
    tickUntil([] { return false; }, 75 * 20);

    EXPECT_FALSE(platform.terminator.ended) << platform.terminator.reason.toStdString();
    EXPECT_EQ(platform.dialogs.shown.size(), c.boxUp ? 1u : 0u);
    EXPECT_FALSE(client->frmReconnect.isLoaded());
    const std::vector<QByteArray> after(server.frames().begin() + static_cast<std::ptrdiff_t>(before),
                                        server.frames().end());
    if (c.order == Shell::LobbyMsgConnect) {
        EXPECT_EQ(server.connectionsAccepted(), 2);
        ASSERT_FALSE(after.empty());
        EXPECT_EQ(after[0][3], protocol::CmdEnterTable);
        EXPECT_EQ(std::count_if(after.begin(), after.end(),
                                [](const QByteArray& f) { return f[3] == protocol::CmdReconnect; }),
                  0);
        EXPECT_EQ(client->table.Players[0].SeatBit, kOwnBit);
        EXPECT_EQ(socket.State(), platform::TcpSocket::Connected);
        return;
    }
    EXPECT_EQ(platform.lobby.posted(), c.order == kExitDialogLeave ? std::vector<std::uint32_t>{}
                                                                   : std::vector<std::uint32_t>{Shell::LobbyMsgLeft});
    EXPECT_EQ(server.connectionsAccepted(), c.unanswered ? 2 : 1);
    EXPECT_TRUE(after.empty());
    EXPECT_EQ(socket.State(), platform::TcpSocket::Closed);
    EXPECT_EQ(client->MainForm.WindowState(), 1);
}

// The box of the failed reconnection is modal: the player may leave it up for a
// while, and the retry window's timer must not put a second box over it. Its OK
// ends the client, as every reconnection failed.
TEST_F(LeaveOrderInAHand, TheFailedReconnectionsBoxShowsOnceHoweverLongItIsUp) {
    ASSERT_NO_FATAL_FAILURE(seatInAHand());
    server.dropClient();
    ASSERT_TRUE(tickUntil([&] { return client->frmReconnect.isLoaded(); }, 40));
    server.stopListening();
    int boxesUp = 0;
    int mostUp = 0;
    platform.dialogs.whileShown = [&](const fakes::ShownMessage&) {
        mostUp = std::max(mostUp, ++boxesUp);
        // Ten seconds with the box up.
        tickUntil([] { return false; }, 10 * 20);
        --boxesUp;
    };
    try {
        // The attempts fail for about 64 s; the box comes up at the next tick.
        tickUntil([&] { return platform.terminator.ended; }, 90 * 20);
    } catch (const platform::ProgramEnded&) {}
    EXPECT_EQ(mostUp, 1);
    EXPECT_EQ(platform.dialogs.shown.size(), 1u);
    EXPECT_TRUE(platform.terminator.ended);
    EXPECT_EQ(platform.terminator.exitCode, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Leave, LostConnectionOrder,
    ::testing::Values(
        LostConnectionCase{"leave_order_server_away", true, Shell::LobbyMsgLeft, false},
        LostConnectionCase{"leave_order_server_back", true, Shell::LobbyMsgLeft, true},
        LostConnectionCase{"release_request_server_back", false, Shell::LobbyMsgConnected, true},
        LostConnectionCase{"connect_up_after_the_next_attempt", true, Shell::LobbyMsgConnect, true, 4500},
        LostConnectionCase{"exit_dialog_server_away", true, kExitDialogLeave, false},
        LostConnectionCase{"exit_dialog_server_back", true, kExitDialogLeave, true},
        LostConnectionCase{"leave_order_box_up", true, Shell::LobbyMsgLeft, false, 0, true},
        LostConnectionCase{"connect_order_box_up_server_back", true, Shell::LobbyMsgConnect, true, 0, true},
        LostConnectionCase{"exit_dialog_reconnection_unanswered", true, kExitDialogLeave, true, 0, false, true},
        LostConnectionCase{"leave_order_reconnection_unanswered", true, Shell::LobbyMsgLeft, true, 0, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

class ReleaseAfterReconnection : public LeaveOrderInAHand, public ::testing::WithParamInterface<bool> {};

// After the server accepted the reconnection, the lobby's release request is answered
// as at any table: in the middle of a hand "playing", between hands a leave naming
// the seat and "left"; never "still logging in".
TEST_P(ReleaseAfterReconnection, IsAnsweredAsAtAnyTable) {
    const bool inHand = GetParam();
    ASSERT_NO_FATAL_FAILURE(seat(inHand));
    server.onFrame = [&](const QByteArray& frame) {
        if (frame[3] == protocol::CmdReconnect) server.send(protocol::frameBytes(server::reconnectResult(true)));
    };
    server.dropClient();
    ASSERT_TRUE(tickUntil([&] { return client->frmReconnect.isLoaded(); }, 40));
    ASSERT_TRUE(tickUntil([&] { return client->shell.g_bReconnected == -1 && !client->frmReconnect.isLoaded(); }, 200));
    ASSERT_EQ(client->dispatch.g_bHandRunning != 0, inHand);
    platform.lobby.calls.clear();

    platform.lobby.deliver(Shell::LobbyMsgConnected);

    ASSERT_FALSE(platform.terminator.ended);
    if (inHand) {
        EXPECT_EQ(platform.lobby.posted(), std::vector<std::uint32_t>{Shell::LobbyMsgPlaying});
        EXPECT_EQ(std::count_if(server.frames().begin(), server.frames().end(), isLeaveFrame), 0);
        return;
    }
    EXPECT_EQ(platform.lobby.posted(), std::vector<std::uint32_t>{Shell::LobbyMsgLeft});
    ASSERT_TRUE(loopback::GameServer::waitFor([&] { return !server.hasClient(); }));
    ASSERT_TRUE(isLeaveFrame(server.frames().back()));
    EXPECT_EQ(server.frames().back()[protocol::frame_offset::kSeatBit] & 0x0F, kOwnBit);
}

INSTANTIATE_TEST_SUITE_P(Leave, ReleaseAfterReconnection, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "in_a_hand" : "between_hands"; });

struct ConnectThenLeaveCase {
    const char* name;
    // Virtual time between the connect order and the leave order.
    int delayMs;
    // The server answers the login with the seating.
    bool seats;
    // The client reaches the server through a SOCKS5 proxy, whose handshake waits
    // while events run.
    bool proxy = false;
    // Above 0: the seating reaches the client's receive ring this long after the leave
    // order (a client under load), not at once on the login.
    int seatingAfterMs = 0;
};

void PrintTo(const ConnectThenLeaveCase& c, std::ostream* os) { *os << c.name; }

class ConnectThenLeave : public LeaveOrderInAHand, public ::testing::WithParamInterface<ConnectThenLeaveCase> {};

// The lobby's leave order soon after its connect order: the server gets the login
// first, then one leave naming the seat it gave; without a seating within 5 s the
// connection closes without a leave. Either way the lobby hears "left", and the
// next connect order seats the client again.
TEST_P(ConnectThenLeave, TheLeaveFollowsTheSeating) {
    const ConnectThenLeaveCase& c = GetParam();
    support::Microsocks proxy;
    QString line = QStringLiteral("Room$0$");
    if (c.proxy) {
        if (support::Microsocks::program().isEmpty()) GTEST_SKIP() << "microsocks is not installed";
        ASSERT_TRUE(proxy.start(QStringLiteral("user"), QStringLiteral("secret"))) << proxy.error().toStdString();
        line = QStringLiteral("Room$5$127.0.0.1$%1$user$secret$").arg(proxy.port());
    }
    ASSERT_NO_FATAL_FAILURE(start(QStringLiteral("alice"), QStringLiteral("tok"), line));
    ASSERT_TRUE(tickUntil([&] { return sent(protocol::CmdEnterTable) == 1; }));
    ASSERT_TRUE(deliver(support::seatingFrames(kAccounts, kOwnSeat),
                        [&] { return client->table.Players[0].SeatBit == kOwnBit; }));
    leaveOrder();
    ASSERT_TRUE(loopback::GameServer::waitFor([&] { return !server.hasClient(); }));
    ASSERT_EQ(std::count_if(server.frames().begin(), server.frames().end(), isLeaveFrame), 1);
    bool seats = c.seats && c.seatingAfterMs == 0;
    server.onFrame = [&](const QByteArray& frame) {
        if (frame[3] == protocol::CmdEnterTable && seats)
            server.send(frames::toBytes(support::seatingFrames(kAccounts, kOwnSeat)));
    };
    const std::size_t before = server.frames().size();
    platform.lobby.calls.clear();

    if (c.proxy) {
        // The leave order comes while the connect order waits for the proxy.
        withTimersRunning([&] { order(Shell::LobbyMsgConnect, [&] { platform.lobby.deliver(Shell::LobbyMsgLeft); }); },
                          5);
    } else {
        platform.lobby.deliver(Shell::LobbyMsgConnect);
        tickUntil([] { return false; }, c.delayMs / 50);
        const std::function<void()> turn = platform.pacer.onProcessEvents;
        const std::int64_t ordered = platform.clock.milliseconds();
        bool arrived = c.seatingAfterMs == 0;
        platform.pacer.onProcessEvents = [&] {
            turn();
            if (arrived || platform.clock.milliseconds() - ordered < c.seatingAfterMs) return;
            arrived = true;
            sendIntoTheRing(support::seatingFrames(kAccounts, kOwnSeat));
        };
        orderWithTimersRunning(Shell::LobbyMsgLeft);
        platform.pacer.onProcessEvents = turn;
        ASSERT_TRUE(arrived);
    }

    ASSERT_FALSE(platform.terminator.ended);
    EXPECT_EQ(platform.lobby.posted().back(), Shell::LobbyMsgLeft);
    EXPECT_EQ(socket.State(), platform::TcpSocket::Closed);
    tickUntil([] { return false; }, 10);
    const std::vector<QByteArray> after(server.frames().begin() + static_cast<std::ptrdiff_t>(before),
                                        server.frames().end());
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after.front()[3], protocol::CmdEnterTable);
    std::vector<int> leaveSeats;
    for (const QByteArray& f : after)
        if (isLeaveFrame(f)) leaveSeats.push_back(f[protocol::frame_offset::kSeatBit] & 0x0F);
    EXPECT_EQ(leaveSeats, c.seats ? std::vector<int>{kOwnBit} : std::vector<int>{});
    EXPECT_TRUE(c.seats || after.size() == 1u);

    seats = true;
    platform.lobby.deliver(Shell::LobbyMsgConnect);
    EXPECT_TRUE(tickUntil([&] { return client->table.Players[0].SeatBit == kOwnBit; }, 100));
}

INSTANTIATE_TEST_SUITE_P(Leave, ConnectThenLeave,
                         ::testing::Values(ConnectThenLeaveCase{"at_once", 0, true},
                                           ConnectThenLeaveCase{"after_100ms", 100, true},
                                           ConnectThenLeaveCase{"after_200ms", 200, true},
                                           ConnectThenLeaveCase{"after_300ms", 300, true},
                                           ConnectThenLeaveCase{"no_seating_comes", 0, false},
                                           ConnectThenLeaveCase{"seating_in_the_ring_as_5s_pass", 0, true, false, 4950},
                                           ConnectThenLeaveCase{"during_the_proxy_connect", 0, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The player clicks the exit dialog's leave while the lobby's leave order waits: one
// leave at a time, so the server gets one leave frame and the order's end stands.
TEST_F(LeaveOrderInAHand, AnExitDialogClickDuringALeaveOrderSendsNoSecondLeave) {
    ASSERT_NO_FATAL_FAILURE(seatInAHand());
    client->frmExit.get().showOverMainWindow();
    leaveOrder([&] { client->frmExit->pbCloseMe.fireClick(); });

    ASSERT_FALSE(platform.terminator.ended);
    EXPECT_TRUE(loopback::GameServer::waitFor([&] { return !server.hasClient(); }));
    EXPECT_EQ(std::count_if(server.frames().begin(), server.frames().end(), isLeaveFrame), 1);
    EXPECT_EQ(platform.lobby.posted(), std::vector<std::uint32_t>{Shell::LobbyMsgLeft});
    EXPECT_FALSE(client->frmExit.isLoaded());
}

// The server's notice ends the stay in the middle of the own turn, and the server
// goes on sending: a turn prompt after the notice times out, yet nothing of the
// table goes out after the leave frame.
TEST_F(LeaveOrderInAHand, AfterTheNoticesLeaveNothingOfTheTableGoesOut) {
    ASSERT_NO_FATAL_FAILURE(seatInAHand());
    ASSERT_TRUE(server.send(protocol::frameBytes(server::notice(QStringLiteral("本桌已解散")))));
    ASSERT_TRUE(tickUntil([&] { return client->frmOtherExit.isLoaded(); }, 100));
    ASSERT_TRUE(server.send(protocol::frameBytes(server::turnPrompt(kOwnBit, protocol::OpPass, 3))));
    // Past the prompt's countdown and a keep-alive.
    tickUntil([] { return false; }, 40 * 20);
    ASSERT_FALSE(platform.terminator.ended);
    const auto leave = std::find_if(server.frames().begin(), server.frames().end(), isLeaveFrame);
    ASSERT_NE(leave, server.frames().end());
    std::vector<int> afterTheLeave;
    for (auto f = leave + 1; f != server.frames().end(); ++f) afterTheLeave.push_back((*f)[3]);
    EXPECT_EQ(afterTheLeave, std::vector<int>{});
    EXPECT_FALSE(client->shell.g_vTurnCountOn);
}

} // namespace
