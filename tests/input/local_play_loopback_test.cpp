// One hand from the client's side over loopback at the demo table: the client's own
// start-up, socket, scheduler and dispatcher, its window on the offscreen platform
// and its timers on virtual time. The player discards by a real mouse press on a
// tile, claims a pung by a click on its button, passes other offers by the pass
// button and lets one turn run out; the table checks every frame the client sends.
#include "client/client.h"
#include "protocol/command_catalogue.h"
#include "servers/demo_table.h"
#include "support/loopback_client.h"
#include "support/peers/scripted_player.h"
#include "table/table.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using Phase = demotable::DemoTable::Phase;

// A frame the server received: its command, value(0) and value(3).
struct Got {
    int cmd, v0, v3;
    bool operator==(const Got&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Got& g) {
    return os << "{" << g.cmd << ", " << g.v0 << ", " << std::hex << g.v3 << std::dec << "}";
}
using Gots = std::vector<Got>;

class LocalPlayLoopback : public ::testing::Test, public support::LoopbackClient {
protected:
    void start(std::uint32_t seed) {
        demotable::DemoOptions options;
        options.seed = seed;
        // A computer player deals: no dealer's call for the player.
        options.firstDealer = 1;
        options.turnSeconds = 3;
        // The hand runs until the player's moves are done or the wall runs out.
        options.computersWin = false;
        ASSERT_NO_FATAL_FAILURE(startDemo(options, true));
        pic1 = ui::qt::widgetOf(client->MainForm.Pic1);
        ASSERT_NE(pic1, nullptr);
    }

    // A prompt of the player that the client has opened and nobody answered yet.
    bool promptOpen() const {
        const input::Input& in = client->input;
        return in.g_iActionState == 0 && (client->dispatch.g_bClaimPrompt == -1 || in.g_iOperationState[4] == 2);
    }

    // The commands and value(0) / value(3) of the frames the server received from `from` on.
    Gots receivedFrom(std::size_t from) const {
        Gots out;
        for (std::size_t i = from; i < server.frames().size(); ++i) {
            const QByteArray& f = server.frames()[i];
            out.push_back({demotable::commandOf(f), demotable::valueOf(f, 0), demotable::valueOf(f, 3)});
        }
        return out;
    }
    // Waits until n frames arrived after `from`, and a little more for any stray one.
    void awaitFrames(std::size_t from, std::size_t n) {
        tickUntil([&] { return server.frames().size() >= from + n; }, 100);
        tickUntil([] { return false; }, 4);
    }

    QPoint centreOf(const ui::Control& c) const { return c.pixelRect().center(); }

    QWidget* pic1 = nullptr;
};

TEST_F(LocalPlayLoopback, ThePlayerDiscardsByPressClaimsAPungAndLetsATurnRunOut) {
    ASSERT_NO_FATAL_FAILURE(start(5));
    // Seated; the end of the ready countdown readies the player and the hand starts.
    ASSERT_NO_FATAL_FAILURE(readyAtDemo());

    shell::MainForm& form = client->MainForm;
    input::Input& in = client->input;
    const table::Player& own = client->table.Players[0];
    const int pass = protocol::OpPass;
    bool pressed = false, punged = false, timedOut = false;
    for (int prompt = 0; prompt < 200 && !(pressed && punged && timedOut); ++prompt) {
        ASSERT_TRUE(tickUntil([&] { return promptOpen() || table->phase() == Phase::AwaitReady; }, 600));
        if (table->phase() == Phase::AwaitReady) break; // the wall ran out
        const std::size_t before = server.frames().size();
        if (in.g_iOperationState[1] == 2 && !punged) {
            // The pung of another seat's discard, by a click on its button.
            const rt::Integer tile = client->table.g_iLastDiscard;
            const rt::Integer concealed = own.ConcealedCount;
            QTest::mouseClick(pic1, Qt::LeftButton, {}, centreOf(form.Operation[1]));
            awaitFrames(before, 1);
            const int claimed = (tile & 0xFFF) | 0x2000;
            ASSERT_EQ(receivedFrom(before), (Gots{{protocol::CmdOperation, protocol::OpPung, claimed}}));
            // The server's echo lays the pung: two tiles left the concealed run.
            ASSERT_TRUE(tickUntil([&] { return own.ConcealedCount == concealed - 2; }, 100));
            punged = true;
        } else if (client->dispatch.g_bClaimPrompt == 0) {
            // Another offer on a discard: the pass button.
            QTest::mouseClick(pic1, Qt::LeftButton, {}, centreOf(form.Operation[4]));
            awaitFrames(before, 1);
            ASSERT_EQ(receivedFrom(before), (Gots{{protocol::CmdOperation, pass, 0}}));
        } else if (pressed && !timedOut) {
            // The own turn left to run out: the client passes and discards the last tile.
            const rt::Integer last = own.Tiles[own.FirstConcealed + own.ConcealedCount - 1].Tile;
            ASSERT_TRUE(tickUntil([&] { return in.g_iActionState == 3; }, 200));
            awaitFrames(before, 2);
            ASSERT_EQ(receivedFrom(before),
                      (Gots{{protocol::CmdOperation, pass, 0}, {protocol::CmdDiscard, 0, last | 0x4000}}));
            EXPECT_EQ(in.g_iTimeoutCount, 1);
            timedOut = true;
        } else {
            // The own turn: a press on the first concealed tile discards it.
            const table::TileSlot slot = own.Tiles[own.FirstConcealed];
            QTest::mousePress(pic1, Qt::LeftButton, {}, centreOf(form.MJ_Image[slot.Image]));
            QTest::mouseRelease(pic1, Qt::LeftButton, {}, centreOf(form.MJ_Image[slot.Image]));
            awaitFrames(before, 2);
            ASSERT_EQ(receivedFrom(before),
                      (Gots{{protocol::CmdOperation, pass, 0}, {protocol::CmdDiscard, 0, slot.Tile | 0x4000}}));
            pressed = true;
        }
    }
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(punged);
    EXPECT_TRUE(timedOut);
    EXPECT_TRUE(errorLines.empty()) << (errorLines.empty() ? "" : errorLines.front().toStdString());
    EXPECT_FALSE(platform.terminator.ended);
}

} // namespace

