// The lobby's leave order in the middle of a hand: whatever the hand had on the table
// and open for the player (the dealer's call, a discard turn, a claim prompt, a chow or
// kong choice) goes with it, no countdown runs on, and the next seating after a connect
// order starts on an empty table. The leave frame and the answer to the lobby stay.
// After the server's own ends of a table (the gold-short end, the other players
// leaving, the server's notice) the connect order takes every window of the old table
// away: the next table is seated and dealt without them.
#include "dispatch_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

namespace {

using namespace protocol;
namespace server = protocol::server;
using dispatch_test::DispatchFixture;
using shell::Shell;

// Seats of the fixture: "me" on seat bit 4; display positions 1..3 on 2, 1, 8.
constexpr rt::Byte kOwnSeat = 4;
constexpr rt::Byte kSeatOfPos[4] = {4, 2, 1, 8};
constexpr int kTickMs = 50;
// The accounts of seat bits 1, 2, 4 and 8.
const QString kAccountOfSeatIndex[4] = {QStringLiteral("bob"), QStringLiteral("ann"), QStringLiteral("me"),
                                        QStringLiteral("cat")};

// A table entered on the lobby's word, its hands dealt by a scripted server.
class LobbyTable : public DispatchFixture {
public:
    // The cases reach the table through these.
    using DispatchFixture::client;
    using DispatchFixture::dispatch;

    LobbyTable() {
        platform.gameSocket.state = platform::TcpSocket::Connected;
        // The lobby's messages reach the client, as at the end of start-up.
        client.shell.HookLobbyWndProc();
        // The table was entered: the countdowns run and the claim buttons answer.
        EXPECT_TRUE(dispatch(server::enterTableResult(EnterAccepted, 8)));
    }

    // The own seat deals: round setup, hand start, 13 tiles to every seat and the
    // dealer's fourteenth. The own hand holds a chow run around 0x23 and two quads.
    void dealHand() {
        ASSERT_TRUE(dispatch(server::roundSetup(kOwnSeat, 1, 2, 0x49, 0x48)));
        ASSERT_TRUE(dispatch(server::handStart(kOwnSeat, {3, 4, 5, 6}, 1)));
        const std::array<rt::Integer, 4> own[3] = {
            {0x21, 0x22, 0x24, 0x25}, {0x81, 0x81, 0x81, 0x81}, {0x85, 0x85, 0x85, 0x85}};
        const std::array<rt::Integer, 4> other = {0x41, 0x42, 0x43, 0x16};
        for (int round = 0; round < 3; ++round)
            for (int pos = 0; pos <= 3; ++pos)
                ASSERT_TRUE(dispatch(server::dealFour(kSeatOfPos[pos], pos == 0 ? own[round] : other)));
        for (int pos = 0; pos <= 3; ++pos) ASSERT_TRUE(dispatch(server::drawTile(kSeatOfPos[pos], 0x16)));
        ASSERT_TRUE(dispatch(server::drawTile(kOwnSeat, 0x29)));
    }

    // The own discard, then position 3 (before the own seat) draws and discards 0x23,
    // and the own seat is asked: pass or chow.
    void claimPrompt() {
        dealHand();
        ASSERT_TRUE(dispatch(server::discard(kOwnSeat, 0x29)));
        ASSERT_TRUE(dispatch(server::drawTile(kSeatOfPos[3], 0x23)));
        ASSERT_TRUE(dispatch(server::discard(kSeatOfPos[3], 0x23)));
        ASSERT_TRUE(dispatch(server::turnPrompt(kOwnSeat, OpPass | OpChow, 10)));
    }

