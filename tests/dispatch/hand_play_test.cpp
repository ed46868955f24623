// The deal, the draws, the discards and the claims through the dispatcher: a scripted
// hand of every seat (playing and watching), the draw sound and the discard sound, the
// follow-the-dealer bubble by position, the draw frame's byte 16, the camera steps.
#include "dispatch_fixture.h"
#include "support/frame_builder.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using namespace dispatch;
using namespace protocol;
namespace server = protocol::server;
using dispatch_test::DispatchFixture;

// Seats of the fixture: "me" on seat bit 4; display positions 1..3 on 2, 1, 8.
constexpr rt::Byte kSeatOfPos[4] = {4, 2, 1, 8};

// Counts the camera's calls.
class CountingCamera : public fakes::RecordingCamera {
public:
    rt::Integer StartCapture() override {
        ++starts;
        return 0;
    }
    void StopCapture() override { ++stops; }
    int starts = 0;
    int stops = 0;
};

class HandPlayTest : public DispatchFixture, public ::testing::Test {
protected:
    HandPlayTest() {
        client.chat.g_sSoundFile[2] = QStringLiteral("dapai.wav");
        client.chat.g_sSoundFile[3] = QStringLiteral("qupai.wav");
    }

    // Round setup with this client's seat dealing, the hand start, and 13 tiles to every
    // seat (three deal frames and one draw each), then the dealer's fourteenth.
    void dealHand() {
        ASSERT_TRUE(dispatch(server::roundSetup(kSeatOfPos[0], 1, 2, 0x49, 0x48)));
        ASSERT_TRUE(dispatch(server::handStart(kSeatOfPos[0], {1, 2, 3, 4})));
        for (int round = 0; round < 3; ++round)
            for (int pos = 0; pos <= 3; ++pos) {
                const auto k = static_cast<rt::Integer>(round + 1);
                ASSERT_TRUE(dispatch(server::dealFour(kSeatOfPos[pos], {0x41, static_cast<rt::Integer>(0x20 + k),
                                                                        static_cast<rt::Integer>(0x80 + k), 0x16})));
            }
        for (int pos = 0; pos <= 3; ++pos) ASSERT_TRUE(dispatch(server::drawTile(kSeatOfPos[pos], 0x45)));
        ASSERT_TRUE(dispatch(server::drawTile(kSeatOfPos[0], 0x47)));
    }
    bool slotHolds(int pos, rt::Integer state, rt::Integer tile) const {
        for (const table::TileSlot& slot : client.table.Players[pos].Tiles)
            if (slot.State == state && slot.Tile == tile) return true;
        return false;
    }
    QStringList played(const QString& name) const { return platform.audio.played.filter(name); }
};

TEST_F(HandPlayTest, ScriptedHandOfEverySeat) {
    dealHand();
    table::Table& t = client.table;
    for (int pos = 0; pos <= 3; ++pos) EXPECT_EQ(t.Players[pos].ConcealedCount, pos == 0 ? 14 : 13) << pos;
    EXPECT_EQ(played(QStringLiteral("qupai.wav")).size(), 12);

    // The own discard: the tile click moved it already; the table records it.
    ASSERT_TRUE(dispatch(server::discard(kSeatOfPos[0], 0x47)));
    EXPECT_EQ(t.g_iLastDiscard, 0x47);
    EXPECT_EQ(t.g_byDiscardView, 0);
    // Position 1 draws and discards; position 2 pungs that and discards.
    ASSERT_TRUE(dispatch(server::drawTile(kSeatOfPos[1], 0x44)));
    ASSERT_TRUE(dispatch(server::discard(kSeatOfPos[1], 0x21)));
    EXPECT_EQ(t.g_iLastDiscard, 0x21);
    EXPECT_EQ(t.g_byDiscardView, 1);
    ASSERT_TRUE(dispatch(server::operation(kSeatOfPos[2], OpPung, 0x21, 0x21, 0x21)));
    EXPECT_TRUE(slotHolds(2, table::kSlotPung, 0x21));
    ASSERT_TRUE(dispatch(server::discard(kSeatOfPos[2], 0x83)));
    EXPECT_EQ(t.g_byDiscardView, 2);
    // Position 3 chows it and discards; position 1 draws, kongs, draws from the tail.
    ASSERT_TRUE(dispatch(server::operation(kSeatOfPos[3], OpChow, 0x83, 0x84, 0x85)));
    EXPECT_EQ(t.Players[3].ConcealedCount, 11);
    ASSERT_TRUE(dispatch(server::discard(kSeatOfPos[3], 0x16)));
    EXPECT_EQ(t.g_byDiscardView, 3);
    ASSERT_TRUE(dispatch(server::drawTile(kSeatOfPos[1], 0x16)));
    ASSERT_TRUE(dispatch(server::operation(kSeatOfPos[1], OpConcealedKong, 0x16, 0x16, 0x16)));
    EXPECT_EQ(t.g_bDrawFromHead, 0); // the replacement comes from the tail
    EXPECT_EQ(t.g_byHiddenKongCount, 1);
    const rt::Integer tail = t.g_iWallTail;
    ASSERT_TRUE(dispatch(server::drawTile(kSeatOfPos[1], 0x42)));
    EXPECT_NE(t.g_iWallTail, tail);
    ASSERT_TRUE(dispatch(server::discard(kSeatOfPos[1], 0x42)));
    EXPECT_EQ(t.g_byDiscardView, 1);
    // The own seat wins on it.
    ASSERT_TRUE(dispatch(server::operation(kSeatOfPos[0], OpWin)));
    EXPECT_EQ(t.g_iWinnerPos, 0);

    EXPECT_EQ(played(QStringLiteral("dapai.wav")).size(), 5);
    EXPECT_FALSE(platform.terminator.ended);
}