namespace {

// A pung before the own first discard at the demo table, whose round setup always
// carries a wild tile: the dealt hand is sorted, so the pung names its tile, the table
// takes it, and the hand plays on (every later prompt running out) to its end.
TEST_F(LocalPlayLoopback, APungBeforeTheFirstOwnDiscardAndTheHandPlaysToItsEnd) {
    // Seed 12 offers the player (last in turn) a pung before its first turn, the pair
    // dealt apart.
    ASSERT_NO_FATAL_FAILURE(start(12));
    ASSERT_NO_FATAL_FAILURE(readyAtDemo());
    shell::MainForm& form = client->MainForm;
    input::Input& in = client->input;
    const table::Player& own = client->table.Players[0];

    bool punged = false;
    for (int prompt = 0; prompt < 20 && !punged; ++prompt) {
        ASSERT_TRUE(tickUntil([&] { return promptOpen(); }, 600));
        // The seed deals a pung offer before the player's own first turn.
        ASSERT_EQ(client->dispatch.g_bClaimPrompt, 0) << "the own turn came before a pung was offered";
        EXPECT_GT(client->table.g_iWildTile, 0);
        const std::size_t before = server.frames().size();
        if (in.g_iOperationState[1] != 2) {
            QTest::mouseClick(pic1, Qt::LeftButton, {}, centreOf(form.Operation[4]));
            awaitFrames(before, 1);
            continue;
        }
        const rt::Integer tile = client->table.g_iLastDiscard;
        QTest::mouseClick(pic1, Qt::LeftButton, {}, centreOf(form.Operation[1]));
        awaitFrames(before, 1);
        ASSERT_EQ(receivedFrom(before), (Gots{{protocol::CmdOperation, protocol::OpPung, (tile & 0xFFF) | 0x2000}}));
        ASSERT_TRUE(tickUntil([&] { return own.ConcealedCount == 11 && own.FirstConcealed == 7; }, 100));
        EXPECT_EQ(own.Tiles[1].State, table::kSlotPung);
        punged = true;
    }
    ASSERT_TRUE(punged);
    // The meld lies face up left of the hand once the last discard's blink is over.
    ASSERT_TRUE(tickUntil([&] { return client->table.g_iBlinkCount == 0; }, 100));
    tickUntil([] { return false; }, 10);
    for (int s = 1; s <= 3; ++s) EXPECT_TRUE(form.MJ_Image[own.Tiles[s].Image].Visible()) << s;
    save(QStringLiteral("local_play_early_pung.png"));
    // Every later prompt runs out into the time-out play, to the hand's end.
    ASSERT_TRUE(tickUntil([&] { return table->handsPlayed() == 1; }, 20000)) << "phase " << int(table->phase());
    EXPECT_TRUE(errorLines.empty()) << (errorLines.empty() ? "" : errorLines.front().toStdString());
    EXPECT_FALSE(platform.terminator.ended);
}

} // namespace
