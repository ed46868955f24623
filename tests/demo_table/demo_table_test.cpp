// The demo table over loopback, played by a scripted client that answers as the
// client's time-out play does: it readies, calls 5 头 5 摸 when it deals, passes
// every claim and discards its drawn tile. Whole hands, won and drawn, the next
// hand after the continue, and the error lines for frames the protocol does not
// allow at that moment (and the keep-alive the client sends before it has taken
// the seating, which it may send). Chat: a line passed back to the table rebuilt
// from what was checked, and the computer players' phrases. Gold: nobody pays more
// than it has, props settlements in the accounts, and the gold check whatever
// moved the player's gold.
#include "protocol/command_catalogue.h"
#include "protocol/user_info.h"
#include "servers/demo_table.h"
#include "servers/game_server.h"
#include "support/peers/scripted_player.h"
#include "table_engine/demo_props.h"
#include "table_engine/log_text.h"

#include "runtime/gbk.h"

#include <QElapsedTimer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace {

using namespace protocol;
using demotable::amountOf;
using demotable::commandOf;
using demotable::DemoOptions;
using demotable::DemoTable;
using demotable::HandOutcome;
using demotable::ScriptedPlayer;
using demotable::seatOf;
using demotable::valueOf;
using loopback::GameServer;
using protocol::CommandFrame;
namespace off = protocol::frame_offset;

class DemoTableTest : public testing::Test {
protected:
    void start(DemoOptions options) {
        options.computerDelayMs = 0;
        options.dealDelayMs = 0;
        options.log = [this](const QString& line) {
            lines.push_back(line);
            if (line.startsWith(QLatin1String("error"))) errorLines.push_back(line);
            if (qEnvironmentVariableIsSet("DEMO_TRACE")) fprintf(stderr, "%s\n", qPrintable(line));
        };
        ASSERT_TRUE(server.listen());
        table = std::make_unique<DemoTable>(server, options);
        client.connectTo(server.port());
        ASSERT_TRUE(GameServer::waitFor([&] { return server.hasClient(); }));
        client.login();
    }
    // A watched table; the client only watches (it neither plays nor readies).
    void startWatching(DemoOptions options) {
        options.watch = true;
        client.autoPlay = false;
        client.autoReady = false;
        start(options);
    }
    bool waitHands(int n) {
        const bool done = GameServer::waitFor([&] { return client.count(CmdContinue) >= n; }, 20000);
        if (!done) {
            std::string last;
            for (auto it = client.received.end() - std::min<std::ptrdiff_t>(8, std::ssize(client.received));
                 it != client.received.end(); ++it)
                last += std::to_string(commandOf(*it)) + "/" + std::to_string(seatOf(*it)) + "/" +
                        std::to_string(valueOf(*it, 0)) + " ";
            ADD_FAILURE() << "phase " << int(table->phase()) << ", hand " << client.hand.size() << ", last frames "
                          << last;
        }
        return done;
    }

    GameServer server;
    std::unique_ptr<DemoTable> table;
    ScriptedPlayer client{1};
    std::vector<QString> lines;
    std::vector<QString> errorLines;
};

// The frames of one hand, from the round setup to the continue request.
std::vector<QByteArray> lastHand(const std::vector<QByteArray>& frames) {
    auto setup =
        std::find_if(frames.rbegin(), frames.rend(), [](const QByteArray& f) { return commandOf(f) == CmdRoundSetup; });
    return {setup.base() - 1, frames.end()};
}

TEST_F(DemoTableTest, SeatsThePlayerAndDealsAFullHandInTheProtocolsOrder) {
    DemoOptions options;
    options.seed = 11;
    options.computersWin = false;
    client.readyAfterHand = false;
    start(options);
    ASSERT_TRUE(waitHands(1));
    const auto& f = client.received;
    // Login result, four seat names, the own profile (which frees the ready button
    // that the seat names lock), four profiles.
    ASSERT_GE(f.size(), 10u);
    EXPECT_EQ(commandOf(f[0]), CmdEnterTable);
    EXPECT_EQ(valueOf(f[0], 3), EnterAccepted);
    for (int i = 1; i < 5; ++i) EXPECT_EQ(commandOf(f[static_cast<std::size_t>(i)]), CmdSeatName);
    EXPECT_EQ(commandOf(f[5]), CmdUserInfo);
    EXPECT_EQ(seatOf(f[5]), 15);
    for (int i = 6; i < 10; ++i) EXPECT_EQ(commandOf(f[static_cast<std::size_t>(i)]), CmdUserInfo);
    protocol::UserInfo bot;
    CommandFrame profile;
    for (int i = 0; i < 272; ++i) profile[i] = static_cast<rt::Byte>(f[7][i]);
    protocol::DecodeUserInfo(bot, profile);
    EXPECT_EQ(bot.Nickname, QStringLiteral("青竹"));
    EXPECT_EQ(bot.Title, QStringLiteral("雀友"));
    EXPECT_EQ(bot.LevelName, QStringLiteral("三段"));
    EXPECT_EQ(bot.Gold, 8600);
    const auto hand = lastHand(f);
    // Three computer players and the player are ready before the hand starts.
    EXPECT_EQ(std::count_if(f.begin(), f.end() - std::ssize(hand),
                            [](const QByteArray& x) { return commandOf(x) == CmdPlayerReady; }),
              4);

    ASSERT_GT(hand.size(), 20u);
    EXPECT_EQ(commandOf(hand[0]), CmdRoundSetup);
    EXPECT_EQ(commandOf(hand[1]), CmdHandStart);
    // Twelve deal frames of four, four single tiles: thirteen each.
    for (int i = 2; i < 14; ++i) EXPECT_EQ(commandOf(hand[static_cast<std::size_t>(i)]), CmdDealFour) << i;
    for (int i = 14; i < 18; ++i) EXPECT_EQ(commandOf(hand[static_cast<std::size_t>(i)]), CmdDrawTile) << i;
    EXPECT_EQ(commandOf(hand[18]), CmdDealerCall);
    EXPECT_EQ(commandOf(hand[19]), CmdDealerCall);
    EXPECT_EQ(commandOf(hand[20]), CmdWildTile);
    EXPECT_EQ(seatOf(hand[1]), seatOf(hand[2])) << "the dealer is dealt first";
}

