// The continue request between hands (ready plaque, seat change, wealth multiple)
// and the next table's set-up, through the receive ring and the dispatcher.
#include "dispatch_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace dispatch;
using namespace protocol;
using dispatch_test::DispatchFixture;

class ContinueRequest : public DispatchFixture, public ::testing::Test {
protected:
    ContinueRequest() {
        client.dispatch.g_sShuffleCaption[0] = QStringLiteral("正在随机换座中..");
        client.shell.g_sAdPage = QStringLiteral("http://127.0.0.1/seat-change");
        shell::MainForm& f = client.MainForm;
        f.Imgwealth.Move(40, 600, 100, 60);
        f.ImgShuffle.Move(0, 0, 300, 40);
    }
    bool ask(rt::Byte byte11, bool showNow, std::uint32_t wealth = 0) {
        server::ContinueFields fields;
        fields.byte11 = byte11;
        fields.showShuffle = showNow;
        fields.wealth = wealth;
        return dispatch(server::continueRequest(ContinueAsk, fields));
    }
    bool nextTable(rt::Byte dealer, rt::Long reconnectId = 0) {
        server::ContinueFields fields;
        fields.seatBits = dealer;
        fields.reconnectId = reconnectId;
        return dispatch(server::continueRequest(ContinueNextTable, fields));
    }
};

// Which flags the continue request sets, whether it lays out and shows the seat
// change and whether it takes the wealth multiple, by freshness, watching, byte 11
// and value(2).
TEST_F(ContinueRequest, FreshTableFlagsAndSeatChange) {
    struct Case {
        bool fresh, watching;
        rt::Byte byte11;
        bool showNow;
        rt::Integer seatShuffle, pending, shuffleOn;
        bool moved, shown;
    } cases[] = {
        {true, false, 1, true, -1, -1, -1, true, true},  {true, false, 0, false, 0, -1, 0, true, false},
        {true, false, 1, false, -1, -1, 0, true, false}, {true, true, 1, true, 0, 0, 0, false, false},
        {true, true, 0, false, 0, 0, 0, false, false},   {false, false, 1, true, 0, 0, 0, false, false},
    };
    shell::MainForm& f = client.MainForm;
    Client& cl = client;
    for (const Case& c : cases) {
        f.Time_Img.Move(1, 1);
        for (ui::Control* shown : std::initializer_list<ui::Control*>{&f.ImgShuffle, &f.LblShuffle, &f.WebBrowser2})
            shown->setVisible(false);
        f.TimerShuffle.setEnabled(false);
        cl.dispatch.g_bSeatShuffle = 0;
        cl.dispatch.g_bShufflePending = 0;
        cl.dispatch.g_bShuffleOn = 0;
        cl.table.g_bTableFresh = c.fresh ? -1 : 0;
        cl.shell.g_bOnlooker = c.watching ? -1 : 0;
        cl.dispatch.g_bHandRunning = -1;
        cl.dispatch.g_lWealthMultiple = 5;
        ASSERT_TRUE(ask(c.byte11, c.showNow, 120));

        const QString at = QStringLiteral("fresh %1 watching %2 byte11 %3 now %4")
                               .arg(c.fresh)
                               .arg(c.watching)
                               .arg(c.byte11)
                               .arg(c.showNow);
        EXPECT_EQ(cl.table.g_bTableFresh, 0) << at.toStdString();
        EXPECT_EQ(cl.dispatch.g_bHandRunning, c.fresh ? 0 : -1) << at.toStdString();
        EXPECT_EQ(cl.dispatch.g_bSeatShuffle, c.seatShuffle) << at.toStdString();
        EXPECT_EQ(cl.dispatch.g_bShufflePending, c.pending) << at.toStdString();
        EXPECT_EQ(cl.dispatch.g_bShuffleOn, c.shuffleOn) << at.toStdString();
        EXPECT_EQ(f.Time_Img.Left() == 40 && f.Time_Img.Top() == 800, c.moved) << at.toStdString();
        EXPECT_EQ(f.ImgShuffle.Visible(), c.shown) << at.toStdString();
        EXPECT_EQ(f.LblShuffle.Visible(), c.shown) << at.toStdString();
        EXPECT_EQ(f.WebBrowser2.Visible(), c.shown) << at.toStdString();
        EXPECT_EQ(f.TimerShuffle.Enabled(), c.shown) << at.toStdString();
        // Only a message that does not start the seat change takes the multiple, watching or not.
        EXPECT_EQ(cl.dispatch.g_lWealthMultiple, c.showNow ? 5 : 120) << at.toStdString();
        if (c.moved) {
            EXPECT_EQ(f.Number.Left(), 88);
            EXPECT_EQ(f.Number.Top(), 805);
            EXPECT_EQ(f.ImgShuffle.Left(), 136);
            EXPECT_EQ(f.ImgShuffle.Top(), 520);
            EXPECT_EQ(f.LblShuffle.Top(), 526);
            EXPECT_EQ(f.WebBrowser2.Top(), 560);
            EXPECT_EQ(f.WebBrowser2.Height(), 80);
            EXPECT_EQ(f.WebBrowser2.Width(), 300);
        }
        if (c.shown) {
            EXPECT_EQ(f.TimerShuffle.Interval(), 300);
            EXPECT_EQ(f.LblShuffle.Caption(), QStringLiteral("正在随机换座中.."));
            EXPECT_EQ(f.WebBrowser2.LocationURL(), QStringLiteral("http://127.0.0.1/seat-change"));
            EXPECT_EQ(cl.dispatch.g_iShuffleStep, 0);
        }
    }
}

