// The catalogue's numbers and builders against byte fixtures written by hand
// from the protocol's tables.
#include "protocol/command_catalogue.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

using namespace protocol;

// The bytes of a frame that are not 0.
std::map<int, int> nonZero(const CommandFrame& frame) {
    std::map<int, int> bytes;
    for (int i = 0; i < protocol::kFrameSize; ++i)
        if (frame[i] != 0) bytes[i] = frame[i];
    return bytes;
}

TEST(CommandCatalogue, ListsEveryNumberOnceInOrderWithItsName) {
    const std::set<int> expected = {1,  2,  3,  4,  5,  6,  7,  8,  9,  14, 15, 16, 17, 18, 19,
                                    20, 21, 22, 23, 24, 28, 29, 40, 41, 44, 45, 46, 91, 92};
    std::set<int> seen;
    int previous = 0;
    for (const CommandEntry& e : commandCatalogue()) {
        EXPECT_GT(e.number, previous);
        previous = e.number;
        seen.insert(e.number);
        EXPECT_TRUE(e.name.starts_with("Cmd")) << e.name;
        EXPECT_FALSE(e.payload.empty()) << e.name;
    }
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(findCommand(24)->direction, Direction::ToServer);
    EXPECT_EQ(findCommand(7)->direction, Direction::Both);
    EXPECT_EQ(findCommand(1)->name, "CmdDealFour");
    EXPECT_FALSE(findCommand(0).has_value());
    EXPECT_FALSE(findCommand(93).has_value());
}

struct RecordCase {
    const char* name;
    protocol::CommandRecord rec;
    std::map<int, int> bytes;
};

class ClientRecords : public testing::TestWithParam<RecordCase> {};

// Records go through frameFromRecord, as SendCommand puts them on the wire.
TEST_P(ClientRecords, FrameMatchesFixture) { EXPECT_EQ(nonZero(frameFromRecord(GetParam().rec)), GetParam().bytes); }

