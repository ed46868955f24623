// The demo table over loopback, played by a scripted client that answers as the
// client's time-out play does: it readies, calls 5 头 5 摸 when it deals, passes
// every claim and discards its drawn tile. Whole hands, won and drawn, the next
// hand after the continue, and the error lines for frames the protocol does not
// allow at that moment.
#include "protocol/command_catalogue.h"
#include "servers/demo_table.h"
#include "servers/game_server.h"
#include "support/peers/scripted_player.h"

#include <QTcpSocket>

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace {

using namespace protocol;
using demotable::DemoOptions;
using demotable::DemoTable;
using demotable::HandOutcome;
using demotable::ScriptedPlayer;
using demotable::amountOf;
using demotable::commandOf;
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
            if (line.startsWith(QLatin1String("error"))) errorLines.push_back(line);
            if (qEnvironmentVariableIsSet("DEMO_TRACE")) fprintf(stderr, "%s\n", qPrintable(line));
        };
        ASSERT_TRUE(server.listen());
        table = std::make_unique<DemoTable>(server, options);
        client.connectTo(server.port());
        ASSERT_TRUE(GameServer::waitFor([&] { return server.hasClient(); }));
        client.login();
    }
    bool waitHands(int n) {
        const bool done = GameServer::waitFor([&] { return client.count(CmdContinue) >= n; }, 20000);
        if (!done) {
            std::string last;
            for (auto it = client.received.end() - std::min<std::ptrdiff_t>(8, std::ssize(client.received)); it != client.received.end(); ++it)
                last += std::to_string(commandOf(*it)) + "/" + std::to_string(seatOf(*it)) + "/" + std::to_string(valueOf(*it, 0)) + " ";
            ADD_FAILURE() << "phase " << int(table->phase()) << ", hand " << client.hand.size() << ", last frames " << last;
        }
        return done;
    }

    GameServer server;
    std::unique_ptr<DemoTable> table;
    ScriptedPlayer client{1};
    std::vector<QString> errorLines;
};

// The frames of one hand, from the round setup to the continue request.
std::vector<QByteArray> lastHand(const std::vector<QByteArray>& frames) {
    auto setup = std::find_if(frames.rbegin(), frames.rend(), [](const QByteArray& f) { return commandOf(f) == CmdRoundSetup; });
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
    EXPECT_EQ(std::count_if(f.begin(), f.end() - std::ssize(hand), [](const QByteArray& x) { return commandOf(x) == CmdPlayerReady; }), 4);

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
    const auto ask = std::find_if(hand.begin(), hand.end(), [](const QByteArray& x) { return commandOf(x) == CmdContinue; });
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
    auto win = std::find_if(f.begin(), firstEnd, [](const QByteArray& x) { return commandOf(x) == CmdOperation && valueOf(x, 0) == OpWin; });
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
    EXPECT_EQ(std::count_if(firstEnd + 8, f.end(), [](const QByteArray& x) { return commandOf(x) == CmdRoundSetup; }), 1);
    EXPECT_TRUE(errorLines.empty()) << errorLines.front().toStdString();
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
    ASSERT_TRUE(GameServer::waitFor([&] { return table->phase() == DemoTable::Phase::AwaitReady && client.count(CmdPlayerReady) == 3; }));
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
    ASSERT_TRUE(GameServer::waitFor([&] { return table->errors().size() == std::size(beforeHand); })) << table->errors().size();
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
TEST_F(DemoTableTest, WatchedTableSeatsTheWatcherWithASnapshotAndPlaysHandAfterHand) {
    DemoOptions options;
    options.seed = 3;
    options.watch = true;
    client.autoPlay = false;
    client.autoReady = false;
    start(options);
    ASSERT_TRUE(waitHands(2));
    const auto& f = client.received;
    ASSERT_GT(f.size(), 17u);
    EXPECT_EQ(commandOf(f[0]), CmdEnterTable);
    for (int i = 1; i < 5; ++i)
        EXPECT_EQ(commandOf(f[static_cast<std::size_t>(i)]), CmdSeatName) << i;
    EXPECT_EQ(commandOf(f[5]), CmdRoundSetup);
    for (int i = 6; i < 10; ++i)
        EXPECT_EQ(commandOf(f[static_cast<std::size_t>(i)]), CmdUserInfo) << i;
    for (int i = 10; i < 14; ++i)
        EXPECT_EQ(commandOf(f[static_cast<std::size_t>(i)]), CmdTableSnapshot) << i;
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(table->profile(s).UserId, demotable::watchedUserId(s));
        EXPECT_EQ(seatOf(f[static_cast<std::size_t>(10 + s)]), 1 << s);
    }
    // The dealer draws the first tile of the hand under way; no deal and no call frames precede.
    EXPECT_EQ(commandOf(f[14]), CmdDrawTile);
    EXPECT_EQ(
        std::count_if(f.begin(), f.end(), [](const QByteArray& x) { return commandOf(x) == CmdRoundSetup; }),
        2);
    // A watcher's keep-alive is allowed; a move of its own is refused and changes nothing.
    client.send(keepAliveRecord(1));
    client.send(discardRecord(1, 0x21));
    ASSERT_TRUE(GameServer::waitFor([&] { return errorLines.size() == 1; }));
    EXPECT_TRUE(errorLines[0].contains(QLatin1String("watching client")));
    ASSERT_TRUE(waitHands(3));
}

} // namespace