    // What a hand leaves on the table besides the player panels and the compass.
    std::vector<std::string> handOnScreen() {
        std::vector<std::string> shown;
        const shell::MainForm& f = client.MainForm;
        for (int i = 0; i < table::kTileCount; ++i)
            if (f.MJ_Image[i].Visible()) shown.push_back("MJ_Image(" + std::to_string(i) + ")");
        const auto check = [&](const ui::Control& c, const std::string& name) {
            if (c.Visible()) shown.push_back(name);
        };
        check(f.Host, "Host");
        check(f.Zhuang, "Zhuang");
        check(f.Time_Img, "Time_Img");
        check(f.Number, "Number");
        for (int i = 0; i <= 4; ++i) check(f.Operation[i], "Operation(" + std::to_string(i) + ")");
        for (int i = 0; i <= 5; ++i) check(f.Chi[i], "Chi(" + std::to_string(i) + ")");
        for (int i = 0; i <= 4; ++i) check(f.Gang[i], "Gang(" + std::to_string(i) + ")");
        if (client.input.tishi.peek() != nullptr) shown.push_back("tishi");
        return shown;
    }

    // The own hand of 14 tiles is on the table.
    bool ownHandShows() {
        int shown = 0;
        for (const table::TileSlot& slot : client.table.Players[0].Tiles)
            if (slot.Image >= 0 && client.MainForm.MJ_Image[slot.Image].Visible()) ++shown;
        return shown == 14;
    }

