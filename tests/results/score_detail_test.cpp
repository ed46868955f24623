// The scoring breakdown: from the hand-result rows, the claim log and the dealer's
// call to the exact lines of each seat's column.
#include "client/client.h"
#include "support/fakes.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>

namespace {

const QString kDashes = QString(26, u'-');
const QString kCall = QStringLiteral("叫3头1摸");

using Columns = std::array<QStringList, 4>;

struct Hand {
    Client& client;
    void row(int seat, int r, int value) { client.dispatch.g_iHandResult[seat][r] = static_cast<rt::Integer>(value); }
    void winner(int seat) { client.table.g_iWinnerPos = static_cast<rt::Integer>(seat); }
    void dealer(int seat) { row(seat, 14, 1); }
    void call(int heads, int draws) {
        client.dispatch.g_iCallChoice1 = static_cast<rt::Integer>(heads);
        client.dispatch.g_iCallChoice2 = static_cast<rt::Integer>(draws);
    }
    // A hand joined under way after its call: the call's counts were never seen.
    void callUnseen() {
        call(0, 0);
        client.dispatch.callUnseen = true;
    }
    void kong(int tile, int seat, int mark) {
        table::Table& t = client.table;
        t.g_iMeldLogTile[t.g_iMeldLogCount] = static_cast<rt::Integer>(tile);
        t.g_iMeldLog[t.g_iMeldLogCount][seat] = static_cast<rt::Integer>(mark);
        ++t.g_iMeldLogCount;
    }
};

// Lines before the first separator, between the two (after the call), and after the second.
struct Case {
    const char* name;
    std::function<void(Hand&)> setup;
    Columns before;
    Columns between;
    Columns after;
};

// own for `owner`, other for the rest.
Columns ownAndOthers(int owner, const QString& own, const QString& other) {
    Columns c;
    for (int s = 0; s < 4; ++s) c[s] << (s == owner ? own : other);
    return c;
}

Columns join(Columns a, const Columns& b) {
    for (int s = 0; s < 4; ++s) a[s] += b[s];
    return a;
}

const Case kCases[] = {
    {"NothingScored", [](Hand& h) { h.winner(0); }, {}, {}, {}},
    {"PatternOfTheWinnerOthersWithCount",
     [](Hand& h) {
         h.winner(2);
         h.row(2, 4, 0x88);
         for (int s : {0, 1, 3}) h.row(s, 47, 6);
     },
     ownAndOthers(2, "清一色对对成", "清一色对对成  6"),
     {},
     {}},
    {"SelfDrawnHalvesTheCountAndAddsSelfDraw",
     [](Hand& h) {
         h.winner(2);
         h.call(2, 1);
         h.row(2, 4, 0x88);
         h.row(2, 6, 3);
         for (int s : {0, 1, 3}) h.row(s, 47, 6);
         h.row(3, 47, 5);
     },
     {QStringList{"清一色对对成  3", "自摸  ×2"}, QStringList{"清一色对对成  3", "自摸  ×2"},
      QStringList{"清一色对对成", "自摸"}, QStringList{"清一色对对成  2.5", "自摸  ×2"}},
     {QStringList{"自摸平成  3个"}, QStringList{"自摸平成  3个"}, QStringList{"自摸平成"},
      QStringList{"自摸平成  3个"}},
     {}},
    {"PatternNamesOfAllSeatsCollect",
     [](Hand& h) {
         h.winner(0);
         h.row(0, 4, 0x05);
         h.row(1, 3, 0x02);
         h.row(2, 3, 0x01);
         h.row(3, 4, 0x01);
     },
     ownAndOthers(0, "混一色全求人见三压四通天", "混一色全求人见三压四通天  0"),
     {},
     {}},
    {"OnlyTheFirstFourOfAKindCounts",
     [](Hand& h) {
         h.winner(1);
         h.row(1, 5, 0x03);
         h.row(3, 5, 0x02);
     },
     ownAndOthers(1, "四合  ", "四合  10个  ×3"),
     {},
     {}},
    {"FourOfAKindWithASelfDrawGetsSelfDraw",
     [](Hand& h) {
         h.winner(0);
         h.call(1, 0);
         h.row(0, 5, 0x12);
         h.row(0, 6, 4);
         h.dealer(0);
     },
     join(ownAndOthers(0, "四合  ", "四合  10个  ×2"), ownAndOthers(0, "自摸", "自摸  ×2")),
     ownAndOthers(0, "自摸压档 ", "自摸压档  4个  ×1"),
     {}},
    {"SeaAndRobbedKongOfEverySeat",
     [](Hand& h) {
         h.winner(0);
         h.row(0, 2, 0x01);
         h.row(3, 2, 0x11);
         h.row(1, 10, 0x01);
     },
     join(join(ownAndOthers(0, "海捞", "海捞 5个"), ownAndOthers(3, "海捞", "海捞 5个")),
          ownAndOthers(1, "抢杠", "抢杠 1个")),
     {},
     {}},
    {"PlainWinOfTheDealer",
     [](Hand& h) {
         h.winner(2);
         h.dealer(2);
         h.call(2, 0);
         h.row(2, 6, 1);
     },
     {},
     ownAndOthers(2, "", "平成  1个  ×2头"),
     {}},
    {"GapWinOfTheDealer",
     [](Hand& h) {
         h.winner(2);
         h.dealer(2);
         h.call(2, 0);
         h.row(2, 6, 2);
     },
     {},
     ownAndOthers(2, "压档成", "压档成  2个  ×2头"),
     {}},
    {"PlainWinBesideTheDealer",
     [](Hand& h) {
         h.winner(1);
         h.dealer(3);
         h.call(2, 0);
         h.row(1, 6, 1);
     },
     {},
     {QStringList{"平成  1个"}, QStringList{"平成  1个", ""}, QStringList{"平成  1个"}, QStringList{"平成  1个  ×2头"}},
     {}},
    // No win claim seen (a watcher who joined late, a snapshot without it): the winner
    // is not taken as the dealer and gets no line of its own.
    {"PlainWinWithTheWinClaimUnseen",
     [](Hand& h) {
         h.winner(-1);
         h.dealer(3);
         h.call(2, 0);
         h.row(1, 6, 1);
     },
     {},
     {QStringList{"平成  1个"}, QStringList{"平成  1个"}, QStringList{"平成  1个"}, QStringList{"平成  1个  ×2头"}},
     {}},
    {"GapWinBesideTheDealerLeavesTheWinnerEmpty",
     [](Hand& h) {
         h.winner(0);
         h.dealer(1);
         h.call(3, 0);
         h.row(0, 6, 2);
     },
     {},
     {QStringList{"压档成  2个", ""}, QStringList{"压档成  2个  ×3头"}, QStringList{"压档成  2个"},
      QStringList{"压档成  2个"}},
     {}},
    {"SelfDrawnPlainWinBesideTheDealer",
     [](Hand& h) {
         h.winner(0);
         h.dealer(1);
         h.call(2, 1);
         h.row(0, 6, 3);
     },
     {},
     {QStringList{"自摸平成"}, QStringList{"自摸平成  3个  ×3"}, QStringList{"自摸平成  3个"},
      QStringList{"自摸平成  3个"}},
     {}},
    {"DealerWinInAHandJoinedAfterTheCallWritesNoFactor",
     [](Hand& h) {
         h.winner(2);
         h.dealer(2);
         h.callUnseen();
         h.row(2, 6, 1);
     },
     {},
     ownAndOthers(2, "", "平成  1个"),
     {}},
    {"SelfDrawnBesideTheDealerInAHandJoinedAfterTheCallWritesNoFactor",
     [](Hand& h) {
         h.winner(0);
         h.dealer(1);
         h.callUnseen();
         h.row(0, 6, 3);
     },
     {},
     ownAndOthers(0, "自摸平成", "自摸平成  3个"),
     {}},
    {"WinTypeOutsideTheTableAddsNothing",
     [](Hand& h) {
         h.winner(0);
         h.row(0, 6, 5);
     },
     {},
     {},
     {}},
    {"KongOnTheLastTile",
     [](Hand& h) {
         h.winner(2);
         h.row(2, 11, 1);
     },
     {},
     {},
     ownAndOthers(2, "杠开", "杠开  10个")},
    {"KongsOfTheWinner",
     [](Hand& h) {
         h.winner(1);
         h.kong(0x2025, 1, 3);
         h.kong(0x47, 1, 1);
         h.kong(0x89, 1, 2);
     },
     {},
     {},
     join(join(ownAndOthers(1, "5条暗杠  6个", "5条暗杠  2个"), ownAndOthers(1, "7万杠  3个", "7万杠  1个")),
          ownAndOthers(1, "9筒开杠  3个", "9筒开杠  1个"))},
    {"KongOfAnotherSeatAddsNothingButGreenDragonsAlwaysCount",
     [](Hand& h) {
         h.winner(0);
         h.kong(0x25, 2, 3);
         h.kong(0x16, 3, 3);
         h.kong(0x4016, 1, 1);
     },
     {},
     {},
     join(ownAndOthers(3, "发财暗杠", "发财杠暗杠  20个"), ownAndOthers(1, "发财明杠", "发财杠明杠  10个"))},
    {"KongOfAnUnnamedHonourStartsWithTheUnit",
     [](Hand& h) {
         h.winner(0);
         h.kong(0x15, 0, 1);
         h.kong(0x25, 0, 4);
     },
     {},
     {},
     ownAndOthers(0, "杠  3个", "杠  1个")},
};

class ScoreDetailTest : public ::testing::TestWithParam<Case> {
protected:
    fakes::FakePlatform platform;
    Client client{platform.services()};
};

TEST_P(ScoreDetailTest, WritesTheItemsOfEachSeat) {
    const Case& c = GetParam();
    client.dispatch.g_sCallText = kCall;
    Hand hand{client};
    c.setup(hand);

    client.results.ShowScoreDetail();

    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        const QStringList expected = c.before[s] + QStringList{"  ", kDashes, kCall, "  "} + c.between[s] +
                                     QStringList{"  ", kDashes} + c.after[s];
        EXPECT_EQ(client.results.Score->State[s].items(), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Items, ScoreDetailTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ScoreDetail, AppendsToTheLinesAlreadyThere) {
    fakes::FakePlatform platform;
    Client client{platform.services()};
    client.table.g_iWinnerPos = 0;
    client.results.Score->State[1].AddItem(QStringLiteral("head"));
    client.results.ShowScoreDetail();
    EXPECT_EQ(client.results.Score->State[1].List(0), QStringLiteral("head"));
    EXPECT_EQ(client.results.Score->State[1].ListCount(), 7);
}

} // namespace
