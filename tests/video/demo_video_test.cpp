// The demo table on video: the real client seated with the three computer
// players, a video server on a loopback address of the test's own at port 8888
// and the computer players logged in to it beside the table. From the hand's
// first discard on, each remote pane shows its computer player's moving picture,
// directly and through the relay, and the server relays nothing in a name other
// than its sender's. The hand's end takes the panes down and the next hand
// brings them back.
#include "ocumo/frame_sources.h"
#include "servers/demo_table.h"
#include "servers/demo_video_players.h"
#include "servers/video_server.h"
#include "support/loopback_client.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class DemoVideo : public testing::TestWithParam<bool> {
protected:
    DemoVideo() { qputenv(OcumoShow::kCameraVariable, OcumoShow::kTestPatternName); }
    ~DemoVideo() override { qunsetenv(OcumoShow::kCameraVariable); }

    static support::LoopbackClient::Options options(const QString& host) {
        support::LoopbackClient::Options o;
        o.host = host;
        o.realLimitMs = 60000;
        o.video = true;
        return o;
    }
    bool paneShows(int k) const {
        const video::DisplayHost& pane = demo.client->MainForm.vshow1[k];
        return pane.Visible() && !pane.picture().isNull();
    }

    // An address of this test's own, so that parallel runs do not share port 8888.
    const QString host =
        QStringLiteral("127.0.%1.%2").arg(1 + QCoreApplication::applicationPid() % 200).arg(GetParam() ? 41 : 31);
    loopback::VideoServer server;
    support::LoopbackClient demo{options(host)};
};

TEST_P(DemoVideo, TheComputerPlayersAppearInTheRemotePanes) {
    const bool relayOnly = GetParam();
    server.setRelayOnly(relayOnly);
    ASSERT_TRUE(server.listen(shell::Shell::kVideoServerPort, QHostAddress(host))) << host.toStdString();
    loopback::DemoVideoPlayers players(host, shell::Shell::kVideoServerPort, demotable::computerAccounts());
    QStringList linkLines;
    players.log = [&](const QString& line) { linkLines << line; };

    demotable::DemoOptions table;
    table.seed = 7;
    table.firstDealer = 1; // a computer player deals and discards first
    table.turnSeconds = 1; // the client plays by itself: every prompt runs out
    ASSERT_NO_FATAL_FAILURE(demo.startDemo(table, true));
    ASSERT_EQ(demo.client->shell.g_bVideoOn, -1);
    ASSERT_NO_FATAL_FAILURE(demo.readyAtDemo());

    ASSERT_TRUE(demo.tickUntil([&] { return paneShows(1) && paneShows(2) && paneShows(3); }, 2000))
        << "logged in: " << server.users().size() << ", panes " << paneShows(1) << paneShows(2) << paneShows(3);
    EXPECT_EQ(players.loggedIn(), 3);
    EXPECT_EQ(demo.client->video.g_bCameraOn, -1);
    if (relayOnly)
        EXPECT_GT(server.relayed(), 0);
    else
        EXPECT_EQ(server.relayed(), 0);
    EXPECT_EQ(server.refused(), 0);
    // Each computer player says that it linked to the client, and which way, on
    // either path.
    for (const QString& account : demotable::computerAccounts()) {
        const QString line = QStringLiteral("video: %1 linked to ").arg(account);
        const auto it =
            std::find_if(linkLines.begin(), linkLines.end(), [&](const QString& l) { return l.startsWith(line); });
        ASSERT_NE(it, linkLines.end()) << account.toStdString() << " in " << linkLines.join(u'\n').toStdString();
        EXPECT_TRUE(
            it->endsWith(relayOnly ? QStringLiteral("(through the server's relay)") : QStringLiteral("(directly)")))
            << it->toStdString();
    }

    // The pictures move: a later frame differs from the first one shown.
    const QImage first = demo.client->MainForm.vshow1[1].picture().image();
    ASSERT_TRUE(demo.tickUntil([&] { return demo.client->MainForm.vshow1[1].picture().image() != first; }, 400));
    demo.save(relayOnly ? QStringLiteral("demo_video_relayed.png") : QStringLiteral("demo_video_direct.png"));

    // The hand ends: the panes go and the client logs out; the computer players stay.
    ASSERT_TRUE(demo.tickUntil([&] { return demo.table->handsPlayed() == 1; }, 20000));
    ASSERT_TRUE(demo.tickUntil([&] { return server.users().size() == 3; }, 200));
    EXPECT_FALSE(paneShows(1) || paneShows(2) || paneShows(3));
    // The next hand logs in and links again, and the pictures come back.
    ASSERT_TRUE(demo.tickUntil([&] { return paneShows(1) && paneShows(2) && paneShows(3); }, 4000))
        << "logged in: " << server.users().size() << ", panes " << paneShows(1) << paneShows(2) << paneShows(3);
    EXPECT_EQ(demo.table->handsPlayed(), 1);
    EXPECT_EQ(server.refused(), 0);
    EXPECT_TRUE(demo.errorLines.empty()) << demo.errorLines.front().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Modes, DemoVideo, testing::Values(false, true), [](const testing::TestParamInfo<bool>& info) {
    return std::string(info.param ? "RelayOnly" : "Direct");
});

} // namespace
