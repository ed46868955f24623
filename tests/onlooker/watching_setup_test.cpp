// Watching set-up: the four stored user-information frames seat the watched player at
// position 0 and the others around, place the dealer and the wall, fill the panels,
// the result and history windows and the voices; new seatings load again.
#include "onlooker/onlooker_fixture.h"

#include "results/result_forms.h"
#include "results/results.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace server = protocol::server;

constexpr double kWatchedId = 4000000123.0;

// The profile of seat index i (0..3); the watched user's id is kWatchedId.
protocol::UserInfo profile(int i, bool watched = false) {
    protocol::UserInfo u;
    u.Account = QStringLiteral("acct%1").arg(i);
    u.Nickname = QStringLiteral("玩家%1").arg(i);
    u.Title = QStringLiteral("新手");
    u.Avatar = QStringLiteral("m%1").arg(i + 2);
    u.Sex = static_cast<rt::Byte>(i % 2);
    u.Gold = 1000 * (i + 1);
    u.LevelName = QStringLiteral("长工");
    u.UserId = watched ? kWatchedId : 100 + i;
    return u;
}

class WatchingSetup : public onlooker_test::OnlookerFixture, public ::testing::Test {
protected:
    WatchingSetup() {
        client.shell.g_bOnlooker = -1;
        // Start-up knows only the watched user's id.
        client.shell.Users[0].UserId = kWatchedId;
        for (int p = 0; p <= 3; ++p) table.Players[p].SeatBit = 0;
    }

    // Stores the four frames, in the order given, as the dispatcher keeps them.
    void store(const std::vector<protocol::CommandFrame>& frames) {
        for (int f = 0; f <= 3; ++f) client.dispatch.g_byOnlookerUserFrames[f] = frames[static_cast<std::size_t>(f)];
    }
    // The four frames of a table whose watched user sits at seat index `watched`,
    // listed by seat index from `first` on.
    static std::vector<protocol::CommandFrame> series(int watched, int first = 0) {
        std::vector<protocol::CommandFrame> out;
        for (int n = 0; n <= 3; ++n) {
            const int i = (first + n) % 4;
            out.push_back(server::userInfo(static_cast<rt::Byte>(1 << i), profile(i, i == watched)));
        }
        return out;
    }
    int compassId() const { return form.ZhiNan.picture().resourceId(); }
    static int avatarId(const Client& c, int index) { return rt::CIntText(c.shell.g_sPicAvatar[index]); }
};

struct SeatingCase {
    int watched;             // seat index of the watched user
    int first;               // seat index of the first stored frame
    std::array<int, 4> bits; // seat bit by display position
};

class WatchedSeats : public WatchingSetup, public ::testing::WithParamInterface<SeatingCase> {};

TEST_P(WatchedSeats, SitAroundTheWatchedPlayerWhateverTheFrameOrder) {
    const SeatingCase& c = GetParam();
    store(series(c.watched, c.first));
    onlooker.LoadTableUsers();
    for (int k = 0; k <= 3; ++k) {
        SCOPED_TRACE(k);
        const int bit = c.bits[static_cast<std::size_t>(k)];
        const int i = shell::SeatBitIndex(static_cast<rt::Byte>(bit));
        EXPECT_EQ(table.Players[k].SeatBit, bit);
        EXPECT_EQ(table.Players[k].Name, profile(i).Account);
        EXPECT_EQ(client.shell.Users[k].Nickname, profile(i).Nickname);
        // The rule every watched handler uses to place a seat agrees.
        EXPECT_EQ((shell::SeatBitIndex(table.Players[0].SeatBit) + 4 - i) % 4, k);
    }
    EXPECT_EQ(client.shell.Users[0].UserId, kWatchedId);
    EXPECT_EQ(compassId(), rt::CIntText(client.shell.g_sPicCompass[c.watched]));
    EXPECT_TRUE(form.ZhiNan.Visible());
}

INSTANTIATE_TEST_SUITE_P(Seats, WatchedSeats,
                         ::testing::Values(SeatingCase{2, 0, {4, 2, 1, 8}}, SeatingCase{3, 0, {8, 4, 2, 1}},
                                           SeatingCase{0, 0, {1, 8, 4, 2}}, SeatingCase{1, 2, {2, 1, 8, 4}},
                                           // The watched frame stored last.
                                           SeatingCase{2, 3, {4, 2, 1, 8}}),
                         [](const testing::TestParamInfo<SeatingCase>& info) {
                             return "watched_" + std::to_string(info.param.watched) + "_stored_first_" +
                                    std::to_string(info.param.first);
                         });