TEST_F(DemoTableTest, DrawnHandRunsTheWallOutAndEndsWithZeroAmounts) {
    DemoOptions options;
    options.seed = 5;
    options.computersWin = false; // the scripted player passes every win too
    client.readyAfterHand = false;
    start(options);
    ASSERT_TRUE(waitHands(1));
    EXPECT_EQ(table->lastOutcome(), HandOutcome::Drawn);
    const auto hand = lastHand(client.received);
    std::vector<std::int64_t> amounts;
    int draws = 0, reveals = 0;
    for (const auto& f : hand) {
        if (commandOf(f) == CmdHandEnd) {
            amounts.push_back(amountOf(f));
            EXPECT_EQ(valueOf(f, 1), 2) << "value(1) 0 would negate the amount";
        }
        draws += commandOf(f) == CmdDrawTile;
        reveals += commandOf(f) == CmdRevealHands;
    }
    EXPECT_EQ(amounts, (std::vector<std::int64_t>{0, 0, 0, 0}));
    EXPECT_EQ(client.count(CmdHandResult), 0);
    int revealFrames = 0;
    for (int s = 0; s < 4; ++s) revealFrames += (static_cast<int>(table->hand(s).concealed.size()) + 3) / 4;
    EXPECT_EQ(reveals, revealFrames) << "every seat's concealed tiles, four to a frame";
    const auto ask =
        std::find_if(hand.begin(), hand.end(), [](const QByteArray& x) { return commandOf(x) == CmdContinue; });
    ASSERT_NE(ask, hand.end());
    EXPECT_EQ(commandOf(ask[-1]), CmdHandEnd);
    // The whole wall went out: 48 dealt in fours, 64 single draws (kongs included).
    EXPECT_EQ(draws, 112 - 48);
    EXPECT_TRUE(errorLines.empty()) << errorLines.front().toStdString();
}

TEST_F(DemoTableTest, WonHandPaysTheWinnerAndTheNextHandFollowsTheContinue) {
    DemoOptions options;
    options.seed = 3;
    start(options);
    ASSERT_TRUE(waitHands(2));
    // The first hand of seed 3 is won; find it in the frames.
    auto& f = client.received;
    auto firstEnd = std::find_if(f.begin(), f.end(), [](const QByteArray& x) { return commandOf(x) == CmdHandEnd; });
    ASSERT_NE(firstEnd, f.end());
    std::int64_t sum = 0;
    int winners = 0;
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(commandOf(firstEnd[i]), CmdHandEnd);
        sum += amountOf(firstEnd[i]);
        winners += amountOf(firstEnd[i]) > 0;
    }
    EXPECT_EQ(sum, 0);
    EXPECT_EQ(winners, 1);
    // Four result rows follow: the winner's win type, the gold change and its sign.
    for (int i = 4; i < 8; ++i) {
        const QByteArray& row = firstEnd[i];
        ASSERT_EQ(commandOf(row), CmdHandResult);
        const std::int64_t amount = amountOf(firstEnd[i - 4]);
        EXPECT_EQ(valueOf(row, 1), 100);
        EXPECT_EQ(valueOf(row, 3), 1);
        const int winType = static_cast<unsigned char>(row[layout::kResultRow + 4]);
        EXPECT_EQ(winType != 0, amount > 0);
        const int magnitude = static_cast<unsigned char>(row[36]) | static_cast<unsigned char>(row[37]) << 8;
        EXPECT_EQ(magnitude, std::abs(amount));
        EXPECT_EQ(static_cast<unsigned char>(row[44]), amount < 0 ? 2 : 0);
    }
    // The win itself precedes the reveal, and the winner's winning tile comes last.
    auto win = std::find_if(f.begin(), firstEnd,
                            [](const QByteArray& x) { return commandOf(x) == CmdOperation && valueOf(x, 0) == OpWin; });
    ASSERT_NE(win, firstEnd);
    auto lastReveal = std::find_if(std::make_reverse_iterator(firstEnd), std::make_reverse_iterator(win),
                                   [&](const QByteArray& x) { return seatOf(x) == seatOf(*win); });
    ASSERT_EQ(commandOf(*lastReveal), CmdRevealHands);
    EXPECT_TRUE(lastReveal.base() - 1 > win);
    int lowest = 3;
    while (lowest > 0 && valueOf(*lastReveal, lowest - 1) != 0) --lowest;
    EXPECT_EQ(valueOf(*lastReveal, lowest), valueOf(*win, 3));
    // The continue request, the ready frames, and the second hand's set-up.
    EXPECT_EQ(commandOf(firstEnd[8]), CmdContinue);
    EXPECT_EQ(std::count_if(firstEnd + 8, f.end(), [](const QByteArray& x) { return commandOf(x) == CmdRoundSetup; }),
              1);
    EXPECT_TRUE(errorLines.empty()) << errorLines.front().toStdString();
}

// The gold of a profile frame (command 20).
double goldOf(const QByteArray& f) {
    CommandFrame frame;
    for (int i = 0; i < kFrameSize; ++i) frame[i] = static_cast<rt::Byte>(f[i]);
    UserInfo user;
    DecodeUserInfo(user, frame);
    return user.Gold;
}

// The gold of the profile frames (command 20) for the four seats, in the order received.
std::vector<double> profileGold(const std::vector<QByteArray>& frames) {
    std::vector<double> gold;
    for (const QByteArray& f : frames)
        if (commandOf(f) == CmdUserInfo && seatOf(f) != 15) gold.push_back(goldOf(f));
    return gold;
}

// A new stay at the table (the player left, or its lobby had it leave, and it
// logs in again) finds every account's gold as the last stay left it.
TEST_F(DemoTableTest, AccountsKeepTheirGoldFromOneStayToTheNext) {
    DemoOptions options;
    options.seed = 3;
    client.readyAfterHand = false;
    start(options);
    ASSERT_TRUE(waitHands(1));
    std::vector<double> after;
    for (int s = 0; s < 4; ++s) after.push_back(table->profile(s).Gold);
    EXPECT_NE(after, profileGold(client.received)) << "the first hand moved gold";

    client.send(leaveFrame(1));
    ASSERT_TRUE(GameServer::waitFor([&] { return table->phase() == DemoTable::Phase::AwaitLogin; }));
    client.socket.disconnectFromHost();
    ScriptedPlayer again{1};
    again.connectTo(server.port());
    ASSERT_TRUE(GameServer::waitFor([&] { return again.socket.state() == QAbstractSocket::ConnectedState; }));
    again.login();
    ASSERT_TRUE(GameServer::waitFor([&] { return profileGold(again.received).size() == 4; }));
    EXPECT_EQ(profileGold(again.received), after);
    EXPECT_TRUE(errorLines.empty()) << errorLines.front().toStdString();
}