INSTANTIATE_TEST_SUITE_P(
    Builders, ClientRecords,
    testing::Values(
        // value(3) = (0x23 And &HFFF) Or &H4000.
        RecordCase{"discard", discardRecord(4, 0x23), {{3, 2}, {6, 4}, {14, 0x40}, {15, 0x23}}},
        RecordCase{"discard_keeps_low_twelve_bits", discardRecord(1, 0x7F48), {{3, 2}, {6, 1}, {14, 0x4F}, {15, 0x48}}},
        RecordCase{"pass", passRecord(2), {{3, 7}, {6, 2}, {9, 1}}},
        RecordCase{"pung",
                   operationRecord(8, OpPung, claimTileValue(0x45), claimTileValue(0x45), claimTileValue(0x45)),
                   {{3, 7}, {6, 8}, {9, 8}, {10, 0x20}, {11, 0x45}, {12, 0x20}, {13, 0x45}, {14, 0x20}, {15, 0x45}}},
        RecordCase{"added_kong",
                   operationRecord(1, OpAddedKong, 0, 0, claimTileValue(0x81)),
                   {{3, 7}, {6, 1}, {9, 64}, {14, 0x20}, {15, 0x81}}},
        RecordCase{"win", operationRecord(1, OpWin), {{3, 7}, {6, 1}, {9, 128}}},
        RecordCase{"dealer_call", dealerCallRecord(4, 3, 0), {{3, 8}, {6, 4}, {11, 3}}},
        RecordCase{"dealer_call_timeout", dealerCallRecord(4, 5, 5), {{3, 8}, {6, 4}, {11, 5}, {15, 5}}},
        RecordCase{"ready", readyRecord(2), {{3, 16}, {6, 2}, {15, 1}}},
        RecordCase{"keep_alive", keepAliveRecord(8), {{3, 24}, {6, 8}}},
        RecordCase{"chat_phrase_private", chatRecord(1, 2, 4, 7), {{3, 19}, {6, 1}, {9, 2}, {11, 4}, {15, 7}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandCatalogue, RawClientFrames) {
    EXPECT_EQ(nonZero(leaveFrame(4)), (std::map<int, int>{{3, 16}, {6, 4}}));

    CommandFrame login;
    writeLoginFrame(login, QStringLiteral("ab"), QStringLiteral("xy"));
    EXPECT_EQ(nonZero(login), (std::map<int, int>{{3, 18}, {14, 1}, {16, 'a'}, {17, 'b'}, {32, 'x'}, {33, 'y'}}));

    // The id's bits as the server sent them, least significant byte first.
    writeReconnectFrame(login, {0x12, 0x34}, static_cast<rt::Long>(0x80FF0102u));
    const auto bytes = nonZero(login);
    EXPECT_EQ(bytes.at(3), 28);
    EXPECT_EQ(bytes.at(260), 0x12);
    EXPECT_EQ(bytes.at(261), 0x34);
    EXPECT_EQ(bytes.at(268), 0x02);
    EXPECT_EQ(bytes.at(269), 0x01);
    EXPECT_EQ(bytes.at(270), 0xFF);
    EXPECT_EQ(bytes.at(271), 0x80);
    EXPECT_EQ(bytes.at(16), 'a');
}

TEST(CommandCatalogue, LoginWithDoubleByteCharacterIsARunTimeError) {
    CommandFrame login;
    EXPECT_THROW(writeLoginFrame(login, QStringLiteral("王"), QString()), rt::RuntimeError);
}

struct ServerCase {
    const char* name;
    CommandFrame frame;
    std::map<int, int> bytes;
};

class ServerFrames : public testing::TestWithParam<ServerCase> {};

TEST_P(ServerFrames, FrameMatchesFixture) { EXPECT_EQ(nonZero(GetParam().frame), GetParam().bytes); }

INSTANTIATE_TEST_SUITE_P(
    Builders, ServerFrames,
    testing::Values(
        ServerCase{"enter_accepted",
                   server::enterTableResult(EnterAccepted, 0x1E, 3, QStringLiteral("ad")),
                   {{3, 18}, {9, 3}, {11, 0x1E}, {15, 1}, {16, 'a'}, {17, 'd'}}},
        ServerCase{"reconnect_refused", server::reconnectResult(false), {{3, 29}}},
        ServerCase{"reconnect_accepted", server::reconnectResult(true), {{3, 29}, {15, 1}}},
        ServerCase{"notice_gbk", server::notice(QStringLiteral("停A")), {{3, 22}, {16, 0xCD}, {17, 0xA3}, {18, 'A'}}},
        ServerCase{
            "seat_name", server::seatName(2, QStringLiteral("bob")), {{3, 3}, {6, 2}, {16, 'b'}, {17, 'o'}, {18, 'b'}}},
        ServerCase{"user_left_short", server::userLeft(QStringLiteral("x"), true), {{3, 21}, {11, 1}, {16, 'x'}}},
        ServerCase{"ready", server::playerReady(QStringLiteral("y")), {{3, 23}, {15, 1}, {16, 'y'}}},
        // 01, 10 27 00 00 00 00 00 00: minus ten thousand.
        ServerCase{"own_gold_minus", server::ownGold(-10000), {{3, 91}, {16, 1}, {17, 0x10}, {18, 0x27}}},
        ServerCase{"user_gold", server::userGold(258, QStringLiteral("z")), {{3, 92}, {17, 2}, {18, 1}, {25, 'z'}}},
        ServerCase{"round_setup",
                   server::roundSetup(8, 3, 4, 0x25, 0x24),
                   {{3, 41}, {6, 8}, {9, 3}, {11, 4}, {13, 0x25}, {15, 0x24}}},
        ServerCase{"hand_start",
                   server::handStart(1, {3, 4, 5, 6}, 1),
                   {{3, 4}, {6, 1}, {9, 3}, {11, 4}, {13, 5}, {15, 6}, {18, 1}}},
        ServerCase{"wild_tile", server::wildTile(0x25, 0x24), {{3, 14}, {13, 0x25}, {15, 0x24}}},
        ServerCase{"deal_four",
                   server::dealFour(4, {0x11, 0x21, 0x41, 0x81}),
                   {{3, 1}, {6, 4}, {9, 0x11}, {11, 0x21}, {13, 0x41}, {15, 0x81}}},
        // The drawn tile travels in value(3).
        ServerCase{"draw_no_settle", server::drawTile(2, 0x33, true), {{3, 5}, {6, 2}, {15, 0x33}, {16, 1}}},
        ServerCase{"turn_prompt", server::turnPrompt(1, OpPung | OpWin, 9), {{3, 6}, {6, 1}, {9, 136}, {100, 9}}},
        ServerCase{"discard_follow", server::discard(8, 0x19, true), {{3, 2}, {6, 8}, {9, 3}, {15, 0x19}}},
        ServerCase{"operation_chow",
                   server::operation(2, OpChow, 0x21, 0x22, 0x23),
                   {{3, 7}, {6, 2}, {9, 4}, {11, 0x21}, {13, 0x22}, {15, 0x23}}},
        ServerCase{"dealer_call", server::dealerCall(1, 2, 5), {{3, 8}, {6, 1}, {11, 2}, {15, 5}}},
        // Tiles from value(3) down; the last tile named goes into value(0).
        ServerCase{"reveal",
                   server::revealHands(4, std::array<rt::Integer, 2>{0x11, 0x12}, std::array<rt::Byte, 2>{0x41, 0x42}),
                   {{3, 15}, {6, 4}, {15, 0x11}, {13, 0x12}, {16, 0x41}, {17, 0x42}}},
        ServerCase{"hand_end_negative",
                   server::handEnd(2, -2),
                   {{3, 9},
                    {6, 2},
                    {11, 2},
                    {16, 0xFE},
                    {17, 0xFF},
                    {18, 0xFF},
                    {19, 0xFF},
                    {20, 0xFF},
                    {21, 0xFF},
                    {22, 0xFF},
                    {23, 0xFF}}},
        ServerCase{"next_table",
                   server::continueRequest(ContinueNextTable, 0x01020304),
                   {{3, 16}, {15, 2}, {268, 4}, {269, 3}, {270, 2}, {271, 1}}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
