// Screen tests: the laid-out table at both screen sizes with sample seats and
// hands, and a table in the middle of a hand, saved as PNGs for people to judge.
#include "client/client.h"
#include "protocol/command_catalogue.h"
#include "support/screen.h"
#include "table/table.h"

#include <gtest/gtest.h>

namespace {

constexpr rt::Byte kSeatBits[4] = {1, 8, 4, 2};

class TableScreen : public support::ScreenTest {
protected:
    // Starts the client as the lobby does, on a screen of the given size (no connection).
    void start(int screenWidth, int screenHeight) {
        platform.screen.width = screenWidth;
        platform.screen.height = screenHeight;
        ScreenTest::start(support::sampleCommandLine(QStringLiteral("alice")));
    }

    // Every seat's panel with a sample profile.
    void seatPlayers() {
        const QString names[4] = {"阿丽丝[雀圣]", "小王", "老李", "Bob"};
        const QString levels[4] = {"雀圣", "新手", "高手", "大师"};
        for (int k = 0; k <= 3; ++k) {
            client->table.Players[k].SeatBit = kSeatBits[k];
            support::showPanel(*client, k, k * 6, names[k], 12000 + 1500 * k, levels[k]);
        }
    }

    void deal(int pos, std::array<rt::Integer, 4> codes) {
        table::Values v;
        for (int k = 0; k < 4; ++k) v[k] = codes[static_cast<std::size_t>(k)];
        client->table.JiePai(kSeatBits[pos], 4, v);
    }
    void draw(int pos, rt::Integer code = 0) {
        table::Values v;
        v[3] = code;
        client->table.JiePai(kSeatBits[pos], 1, v);
    }

    // Thirteen tiles everywhere; the own hand sorted by its thirteenth draw.
    void dealThirteen(std::array<rt::Integer, 13> own = {0x23, 0x81, 0x45, 0x16, 0x29, 0x84, 0x41, 0x22, 0x88, 0x47,
                                                         0x21, 0x16, 0x85}) {
        for (int round = 0; round < 3; ++round)
            for (int pos : {0, 3, 2, 1})
                deal(pos, {own[4 * round], own[4 * round + 1], own[4 * round + 2], own[4 * round + 3]});
        for (int pos : {0, 3, 2, 1}) draw(pos, pos == 0 ? own[12] : 0);
    }

    void claim(rt::Integer op, int pos, rt::Integer t0, rt::Integer t1, rt::Integer t2) {
        table::ClaimTiles tiles;
        tiles[0] = t0;
        tiles[1] = t1;
        tiles[2] = t2;
        client->table.ApplyClaim(op, kSeatBits[pos], tiles);
    }
    // The own discard as the click leaves it: the last concealed tile to the middle.
    void ownDiscard() {
        table::Table& t = client->table;
        table::Player& own = t.Players[0];
        const int slot = own.FirstConcealed + own.ConcealedCount - 1;
        const rt::Integer image = own.Tiles[slot].Image;
        own.ConcealedCount = static_cast<rt::Integer>(own.ConcealedCount - 1);
        client->MainForm.MJ_Image[image].Move(488, 345, 45, 60);
        t.ShowTileImage(image, table::facePicture(0, own.Tiles[slot].Tile));
        t.g_iLastDiscardImage = image;
        t.DaPai(kSeatBits[0], own.Tiles[slot].Tile);
    }
    // A seat's draw and discard.
    void turn(int pos, rt::Integer discard) {
        draw(pos);
        client->table.DaPai(kSeatBits[pos], discard);
    }
    // A seat's reveal frames, four tiles a frame from value(3) down.
    void reveal(int pos, const std::vector<rt::Integer>& codes) {
        for (std::size_t at = 0; at < codes.size(); at += 4) {
            table::Values v;
            for (int j = 0; j <= 3; ++j) {
                const std::size_t k = at + static_cast<std::size_t>(j);
                v[3 - j] = k < codes.size() ? codes[k] : 0;
            }
            client->table.RevealHands(kSeatBits[pos], v);
        }
    }

