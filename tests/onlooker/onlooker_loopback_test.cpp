// A client started with an onlooker command line, over loopback: the client's own
// start-up, socket, scheduler and dispatcher against a scripted game server, the
// client's timers on virtual time. It is seated around the watched player, lays the
// snapshot of the hand under way, follows the watched draws, discards and claims to
// the win and shows the result sheet; all the while it sends nothing but its login
// and keep-alives. The table in the middle of the hand is saved as a PNG.
#include "client/client.h"
#include "protocol/command_catalogue.h"
#include "results/result_forms.h"
#include "results/results.h"
#include "shell/general.h"
#include "support/loopback_client.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

namespace server = protocol::server;
using protocol::OpPung;
using protocol::OpWin;
using Entry = server::SnapshotEntry;

constexpr double kWatchedId = 4000000123.0;
constexpr int kWatchedSeat = 2; // seat index; seat bit 4
const char* const kAccounts[4] = {"qingzhu", "bailu", "zhuying", "laozhou"};
const char* const kNicknames[4] = {"青竹", "白露", "竹影", "老周"};

rt::Byte bit(int seat) { return static_cast<rt::Byte>(1 << seat); }

protocol::UserInfo profile(int seat) {
    protocol::UserInfo u;
    u.Account = QString::fromLatin1(kAccounts[seat]);
    u.Nickname = QString::fromUtf8(kNicknames[seat]);
    u.Title = QStringLiteral("雀友");
    u.Avatar = (seat % 2 ? QStringLiteral("w") : QStringLiteral("m")) + QString::number(seat + 1);
    u.Sex = static_cast<rt::Byte>(seat % 2);
    u.Gold = 5000 + 1000 * seat;
    u.LevelName = QStringLiteral("长工");
    u.UserId = seat == kWatchedSeat ? kWatchedId : 9000 + seat;
    return u;
}

std::vector<Entry> hidden(std::initializer_list<rt::Byte> codes) {
    std::vector<Entry> out;
    for (rt::Byte c : codes) out.push_back({protocol::layout::kSnapshotConcealedTag, c});
    return out;
}

class WatchedTable : public ::testing::Test, public support::LoopbackClient {
protected:
    // Starts the client with a watching line: five fields and the watched user's id.
    void start() {
        ASSERT_NO_FATAL_FAILURE(LoopbackClient::start(QStringLiteral("watcher"), QStringLiteral("token"),
                                                      QStringLiteral("观战一号桌$%1").arg(qint64(kWatchedId))));
        ASSERT_EQ(client->shell.g_bOnlooker, -1);
    }
};

