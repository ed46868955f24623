// Two clients at one table on real UDP sockets against the video server on a
// loopback address of the test's own at port 8888. The library's capture
// belongs to its thread (only the newest capture of a thread raises frames, as
// one program has one camera), so bob's client runs on a thread of its own, with
// its own platform, virtual clock and event loop. Each side's camera is the
// moving test pattern; each shows the other's in its pane, directly and through
// the relay; the hand's end logs both out and the next hand logs them in again.
#include "client/client.h"
#include "ocumo/frame_sources.h"
#include "servers/video_server.h"
#include "support/fakes.h"
#include "support/laid_out_table.h"
#include "support/screen.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace {

// One client seated with the other player at position 1.
struct Seat {
    Seat(const QString& own, const QString& other, const QString& host) {
        support::layOutTable(client);
        client.shell.g_bVideoOn = -1;
        client.shell.g_sServerHost = host;
        client.table.Players[0].Name = own;
        client.table.Players[1].Name = other;
    }
    // What the deal frames start: camera, login, the own pane.
    void deal() {
        video::VideoChat& v = client.video;
        v.StartLocalCamera();
        v.LoginVideoServer();
        v.SetLocalVideo(v.g_bCameraOn, 0);
    }
    bool ready() const { return client.video.g_bVideoReady == -1; }
    bool showsPeer() const {
        const video::DisplayHost& pane = client.MainForm.vshow1[1];
        return pane.Visible() && !pane.picture().isNull();
    }
    // The own pane and the remote pane side by side.
    QImage panes() const {
        QImage shot(2 * 170, 130, QImage::Format_RGB32);
        shot.fill(Qt::darkGray);
        QPainter painter(&shot);
        painter.drawImage(QPoint(5, 5), client.MainForm.ocumo1.picture().image());
        painter.drawImage(QPoint(175, 5), client.MainForm.vshow1[1].picture().image());
        return shot;
    }
    // Lets datagrams arrive, then moves the clock on by 50 ms.
    void step() {
        for (int k = 0; k < 3; ++k) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
            QThread::usleep(100);
        }
        platform.timers.advance(50);
    }

    fakes::FakePlatform platform;
    Client client{platform.services()};
};

// The steps the test asks of the other thread's seat, and what it reports.
enum class Ask { Nothing, Deal, Connect, Stop, End };

class VideoLink : public testing::TestWithParam<bool> {
protected:
    VideoLink() { qputenv(OcumoShow::kCameraVariable, OcumoShow::kTestPatternName); }
    ~VideoLink() override {
        ask = Ask::End;
        if (other) other->wait();
        qunsetenv(OcumoShow::kCameraVariable);
    }

    // Bob's thread: carries out what is asked and reports his state after each step.
    void runBob() {
        Seat bob(QStringLiteral("bob"), QStringLiteral("alice"), host);
        for (int i = 0; i < 100000 && ask != Ask::End; ++i) {
            const Ask now = ask.exchange(Ask::Nothing);
            if (now == Ask::Deal) bob.deal();
            if (now == Ask::Connect) bob.client.video.ConnectVideoPeers();
            if (now == Ask::Stop) bob.client.video.StopVideoChat();
            bob.step();
            bobReady = bob.ready();
            bobShows = bob.showsPeer();
            bobPanesUp = bob.client.MainForm.vshow1[1].Visible();
            if (bobShows) {
                std::lock_guard<std::mutex> lock(shotMutex);
                bobShot = bob.panes();
            }
        }
    }

    // Steps alice (and the server, on this thread) until pred() holds, maxSteps
    // pass or 60 s of real time pass.
    bool pump(Seat& alice, const std::function<bool()>& pred, int maxSteps) {
        QElapsedTimer real;
        real.start();
        for (int i = 0; i < maxSteps && real.elapsed() < 60000; ++i) {
            if (pred()) return true;
            alice.step();
        }
        return pred();
    }

    // An address of this test's own, so that parallel runs do not share port 8888.
    const QString host =
        QStringLiteral("127.0.%1.%2").arg(1 + QCoreApplication::applicationPid() % 200).arg(GetParam() ? 21 : 11);
    loopback::VideoServer server;
    std::atomic<Ask> ask{Ask::Nothing};
    std::atomic<bool> bobReady{false}, bobShows{false}, bobPanesUp{false};
    std::mutex shotMutex;
    QImage bobShot;
    std::unique_ptr<QThread> other;
};

TEST_P(VideoLink, EachSideSeesTheOthersCameraAndTheNextHandLogsInAgain) {
    const bool relayOnly = GetParam();
    server.setRelayOnly(relayOnly);
    ASSERT_TRUE(server.listen(shell::Shell::kVideoServerPort, QHostAddress(host))) << host.toStdString();
    Seat alice(QStringLiteral("alice"), QStringLiteral("bob"), host);
    other.reset(QThread::create([this] { runBob(); }));
    other->start();

    for (int hand = 0; hand < 2; ++hand) {
        SCOPED_TRACE(hand);
        alice.deal();
        ask = Ask::Deal;
        ASSERT_EQ(alice.client.video.g_bCameraOn, -1);
        ASSERT_TRUE(pump(
            alice, [&] { return server.users().size() == 2 && alice.ready() && bobReady; }, 400))
            << "both logged in: server " << server.users().size() << " alice " << alice.ready() << " bob " << bobReady;
        alice.client.video.ConnectVideoPeers();
        ask = Ask::Connect;
        ASSERT_TRUE(pump(
            alice, [&] { return alice.showsPeer() && bobShows; }, 2000))
            << "alice's slot 1 in state " << alice.client.MainForm.P2PSocket1->state(1);
        if (relayOnly)
            EXPECT_GT(server.relayed(), 0);
        else
            EXPECT_EQ(server.relayed(), 0);

        if (hand == 0) {
            // Alice's panes above bob's: each remote pane shows the other's camera.
            QImage shot(2 * 170, 2 * 130, QImage::Format_RGB32);
            QPainter painter(&shot);
            painter.drawImage(0, 0, alice.panes());
            {
                std::lock_guard<std::mutex> lock(shotMutex);
                painter.drawImage(0, 130, bobShot);
            }
            painter.end();
            support::saveScreenshot(shot, relayOnly ? QStringLiteral("video_link_relayed.png")
                                                    : QStringLiteral("video_link_direct.png"));
        }

        // The hand ends: panes down, links quit, both logged out.
        alice.client.video.StopVideoChat();
        ask = Ask::Stop;
        EXPECT_FALSE(alice.client.MainForm.vshow1[1].Visible());
        EXPECT_FALSE(alice.client.MainForm.ocumo1.Visible());
        ASSERT_TRUE(pump(
            alice, [&] { return server.users().empty() && !bobPanesUp; }, 200))
            << "both logged out";
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, VideoLink, testing::Values(false, true), [](const testing::TestParamInfo<bool>& info) {
    return std::string(info.param ? "RelayOnly" : "Direct");
});

} // namespace