    // The server's seating of the next table: the own profile, four seat names and four profiles.
    void seatAgain() {
        server::UserInfoFields own;
        own.account = QStringLiteral("me");
        own.nickname = QStringLiteral("我");
        own.avatar = QStringLiteral("m1");
        ASSERT_TRUE(dispatch(server::userInfo(15, own)));
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(dispatch(server::seatName(static_cast<rt::Byte>(1 << i), kAccountOfSeatIndex[i])));
        for (int i = 0; i < 4; ++i) {
            server::UserInfoFields u;
            u.account = kAccountOfSeatIndex[i];
            u.nickname = QStringLiteral("玩家") + QString::number(i + 1);
            u.avatar = QStringLiteral("w") + QString::number(i + 2);
            u.ready = u.account != QStringLiteral("me");
            ASSERT_TRUE(dispatch(server::userInfo(static_cast<rt::Byte>(1 << i), u)));
        }
    }
};

class LeaveOrder;

struct Moment {
    const char* name;
    std::function<void(LeaveOrder&)> reach;
};

void PrintTo(const Moment& m, std::ostream* os) { *os << m.name; }

class LeaveOrder : public LobbyTable, public ::testing::TestWithParam<Moment> {};

// The same hand for a test of its own.
class LeaveOrderFixture : public LobbyTable, public ::testing::Test {};

TEST_P(LeaveOrder, LeavesNothingOfTheHandAndTheNextSeatingStartsOnAnEmptyTable) {
    GetParam().reach(*this);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(handOnScreen().empty()) << "the moment shows nothing of a hand";
    platform.lobby.calls.clear();
    platform.gameSocket.sent.clear();

    platform.lobby.deliver(Shell::LobbyMsgLeft);

    // The leave frame and the answer as ever.
    ASSERT_FALSE(platform.terminator.ended);
    QByteArray leaveFrame(kFrameSize, '\0');
    leaveFrame[3] = CmdContinue;
    leaveFrame[6] = static_cast<char>(kOwnSeat);
    EXPECT_EQ(platform.gameSocket.sent, leaveFrame);
    EXPECT_EQ(platform.lobby.posted(), std::vector<std::uint32_t>{Shell::LobbyMsgLeft});
    // Nothing of the hand stays, and no call or countdown waits.
    EXPECT_EQ(handOnScreen(), std::vector<std::string>{});
    EXPECT_EQ(client.input.g_bCallOpen, 0);
    EXPECT_FALSE(client.shell.g_vTurnCountOn);
    EXPECT_FALSE(client.shell.g_vReadyCountOn);
    for (int i = 0; i <= 4; ++i) EXPECT_EQ(client.input.g_iOperationState[i], 0) << i;

    // The next connect order: a quarter of a minute passes with the scheduler running
    // and nothing of the last hand acts (the login frame is all that goes out).
    platform.gameSocket.sent.clear();
    platform.lobby.deliver(Shell::LobbyMsgConnect);
    ASSERT_TRUE(client.MainForm.TimerBong.Enabled());
    for (int t = 0; t < 300; ++t) platform.timers.advance(kTickMs);
    EXPECT_EQ(platform.gameSocket.sent.size(), kFrameSize);
    EXPECT_EQ(platform.gameSocket.sent[3], CmdEnterTable);
    EXPECT_EQ(handOnScreen(), std::vector<std::string>{});

    ASSERT_TRUE(dispatch(server::enterTableResult(EnterAccepted, 8)));
    seatAgain();
    ASSERT_FALSE(HasFatalFailure());
    for (int pos = 0; pos <= 3; ++pos) EXPECT_FALSE(client.MainForm.Nid[pos].Caption().isEmpty()) << pos;
    EXPECT_EQ(handOnScreen(), std::vector<std::string>{});
    EXPECT_EQ(client.input.g_bCallOpen, 0);
}

// Leaving through the exit dialog during the own dealer's call takes the call with the
// hand, so the next table's first time-out sends no stray answer.
TEST_F(LeaveOrderFixture, TheExitDialogsLeaveClosesTheDealersCall) {
    dealHand();
    ASSERT_TRUE(dispatch(server::dealerCall(kOwnSeat, 0, 0)));
    ASSERT_EQ(client.input.g_bCallOpen, -1);

    client.frmExit.get().pbCloseMe_Click();

    ASSERT_FALSE(platform.terminator.ended);
    EXPECT_EQ(handOnScreen(), std::vector<std::string>{});
    EXPECT_EQ(client.input.g_bCallOpen, 0);
    EXPECT_FALSE(client.shell.g_vTurnCountOn);
}

INSTANTIATE_TEST_SUITE_P(
    Lobby, LeaveOrder,
    ::testing::Values(Moment{"own_dealers_call",
                             [](LeaveOrder& t) {
                                 t.dealHand();
                                 ASSERT_TRUE(t.dispatch(server::dealerCall(kOwnSeat, 0, 0)));
                                 ASSERT_EQ(t.client.input.g_bCallOpen, -1);
                                 ASSERT_TRUE(t.client.shell.g_vTurnCountOn);
                             }},
                      Moment{"another_seats_dealers_call",
                             [](LeaveOrder& t) {
                                 t.dealHand();
                                 ASSERT_TRUE(t.dispatch(server::dealerCall(kSeatOfPos[1], 0, 0)));
                                 ASSERT_NE(t.client.input.tishi.peek(), nullptr);
                             }},
                      Moment{"discard_turn",
                             [](LeaveOrder& t) {
                                 t.dealHand();
                                 ASSERT_TRUE(t.dispatch(server::turnPrompt(kOwnSeat, OpPass | OpConcealedKong, 10)));
                                 ASSERT_EQ(t.client.dispatch.g_bClaimPrompt, -1);
                             }},
                      Moment{"another_seats_turn",
                             [](LeaveOrder& t) {
                                 t.dealHand();
                                 ASSERT_TRUE(t.dispatch(server::discard(kOwnSeat, 0x29)));
                                 ASSERT_TRUE(t.dispatch(server::drawTile(kSeatOfPos[1], 0x44)));
                                 ASSERT_TRUE(t.dispatch(server::turnPrompt(kSeatOfPos[1], 0, 10)));
                             }},
                      Moment{"claim_prompt", [](LeaveOrder& t) { t.claimPrompt(); }},
                      Moment{"chow_choice",
                             [](LeaveOrder& t) {
                                 t.claimPrompt();
                                 t.client.MainForm.Operation[0].fireClick();
                                 // Three runs hold 0x23: the choice pictures wait for the player.
                                 ASSERT_TRUE(t.client.MainForm.Chi[5].Visible());
                             }},
                      Moment{"kong_choice",
                             [](LeaveOrder& t) {
                                 t.dealHand();
                                 ASSERT_TRUE(t.dispatch(server::turnPrompt(kOwnSeat, OpPass | OpConcealedKong, 10)));
                                 t.client.MainForm.Operation[2].fireClick();
                                 // Two concealed kongs: the choice pictures wait for the player.
                                 ASSERT_TRUE(t.client.MainForm.Gang[1].Visible());
                             }}),
    [](const auto& info) { return std::string(info.param.name); });

// The server's own ends of a table, each as its frame comes.
struct ServerEnd {
    const char* name;
    protocol::CommandFrame frame;
};

void PrintTo(const ServerEnd& e, std::ostream* os) { *os << e.name; }

protocol::CommandFrame continueRequest(rt::Integer kind, rt::Byte seatsThatStay) {
    server::ContinueFields fields;
    fields.seatBits = seatsThatStay;
    return server::continueRequest(kind, fields);
}

class ServerEndThenConnectOrder : public LobbyTable, public ::testing::TestWithParam<ServerEnd> {
protected:
    // What the old table has up at its end: the last hand's sheet and the results
    // history left to be read, the pop-up over a seat, and the treasure-box round of
    // a hand whose props settlement is still under way.
    void oldTableWindowsUp() {
        client.results.Score->Show();
        client.results.Hero->Show();
        client.results.Information->Show();
        props::Props& props = client.props;
        props.Prop_GameDllState = 2;
        props.Prop_PumpOn = -1;
        for (int i = 1; i <= 14; ++i)
            if (!client.MainForm.ImgProp.exists(i)) client.MainForm.ImgProp.Load(i);
        props.Prop_ResultPending = -1;
        props.Prop_ResultStage = 1;
        props.Prop_ScoreType[0][0] = QStringLiteral("我");
        props.Prop_Score[0] = 10;
        props.StartTreasureBoxes();
        ASSERT_TRUE(client.MainForm.ImgProp[0].Visible()) << "the box round did not start";
    }