// The demo plug-in's props message (its greeting or a hand's settlement, each
// seat's coin change by seat index), as the player's client sends it on.
CommandFrame propsMessage(int kind, std::array<std::int32_t, 4> changes = {}) {
    CommandFrame f{};
    f[off::kCmdLow] = CmdPropsMessage;
    f[off::kSeatBit] = 1;
    f[off::kValues + 1] = static_cast<rt::Byte>(kind);
    for (int s = 0; s < 4; ++s)
        for (int i = 0; i < 4; ++i)
            f[DEMO_PROPS_AMOUNTS + 4 * s + i] =
                static_cast<rt::Byte>(static_cast<std::uint32_t>(changes[static_cast<std::size_t>(s)]) >> (24 - 8 * i));
    return f;
}

// The four seats' gold at the table.
std::array<double, 4> tableGold(const DemoTable& table) {
    std::array<double, 4> g{};
    for (int s = 0; s < 4; ++s) g[static_cast<std::size_t>(s)] = table.profile(s).Gold;
    return g;
}

// The plug-in's settlement of a hand (a props message after the hand's props
// score) goes into the accounts once; one that is not due, or that gives more
// than the demo's items can, is refused whole and changes nothing.
TEST_F(DemoTableTest, PropsSettlementGoesIntoTheAccountsOnceAHand) {
    DemoOptions options;
    options.seed = 3;
    options.props = true;
    client.readyAfterHand = false;
    const auto gold = [&] { return tableGold(*table); };
    start(options);
    ASSERT_TRUE(GameServer::waitFor([&] { return table->phase() == DemoTable::Phase::AwaitReady; }));
    // Before any hand: the greeting passes, a settlement is not due.
    client.send(propsMessage(DEMO_PROPS_GREETING, {}));
    client.send(propsMessage(DEMO_PROPS_SETTLEMENT, {50, 0, 0, 0}));
    ASSERT_TRUE(GameServer::waitFor([&] { return errorLines.size() == 1; }));
    EXPECT_EQ(gold(), (std::array<double, 4>{10000, 8600, 25400, 3200}));

    ASSERT_TRUE(waitHands(1));
    // The score frame comes ahead of the hand's end and names a won hand.
    const auto score = std::find_if(client.received.begin(), client.received.end(),
                                    [](const QByteArray& f) { return commandOf(f) == CmdPropsScore; });
    ASSERT_NE(score, client.received.end());
    EXPECT_EQ(valueOf(*score, 0), DEMO_PROPS_HAND_WON);
    EXPECT_EQ(commandOf(*(score + 1)), CmdHandEnd);
    const std::array<double, 4> handEnd = gold();

    client.send(propsMessage(DEMO_PROPS_SETTLEMENT, {50, 1001, 0, 0}));
    ASSERT_TRUE(GameServer::waitFor([&] { return errorLines.size() == 2; }));
    EXPECT_EQ(gold(), handEnd) << "a change beyond the demo's items refuses the whole settlement";
    client.send(propsMessage(DEMO_PROPS_SETTLEMENT, {50, 30, 0, -20}));
    client.send(propsMessage(DEMO_PROPS_SETTLEMENT, {50, 30, 0, -20}));
    ASSERT_TRUE(GameServer::waitFor([&] { return errorLines.size() == 3; }));
    EXPECT_EQ(gold(), (std::array<double, 4>{handEnd[0] + 50, handEnd[1] + 30, handEnd[2], handEnd[3] - 20}))
        << "the second settlement of the hand is refused";
}

TEST_F(DemoTableTest, PlayerDealsAndMakesTheCall) {
    DemoOptions options;
    options.seed = 9;
    options.firstDealer = 0;
    options.computersWin = false;
    client.callTou = 3;
    client.callMo = 2;
    start(options);
    ASSERT_TRUE(GameServer::waitFor([&] { return client.count(CmdWildTile) == 1; }));
    std::vector<QByteArray> calls;
    for (const auto& f : client.received)
        if (commandOf(f) == CmdDealerCall) calls.push_back(f);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(seatOf(calls[0]), 1);
    EXPECT_EQ(valueOf(calls[1], 1), 3);
    EXPECT_EQ(valueOf(calls[1], 3), 2);
}

// A held table prompts the computer dealer after its draw and then waits on it:
// no discard follows, and the table says whose turn it holds.
TEST_F(DemoTableTest, AHeldComputerTurnLeavesTheTableWaitingOnThatSeat) {
    DemoOptions options;
    options.seed = 9;
    options.firstDealer = 3;
    options.holdComputerTurns = true;
    start(options);
    ASSERT_TRUE(GameServer::waitFor([&] { return client.count(CmdTurnPrompt) == 1; }));
    GameServer::waitFor([] { return false; }, 300);
    const auto prompt = std::find_if(client.received.begin(), client.received.end(),
                                     [](const QByteArray& f) { return commandOf(f) == CmdTurnPrompt; });
    EXPECT_EQ(seatOf(*prompt), 8);
    EXPECT_EQ(client.count(CmdDiscard), 0);
    EXPECT_EQ(table->phase(), DemoTable::Phase::ComputerAct);
    EXPECT_NE(std::find(lines.begin(), lines.end(), QStringLiteral("holding the turn of seat 3")), lines.end());
    EXPECT_TRUE(errorLines.empty());
}

