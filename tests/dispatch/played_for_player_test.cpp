// A backlog after the client was stopped mid-hand: the table's countdown played the
// own seat's moves (its discards, and once the table played the seat, its claims)
// while the client sent nothing. Dispatched in order, each move changes the own hand
// as the server made it, without a run-time error, and the hand plays on. And an own
// discard of the client's countdown that came too late: the table's tile wins.
#include "dispatch_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using namespace protocol;
namespace server = protocol::server;
using dispatch_test::DispatchFixture;

// Seats of the fixture: "me" on seat bit 4; display positions 1..3 on 2, 1, 8.
constexpr rt::Byte kMe = 4, kRight = 2, kLeft = 8;

struct Backlog {
    const char* name;
    std::vector<CommandFrame> frames;
    // The own concealed run at the end, and a meld slot the moves laid (state 0: none).
    std::vector<rt::Integer> run;
    rt::Integer meldState;
    rt::Integer meldTile;
};

// The dealt hand: 0x41 x3, 0x21..0x23, 0x81..0x83, 0x16 x3, 0x45 and the dealer's 0x47.
// The first backlog frame is always the own discard the table played.
std::vector<Backlog> backlogs() {
    const CommandFrame playedDiscard = server::discard(kMe, 0x47);
    return {
        {"Discard",
         {playedDiscard},
         {0x41, 0x41, 0x41, 0x21, 0x22, 0x23, 0x81, 0x82, 0x83, 0x16, 0x16, 0x16, 0x45},
         0,
         0},
        {"Pung",
         {playedDiscard, server::drawTile(kRight, 0x44), server::discard(kRight, 0x41),
          server::operation(kMe, OpPung, 0x41, 0x41, 0x41), server::discard(kMe, 0x45)},
         {0x41, 0x21, 0x22, 0x23, 0x81, 0x82, 0x83, 0x16, 0x16, 0x16},
         table::kSlotPung,
         0x41},
        {"Chow",
         {playedDiscard, server::drawTile(kLeft, 0x44), server::discard(kLeft, 0x24),
          server::operation(kMe, OpChow, 0x22, 0x23, 0x24), server::discard(kMe, 0x45)},
         {0x41, 0x41, 0x41, 0x21, 0x81, 0x82, 0x83, 0x16, 0x16, 0x16},
         table::kSlotChow,
         0x23},
        {"ExposedKong",
         {playedDiscard, server::drawTile(kRight, 0x44), server::discard(kRight, 0x16),
          server::operation(kMe, OpExposedKong, 0x16, 0x16, 0x16), server::drawTile(kMe, 0x42),
          server::discard(kMe, 0x42)},
         {0x41, 0x41, 0x41, 0x21, 0x22, 0x23, 0x81, 0x82, 0x83, 0x45},
         table::kSlotExposedKong,
         0x16},
        {"ConcealedKong",
         {playedDiscard, server::drawTile(kMe, 0x16), server::operation(kMe, OpConcealedKong, 0x16, 0x16, 0x16),
          server::drawTile(kMe, 0x42), server::discard(kMe, 0x42)},
         {0x41, 0x41, 0x41, 0x21, 0x22, 0x23, 0x81, 0x82, 0x83, 0x45},
         table::kSlotConcealedKong,
         0x16},
        {"AddedKong",
         {playedDiscard, server::drawTile(kRight, 0x44), server::discard(kRight, 0x41),
          server::operation(kMe, OpPung, 0x41, 0x41, 0x41), server::discard(kMe, 0x45), server::drawTile(kMe, 0x48),
          server::operation(kMe, OpAddedKong, 0, 0, 0x41), server::drawTile(kMe, 0x42), server::discard(kMe, 0x48)},
         {0x21, 0x22, 0x23, 0x81, 0x82, 0x83, 0x16, 0x16, 0x16, 0x42},
         table::kSlotAddedKong,
         0x41},
    };
}

class DealtHand : public DispatchFixture {
protected:
    // Round setup with this client's seat dealing, the hand start, 13 tiles to every seat
    // and the dealer's fourteenth; the own turn's prompt is open, its countdown running.
    void dealHand() {
        ASSERT_TRUE(dispatch(server::roundSetup(kMe, 1, 2, 0x49, 0x48)));
        ASSERT_TRUE(dispatch(server::handStart(kMe, {1, 2, 3, 4})));
        for (int round = 1; round <= 3; ++round)
            for (const rt::Byte seat : {kMe, kRight, rt::Byte{1}, kLeft})
                ASSERT_TRUE(dispatch(server::dealFour(seat, {0x41, static_cast<rt::Integer>(0x20 + round),
                                                             static_cast<rt::Integer>(0x80 + round), 0x16})));
        for (const rt::Byte seat : {kMe, kRight, rt::Byte{1}, kLeft})
            ASSERT_TRUE(dispatch(server::drawTile(seat, 0x45)));
        ASSERT_TRUE(dispatch(server::drawTile(kMe, 0x47)));
        ASSERT_TRUE(dispatch(server::turnPrompt(kMe, 0, 2)));
    }
    std::vector<rt::Integer> ownRun() const {
        const table::Player& own = client.table.Players[0];
        std::vector<rt::Integer> run;
        for (int i = own.FirstConcealed; i < own.FirstConcealed + own.ConcealedCount; ++i)
            run.push_back(own.Tiles[i].Tile);
        std::sort(run.begin(), run.end());
        return run;
    }
};

class PlayedForPlayer : public DealtHand, public ::testing::TestWithParam<Backlog> {};

