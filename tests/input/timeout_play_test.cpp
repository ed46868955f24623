// The turn time-out on virtual time: the scheduler's countdown runs out and the
// client plays for the player — the dealer's call answered, the pass, and on the
// own turn the discard of the last concealed tile — with the time-out count and
// the boss key at its limit.
#include "local_play_fixture.h"
#include "table/table.h"

namespace {

using namespace inputtest;

constexpr int kTickMs = 50;
const QString kTitle = QStringLiteral("Wexo山庄");
const std::initializer_list<rt::Integer> kFull = {0x81, 0x82, 0x83, 0x41, 0x42, 0x43, 0x21,
                                                  0x22, 0x23, 0x24, 0x25, 0x26, 0x16, 0x29};
const std::initializer_list<rt::Integer> kThirteen = {0x81, 0x82, 0x83, 0x41, 0x42, 0x43, 0x21,
                                                      0x22, 0x23, 0x24, 0x25, 0x16, 0x16};

class TimeoutPlay : public LocalPlayFixture, public ::testing::Test {
protected:
    TimeoutPlay() {
        platform.lobby.windows.insert(kTitle);
        s.g_sLobbyTitle = kTitle;
        platform.gameSocket.state = platform::TcpSocket::Connected;
        form.TimerBong.setEnabled(true);
    }
    void seconds(int n) { platform.timers.advance(static_cast<std::int64_t>(n) * 20 * kTickMs); }
    // The frames that left through the socket, in order.
    std::vector<Frame> sent() const {
        std::vector<Frame> out;
        const QByteArray& b = platform.gameSocket.sent;
        for (qsizetype at = 0; at + 272 <= b.size(); at += 272) {
            const auto byte = [&](qsizetype i) { return static_cast<int>(static_cast<unsigned char>(b[at + i])); };
            Frame f{byte(3), byte(6), {}};
            for (int i = 0; i < 4; ++i) f.v[i] = static_cast<rt::Integer>((byte(8 + 2 * i) << 8) | byte(9 + 2 * i));
            out.push_back(f);
        }
        return out;
    }
    // The countdown one second from its end.
    void almostOut() { s.g_iCountdown = 1; }
};

const Frame kCall = {protocol::CmdDealerCall, kOwnSeat, {0, 5, 0, 5}};

// The scenarios: what goes out, in order, and whether the last tile left the hand.
TEST_F(TimeoutPlay, TheTimeOutPlaysThePassAndOnTheOwnTurnTheLastTile) {
    const struct {
        const char* name;
        std::initializer_list<rt::Integer> hand;
        rt::Integer mask;
        bool callOpen, alreadySent, watching;
        std::vector<Frame> frames;
    } cases[] = {
        {"own turn, full hand", kFull, 0, false, false, false, {pass(), discard(0x29)}},
        {"claim offer on another seat's discard",
         kThirteen,
         protocol::OpPass | protocol::OpPung,
         false,
         false,
         false,
         {pass()}},
        {"dealer's call open", kFull, 0, true, false, false, {kCall, pass(), discard(0x29)}},
        {"passed before on the own turn",
         kFull,
         protocol::OpPass | protocol::OpWin,
         false,
         true,
         false,
         {discard(0x29)}},
        {"watching", kFull, 0, true, false, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform.gameSocket.sent.clear();
        clearQueue();
        hand(c.hand);
        prompt(c.mask);
        for (int k = 0; k <= 1; ++k) form.Gang[k].setVisible(true);
        s.g_bOnlooker = c.watching ? -1 : 0;
        in.g_bCallOpen = c.callOpen ? -1 : 0;
        client.dispatch.g_bOperationSent = c.alreadySent ? -1 : 0;
        in.g_iTimeoutCount = 0;
        almostOut();
        seconds(2);
        // All of it was queued in the time-out's tick.
        EXPECT_EQ(queued(), c.frames);
        seconds(1);
        EXPECT_EQ(sent(), c.frames);

        EXPECT_EQ(in.g_iActionState, 3);
        EXPECT_EQ(in.g_bCallOpen, 0);
        EXPECT_FALSE(s.g_vTurnCountOn);
        EXPECT_FALSE(form.Time_Img.Visible());
        for (int i = 0; i <= 4; ++i) {
            EXPECT_FALSE(form.Operation[i].Visible()) << i;
            EXPECT_FALSE(form.Operation[i].Enabled()) << i;
        }
        EXPECT_FALSE(form.Gang[0].Visible());
        const table::Player& own = t.Players[0];
        const bool discarded = !c.frames.empty() && c.frames.back().cmd == protocol::CmdDiscard;
        EXPECT_EQ(own.ConcealedCount, static_cast<rt::Integer>(c.hand.size() - (discarded ? 1 : 0)));
        if (discarded) {
            // The last slot's picture, measured from its hand size into the middle.
            const ui::Image& tile = form.MJ_Image[53];
            EXPECT_EQ(t.g_iLastDiscardImage, 53);
            EXPECT_EQ(tile.Left(), (form.Pic1.Width() / 15 - 48) / 2);
            EXPECT_EQ(tile.Top(), (form.Pic1.Height() / 15 - 78) / 2);
            EXPECT_EQ(tile.Width(), 36);
            EXPECT_EQ(tile.Height(), 50);
            EXPECT_EQ(tile.picture().resourceId(), 201 + table::facePicture(0, 0x29));
            EXPECT_EQ(client.dispatch.g_bClaimPrompt, 0);
        } else {
            EXPECT_EQ(form.MJ_Image[40 + own.ConcealedCount - 1].Top(), own.HandY);
        }
        s.g_bOnlooker = 0;
    }
}

// Time-outs in a row count up to the auto-hide limit, which presses the boss key for
// the player; the move is played all the same. While the boss key hides the table the
// time-outs are not counted.
TEST_F(TimeoutPlay, TheTimeOutCountReachesTheLimitAndBossModeStopsCounting) {
    s.g_iAutoHideLimit = 2;
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        clearQueue();
        hand(kFull);
        prompt(0);
        almostOut();
        seconds(2);
        EXPECT_EQ(queued(), (std::vector<Frame>{pass(), discard(0x29)}));
        EXPECT_EQ(in.g_iTimeoutCount, std::min(round, 2));
        EXPECT_EQ(s.g_bBossMode, round >= 2 ? -1 : 0);
        EXPECT_EQ(form.WindowState(), round >= 2 ? 1 : 0);
    }
}

} // namespace