// Frames the protocol does not allow at that moment give an error line each and
// change nothing at the table.
TEST_F(DemoTableTest, WrongFramesAreReportedAndIgnored) {
    DemoOptions options;
    options.seed = 9;
    options.firstDealer = 0;
    options.computersWin = false;
    client.autoPlay = false;
    client.autoReady = false;
    start(options);
    ASSERT_TRUE(GameServer::waitFor(
        [&] { return table->phase() == DemoTable::Phase::AwaitReady && client.count(CmdPlayerReady) == 3; }));
    struct Wrong {
        const char* what;
        CommandFrame frame;
    };
    const Wrong beforeHand[] = {
        {"discard between hands", frameFromRecord(discardRecord(1, 0x21))},
        {"claim between hands", frameFromRecord(operationRecord(1, OpPung, 0x21, 0x21, 0x21))},
        {"dealer's call with no call open", frameFromRecord(dealerCallRecord(1, 5, 5))},
        {"another seat's bit", frameFromRecord(readyRecord(2))},
        {"a command the client never sends", frameFromRecord(protocol::CommandRecord{CmdHandEnd, 0, 1, 0, {}})},
    };
    for (const auto& w : beforeHand) client.send(w.frame);
    ASSERT_TRUE(GameServer::waitFor([&] { return table->errors().size() == std::size(beforeHand); }))
        << table->errors().size();
    EXPECT_EQ(table->phase(), DemoTable::Phase::AwaitReady);

    client.send(readyRecord(1));
    ASSERT_TRUE(GameServer::waitFor([&] { return table->phase() == DemoTable::Phase::AwaitCall; }));
    // A call outside the range is refused and taken as the time-out's call, 5 头 5 摸:
    // the hand goes on to the player's first turn.
    client.send(dealerCallRecord(1, 6, 0));
    ASSERT_TRUE(GameServer::waitFor(
        [&] { return table->phase() == DemoTable::Phase::PlayerTurn && client.count(CmdTurnPrompt) == 1; }));
    EXPECT_EQ(table->errors().size(), std::size(beforeHand) + 1);
    const auto call = std::find_if(client.received.rbegin(), client.received.rend(),
                                   [](const QByteArray& x) { return commandOf(x) == CmdDealerCall; });
    EXPECT_EQ(valueOf(*call, 1), 5) << "the call as the table took it";
    EXPECT_EQ(valueOf(*call, 3), 5);
    // A tile the hand does not hold, a claim not offered: refused, and the turn is
    // prompted again each time; then the right discard.
    const int prompts = client.count(CmdTurnPrompt);
    int missing = 0x21;
    while (std::find(client.hand.begin(), client.hand.end(), missing) != client.hand.end()) ++missing;
    client.send(discardRecord(1, static_cast<rt::Integer>(missing)));
    client.send(operationRecord(1, OpChow, 0x21, 0x22, 0x23));
    ASSERT_TRUE(GameServer::waitFor([&] { return client.count(CmdTurnPrompt) == prompts + 2; }));
    EXPECT_EQ(table->errors().size(), std::size(beforeHand) + 3);
    EXPECT_EQ(table->hand(0).concealed.size(), 14u);
    client.send(discardRecord(1, static_cast<rt::Integer>(client.hand.back())));
    ASSERT_TRUE(GameServer::waitFor([&] { return table->hand(0).concealed.size() == 13u; }));
    EXPECT_EQ(table->errors().size(), std::size(beforeHand) + 3);
    EXPECT_EQ(errorLines.size(), table->errors().size());
}

// A keep-alive that the client sends before it has taken the seating names seat
// bit 0, as the client knows no seat of its own yet: the table takes it without an
// error line. Once a frame with the player's seat bit has come, seat bit 0 is
// refused again.
TEST_F(DemoTableTest, AKeepAliveBeforeTheSeatingIsTakenAsThePlayers) {
    DemoOptions options;
    options.seed = 11;
    client.autoReady = false;
    start(options);
    client.send(keepAliveRecord(0));
    ASSERT_TRUE(GameServer::waitFor([&] { return server.frames().size() == 2 && client.count(CmdUserInfo) == 5; }));
    EXPECT_TRUE(errorLines.empty()) << errorLines.front().toStdString();

    client.send(readyRecord(1));
    client.send(keepAliveRecord(0));
    ASSERT_TRUE(GameServer::waitFor([&] { return errorLines.size() == 1; }));
    EXPECT_EQ(errorLines[0].toStdString(), "error: command 24 names seat bit 0, the player sits at 1");
}

// The verbose log names each frame from the client by the protocol's catalogue,
// with the seat, the four values and the time since the table started.
TEST(DemoTableLog, FrameLinesNameTheCommandTheSeatAndTheValues) {
    const struct {
        CommandFrame frame;
        qint64 ms;
        const char* line;
    } cases[] = {
        {frameFromRecord(operationRecord(4, OpPung, 0x21, 0x21, 0x21)), 12345,
         "frame +12.345 s: CmdOperation (7), seat 2, values 0x0008 0x0021 0x0021 0x0021"},
        {frameFromRecord(discardRecord(1, 0x45)), 7,
         "frame +0.007 s: CmdDiscard (2), seat 0, values 0x0000 0x0000 0x0000 0x4045"},
        {frameFromRecord(dealerCallRecord(8, 2, 3)), 61000,
         "frame +61.000 s: CmdDealerCall (8), seat 3, values 0x0000 0x0002 0x0000 0x0003"},
        {frameFromRecord(protocol::CommandRecord{99, 0, 6, 0, {}}), 0,
         "frame +0.000 s: command 99 (not in the catalogue), seat bit 6, values 0x0000 0x0000 0x0000 0x0000"},
    };
    for (const auto& c : cases) EXPECT_EQ(demotable::frameLogLine(c.frame, c.ms).toStdString(), c.line);
}

// Between hands a pass arrives after its prompt was settled (as a countdown's does):
// harmless, it is ignored, and said only in the verbose log, which also lists
// every frame.
class DemoTableVerboseTest : public DemoTableTest, public testing::WithParamInterface<bool> {};

TEST_P(DemoTableVerboseTest, ALatePassIsIgnoredAndSaidOnlyInTheVerboseLog) {
    const bool verbose = GetParam();
    DemoOptions options;
    options.seed = 9;
    options.logFrames = verbose;
    client.autoReady = false;
    start(options);
    ASSERT_TRUE(GameServer::waitFor([&] { return table->phase() == DemoTable::Phase::AwaitReady; }));
    client.send(operationRecord(1, OpPass, 0, 0, 0));
    client.send(readyRecord(1));
    ASSERT_TRUE(GameServer::waitFor([&] { return table->phase() != DemoTable::Phase::AwaitReady; }));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), QStringLiteral("a late pass, ignored")), verbose ? 1 : 0);
    const auto frameLines =
        std::count_if(lines.begin(), lines.end(), [](const QString& l) { return l.startsWith(u"frame +"); });
    EXPECT_EQ(frameLines, verbose ? 3 : 0) << "the login, the late pass and the ready frame";
    EXPECT_TRUE(table->errors().empty());
}