TEST_F(HandPlayTest, WatchingRoutesEveryFrameToTheOnlookerTwins) {
    client.shell.g_bOnlooker = -1;
    dealHand();
    table::Table& t = client.table;
    // The watched seat's tiles lie face down: the onlooker's deal, not the player's.
    const shell::MainForm& f = client.MainForm;
    const table::Player& own = t.Players[0];
    ASSERT_EQ(own.ConcealedCount, 14);
    const ui::Image& first = f.MJ_Image[own.Tiles[own.FirstConcealed].Image];
    EXPECT_NE(first.picture().resourceId(),
              rt::CIntText(client.shell.g_sPicTile[table::facePicture(table::kOwnHandView, 0x41)]));

    // A follow-the-dealer discard while watching: laid into its row, no bubble.
    ASSERT_TRUE(dispatch(server::discard(kSeatOfPos[1], 0x21, true)));
    EXPECT_EQ(t.g_iLastDiscard, 0x21);
    EXPECT_EQ(t.g_byDiscardView, 1);
    for (int i = 0; i <= 2; ++i) EXPECT_FALSE(f.tsSpeak[i].Visible()) << i;
    ASSERT_TRUE(dispatch(server::operation(kSeatOfPos[2], OpPung, 0x21, 0x21, 0x21)));
    EXPECT_TRUE(slotHolds(2, table::kSlotPung, 0x21));
    // The discard sound plays in both modes.
    EXPECT_EQ(played(QStringLiteral("dapai.wav")).size(), 1);
    // A watching client sends nothing of its own.
    EXPECT_EQ(client.shell.g_lSendWrite, client.shell.g_lSendRead);
    EXPECT_FALSE(platform.terminator.ended);
}

TEST_F(HandPlayTest, FollowTheDealerBubbleBesideTheDiscarder) {
    dealHand();
    const shell::MainForm& f = client.MainForm;
    const float s = client.shell.g_fScaleY;
    struct Place {
        int pos;
        double left, top;
    } places[] = {
        {1, 8 * client.shell.g_fScaleX, 280 * s},
        {2, f.Tou[2].Left() + 0.8 * f.Tou[2].Width(), f.Tou[2].Top() + f.Tou[2].Height() + 35 * s},
        {3, 936 * client.shell.g_fScaleX, 280 * s},
    };
    for (const Place& p : places) {
        client.MainForm.Speak[p.pos - 1].setVisible(true);
        client.shell.g_vBubbleTicks = 30;
        ASSERT_TRUE(dispatch(server::discard(kSeatOfPos[p.pos], 0x16, true)));
        const ui::Image& bubble = f.tsSpeak[p.pos - 1];
        EXPECT_TRUE(bubble.Visible()) << p.pos;
        EXPECT_DOUBLE_EQ(bubble.Left(), p.left) << p.pos;
        EXPECT_DOUBLE_EQ(bubble.Top(), p.top) << p.pos;
        EXPECT_EQ(bubble.picture().resourceId(), rt::CIntText(client.shell.g_sPicFollowBubble[p.pos - 1]));
        EXPECT_FALSE(f.Speak[p.pos - 1].Visible()) << p.pos;
        EXPECT_EQ(client.table.g_bBubbleShown, -1);
        EXPECT_EQ(client.table.g_iBubbleView, p.pos - 1);
        EXPECT_EQ(client.shell.g_vBubbleTicks, 0);
    }
    // The own follow-the-dealer discard and an ordinary one show no bubble.
    for (int i = 0; i <= 2; ++i) client.MainForm.tsSpeak[i].setVisible(false);
    client.table.g_bBubbleShown = 0;
    ASSERT_TRUE(dispatch(server::discard(kSeatOfPos[0], 0x16, true)));
    ASSERT_TRUE(dispatch(server::discard(kSeatOfPos[1], 0x16, false)));
    for (int i = 0; i <= 2; ++i) EXPECT_FALSE(f.tsSpeak[i].Visible()) << i;
    EXPECT_EQ(client.table.g_bBubbleShown, 0);
}