    void save(const QString& name) { ScreenTest::save(grab(client->MainForm), name); }
};

TEST_F(TableScreen, LaidOutTableWithSeatsAndDealtHandsAtBothSizes) {
    struct Size {
        int width, height;
        const char* file;
    };
    for (const Size& s : {Size{1280, 1024, "table_layout_large.png"}, Size{800, 600, "table_layout_small.png"}}) {
        SCOPED_TRACE(s.file);
        start(s.width, s.height);
        seatPlayers();
        startSampleHand();
        dealThirteen();
        for (int pos = 0; pos <= 3; ++pos) EXPECT_EQ(client->table.Players[pos].ConcealedCount, 13);
        save(QString::fromLatin1(s.file));
        client.reset();
    }
}

TEST_F(TableScreen, TableInTheMiddleOfAHand) {
    start(1280, 1024);
    seatPlayers();
    startSampleHand();
    dealThirteen();
    table::Table& t = client->table;
    // Six turns round the table: each seat draws and discards; the discards settle into
    // the rows as the next seat draws. One replacement draw from the tail on the way.
    const rt::Integer discards[6] = {0x29, 0x16, 0x81, 0x47, 0x22, 0x88};
    for (int turn = 0; turn < 6; ++turn)
        for (int pos : {0, 3, 2, 1}) {
            if (turn == 2 && pos == 2) t.g_bDrawFromHead = 0;
            draw(pos, static_cast<rt::Integer>(0x31 + turn));
            if (pos == 0) {
                // The own discard as the click leaves it: the drawn tile to the middle.
                table::Player& own = t.Players[0];
                const rt::Integer image = own.Tiles[own.FirstConcealed + own.ConcealedCount - 1].Image;
                own.ConcealedCount = static_cast<rt::Integer>(own.ConcealedCount - 1);
                client->MainForm.MJ_Image[image].Move(488, 345);
                t.g_iLastDiscardImage = image;
                t.g_byDiscardView = 0;
            }
            t.DaPai(kSeatBits[pos], discards[turn]);
        }
    // The left seat's last discard stays in the middle, claimable.
    for (int pos = 0; pos <= 3; ++pos) EXPECT_GE(t.Players[pos].ConcealedCount, 13);
    EXPECT_GT(t.g_iDiscardCount, 3);
    save(QStringLiteral("table_mid_hand.png"));
}

TEST_F(TableScreen, ClaimsOfEverySeatOnTheTable) {
    start(1280, 1024);
    seatPlayers();
    startSampleHand();
    dealThirteen({0x81, 0x82, 0x83, 0x88, 0x45, 0x45, 0x47, 0x22, 0x23, 0x27, 0x28, 0x29, 0x16});
    table::Table& t = client->table;
    const table::Player& own = t.Players[0];

    draw(0, 0x16);
    ownDiscard();
    // The own chow of the right seat's 4 bamboo and pung of its 5 characters.
    turn(3, 0x24);
    t.OfferChi(0x24);
    claim(protocol::OpChow, 0, 0x22, 0x23, 0x24);
    ownDiscard();
    turn(3, 0x45);
    t.SendPeng(0x45);
    claim(protocol::OpPung, 0, 0x45, 0x45, 0x45);
    ownDiscard();
    // The left seat's exposed kong and its replacement from the tail.
    turn(3, 0x49);
    claim(protocol::OpExposedKong, 1, 0x49, 0x49, 0x49);
    turn(1, 0x21);
    // The opposite seat's concealed kong.
    draw(2);
    claim(protocol::OpConcealedKong, 2, 0x84, 0x84, 0x84);
    turn(2, 0x26);
    // The right seat's pung, then the fourth tile added to it.
    claim(protocol::OpPung, 3, 0x26, 0x26, 0x26);
    t.DaPai(kSeatBits[3], 0x42);
    draw(0, 0x41);
    ownDiscard();
    draw(3);
    claim(protocol::OpAddedKong, 3, 0, 0, 0x26);
    turn(3, 0x43);
    // The left seat's chow of it.
    claim(protocol::OpChow, 1, 0x41, 0x42, 0x43);
    t.DaPai(kSeatBits[1], 0x89);

    EXPECT_EQ(own.NextMeldSlot, 9);
    EXPECT_EQ(own.ConcealedCount, 7);
    EXPECT_EQ(t.Players[1].NextMeldSlot, 10);
    EXPECT_EQ(t.Players[1].ConcealedCount, 7);
    EXPECT_EQ(t.Players[2].ConcealedCount, 10);
    EXPECT_EQ(t.Players[3].ConcealedCount, 10);
    EXPECT_EQ(t.g_iMeldLogCount, 3);
    EXPECT_EQ(t.g_byHiddenKongCount, 1);
    EXPECT_FALSE(platform.terminator.ended);
    save(QStringLiteral("claims_on_table.png"));
}

TEST_F(TableScreen, RevealedTableAfterAWonHand) {
    start(1280, 1024);
    seatPlayers();
    startSampleHand();
    dealThirteen({0x81, 0x82, 0x83, 0x88, 0x45, 0x45, 0x47, 0x22, 0x23, 0x27, 0x28, 0x29, 0x16});
    table::Table& t = client->table;
    // The left seat pungs; the right seat wins on the own discard.
    turn(2, 0x87);
    claim(protocol::OpPung, 1, 0x87, 0x87, 0x87);
    t.DaPai(kSeatBits[1], 0x16);
    turn(2, 0x21);
    turn(3, 0x41);
    draw(0, 0x89);
    ownDiscard();
    claim(protocol::OpWin, 3, 0, 0, 0);
    EXPECT_EQ(t.g_iWinnerPos, 3);

    reveal(0, {0x81, 0x82, 0x83, 0x88, 0x45, 0x45, 0x47, 0x22, 0x23, 0x27, 0x28, 0x29, 0x16});
    reveal(1, {0x29, 0x45, 0x21, 0x16, 0x88, 0x45, 0x22, 0x86, 0x16, 0x23});
    reveal(2, {0x41, 0x49, 0x81, 0x25, 0x43, 0x16, 0x89, 0x42, 0x26, 0x84, 0x27, 0x48, 0x85});
    reveal(3, {0x24, 0x25, 0x82, 0x44, 0x83, 0x28, 0x46, 0x47, 0x84, 0x89, 0x26, 0x44, 0x28});
    for (int pos = 1; pos <= 3; ++pos) EXPECT_EQ(t.Players[pos].ConcealedCount, 0);
    EXPECT_FALSE(platform.terminator.ended);
    save(QStringLiteral("revealed_table.png"));
}

} // namespace