INSTANTIATE_TEST_SUITE_P(DemoTable, DemoTableVerboseTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "verbose" : "quiet"; });

// Every claim prompt offers only what the player's hand can make (a pung on a
// pair, a kong on three, a win; never a chow, which the client cannot show), and
// a claim the table cannot accept is taken as a pass: the hand plays on to its end.
TEST_F(DemoTableTest, ClaimPromptsOfferOnlyWhatTheHandCanMakeAndARefusedClaimIsAPass) {
    DemoOptions options;
    options.seed = 7;
    options.computersWin = false;
    int claimPrompts = 0, refused = 0;
    client.answerPrompt = [&](const QByteArray& prompt) {
        const int mask = valueOf(prompt, 0);
        EXPECT_EQ(mask & OpChow, 0);
        if (client.hand.size() % 3 != 1 || mask == 0) return false; // the own turn
        ++claimPrompts;
        // The discard the prompt answers: the last frame before it.
        const QByteArray& discard = client.received[client.received.size() - 2];
        EXPECT_EQ(commandOf(discard), CmdDiscard);
        const int tile = valueOf(discard, 3) & 0xFF;
        const auto held = std::count(client.hand.begin(), client.hand.end(), tile);
        EXPECT_TRUE(mask & OpPass);
        EXPECT_NE(mask & ~OpPass, 0) << "a prompt that offers only the pass";
        EXPECT_EQ((mask & OpPung) != 0, held >= 2) << mask;
        if (mask & OpExposedKong) EXPECT_GE(held, 3);
        if (refused == 0 && (mask & OpPung)) {
            // A pung that names tiles other than the discard.
            const int other = tile == 0x21 ? 0x22 : 0x21;
            client.send(operationRecord(1, OpPung, other, other, other));
            ++refused;
            return true;
        }
        return false;
    };
    start(options);
    ASSERT_TRUE(waitHands(2));
    EXPECT_GT(claimPrompts, 0);
    ASSERT_EQ(refused, 1) << "no pung was offered with this seed";
    ASSERT_EQ(errorLines.size(), 1u);
    EXPECT_TRUE(errorLines[0].endsWith(QLatin1String("taken as a pass"))) << errorLines[0].toStdString();
}

// A watched table: four computer players, and the client that logs in watches.
// It joins the first hand dealt: seat names, the round setup before the fourth
// profile, the snapshot of the four hands; then the hands play on by themselves.
// At the seat change after the first hand the watcher gets the four seats'
// profiles and no own profile, which it would take for a seat's.
TEST_F(DemoTableTest, WatchedTableSeatsTheWatcherWithASnapshotAndPlaysHandAfterHand) {
    DemoOptions options;
    options.seed = 3;
    options.watchedSheetMs = 0;
    options.seatShuffle = true;
    options.seatChangeMs = 0;
    startWatching(options);
    ASSERT_TRUE(waitHands(2));
    const auto& f = client.received;
    ASSERT_GT(f.size(), 17u);
    EXPECT_EQ(commandOf(f[0]), CmdEnterTable);
    for (int i = 1; i < 5; ++i) EXPECT_EQ(commandOf(f[static_cast<std::size_t>(i)]), CmdSeatName) << i;
    EXPECT_EQ(commandOf(f[5]), CmdRoundSetup);
    for (int i = 6; i < 10; ++i) EXPECT_EQ(commandOf(f[static_cast<std::size_t>(i)]), CmdUserInfo) << i;
    for (int i = 10; i < 14; ++i) EXPECT_EQ(commandOf(f[static_cast<std::size_t>(i)]), CmdTableSnapshot) << i;
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(table->profile(s).UserId, demotable::watchedUserId(s));
        EXPECT_EQ(seatOf(f[static_cast<std::size_t>(10 + s)]), 1 << s);
    }
    // The dealer draws the first tile of the hand under way; no deal and no call frames precede.
    EXPECT_EQ(commandOf(f[14]), CmdDrawTile);
    EXPECT_EQ(std::count_if(f.begin(), f.end(), [](const QByteArray& x) { return commandOf(x) == CmdRoundSetup; }), 2);
    // A watcher's keep-alive is allowed; a move of its own is refused and changes nothing.
    client.send(keepAliveRecord(1));
    client.send(discardRecord(1, 0x21));
    ASSERT_TRUE(GameServer::waitFor([&] { return errorLines.size() == 1; }));
    EXPECT_TRUE(errorLines[0].contains(QLatin1String("watching client")));
    ASSERT_TRUE(waitHands(3));

    const auto seating =
        std::find_if(f.begin() + 14, f.end(), [](const QByteArray& x) { return commandOf(x) == CmdSeatName; });
    ASSERT_NE(seating, f.end());
    std::vector<int> profileSeats;
    for (auto it = seating; it != f.end() && commandOf(*it) != CmdRoundSetup; ++it)
        if (commandOf(*it) == CmdUserInfo) profileSeats.push_back(seatOf(*it));
    EXPECT_EQ(profileSeats, (std::vector<int>{1, 2, 4, 8}));
}

// Four computer players are ready at once, and the next deal takes a watcher's sheet
// away: a watched table leaves the sheet up for its pause after the hand's end.
TEST_F(DemoTableTest, AWatchedTableDealsTheNextHandOnlyAfterItsPauseForTheSheet) {
    DemoOptions options;
    options.seed = 3;
    options.watchedSheetMs = 1500;
    startWatching(options);
    for (int hand = 1; hand <= 2; ++hand) {
        SCOPED_TRACE(hand);
        ASSERT_TRUE(waitHands(hand));
        QElapsedTimer sinceTheEnd;
        sinceTheEnd.start();
        const int setups = client.count(CmdRoundSetup);
        ASSERT_TRUE(GameServer::waitFor([&] { return client.count(CmdRoundSetup) > setups; }, 20000));
        // The test sees the hand's end a little after the table does.
        EXPECT_GE(sinceTheEnd.elapsed(), 1200);
    }
}