TEST_F(HandPlayTest, SoundOffPlaysNoDrawOrDiscardSound) {
    client.chat.g_bSoundOn = 0;
    dealHand();
    ASSERT_TRUE(dispatch(server::discard(kSeatOfPos[1], 0x21)));
    EXPECT_TRUE(played(QStringLiteral("qupai.wav")).isEmpty());
    EXPECT_TRUE(played(QStringLiteral("dapai.wav")).isEmpty());
    EXPECT_TRUE(platform.audio.log.filter(QStringLiteral("volume")).isEmpty());
}

TEST_F(HandPlayTest, DrawFrameStopsTheReadyCountdownAndKeepsTheLastDiscardWhenAsked) {
    dealHand();
    table::Table& t = client.table;
    struct Case {
        int byte16;
        rt::Integer flag;
    } cases[] = {{0, 0}, {2, 0}, {1, -1}};
    for (const Case& c : cases) {
        t.g_bDrawNoSettle = 0;
        client.shell.g_vReadyCountOn = true;
        protocol::CommandFrame draw = server::drawTile(kSeatOfPos[2], 0x44);
        draw[layout::kDrawNoSettle] = static_cast<rt::Byte>(c.byte16);
        ASSERT_TRUE(dispatch(draw));
        EXPECT_EQ(t.g_bDrawNoSettle, c.flag) << c.byte16;
        EXPECT_FALSE(client.shell.g_vReadyCountOn);
    }
    // A set flag stays through a later ordinary draw.
    ASSERT_TRUE(dispatch(server::drawTile(kSeatOfPos[3], 0x44)));
    EXPECT_EQ(t.g_bDrawNoSettle, -1);
}

TEST_F(HandPlayTest, DealFrameStartsTheCallAgainAndClosesItsDialog) {
    client.dispatch.g_iCallStep = 2;
    client.table.g_bDiscardClaimed = -1;
    client.input.tishi.get().Show();
    ASSERT_TRUE(client.input.tishi.isLoaded());
    ASSERT_TRUE(dispatch(server::roundSetup(kSeatOfPos[0], 1, 2, 0, 0)));
    ASSERT_TRUE(dispatch(server::handStart(kSeatOfPos[0], {1, 2, 3, 4})));
    ASSERT_TRUE(dispatch(server::dealFour(kSeatOfPos[1], {0x11, 0x12, 0x13, 0x14})));
    EXPECT_EQ(client.dispatch.g_iCallStep, 0);
    EXPECT_EQ(client.table.g_bDiscardClaimed, 0);
    EXPECT_FALSE(client.input.tishi.isLoaded());
    EXPECT_EQ(client.table.Players[1].ConcealedCount, 4);
    EXPECT_TRUE(platform.audio.log.contains(QStringLiteral("volume qupai.wav 0")));
}

TEST_F(HandPlayTest, CameraStopsAtTheHandStartAndRestartsWithEachDraw) {
    auto owned = std::make_unique<CountingCamera>();
    CountingCamera* camera = owned.get();
    client.video.ocumo1 = std::move(owned);
    client.video.g_bCameraOn = -1;
    dealHand();
    EXPECT_EQ(camera->stops, 1);
    EXPECT_EQ(camera->starts, 5); // the four single draws and the dealer's
    client.video.g_bCameraOn = 0;
    ASSERT_TRUE(dispatch(server::drawTile(kSeatOfPos[1], 0x44)));
    EXPECT_EQ(camera->starts, 5);
}

} // namespace