    // Windows of a table on screen that are not the table window's own surface.
    std::vector<std::string> tableWindowsUp() {
        std::vector<std::string> shown;
        const auto up = [&](const ui::Form* form, const char* name) {
            if (form != nullptr && form->Visible()) shown.push_back(name);
        };
        up(client.results.Score.peek(), "sheet");
        up(client.results.Hero.peek(), "results history");
        up(client.results.Information.peek(), "pop-up");
        up(client.frmOtherExit.peek(), "end notice");
        const shell::MainForm& f = client.MainForm;
        for (int k = 0; k <= f.ImgProp.UBound(); ++k)
            if (f.ImgProp.exists(k) && f.ImgProp[k].Visible()) shown.push_back("box " + std::to_string(k));
        if (f.LbProp.Visible()) shown.push_back("box banner");
        return shown;
    }
};

TEST_P(ServerEndThenConnectOrder, TheNextTableIsSeatedAndDealtWithoutAWindowOfTheOldOne) {
    seatAgain();
    dealHand();
    oldTableWindowsUp();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(dispatch(GetParam().frame));
    ASSERT_FALSE(platform.terminator.ended);
    ASSERT_TRUE(client.shell.TableLeft());
    EXPECT_FALSE(tableWindowsUp().empty()) << "the end left nothing up to be read";

    // The lobby's connect order; a while passes with the scheduler running, long
    // enough for a box round left to run out and bring its sheet.
    try {
        platform.lobby.deliver(Shell::LobbyMsgConnect);
        for (int t = 0; t < 300; ++t) platform.timers.advance(kTickMs);
    } catch (const platform::ProgramEnded&) {
        FAIL() << "the program ended after the connect order: " << platform.terminator.reason.toStdString();
    }
    EXPECT_EQ(tableWindowsUp(), std::vector<std::string>{});

    ASSERT_TRUE(dispatch(server::enterTableResult(EnterAccepted, 8)));
    seatAgain();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(tableWindowsUp(), std::vector<std::string>{});
    dealHand();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(ownHandShows());
    EXPECT_EQ(tableWindowsUp(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Lobby, ServerEndThenConnectOrder,
    ::testing::Values(ServerEnd{"gold_short_end", continueRequest(ContinueGoldCheck, 15 - kOwnSeat)},
                      ServerEnd{"other_players_left", continueRequest(ContinuePlayersLeft, kOwnSeat)},
                      ServerEnd{"server_notice", server::notice(QStringLiteral("服务器维护，请稍后再来！"))}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