// --- Chat ------------------------------------------------------------------------------

std::vector<QByteArray> chatFrames(const std::vector<QByteArray>& frames) {
    std::vector<QByteArray> out;
    std::copy_if(frames.begin(), frames.end(), std::back_inserter(out),
                 [](const QByteArray& f) { return commandOf(f) == CmdChat; });
    return out;
}

QString chatTextOf(const QByteArray& f) {
    return gbk::decode(f.mid(layout::kChatText, f.indexOf('\0', layout::kChatText) - layout::kChatText));
}

// The table's own lines to the player (a refusal's reason) apart from the lines passed on.
std::vector<QByteArray> chatFrames(const std::vector<QByteArray>& frames, bool system) {
    std::vector<QByteArray> out;
    for (const QByteArray& f : chatFrames(frames))
        if (chatTextOf(f).startsWith(QStringLiteral("系统提示")) == system) out.push_back(f);
    return out;
}

// A chat frame of the player (seat bit 1, nickname "demo"), as a client or a forger makes it.
struct ChatCase {
    const char* name;
    int kind;
    int addressee;
    int phrase;
    const char16_t* text;
    bool passedOn;
};

TEST_F(DemoTableTest, ChatLinesArePassedBackRebuiltAndForbiddenChatFramesRefused) {
    DemoOptions options;
    options.seed = 11;
    client.autoReady = false; // the table waits between hands: only chat flows
    start(options);
    ASSERT_TRUE(GameServer::waitFor([&] { return table->phase() == DemoTable::Phase::AwaitReady; }));
    const QString bailu = table->profile(2).Nickname;
    const QString whisper = QStringLiteral("demo对%1说: 快点").arg(bailu);
    const ChatCase cases[] = {
        {"a typed line", 0, 0, 0, u"demo说道: 你好", true},
        {"a phrase of list 2", 2, 0, 7, u"demo说道: 运气来了挡不住。", true},
        {"a whisper to seat 2", 0, 4, 0, nullptr, true},
        {"a kind that is no kind", 3, 0, 0, u"demo说道: 你好", false},
        {"a typed line with a phrase number", 0, 0, 2, u"demo说道: 你好", false},
        {"a phrase without a number", 1, 0, 0, u"demo说道: 你好", false},
        {"a whisper to the own seat", 0, 1, 0, u"demo对demo说: 你好", false},
        {"two addressees", 0, 6, 0, u"demo说道: 你好", false},
        {"no text", 0, 0, 0, u"", false},
        {"a line in another player's name", 0, 0, 0, u"青竹说道: 我认输", false},
        {"a whisper to the left neighbour in its name", 0, 2, 0, u"青竹对demo说: 快点", false},
        {"a line before the own profile came, without a name", 0, 0, 0, u"说道: 来了", true},
    };
    std::size_t echoed = 0, refused = 0;
    for (const ChatCase& c : cases) {
        const QString text = c.text != nullptr ? QString::fromUtf16(c.text) : whisper;
        CommandFrame frame =
            frameFromRecord(chatRecord(1, static_cast<rt::Integer>(c.kind), static_cast<rt::Byte>(c.addressee),
                                       static_cast<rt::Integer>(c.phrase)));
        putGbkText(frame, layout::kChatText, text, 2 * layout::kChatMaxChars);
        // What a client never puts there: the props marker, which the table must not pass on.
        frame[layout::kChatPropsMarker + 2] = 0x01;
        frame[layout::kChatPropsMarker + 3] = 0x10;
        client.send(frame);
        if (c.passedOn)
            ++echoed;
        else
            ++refused;
        ASSERT_TRUE(GameServer::waitFor([&] {
            return chatFrames(client.received, false).size() == echoed && errorLines.size() == refused;
        })) << c.name;
        if (!c.passedOn) continue;
        const QByteArray back = chatFrames(client.received, false).back();
        EXPECT_EQ(seatOf(back), 1) << c.name;
        EXPECT_EQ(valueOf(back, 0), c.kind) << c.name;
        EXPECT_EQ(valueOf(back, 1), c.addressee) << c.name;
        EXPECT_EQ(valueOf(back, 3), c.phrase) << c.name;
        EXPECT_EQ(chatTextOf(back), text) << c.name;
        EXPECT_EQ(back.mid(layout::kChatPropsMarker, 4), QByteArray(4, '\0')) << c.name;
    }
    // The lines in another's name are refused with the reason told to the player.
    EXPECT_EQ(chatFrames(client.received, true).size(), 2u);
}

TEST_F(DemoTableTest, ChatTextRunningPastTwoHundredBytesIsRefused) {
    DemoOptions options;
    options.seed = 11;
    client.autoReady = false;
    start(options);
    ASSERT_TRUE(GameServer::waitFor([&] { return table->phase() == DemoTable::Phase::AwaitReady; }));
    CommandFrame frame = frameFromRecord(chatRecord(1, 0, 0));
    putAnsiText(frame, layout::kChatText, QStringLiteral("demo说道: ") + QString(220, u'x'), 220);
    client.send(frame);
    ASSERT_TRUE(GameServer::waitFor([&] { return errorLines.size() == 1; }));
    EXPECT_TRUE(chatFrames(client.received).empty());
}

