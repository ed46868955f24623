// The claim senders and the chow and kong choosers of the local player.
#include "protocol/command_catalogue.h"
#include "table/table.h"
#include "table_fixture.h"

namespace {

using tabletest::TableFixture;

struct Frame {
    int cmd, seatBit;
    rt::Integer v[4];
};

class ClaimSendersTest : public TableFixture, public ::testing::Test {
protected:
    ClaimSendersTest() {
        table.ResetHandData();
        table.Players[0].SeatBit = 4;
    }

    // The own concealed run from slot 4, one picture per slot (image 40 + k).
    void hand(std::initializer_list<rt::Integer> codes) {
        table::Player& own = table.Players[0];
        own.FirstConcealed = 4;
        own.ConcealedCount = static_cast<rt::Integer>(codes.size());
        int k = 0;
        for (rt::Integer c : codes) {
            own.Tiles[4 + k] = {table::kSlotConcealed, c, static_cast<rt::Integer>(40 + k)};
            ++k;
        }
    }

    // The frames queued so far, in order.
    std::vector<Frame> queued() const {
        std::vector<Frame> out;
        const shell::Shell& sh = client.shell;
        for (long long at = 0; at + protocol::kFrameSize <= sh.g_lSendWrite; at += protocol::kFrameSize) {
            const auto byte = [&](int i) { return sh.SendRing[at + i]; };
            Frame f{byte(3), byte(6), {}};
            for (int i = 0; i < 4; ++i) f.v[i] = static_cast<rt::Integer>((byte(8 + 2 * i) << 8) | byte(9 + 2 * i));
            out.push_back(f);
        }
        return out;
    }
};

TEST_F(ClaimSendersTest, EachSenderBooksTheMeldGroupAndQueuesOneClaim) {
    struct Case {
        const char* name;
        std::function<void(table::Table&)> send;
        rt::Integer v[4];
        // Booked slots 1..3: (state, tile, image); state 0 means untouched.
        table::TileSlot booked[3];
        bool operationSent;
    };
    const Case cases[] = {
        {"chow",
         [](table::Table& t) { t.SendChi(5, 7); },
         {0x04, 0x2023, 0x2025, 0x2024},
         {{2, 0x23, 41}, {2, 0x25, 43}, {2, 0x24, 90}},
         true},
        {"pung",
         [](table::Table& t) { t.SendPeng(0x45); },
         {0x08, 0x2045, 0x2045, 0x2045},
         {{3, 0x45, 44}, {3, 0x45, 45}, {3, 0x45, 90}},
         true},
        {"exposed kong",
         [](table::Table& t) { t.SendExposedKong(8); },
         {0x10, 0x2045, 0x2045, 0x2045},
         {{4, 0x45, 44}, {4, 0x45, 45}, {4, 0x45, 46}},
         true},
        {"concealed kong",
         [](table::Table& t) { t.SendConcealedKong(8); },
         {0x20, 0x2045, 0x2045, 0x2045},
         {{5, 0x45, 44}, {5, 0x45, 45}, {5, 0x45, 46}},
         true},
        {"added kong",
         [](table::Table& t) { t.SendAddedKong(4); },
         {0x40, 0, 0, 0x2016},
         {{6, 0x16, 40}, {0, 0, -1}, {0, 0, -1}},
         true},
        {"win", [](table::Table& t) { t.SendHu(); }, {0x80, 0, 0, 0}, {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        table.ResetHandData();
        client.shell.g_lSendWrite = 0;
        client.dispatch.g_bOperationSent = 0;
        hand({0x16, 0x23, 0x24, 0x25, 0x45, 0x45, 0x45, 0x45, 0x81});
        table.g_iLastDiscard = c.v[0] == 0x04 ? 0x24 : 0x45;
        table.g_iLastDiscardImage = 90;
        c.send(table);
        const std::vector<Frame> frames = queued();
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].cmd, 7);
        EXPECT_EQ(frames[0].seatBit, 4);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(frames[0].v[i], c.v[i]) << i;
        for (int k = 0; k < 3; ++k) {
            const table::TileSlot& s = table.Players[0].Tiles[1 + k];
            EXPECT_EQ(s.State, c.booked[k].State) << k;
            if (c.booked[k].State != 0) { EXPECT_EQ(s.Tile, c.booked[k].Tile) << k; }
            EXPECT_EQ(s.Image, c.booked[k].Image) << k;
        }
        // The run is untouched until the server's echo.
        EXPECT_EQ(table.Players[0].ConcealedCount, 9);
        EXPECT_EQ(table.Players[0].Tiles[8].State, table::kSlotConcealed);
        EXPECT_EQ(client.dispatch.g_bOperationSent, c.operationSent ? -1 : 0);
    }
}

// A sender that does not find its tiles sends nothing (never a tile code 0), books
// nothing and leaves the prompt unanswered: an unsorted run without the pair, or no
// last discard known (after a snapshot restore), or slots that hold no tile.
TEST_F(ClaimSendersTest, ASenderThatFindsNoTilesSendsNothing) {
    struct Case {
        const char* name;
        rt::Integer lastDiscard;
        std::function<void(table::Table&)> send;
    };
    const Case cases[] = {
        {"pung, the pair spread", 0x23, [](table::Table& t) { t.SendPeng(0x23); }},
        {"pung, no discard known", 0, [](table::Table& t) { t.SendPeng(0); }},
        {"chow, no discard known", 0, [](table::Table& t) { t.SendChi(5, 6); }},
        {"chow, empty slots", 0x24, [](table::Table& t) { t.SendChi(14, 15); }},
        {"exposed kong, empty slot", 0x45, [](table::Table& t) { t.SendExposedKong(14); }},
        {"concealed kong, empty slot", 0x45, [](table::Table& t) { t.SendConcealedKong(14); }},
        {"added kong, empty slot", 0x45, [](table::Table& t) { t.SendAddedKong(14); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        table.ResetHandData();
        client.shell.g_lSendWrite = 0;
        client.dispatch.g_bOperationSent = 0;
        // Dealt and not sorted: the two 0x23 lie apart.
        hand({0x23, 0x45, 0x81, 0x23, 0x16});
        table.g_iLastDiscard = c.lastDiscard;
        table.g_iLastDiscardImage = 90;
        c.send(table);
        EXPECT_TRUE(queued().empty());
        EXPECT_EQ(client.dispatch.g_bOperationSent, 0);
        for (int k = 1; k <= 3; ++k) EXPECT_EQ(table.Players[0].Tiles[k].State, table::kSlotEmpty) << k;
    }
}

TEST_F(ClaimSendersTest, SeveralChowsAreOfferedInOrderWithTheLastTileOfEachRank) {
    // 3, 4, 4, 6, 7 of characters around a discarded 5; a bamboo and a 發 elsewhere.
    hand({0x16, 0x47, 0x43, 0x44, 0x29, 0x46, 0x44});
    table.OfferChi(0x45);
    // Sorted: 43 44 44 46 47 29 16 in slots 4..10.
    const rt::Integer expected[6] = {4, 6, 6, 7, 7, 8};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(table.g_iChiCandidate[i], expected[i]);
        const ui::Image& choice = form.Chi[i];
        EXPECT_TRUE(choice.Visible());
        EXPECT_EQ(choice.picture().resourceId(),
                  tileId(144 + table::facePicture(0, table.Players[0].Tiles[expected[i]].Tile)));
        EXPECT_DOUBLE_EQ(choice.Width(), 0.8 * 48);
        EXPECT_DOUBLE_EQ(choice.Top(), form.Operation[0].Top() - (i / 2) * 0.8 * choice.Height());
        EXPECT_DOUBLE_EQ(choice.Left(), form.Operation[1].Left() + (i % 2) * choice.Width());
    }
    EXPECT_TRUE(queued().empty());
    EXPECT_EQ(client.shell.g_iCountdown, client.shell.g_iTurnSeconds / 2);
    EXPECT_TRUE(client.shell.g_vTurnCountOn);
    EXPECT_TRUE(form.Number.Visible());
    EXPECT_EQ(table.g_iTileWidth[2], 37);
}

TEST_F(ClaimSendersTest, ChowCandidatesAtTheEndsOfTheSuitAndAfterWildTiles) {
    struct Case {
        std::vector<rt::Integer> hand;
        rt::Integer discard;
        int combinations;
    };
    const Case cases[] = {
        {{0x22, 0x23, 0x24}, 0x21, 1},       // only (2, 3)
        {{0x27, 0x28, 0x26}, 0x29, 1},       // only (7, 8)
        {{0x21, 0x23, 0x24}, 0x22, 2},       // (1, 3) and (3, 4)
        {{0x81, 0x83, 0x84}, 0x25, 0},       // no bamboo at all
        {{0x24, 0x81, 0x23, 0x81}, 0x22, 1}, // the wild 1 of circles sorts first and is skipped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.discard);
        table.ResetHandData();
        table.g_iWildTile = 0x81;
        client.shell.g_lSendWrite = 0;
        for (int i = 0; i <= 5; ++i) form.Chi[i].setVisible(false);
        table::Player& own = table.Players[0];
        own.FirstConcealed = 4;
        own.ConcealedCount = static_cast<rt::Integer>(c.hand.size());
        for (std::size_t k = 0; k < c.hand.size(); ++k)
            own.Tiles[4 + k] = {table::kSlotConcealed, c.hand[k], static_cast<rt::Integer>(40 + k)};
        table.g_iLastDiscard = c.discard;
        table.OfferChi(c.discard);
        EXPECT_EQ(queued().size(), c.combinations == 1 ? 1u : 0u);
        EXPECT_EQ(form.Chi[0].Visible(), c.combinations > 1);
    }
    EXPECT_EQ(table.Players[0].WildCount, 2);
}

TEST_F(ClaimSendersTest, KongCandidatesInOrderAddedExposedConcealed) {
    table::Player& own = table.Players[0];
    // Two pungs on the table (groups 1..3 and 4..6), the run from slot 7.
    own.NextMeldSlot = 9;
    own.Tiles[1] = {table::kSlotPung, 0x81, 1};
    own.Tiles[4] = {table::kSlotPung, 0x29, 2};
    own.FirstConcealed = 7;
    own.ConcealedCount = 10;
    const rt::Integer run[10] = {0x81, 0x45, 0x45, 0x45, 0x47, 0x47, 0x47, 0x47, 0x29, 0x16};
    for (int k = 0; k < 10; ++k) own.Tiles[7 + k] = {table::kSlotConcealed, run[k], static_cast<rt::Integer>(60 + k)};
    table.g_iLastDiscard = 0x45;
    client.dispatch.g_byAllowedOps = 0x70;
    table.OfferKong();
    const rt::Integer expected[4] = {7, 15, 8, 11};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(table.g_iKongCandidate[i], expected[i]) << i;
        EXPECT_TRUE(form.Gang[i].Visible()) << i;
        EXPECT_DOUBLE_EQ(form.Gang[i].Left(), form.Operation[3].Left());
    }
    EXPECT_TRUE(queued().empty());
    EXPECT_TRUE(client.shell.g_vTurnCountOn);
}

TEST_F(ClaimSendersTest, OneKongCandidateIsSentAtOnceAsItsKind) {
    hand({0x21, 0x45, 0x45, 0x45, 0x81});
    table.g_iLastDiscard = 0x45;
    client.dispatch.g_byAllowedOps = 0x10;
    form.Operation[2].setVisible(true);
    table.OfferKong();
    const auto frames = queued();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].v[0], 0x10);
    EXPECT_FALSE(form.Operation[2].Visible());
    EXPECT_FALSE(client.shell.g_vTurnCountOn);
}

TEST_F(ClaimSendersTest, NoKongCandidateStillStartsTheHalvedCountdown) {
    hand({0x21, 0x45});
    client.dispatch.g_byAllowedOps = 0x20;
    form.Operation[2].setVisible(true);
    form.Operation[4].setVisible(true);
    table.OfferKong();
    EXPECT_TRUE(queued().empty());
    EXPECT_TRUE(form.Operation[2].Visible());
    EXPECT_FALSE(form.Operation[4].Visible());
    EXPECT_TRUE(client.shell.g_vTurnCountOn);
}

TEST_F(ClaimSendersTest, ASixthKongChoiceEndsTheProgramThroughTheTrap) {
    // Sixteen equal tiles give thirteen overlapping windows of four; only Gang(0..4) exist.
    hand({0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11});
    client.dispatch.g_byAllowedOps = 0x20;
    EXPECT_THROW(table.OfferKong(), platform::ProgramEnded);
}

} // namespace