// The wealth plaque: its caption, font size and place by the multiple and the
// screen; a table without a multiple hides it; a message that starts the seat
// change leaves it alone.
TEST_F(ContinueRequest, WealthPlaque) {
    struct Case {
        float scale;
        std::uint32_t wealth;
        double fontSize, left, top;
    } cases[] = {
        {1.0f, 99, 18, 56, 616},
        {1.0f, 100, 13, 52, 622},
        {1.0f, 0, 18, 56, 616},
        {1.0f, 2147483647, 13, 52, 622},
        {0.78125f, 99, 18, 56 * 0.78125 + 8, 620 * 0.78125},
        {0.78125f, 100, 13, 52 * 0.78125 + 10, 619 * 0.78125},
    };
    shell::MainForm& f = client.MainForm;
    for (const Case& c : cases) {
        client.shell.g_fScaleX = c.scale;
        client.shell.g_fScaleY = c.scale;
        client.dispatch.g_lWealthMultiple = 5;
        f.Imgwealth.setVisible(false);
        ASSERT_TRUE(ask(0, false, c.wealth));
        EXPECT_EQ(client.dispatch.g_lWealthMultiple, static_cast<rt::Long>(c.wealth));
        EXPECT_EQ(f.lbwealth.Caption(), QString::number(c.wealth));
        EXPECT_EQ(f.lbwealth.font().size, c.fontSize) << c.wealth;
        EXPECT_FLOAT_EQ(f.lbwealth.Left(), c.left) << c.scale << " " << c.wealth;
        EXPECT_FLOAT_EQ(f.lbwealth.Top(), c.top) << c.scale << " " << c.wealth;
        EXPECT_TRUE(f.Imgwealth.Visible());
        EXPECT_TRUE(f.lbwealth.Visible());
    }

    // A multiple of 0 (left by the last message) hides the plaque whatever the bytes say.
    ASSERT_TRUE(ask(0, false, 0));
    ASSERT_TRUE(ask(0, false, 500));
    EXPECT_EQ(client.dispatch.g_lWealthMultiple, 0);
    EXPECT_FALSE(f.Imgwealth.Visible());
    EXPECT_FALSE(f.lbwealth.Visible());

    // Starting the seat change keeps the multiple, at a fresh table or not.
    client.dispatch.g_lWealthMultiple = 7;
    ASSERT_TRUE(ask(0, true, 900));
    EXPECT_EQ(client.dispatch.g_lWealthMultiple, 7);
}

TEST_F(ContinueRequest, MultipleBeyondALongTakesTheErrorPath) {
    client.dispatch.g_lWealthMultiple = 5;
    client.table.g_bTableFresh = -1;
    EXPECT_FALSE(ask(1, false, 0x80000000u));
    EXPECT_TRUE(platform.terminator.ended);
    EXPECT_TRUE(lobbyRestored());
    // The layout before the multiple was done.
    EXPECT_EQ(client.dispatch.g_bShufflePending, -1);
}