// The computer players' phrases follow their own pungs and wins, as phrase frames:
// list, number and a line in their own name.
TEST_F(DemoTableTest, ChatOfComputerPlayersIsAPhraseAfterTheirPungsAndAtTheirWins) {
    DemoOptions options;
    options.seed = 3;
    start(options);
    ASSERT_TRUE(GameServer::waitFor([&] { return client.count(CmdContinue) >= 4; }, 20000));
    const std::vector<QByteArray>& f = client.received;
    int said = 0;
    for (std::size_t i = 0; i < f.size(); ++i) {
        if (commandOf(f[i]) != CmdChat) continue;
        ++said;
        const int seat = seatOf(f[i]);
        ASSERT_NE(seat, 1) << "the player's seat says nothing of its own";
        // The claim it follows: the last operation frame, of the same seat.
        auto claim = std::find_if(std::make_reverse_iterator(f.begin() + static_cast<std::ptrdiff_t>(i)), f.rend(),
                                  [](const QByteArray& x) { return commandOf(x) == CmdOperation; });
        ASSERT_NE(claim, f.rend());
        EXPECT_EQ(seatOf(*claim), seat);
        const int seatIndex = seat == 2 ? 1 : seat == 4 ? 2 : 3;
        const QString head = table->profile(seatIndex).Nickname + QStringLiteral("说道: ");
        if (valueOf(*claim, 0) == OpPung) {
            EXPECT_EQ(valueOf(f[i], 0), 2);
            EXPECT_EQ(valueOf(f[i], 3), 7);
            EXPECT_EQ(chatTextOf(f[i]), head + QStringLiteral("运气来了挡不住。"));
        } else {
            EXPECT_EQ(valueOf(*claim, 0), OpWin);
            EXPECT_EQ(valueOf(f[i], 0), 1);
            EXPECT_EQ(valueOf(f[i], 3), 5);
            EXPECT_EQ(chatTextOf(f[i]), head + QStringLiteral("今天手气真不错。"));
        }
        EXPECT_EQ(valueOf(f[i], 1), 0);
    }
    EXPECT_GT(said, 0);
    EXPECT_TRUE(errorLines.empty()) << errorLines.front().toStdString();
}

// --- Gold ------------------------------------------------------------------------------

// The seats' starting gold: the player's and the three computer players'.
constexpr std::array<double, 4> kStartingGold{10000, 8600, 25400, 3200};

int seatIndexOf(int seatBit) { return seatBit == 1 ? 0 : seatBit == 2 ? 1 : seatBit == 4 ? 2 : 3; }

// The signed change of a gold frame (command 91 or 92).
double goldChangeOf(const QByteArray& f) {
    double amount = 0;
    for (int i = layout::kGoldAmount + 7; i >= layout::kGoldAmount; --i)
        amount = amount * 256 + static_cast<unsigned char>(f[i]);
    return f[layout::kGoldSign] != 0 ? -amount : amount;
}

// Computer players whose gold cannot cover a loss pay what they have, and the panels
// (the seating's profiles, each hand's amounts and the gold frames, added up as the
// client does) equal the table's accounts hand after hand. A computer player left
// without gold gets its starting gold back before the next deal, with a system line.
TEST_F(DemoTableTest, SeatsPayAtMostTheirGoldAndTheAmountsKeepThePanelsEqualToTheAccounts) {
    DemoOptions options;
    options.seed = 3;
    options.keptGold = {{"qingzhu", 50}, {"bailu", 80}, {"laozhou", 120}};
    client.readyAfterHand = false;
    start(options);
    std::array<double, 4> gold{};
    std::array<bool, 4> empty{};
    int emptiedBySelfDraw = 0, emptiedByDiscard = 0, toppedUp = 0;
    std::size_t next = 0;
    for (int hand = 1; hand <= 20; ++hand) {
        SCOPED_TRACE(hand);
        ASSERT_TRUE(waitHands(hand));
        const std::vector<QByteArray>& f = client.received;
        for (; next < f.size(); ++next) {
            const QByteArray& x = f[next];
            const int command = commandOf(x);
            if (command == CmdUserInfo && seatOf(x) != 15) {
                gold[static_cast<std::size_t>(seatIndexOf(seatOf(x)))] = goldOf(x);
            } else if (command == CmdUserGold) {
                const QString account = QString::fromLatin1(
                    x.mid(layout::kGoldAccount, x.indexOf('\0', layout::kGoldAccount) - layout::kGoldAccount));
                int seat = 1;
                while (seat < 4 && table->profile(seat).Account != account) ++seat;
                ASSERT_LT(seat, 4);
                auto& g = gold[static_cast<std::size_t>(seat)];
                EXPECT_EQ(g, 0) << "only a seat without gold gets gold";
                g += goldChangeOf(x);
                EXPECT_EQ(g, kStartingGold[static_cast<std::size_t>(seat)]);
                empty[static_cast<std::size_t>(seat)] = false;
                ++toppedUp;
                ASSERT_LT(next + 1, f.size());
                const QByteArray& line = f[next + 1];
                EXPECT_EQ(commandOf(line), CmdChat);
                EXPECT_EQ(chatTextOf(line), QStringLiteral("系统提示: %1的金币用完了，已补回初始金币%2。")
                                                .arg(table->profile(seat).Nickname)
                                                .arg(kStartingGold[static_cast<std::size_t>(seat)]));
            } else if (command == CmdRoundSetup) {
                EXPECT_EQ(empty, (std::array<bool, 4>{})) << "a seat without gold is dealt";
            } else if (command == CmdHandEnd) {
                ASSERT_LE(next + 4, f.size());
                std::int64_t sum = 0;
                int payers = 0;
                for (std::size_t k = next; k < next + 4; ++k) sum += amountOf(f[k]), payers += amountOf(f[k]) < 0;
                EXPECT_EQ(sum, 0);
                for (std::size_t k = next; k < next + 4; ++k) {
                    const auto s = static_cast<std::size_t>(seatIndexOf(seatOf(f[k])));
                    EXPECT_LE(-amountOf(f[k]), gold[s]) << "seat " << s << " pays more than it has";
                    gold[s] += static_cast<double>(amountOf(f[k]));
                    if (amountOf(f[k]) < 0 && gold[s] == 0) {
                        empty[s] = true;
                        ++(payers > 1 ? emptiedBySelfDraw : emptiedByDiscard);
                    }
                }
                next += 3;
            }
        }
        for (int s = 0; s < 4; ++s) EXPECT_EQ(gold[static_cast<std::size_t>(s)], table->profile(s).Gold) << s;
        client.send(readyRecord(1));
    }
    EXPECT_GT(emptiedBySelfDraw, 0);
    EXPECT_GT(emptiedByDiscard, 0);
    EXPECT_GT(toppedUp, 0);
    EXPECT_TRUE(errorLines.empty()) << errorLines.front().toStdString();
}

// The player left without gold: after the hand's amounts comes the gold check that
// names the three other seats as staying, no request to continue; the table deals
// no more. A new stay seats the player with its starting gold. With props on, the
// plug-in's settlement of that hand comes after the gold check (the plug-in
// settled before its client took the check, as the demo plug-in's gold card does):
// it is not booked for any seat.
class DemoTableGoldCheck : public DemoTableTest, public testing::WithParamInterface<bool> {};