namespace {

rt::Integer valueOf(const protocol::CommandFrame& f, int i) {
    return static_cast<rt::Integer>(f[protocol::frame_offset::kValues + 2 * i] << 8 |
                                    f[protocol::frame_offset::kValues + 2 * i + 1]);
}

// A pung before the own first discard: the dealt hand holds the pair apart (and a wild
// tile when the round has one). Once the deal is complete the hand is sorted whatever
// the wild tile, so the pung names its tile and the server's confirmation lays it.
TEST_F(HandPlayTest, APungBeforeTheFirstOwnDiscardNamesItsTileAndIsLaid) {
    struct Case {
        const char* name;
        rt::Integer wild;
    } cases[] = {{"wild tile in the hand", 0x49}, {"no wild tile announced", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        client.shell.g_lSendRead = client.shell.g_lSendWrite;
        client.shell.g_bInGame = -1;
        // Position 1 deals; the own pair of 0x23 comes in the first and the third frame.
        const rt::Byte dealer = kSeatOfPos[1];
        ASSERT_TRUE(dispatch(server::roundSetup(dealer, 1, 2, c.wild, c.wild ? 0x48 : 0)));
        ASSERT_TRUE(dispatch(server::handStart(dealer, {1, 2, 3, 4})));
        const std::array<std::array<rt::Integer, 4>, 3> own = {
            {{0x23, 0x41, 0x81, 0x49}, {0x42, 0x82, 0x26, 0x15}, {0x43, 0x83, 0x23, 0x27}}};
        for (int round = 0; round < 3; ++round)
            for (int pos = 0; pos <= 3; ++pos) {
                const auto& four = own[static_cast<std::size_t>(round)];
                ASSERT_TRUE(dispatch(
                    server::dealFour(kSeatOfPos[pos], pos == 0 ? std::array<rt::Integer, 4>(four)
                                                               : std::array<rt::Integer, 4>{0x11, 0x12, 0x13, 0x14})));
            }
        for (int pos = 0; pos <= 3; ++pos) ASSERT_TRUE(dispatch(server::drawTile(kSeatOfPos[pos], 0x44)));
        const table::Player& me = client.table.Players[0];
        ASSERT_EQ(me.ConcealedCount, 13);
        // The dealt hand stands sorted in one row.
        for (int k = me.FirstConcealed; k < me.FirstConcealed + 12; ++k) {
            const rt::Integer a = me.Tiles[k].Tile, b = me.Tiles[k + 1].Tile;
            EXPECT_TRUE(table::suitOf(a) > table::suitOf(b) || (table::suitOf(a) == table::suitOf(b) && a <= b)) << k;
            EXPECT_DOUBLE_EQ(client.MainForm.MJ_Image[me.Tiles[k].Image].Left(),
                             me.HandX + k * client.table.g_iTileWidth[0])
                << k;
        }

        // The dealer draws and discards 0x23; the own seat is offered the pung.
        ASSERT_TRUE(dispatch(server::drawTile(dealer, 0x45)));
        ASSERT_TRUE(dispatch(server::discard(dealer, 0x23)));
        const rt::Integer discardImage = client.table.g_iLastDiscardImage;
        ASSERT_TRUE(dispatch(server::turnPrompt(kSeatOfPos[0], OpPung | OpPass, 15)));
        client.MainForm.Operation_Click(1);
        const std::vector<protocol::CommandFrame> sent = sentFrames();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0][protocol::frame_offset::kCmdLow], CmdOperation);
        const rt::Integer expected[4] = {OpPung, 0x2023, 0x2023, 0x2023};
        for (int i = 0; i < 4; ++i) EXPECT_EQ(valueOf(sent[0], i), expected[i]) << i;

        // The confirmation lays the meld: slots 1..3, the discard's picture the third.
        ASSERT_TRUE(dispatch(server::operation(kSeatOfPos[0], OpPung, 0x23, 0x23, 0x23)));
        EXPECT_EQ(me.ConcealedCount, 11);
        EXPECT_EQ(me.FirstConcealed, 7);
        EXPECT_EQ(me.Tiles[3].Image, discardImage);
        const double step = rt::CInt(45 * client.shell.g_fScaleX) - 2 * client.shell.g_fScaleX;
        for (int s = 1; s <= 3; ++s) {
            EXPECT_EQ(me.Tiles[s].State, table::kSlotPung) << s;
            const ui::Image& picture = client.MainForm.MJ_Image[me.Tiles[s].Image];
            EXPECT_TRUE(picture.Visible()) << s;
            EXPECT_DOUBLE_EQ(picture.Left(), me.HandX + (s + 1) * step) << s;
            EXPECT_EQ(picture.picture().resourceId(),
                      rt::CIntText(client.shell.g_sPicTile[table::facePicture(0, 0x23)]))
                << s;
        }
        for (int k = me.FirstConcealed; k < me.FirstConcealed + me.ConcealedCount; ++k)
            EXPECT_NE(me.Tiles[k].Tile, 0x23);
        EXPECT_FALSE(platform.terminator.ended);
    }
}

} // namespace