TEST_P(PlayedForPlayer, EachMoveChangesTheOwnHandAsTheServerMadeIt) {
    const Backlog& backlog = GetParam();
    dealHand();
    ASSERT_EQ(client.table.Players[0].ConcealedCount, 14);
    for (const CommandFrame& frame : backlog.frames)
        ASSERT_TRUE(dispatch(frame)) << platform.terminator.reason.toStdString();

    std::vector<rt::Integer> expected = backlog.run;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ownRun(), expected);
    if (backlog.meldState != 0) {
        const auto& tiles = client.table.Players[0].Tiles;
        EXPECT_TRUE(std::any_of(tiles.begin(), tiles.end(), [&](const table::TileSlot& s) {
            return s.State == backlog.meldState && s.Tile == backlog.meldTile;
        }));
    }
    // The discard the table played closed the prompt: nothing is left to time out.
    EXPECT_FALSE(client.shell.g_vTurnCountOn);
    EXPECT_EQ(client.dispatch.g_bClaimPrompt, 0);
    EXPECT_TRUE(sentFrames().empty()) << "the client sends nothing for moves the table made";

    // The hand plays on: the next own draw opens the own turn with the discard due.
    ASSERT_TRUE(dispatch(server::drawTile(kMe, 0x49)));
    ASSERT_TRUE(dispatch(server::turnPrompt(kMe, 0, 2)));
    EXPECT_EQ(client.table.Players[0].ConcealedCount, static_cast<rt::Integer>(backlog.run.size() + 1));
    EXPECT_NE(client.dispatch.g_bClaimPrompt, 0);
    EXPECT_TRUE(client.shell.g_vTurnCountOn);
    EXPECT_FALSE(platform.terminator.ended) << platform.terminator.reason.toStdString();
}

// The client's countdown laid the last tile (0x47) while the table had played 0x45 for
// the player: the client's discard came too late. The hand and the discard follow the
// table: 0x47 back in the hand, 0x45 in the middle.
class LateOwnDiscard : public DealtHand, public ::testing::Test {};

TEST_F(LateOwnDiscard, TheHandAndTheDiscardFollowTheTilesTheTablePlayed) {
    dealHand();
    client.input.AITimeoutPlay();
    ASSERT_EQ(client.table.Players[0].ConcealedCount, 13);
    const rt::Integer laid = client.table.g_iLastDiscardImage;
    ASSERT_TRUE(dispatch(server::discard(kMe, 0x45)));

    std::vector<rt::Integer> expected{0x41, 0x41, 0x41, 0x21, 0x22, 0x23, 0x81, 0x82, 0x83, 0x16, 0x16, 0x16, 0x47};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ownRun(), expected);
    EXPECT_EQ(client.MainForm.MJ_Image[laid].picture().resourceId(),
              rt::CIntText(client.shell.g_sPicTile[table::facePicture(0, 0x45)]));
    // Its own discard confirmed, the next one is the client's to make again.
    ASSERT_TRUE(dispatch(server::drawTile(kMe, 0x49)));
    ASSERT_TRUE(dispatch(server::discard(kMe, 0x49)));
    EXPECT_EQ(client.table.Players[0].ConcealedCount, 13);
    EXPECT_FALSE(platform.terminator.ended) << platform.terminator.reason.toStdString();
}

// A move the table played for the player with a tile the hand does not hold (the client
// is out of step with the table): the stay ends with the reason in the system box and a
// box at the table, never a silent skip that leaves the hand wrong.
struct OutOfStepCase {
    const char* name;
    std::vector<CommandFrame> frames;
};

class OutOfStep : public DealtHand, public ::testing::TestWithParam<OutOfStepCase> {};

TEST_P(OutOfStep, EndsTheStayWithItsReason) {
    dealHand();
    const std::vector<CommandFrame>& frames = GetParam().frames;
    for (std::size_t i = 0; i + 1 < frames.size(); ++i)
        ASSERT_TRUE(dispatch(frames[i])) << platform.terminator.reason.toStdString();
    EXPECT_FALSE(dispatch(frames.back()));
    EXPECT_TRUE(platform.terminator.ended);
    EXPECT_EQ(platform.terminator.exitCode, 1);
    EXPECT_TRUE(platform.terminator.reason.contains(QLatin1String("the hand does not hold")))
        << platform.terminator.reason.toStdString();
    const QString line = QStringLiteral("本局牌面与服务器不同步，请重新入座！");
    ASSERT_EQ(client.MainForm.Sysmsg[0].ListCount(), 1);
    EXPECT_EQ(client.MainForm.Sysmsg[0].List(0), line);
    ASSERT_FALSE(platform.dialogs.shown.empty());
    EXPECT_EQ(platform.dialogs.shown.back().text, line);
}

INSTANTIATE_TEST_SUITE_P(
    Moves, OutOfStep,
    ::testing::Values(OutOfStepCase{"DiscardNotHeld", {server::discard(kMe, 0x49)}},
                      OutOfStepCase{"PungWithoutThePair",
                                    {server::discard(kMe, 0x47), server::drawTile(kRight, 0x44),
                                     server::discard(kRight, 0x44), server::operation(kMe, OpPung, 0x44, 0x44, 0x44)}},
                      OutOfStepCase{"ConcealedKongWithoutTheTiles",
                                    {server::discard(kMe, 0x47), server::drawTile(kMe, 0x29),
                                     server::operation(kMe, OpConcealedKong, 0x29, 0x29, 0x29)}}),
    [](const ::testing::TestParamInfo<OutOfStepCase>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Backlog, PlayedForPlayer, ::testing::ValuesIn(backlogs()),
                         [](const ::testing::TestParamInfo<Backlog>& info) { return std::string(info.param.name); });

} // namespace