TEST_P(DemoTableGoldCheck, ThePlayerLeftWithoutGoldIsSentAwayByTheGoldCheck) {
    const bool props = GetParam();
    DemoOptions options;
    options.seed = 3;
    options.props = props;
    options.keptGold = {{"demo", 50}};
    start(options);
    const std::vector<QByteArray>& f = client.received;
    ASSERT_TRUE(GameServer::waitFor(
        [&] { return !f.empty() && commandOf(f.back()) == CmdContinue && valueOf(f.back(), 3) != ContinueAsk; },
        20000));
    EXPECT_EQ(table->phase(), DemoTable::Phase::SentAway);
    ASSERT_GE(f.size(), 9u);
    const QByteArray check = f.back();
    EXPECT_EQ(commandOf(check), CmdContinue);
    EXPECT_GE(valueOf(check, 3), 3);
    EXPECT_EQ(seatOf(check), 2 | 4 | 8);
    const auto handEnd = std::find_if(f.rbegin(), f.rend(),
                                      [](const QByteArray& x) { return commandOf(x) == CmdHandEnd && seatOf(x) == 1; });
    ASSERT_NE(handEnd, f.rend());
    EXPECT_EQ(amountOf(*handEnd), -50) << "the player pays what it has";
    EXPECT_EQ(table->profile(0).Gold, 0);
    const std::array<double, 4> leftByTheHand = tableGold(*table);
    if (props) {
        const std::size_t received = server.frames().size();
        client.send(propsMessage(DEMO_PROPS_SETTLEMENT, {50, 30, 0, -20}));
        ASSERT_TRUE(GameServer::waitFor([&] { return server.frames().size() == received + 1; }));
        EXPECT_EQ(tableGold(*table), leftByTheHand);
    }
    const std::size_t frames = f.size();
    GameServer::waitFor([] { return false; }, 300);
    EXPECT_EQ(f.size(), frames) << "nothing follows the gold check";

    client.socket.disconnectFromHost();
    ScriptedPlayer again{1};
    again.autoReady = false;
    again.connectTo(server.port());
    ASSERT_TRUE(GameServer::waitFor([&] { return again.socket.state() == QAbstractSocket::ConnectedState; }));
    again.login();
    ASSERT_TRUE(GameServer::waitFor([&] { return again.count(CmdUserInfo) == 5; }));
    const auto own = std::find_if(again.received.begin(), again.received.end(),
                                  [](const QByteArray& x) { return commandOf(x) == CmdUserInfo && seatOf(x) == 15; });
    ASSERT_NE(own, again.received.end());
    EXPECT_EQ(goldOf(*own), kStartingGold[0]);
    std::array<double, 4> seated = leftByTheHand;
    seated[0] = kStartingGold[0];
    EXPECT_EQ(tableGold(*table), seated) << "the computer players keep what the hand left them";
    EXPECT_TRUE(errorLines.empty()) << errorLines.front().toStdString();
}

INSTANTIATE_TEST_SUITE_P(DemoTable, DemoTableGoldCheck, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "props" : "no_props"; });

// Props settlements that take from the player's seat hand after hand, in won or in
// drawn hands: the settlement that leaves the seat without gold brings the gold
// check at once, so no hand is dealt to the player at 0. A ready that the client
// sent before it took the check deals nothing and is no error.
struct HostileCase {
    const char* name;
    bool computersWin;
    // The player's gold at the start: a settlement, not a hand's loss, takes its last.
    double gold;
};

class DemoTableHostileSettlements : public DemoTableTest, public testing::WithParamInterface<HostileCase> {};

TEST_P(DemoTableHostileSettlements, NoHandIsDealtToThePlayerAtZeroGold) {
    DemoOptions options;
    options.seed = 3;
    options.props = true;
    options.computersWin = GetParam().computersWin;
    options.keptGold = {{"demo", GetParam().gold}};
    client.readyAfterHand = false;
    start(options);
    const std::vector<QByteArray>& f = client.received;
    bool emptiedBySettlement = false;
    for (int hand = 1; hand <= 12 && !emptiedBySettlement; ++hand) {
        SCOPED_TRACE(hand);
        ASSERT_TRUE(waitHands(hand));
        ASSERT_NE(table->phase(), DemoTable::Phase::SentAway) << "the hand itself took the last gold";
        const double before = table->profile(0).Gold;
        client.send(propsMessage(DEMO_PROPS_SETTLEMENT, {-1000, 500, 0, 0}));
        ASSERT_TRUE(GameServer::waitFor([&] { return table->profile(0).Gold != before || !errorLines.empty(); }));
        ASSERT_TRUE(errorLines.empty()) << errorLines.front().toStdString();
        emptiedBySettlement = table->profile(0).Gold == 0;
        if (!emptiedBySettlement) client.send(readyRecord(1));
    }
    ASSERT_TRUE(emptiedBySettlement);
    ASSERT_EQ(table->phase(), DemoTable::Phase::SentAway) << "the player would be dealt a hand at 0 gold";
    // The table has sent the check; the client's socket takes it in when the loop runs next.
    const auto isGoldCheck = [](const QByteArray& frame) {
        return commandOf(frame) == CmdContinue && valueOf(frame, 3) >= 3;
    };
    ASSERT_TRUE(GameServer::waitFor([&] { return !f.empty() && isGoldCheck(f.back()); }));
    const QByteArray check = f.back();
    EXPECT_EQ(commandOf(check), CmdContinue);
    EXPECT_GE(valueOf(check, 3), 3);
    EXPECT_EQ(seatOf(check), 2 | 4 | 8);

    const std::size_t frames = f.size();
    client.send(readyRecord(1));
    GameServer::waitFor([] { return false; }, 300);
    EXPECT_EQ(f.size(), frames) << "nothing follows the gold check";
    EXPECT_TRUE(errorLines.empty()) << errorLines.front().toStdString();
}

INSTANTIATE_TEST_SUITE_P(DemoTable, DemoTableHostileSettlements,
                         testing::Values(HostileCase{"won_hands", true, 4500}, HostileCase{"drawn_hands", false, 2500}),
                         [](const testing::TestParamInfo<HostileCase>& info) { return info.param.name; });

} // namespace
