// The reveal after a win through a tile press: the face-down kong of another seat
// turns face up once; the wall tiles named at the end of the hand stand in the
// middle at their entry's place while the wall closes over them.
#include "local_play_fixture.h"
#include "table/table.h"

#include <map>
#include <set>

namespace {

using namespace inputtest;

constexpr rt::Integer kIndicator = 70;

class WinReveal : public LocalPlayFixture, public ::testing::Test {
protected:
    // Every picture at a place of its own; the winner known; the wall list from the
    // tail and head as the end of the hand records it.
    void endOfHand(rt::Integer tail, rt::Integer head) {
        for (int i = 0; i < table::kTileCount; ++i) {
            form.MJ_Image[i].Move(i * 10, 1000 + i, 30, 40);
            t.ShowTileImage(static_cast<rt::Integer>(i), table::lyingBackPicture(0));
        }
        t.g_iWinnerPos = 2;
        t.g_iWallTail = tail;
        t.g_iWallHead = head;
        client.onlooker.g_iRestoreWallPos = kIndicator;
        t.g_byHiddenWallCount = 5;
        const rt::Integer afterTail = static_cast<rt::Integer>(tail % 2 == 0 ? tail + 1 : (tail + 109) % 112);
        const rt::Integer images[5] = {tail, afterTail, head, static_cast<rt::Integer>(head + 1),
                                       static_cast<rt::Integer>(head + 2)};
        for (int k = 0; k < 5; ++k) {
            t.g_iHiddenWallImage[k] = images[k];
            t.g_iHiddenWallTile[k] = static_cast<rt::Integer>(0x21 + k);
        }
    }
    QPointF placeOf(int image) const { return {image * 10.0, 1000.0 + image}; }
    QPointF at(int image) const { return {form.MJ_Image[image].Left(), form.MJ_Image[image].Top()}; }
    int shownId(int image) const { return form.MJ_Image[image].picture().resourceId(); }
};

// Each row of the wall's closing: which pictures moved onto whose place.
TEST_F(WinReveal, WallTilesStandAtTheirEntrysPlaceAndTheWallCloses) {
    const struct {
        const char* name;
        rt::Integer tail, head;
        std::vector<int> entries; // pressed in this order
        std::map<int, int> moved; // picture -> the picture whose place it took
    } cases[] = {
        {"odd tail: the indicator onto the tail", 29, 60, {0}, {{kIndicator, 29}}},
        {"even tail, lower tile under a listed upper one", 28, 60, {1}, {{kIndicator, 28}, {28, 29}}},
        {"even tail, upper tile", 28, 60, {0}, {{kIndicator, 28}}},
        {"even tail, upper then lower", 28, 60, {0, 1}, {{kIndicator, 29}}},
        {"even head, lower tile under a listed upper one", 29, 60, {3}, {{60, 61}}},
        {"even head, upper then lower", 29, 60, {2, 3}, {}},
        {"odd head: its own tile moves nothing, the next stack drops", 29, 61, {2, 4}, {{62, 63}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        endOfHand(c.tail, c.head);
        for (int e : c.entries) press(t.g_iHiddenWallImage[e]);
        std::set<int> revealed;
        for (int e : c.entries) {
            const int image =
                e < 2 ? (e == 0 ? c.tail : (c.tail % 2 == 0 ? c.tail + 1 : (c.tail + 109) % 112)) : c.head + e - 2;
            revealed.insert(image);
            const ui::Image& p = form.MJ_Image[image];
            EXPECT_EQ(at(image), QPointF(400 + 45 * e, 340)) << e;
            EXPECT_EQ(p.Width(), 45);
            EXPECT_EQ(p.Height(), 60);
            EXPECT_EQ(shownId(image), 201 + table::facePicture(0, static_cast<rt::Integer>(0x21 + e)));
            EXPECT_EQ(t.g_iHiddenWallImage[e], -1);
        }
        for (int i = 0; i < table::kTileCount; ++i) {
            if (revealed.count(i)) continue;
            const auto m = c.moved.find(i);
            EXPECT_EQ(at(i), placeOf(m == c.moved.end() ? i : m->second)) << i;
        }
    }
}

// Entries 3 then 1 stand at 535 and 445, in the small screen's units times the factor.
TEST(WinRevealSmall, PlacesFollowTheEntryNotThePressOrder) {
    struct Small : LocalPlayFixture {
        Small() : LocalPlayFixture(0.78125f) {}
    } f;
    f.client.shell.g_bInGame = -1;
    table::Table& t = f.client.table;
    t.g_iWinnerPos = 0;
    t.g_iWallTail = 30;
    t.g_iWallHead = 60;
    t.g_byHiddenWallCount = 4;
    const rt::Integer images[4] = {30, 31, 60, 61};
    for (int k = 0; k < 4; ++k) t.g_iHiddenWallImage[k] = images[k];
    f.client.MainForm.MJ_Image[61].fireMouseDown(1, 0, 0, 0);
    f.client.MainForm.MJ_Image[31].fireMouseDown(1, 0, 0, 0);
    EXPECT_FLOAT_EQ(f.client.MainForm.MJ_Image[61].Left(), 535 * 0.78125);
    EXPECT_FLOAT_EQ(f.client.MainForm.MJ_Image[31].Left(), 445 * 0.78125);
    EXPECT_FLOAT_EQ(f.client.MainForm.MJ_Image[31].Top(), 340 * 0.78125);
}

// A face-down kong turns face up in its seat's face set, once, before the wall list is
// looked at; no winner, a time-out or no game reveals nothing; a right press with the
// pass button shown passes first, then reveals; nothing else is ever sent.
TEST_F(WinReveal, KongsOnceAndTheGatesOfThePress) {
    endOfHand(29, 60);
    t.g_byHiddenKongCount = 2;
    t.g_iHiddenKongImage[1] = 61; // also in the wall list: the kong wins
    t.g_iHiddenKongTile[1] = 0x45;
    t.g_byHiddenKongView[1] = 3;
    press(61);
    EXPECT_EQ(shownId(61), 201 + table::facePicture(3, 0x45));
    EXPECT_EQ(at(61), placeOf(61));
    EXPECT_EQ(t.g_iHiddenKongImage[1], -1);
    EXPECT_EQ(t.g_iHiddenWallImage[3], 61);
    t.ShowTileImage(61, table::lyingBackPicture(0));
    press(61); // now the wall entry
    EXPECT_EQ(at(61), QPointF(400 + 45 * 3, 340));

    const struct {
        const char* name;
        rt::Integer winner, actionState, inGame;
    } gates[] = {{"drawn hand", -1, 0, -1}, {"timed out", 2, 3, -1}, {"not in a game", 2, 0, 0}};
    for (const auto& g : gates) {
        SCOPED_TRACE(g.name);
        endOfHand(29, 60);
        t.g_iWinnerPos = g.winner;
        in.g_iActionState = g.actionState;
        s.g_bInGame = g.inGame;
        press(60);
        EXPECT_EQ(at(60), placeOf(60));
        EXPECT_EQ(t.g_iHiddenWallImage[2], 60);
        in.g_iActionState = 0;
        s.g_bInGame = -1;
    }

    endOfHand(29, 60);
    hand({0x21, 0x22, 0x23, 0x24});
    prompt(protocol::OpPass);
    press(60, 2);
    EXPECT_EQ(queued(), std::vector<Frame>{pass()});
    EXPECT_EQ(at(60), QPointF(400 + 45 * 2, 340));
}

} // namespace