TEST_F(WatchedTable, FollowsAWatchedHandFromSeatingToItsResultSheetSendingNothing) {
    start();
    ASSERT_TRUE(tickUntil([&] { return !server.frames().empty(); }));
    EXPECT_EQ(sentCommands().front(), protocol::CmdEnterTable);
    table::Table& t = client->table;
    shell::MainForm& form = client->MainForm;

    // Seating: the seat names, the round setup (dealer seat 1, breaks 3 and 4, wild
    // tile 3 of bamboo shown by the 2), then the four profiles.
    std::vector<protocol::CommandFrame> seating{server::enterTableResult(protocol::EnterAccepted)};
    for (int s = 0; s < 4; ++s) seating.push_back(server::seatName(bit(s), QString::fromLatin1(kAccounts[s])));
    seating.push_back(server::roundSetup(bit(0), 3, 4, 0x23, 0x22));
    for (int s = 0; s < 4; ++s) seating.push_back(server::userInfo(bit(s), profile(s)));
    ASSERT_TRUE(deliver(seating, [&] { return t.Players[0].SeatBit == bit(kWatchedSeat); }));
    // Around the watched seat 4: seat 2 on the left, 1 opposite, 8 on the right.
    const rt::Byte around[4] = {4, 2, 1, 8};
    for (int p = 0; p <= 3; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(t.Players[p].SeatBit, around[p]);
        const int seat = shell::SeatBitIndex(around[p]);
        EXPECT_EQ(form.Nid[p].Caption(), QStringLiteral("[雀友] ") + QString::fromUtf8(kNicknames[seat]));
        EXPECT_EQ(client->dispatch.RoundNames[p].Name, QString::fromUtf8(kNicknames[seat]));
    }
    // The dealer sits opposite; the wall head from the breaks: side (2 + 13 - 3) mod 4 = 0.
    EXPECT_EQ(t.Players[2].IsDealer, -1);
    EXPECT_EQ(t.g_iWallHead, 14);

    // The hand under way: thirteen tiles a seat, the dealer's first discard made.
    std::vector<protocol::CommandFrame> snapshot;
    const std::vector<Entry> hands[4] = {
        hidden({0x11, 0x12, 0x13, 0x14, 0x16, 0x16, 0x21, 0x24, 0x27, 0x41, 0x44, 0x47, 0x89}),
        hidden({0x21, 0x22, 0x25, 0x26, 0x28, 0x42, 0x43, 0x45, 0x46, 0x48, 0x82, 0x84, 0x86}),
        hidden({0x29, 0x29, 0x43, 0x44, 0x45, 0x49, 0x49, 0x81, 0x81, 0x83, 0x85, 0x87, 0x88}),
        hidden({0x16, 0x22, 0x26, 0x28, 0x41, 0x42, 0x46, 0x47, 0x48, 0x82, 0x83, 0x86, 0x87}),
    };
    for (int s = 0; s < 4; ++s) snapshot.push_back(server::tableSnapshot(bit(s), s == 0 ? 1 : 0, 53, 111, hands[s]));
    ASSERT_TRUE(deliver(snapshot, [&] { return client->onlooker.g_bSnapshotLoaded == -1; }));
    for (int p = 0; p <= 3; ++p) EXPECT_EQ(t.Players[p].ConcealedCount, 13) << p;
    EXPECT_EQ(t.g_iWallHead, 14 + 53);

    // Seat 2 draws and discards; the watched seat draws, is prompted (the claim
    // buttons show as they would for the player) and throws its draw away, which
    // withdraws them; seat 8 discards the 1 of dots, which the watched seat pungs
    // and then discards.
    const auto claimBarShown = [&] {
        for (int i = 0; i <= 4; ++i)
            if (form.Operation[i].Visible()) return true;
        return false;
    };
    std::vector<protocol::CommandFrame> play{server::drawTile(bit(1), 0), server::discard(bit(1), 0x45),
                                             server::drawTile(bit(2), 0x47), server::turnPrompt(bit(2), 0, 15)};
    ASSERT_TRUE(deliver(play, claimBarShown));
    play = {server::discard(bit(2), 0x47)};
    ASSERT_TRUE(deliver(play, [&] { return t.Players[0].ConcealedCount == 13; }));
    EXPECT_FALSE(claimBarShown()) << "the watched discard answered the prompt";
    play = {server::drawTile(bit(3), 0), server::discard(bit(3), 0x81),
            server::operation(bit(2), OpPung, 0x81, 0x81, 0x81)};
    ASSERT_TRUE(deliver(play, [&] { return t.Players[0].ConcealedCount == 11; }));
    play = {server::discard(bit(2), 0x83)};
    ASSERT_TRUE(deliver(play, [&] { return t.Players[0].ConcealedCount == 10; }));
    EXPECT_EQ(t.Players[0].Tiles[3].Tile, 0x81);
    save(QStringLiteral("onlooker_mid_hand.png"));

    // Seat 8 draws and discards the green dragon; seat 1 draws, is prompted (the
    // countdown plaque beside it) and wins on its own draw.
    play = {server::drawTile(bit(3), 0), server::discard(bit(3), 0x16), server::drawTile(bit(0), 0),
            server::turnPrompt(bit(0), 0, 15), server::operation(bit(0), OpWin, 0, 0, 0x88)};
    ASSERT_TRUE(deliver(play, [&] { return t.g_iWinnerPos == 2; }));
    EXPECT_TRUE(form.Number.Visible() && form.Time_Img.Visible());

    // The hand's end: the reveal, the amounts, the result rows, then the sheet.
    std::vector<protocol::CommandFrame> end;
    for (int s = 0; s < 4; ++s) {
        const auto& h = hands[s];
        for (std::size_t i = 0; i < h.size(); i += 4) {
            std::vector<rt::Integer> chunk;
            for (std::size_t k = i; k < std::min(h.size(), i + 4); ++k) chunk.push_back(h[k].code);
            end.push_back(server::revealHands(bit(s), chunk));
        }
    }
    const std::int64_t amounts[4] = {900, -300, -300, -300};
    for (int s = 0; s < 4; ++s) end.push_back(server::handEnd(bit(s), amounts[s]));
    for (int s = 0; s < 4; ++s) {
        std::array<rt::Byte, 46> rows{};
        const auto row = [&rows](int r) -> rt::Byte& { return rows[static_cast<std::size_t>(r - 2)]; };
        if (s == 0) {
            row(6) = 3;
            row(14) = 1;
        }
        const std::uint64_t magnitude = static_cast<std::uint64_t>(amounts[s] < 0 ? -amounts[s] : amounts[s]);
        for (int i = 0; i < 8; ++i) row(22 + i) = static_cast<rt::Byte>(magnitude >> (8 * i));
        row(30) = amounts[s] < 0 ? 2 : 0;
        row(47) = s == 0 ? 0 : 3;
        end.push_back(server::handResult(bit(s), 100, 1, 1, rows));
    }
    ASSERT_TRUE(deliver(end, [&] {
        const results::ScoreForm* score = client->results.Score.peek();
        return score != nullptr && score->Visible();
    }));
    const results::ScoreForm& score = *client->results.Score.peek();
    for (int p = 0; p <= 3; ++p) {
        SCOPED_TRACE(p);
        const int seat = shell::SeatBitIndex(around[p]);
        EXPECT_EQ(score.ID[p].Caption(), QString::fromUtf8(kNicknames[seat]));
        // The hand was joined under way: its starting gold is the gold at the joining,
        // and the dealer's call, made before, gives no factor (the dealer won on its draw).
        const QStringList lines = score.State[p].items();
        EXPECT_TRUE(lines.contains(QStringLiteral("初始金币:%1").arg(profile(seat).Gold)))
            << lines.join(u'|').toStdString();
        for (const QString& line : lines) EXPECT_FALSE(line.contains(QStringLiteral("×0"))) << line.toStdString();
    }
    // The turn count stopped with the sheet, and no plaque stays beside the winner.
    EXPECT_FALSE(client->shell.g_vTurnCountOn);
    EXPECT_FALSE(form.Number.Visible() || form.Time_Img.Visible());
    saveWith(QStringLiteral("onlooker_result_sheet.png"), {&score});

    // A watcher cannot ready: the sheet stays over the table until the next hand is dealt.
    tickUntil([] { return false; }, 100);
    EXPECT_TRUE(score.Visible());
    EXPECT_FALSE(form.Number.Visible() || form.Time_Img.Visible());
    std::vector<protocol::CommandFrame> next{server::roundSetup(bit(1), 2, 5, 0x23, 0x22),
                                             server::handStart(bit(1), {2, 5, 1, 1})};
    ASSERT_TRUE(deliver(next, [&] { return client->dispatch.g_bHandRunning == -1; }));
    EXPECT_TRUE(score.Visible()) << "the hand start leaves the last sheet";
    next = {server::dealFour(bit(1), {0, 0, 0, 0})};
    ASSERT_TRUE(deliver(next, [&] { return !score.Visible(); }));

    // Let the countdowns and keep-alives run a while: still nothing of the watched player's.
    tickUntil([] { return false; }, 400);
    EXPECT_FALSE(platform.terminator.ended);
    for (int command : sentCommands())
        EXPECT_TRUE(command == protocol::CmdEnterTable || command == protocol::CmdKeepAlive) << command;
}

} // namespace