// After a continue request at a table that changes seats, the ready countdown
// of a drawn hand starts the seat change when it runs out.
TEST_F(ContinueRequest, ReadyCountdownStartsThePendingSeatChange) {
    client.shell.g_bInGame = -1;
    platform.gameSocket.state = platform::TcpSocket::Connected;
    client.table.g_bTableFresh = -1;
    client.dispatch.g_lWealthMultiple = 3;
    ASSERT_TRUE(ask(1, false, 250));
    EXPECT_EQ(client.MainForm.lbwealth.Caption(), QStringLiteral("250"));
    client.results.StartReadyCountdown();
    client.MainForm.TimerBong.setEnabled(true);
    for (int tick = 0; tick < 16 * 20 && !client.MainForm.LblShuffle.Visible(); ++tick) platform.timers.advance(50);
    EXPECT_TRUE(client.MainForm.LblShuffle.Visible());
    EXPECT_EQ(client.MainForm.LblShuffle.Caption(), QStringLiteral("正在随机换座中.."));
    EXPECT_EQ(client.dispatch.g_bShuffleOn, -1);
    EXPECT_EQ(client.dispatch.g_bShufflePending, 0);
}

TEST_F(ContinueRequest, NextTableDealerWindAndReconnectId) {
    struct Case {
        rt::Byte dealer;
        QString wind;
        int dealerPos; // -1: no record holds the seat bit
    } cases[] = {
        // Own seat bit 4; positions 1..3 hold 2, 1, 8.
        {1, QStringLiteral("北"), 2}, {2, QStringLiteral("西"), 1},  {4, QStringLiteral("南"), 0},
        {8, QStringLiteral("东"), 3}, {0, QStringLiteral("北"), -1},
    };
    for (const Case& c : cases) {
        for (table::Player& p : client.table.Players) p.IsDealer = 0;
        client.MainForm.ImgShuffle.setVisible(true);
        client.MainForm.LblShuffle.setVisible(true);
        client.MainForm.WebBrowser2.setVisible(true);
        client.table.g_bTableFresh = 0;
        ASSERT_TRUE(nextTable(c.dealer, static_cast<rt::Long>(0x89ABCDEFu)));
        EXPECT_EQ(client.MainForm.Zhuang.Caption(), c.wind);
        for (int p = 0; p < 4; ++p) EXPECT_EQ(client.table.Players[p].IsDealer, p == c.dealerPos ? -1 : 0) << p;
        // An id with its top bit set is kept bit for bit.
        EXPECT_EQ(static_cast<std::uint32_t>(client.shell.g_lReconnectId), 0x89ABCDEFu);
        EXPECT_FALSE(client.MainForm.ImgShuffle.Visible());
        EXPECT_FALSE(client.MainForm.LblShuffle.Visible());
        EXPECT_FALSE(client.MainForm.WebBrowser2.Visible());
        EXPECT_EQ(client.table.g_bTableFresh, -1);
    }
}

// A minimised window comes back for the next table and the lobby goes down,
// unless the boss key hid it. The main window is started as the program does.
TEST(ContinueNextTable, RestoresTheWindowUnlessInBossMode) {
    fakes::FakePlatform platform;
    const QString title = QStringLiteral("雀友大厅一号桌");
    platform.lobby.windows.insert(title);
    Client client(platform.services());
    client.shell.Command = QStringLiteral("ann$token$127.0.0.1$2000$") + title + QStringLiteral("$3$");
    shell::MainForm& f = client.MainForm;
    f.Show();
    ASSERT_FALSE(platform.terminator.ended);
    shell::Shell& s = client.shell;
    s.g_sLobbyTitle = title;
    for (const bool boss : {false, true}) {
        platform.lobby.calls.clear();
        f.setWindowState(1);
        s.g_bBossMode = boss ? -1 : 0;
        const int focus = f.focusRequests();
        server::ContinueFields fields;
        fields.seatBits = 4;
        s.AppendToReceiveRing(frameBytes(server::continueRequest(ContinueNextTable, fields)));
        s.ReceiveFrame(s.ReceiveRing);
        client.dispatch.DispatchCommand(s.info);
        EXPECT_EQ(f.WindowState(), boss ? 1 : 0);
        EXPECT_EQ(f.focusRequests(), focus + (boss ? 0 : 1));
        bool minimised = false;
        for (const auto& call : platform.lobby.calls)
            if (call.kind == fakes::FakeLobbyLink::Call::Minimize) minimised = true;
        EXPECT_EQ(minimised, !boss);
    }
}

} // namespace