TEST_F(WatchingSetup, SeatByteWithHighBitsCountsByItsLowNibbleAndIsStoredSo) {
    std::vector<protocol::CommandFrame> frames = series(2);
    frames[2][protocol::frame_offset::kSeatBit] = 0x14;
    frames[0][protocol::frame_offset::kSeatBit] = 0x31;
    store(frames);
    onlooker.LoadTableUsers();
    EXPECT_EQ(table.Players[0].SeatBit, 4);
    EXPECT_EQ(table.Players[2].SeatBit, 1);
    EXPECT_EQ(client.dispatch.g_byOnlookerUserFrames[2][protocol::frame_offset::kSeatBit], 4);
    EXPECT_EQ(client.dispatch.g_byOnlookerUserFrames[0][protocol::frame_offset::kSeatBit], 1);
}

TEST_F(WatchingSetup, NoFrameOfTheWatchedUserSeatsNobodyButFillsThePanels) {
    table.Players[0].SeatBit = 2;
    table.Players[0].Name = QStringLiteral("before");
    client.shell.Users[1].Nickname = QStringLiteral("old one");
    client.shell.Users[1].Avatar = QStringLiteral("w3");
    const int compass = compassId();
    store(series(-1));
    onlooker.LoadTableUsers();
    EXPECT_EQ(table.Players[0].SeatBit, 2);
    EXPECT_EQ(table.Players[0].Name, QStringLiteral("before"));
    EXPECT_EQ(table.Players[1].SeatBit, 0);
    EXPECT_EQ(compassId(), compass);
    // The labels still run on the old records.
    EXPECT_EQ(form.Nid[1].Caption(), QStringLiteral("[] old one"));
    EXPECT_EQ(form.Tou[1].picture().resourceId(), avatarId(client, 12));
    EXPECT_EQ(client.dispatch.RoundNames[1].Name, QStringLiteral("old one"));
}

struct DealerCase {
    int dealerPos;
    rt::Integer b0, b1;
    rt::Integer head, tail;
};

class DealerAndWall : public WatchingSetup, public ::testing::WithParamInterface<DealerCase> {};

TEST_P(DealerAndWall, MarkTheDealerAndPlaceTheWallFromTheBreak) {
    const DealerCase& c = GetParam();
    store(series(1));
    dispatch::Dispatcher& d = client.dispatch;
    // Watched seat 2 at position 0: positions 0..3 hold seats 2, 1, 8, 4.
    const rt::Byte bits[4] = {2, 1, 8, 4};
    d.g_byDealerSeat = c.dealerPos >= 0 ? bits[c.dealerPos] : 0;
    d.g_iRoundBreak[0] = c.b0;
    d.g_iRoundBreak[1] = c.b1;
    table.g_iWallHead = 50;
    table.g_iWallTail = 48;
    onlooker.LoadTableUsers();
    for (int p = 0; p <= 3; ++p) EXPECT_EQ(table.Players[p].IsDealer, p == c.dealerPos ? -1 : 0) << p;
    EXPECT_EQ(table.g_iWallHead, c.head);
    EXPECT_EQ(table.g_iWallTail, c.tail);
    // A snapshot of the running hand lays it from the placed head.
    EXPECT_EQ(onlooker.handStartWallHead, c.dealerPos >= 0 ? c.head : 0);
}

INSTANTIATE_TEST_SUITE_P(Breaks, DealerAndWall,
                         ::testing::Values(DealerCase{0, 7, 5, 80, 78}, DealerCase{3, 2, 9, 78, 76},
                                           DealerCase{1, 0, 0, 56, 54}, DealerCase{2, 13, 13, 108, 106},
                                           // No round setup yet: nothing moves.
                                           DealerCase{-1, 7, 5, 50, 48}),
                         [](const testing::TestParamInfo<DealerCase>& info) {
                             return info.param.dealerPos < 0
                                        ? std::string("no_round_setup")
                                        : "dealer_at_" + std::to_string(info.param.dealerPos) + "_dice_" +
                                              std::to_string(info.param.b0) + "_" + std::to_string(info.param.b1);
                         });

TEST_F(WatchingSetup, PanelsResultAndHistoryWindowsAndRoundNamesForAllFour) {
    std::vector<protocol::CommandFrame> frames;
    const QString avatars[4] = {QStringLiteral("w3"), QStringLiteral("m1"), QStringLiteral("m12"),
                                QStringLiteral("m0")};
    const int indexes[4] = {12, 0, 0, 0};
    for (int i = 0; i <= 3; ++i) {
        protocol::UserInfo u = profile(i, i == 0);
        u.Avatar = avatars[i];
        u.Gold = i == 0 ? 1500 : 7;
        frames.push_back(server::userInfo(static_cast<rt::Byte>(1 << i), u));
    }
    store(frames);
    ASSERT_TRUE(runs([&] { onlooker.LoadTableUsers(); }));
    const results::Results& res = client.results;
    ASSERT_TRUE(res.Score.isLoaded() && res.Hero.isLoaded());
    EXPECT_FALSE(res.Score.peek()->Visible());
    EXPECT_FALSE(res.Hero.peek()->Visible());
    EXPECT_EQ(form.Cash[0].Caption(), QStringLiteral("1500金币"));
    for (int p = 0; p <= 3; ++p) {
        SCOPED_TRACE(p);
        const int i = shell::SeatBitIndex(table.Players[p].SeatBit);
        const protocol::UserInfo u = profile(i);
        const int index = indexes[i];
        EXPECT_EQ(form.Tou[p].picture().resourceId(), avatarId(client, index));
        EXPECT_EQ(form.Nid[p].Caption(), QStringLiteral("[新手] ") + u.Nickname);
        EXPECT_EQ(form.Level[p].Caption(), u.LevelName);
        EXPECT_EQ(res.Score.peek()->ID[p].Caption(), u.Nickname);
        EXPECT_EQ(res.Score.peek()->Tou[p].picture().resourceId(), avatarId(client, index));
        EXPECT_EQ(res.Hero.peek()->ID[p].Caption(), u.Nickname);
        EXPECT_EQ(res.Hero.peek()->Tou[p].picture().resourceId(), avatarId(client, index));
        EXPECT_EQ(client.dispatch.RoundNames[p].Name, u.Nickname);
        EXPECT_EQ(client.dispatch.RoundNames[p].PicIndex, QString::number(index));
    }
}

TEST_F(WatchingSetup, EveryUserGetsAVoiceDistinctWithinTheirSex) {
    platform.random.values = {0.1, 0.1, 0.1, 0.1};
    store(series(0));
    onlooker.LoadTableUsers();
    QStringList byFemale, byMale;
    for (int p = 0; p <= 3; ++p) {
        const protocol::UserInfo& u = client.shell.Users[p];
        EXPECT_EQ(u.VoiceGroup, QStringLiteral("27")) << p;
        EXPECT_EQ(u.VoiceKind, u.Sex == 0 ? 2 : 3) << p;
        EXPECT_EQ(client.dispatch.g_sVoiceNoSaved[p], u.VoiceNo) << p;
        (u.Sex == 0 ? byFemale : byMale) << u.VoiceNo;
    }
    EXPECT_EQ(byFemale, (QStringList{QStringLiteral("10"), QStringLiteral("20")}));
    EXPECT_EQ(byMale, (QStringList{QStringLiteral("10"), QStringLiteral("20")}));
}

// Through the dispatcher: three frames are only kept, the fourth seats the table; a new
// seating collects four more and loads again; a drawn hand then ends with its sheet.
TEST_F(WatchingSetup, NewSeatingLoadsAgainAndTheHandEndsWithItsSheet) {
    const std::vector<protocol::CommandFrame> first = series(3);
    for (int f = 0; f <= 3; ++f) {
        // The first three are only kept.
        if (f == 3) { EXPECT_TRUE(form.Nid[1].Caption().isEmpty()); }
        ASSERT_TRUE(receive(first[static_cast<std::size_t>(f)]));
    }
    EXPECT_EQ(table.Players[0].SeatBit, 8);
    EXPECT_EQ(form.Nid[1].Caption(), QStringLiteral("[新手] 玩家2"));
    // A fifth frame finds no slot and changes nothing.
    protocol::UserInfo stranger = profile(1);
    stranger.Nickname = QStringLiteral("stranger");
    ASSERT_TRUE(receive(server::userInfo(4, stranger)));
    EXPECT_EQ(form.Nid[1].Caption(), QStringLiteral("[新手] 玩家2"));

    // Re-seated: the watched user moved to seat 1 and seat 4 has a new player.
    ASSERT_TRUE(receive(server::seatName(1, profile(3).Account)));
    for (int i = 0; i <= 3; ++i) {
        protocol::UserInfo u = profile(i == 0 ? 3 : i, i == 0);
        if (i == 2) u.Nickname = QStringLiteral("newcomer");
        ASSERT_TRUE(receive(server::userInfo(static_cast<rt::Byte>(1 << i), u)));
    }
    EXPECT_EQ(table.Players[0].SeatBit, 1);
    EXPECT_EQ(table.Players[2].SeatBit, 4);
    EXPECT_EQ(client.dispatch.RoundNames[2].Name, QStringLiteral("newcomer"));

    for (int i = 0; i <= 3; ++i) ASSERT_TRUE(receive(server::handEnd(static_cast<rt::Byte>(1 << i), 0)));
    EXPECT_FALSE(lobbyRestored());
    const results::ScoreForm& score = *client.results.Score.peek();
    EXPECT_EQ(score.ID[2].Caption(), QStringLiteral("newcomer"));
    EXPECT_EQ(score.Tou[3].picture().resourceId(), avatarId(client, 2));
}

} // namespace
