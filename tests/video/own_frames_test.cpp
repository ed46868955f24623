// The own camera's frames over the client's real transport (MainForm.P2PSocket1)
// to the transports of two players at the table, through a loopback video server
// of the test's own. The camera's event is raised by the test, frame after frame,
// so that a slot's count goes round without waiting for the camera's pace.
#include "client/client.h"
#include "ocumo/jpeg_memory.h"
#include "ocumo/p2p_socket_control.h"
#include "servers/video_server.h"
#include "support/fakes.h"
#include "support/laid_out_table.h"
#include "video/zoom_window.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// A player's transport, with the frames it joined.
struct Peer {
    Peer(ocumo::VirtualTimerDriver& timers, quint16 serverPort, QString name) : id(std::move(name)) {
        socket = std::make_unique<ocumo::P2PSocketControl>(
            ocumo::P2PSocketControl::Environment{&timers, [](const QString&) {}, {}});
        socket->setServerHost(QStringLiteral("127.0.0.1"));
        socket->setServerPort(serverPort);
        socket->setUserCount(3);
        socket->DataArrival = [this](rt::Integer, QByteArray& d) { frames.push_back(d); };
        socket->Login(id);
    }
    QString id;
    std::unique_ptr<ocumo::P2PSocketControl> socket;
    std::vector<QByteArray> frames;
};

// A small picture of one grey as the camera raises it: JPEG bytes and a zero.
QByteArray jpegFrame(int grey) {
    const int stride = 3 * 16;
    const std::vector<std::uint8_t> rows(static_cast<std::size_t>(stride) * 12, static_cast<std::uint8_t>(grey));
    std::uint8_t buffer[4096];
    long length = sizeof buffer;
    EXPECT_TRUE(OcumoShow::SaveJPGRowsToPtr(rows.data(), 16, 12, stride, true, buffer, length, 60));
    QByteArray frame(reinterpret_cast<const char*>(buffer), static_cast<qsizetype>(length));
    frame.append('\0');
    return frame;
}

class OwnFrames : public testing::Test {
protected:
    OwnFrames() {
        support::layOutTable(client);
        client.shell.g_bVideoOn = -1;
        const char* names[3] = {"me", "bob", "cat"};
        for (int i = 0; i < 3; ++i) client.table.Players[i].Name = QString::fromLatin1(names[i]);
    }

    // Lets datagrams arrive; moves both clocks on by `ms`.
    void step(int ms) {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
            QThread::usleep(100);
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        platform.timers.advance(ms);
        peerTimers.advance(ms);
    }
    bool pump(const std::function<bool()>& pred, int maxSteps) {
        QElapsedTimer real;
        real.start();
        for (int i = 0; i < maxSteps && real.elapsed() < 20000; ++i) {
            if (pred()) return true;
            step(200);
        }
        return pred();
    }
    // Slot `slot` of the own transport linked both ways to `peer`.
    void link(rt::Integer slot, Peer& peer) {
        video.P2PSocket1->Connect(slot, peer.id);
        ASSERT_TRUE(pump([&] { return video.P2PSocket1->state(slot) == 15 && peer.socket->state(1) == 15; }, 20))
            << peer.id.toStdString();
    }
    // The camera raises a frame, as the capture control does.
    void cameraFrame(QByteArray frame) { form.ocumo1->Frame(frame); }
    bool ownWindowShows() {
        video::ZoomWindowForm* window = video.ZoomWindow(0).peek();
        return window && !window->vshow1.picture().isNull();
    }

    fakes::FakePlatform platform;
    Client client{platform.services()};
    video::VideoChat& video = client.video;
    shell::MainForm& form = client.MainForm;
    ocumo::VirtualTimerDriver peerTimers;
    loopback::VideoServer server;
};

// Bob's slot carries 32,770 frames: its count goes round after 32,767 and goes
// on. Cat, linked on the slot beside it near the end, and the own zoom window get
// every frame too, past the point where bob's count went round.
TEST_F(OwnFrames, ASlotsCountGoesRoundAndNoSlotOrTheZoomWindowStops) {
    ASSERT_TRUE(server.listen());
    video.P2PSocket1->setServerHost(QStringLiteral("127.0.0.1"));
    video.P2PSocket1->setServerPort(server.port());
    video.P2PSocket1->setUserCount(3);
    video.ocumo1->Init();
    video.P2PSocket1->Login(QStringLiteral("me"));
    Peer bob(peerTimers, server.port(), QStringLiteral("bob"));
    Peer cat(peerTimers, server.port(), QStringLiteral("cat"));
    ASSERT_TRUE(pump([&] { return server.users().size() == 3; }, 10));
    link(1, bob);

    constexpr int kFrames = 32770;
    constexpr int kCatFrom = 32700;
    constexpr int kWindowFrom = 32760;
    for (int n = 1; n <= kFrames; ++n) {
        if (n == kCatFrom) link(2, cat);
        if (n == kWindowFrom) {
            video.ToggleZoomWindow(0);
            ASSERT_TRUE(video.ZoomWindowVisible(0));
        }
        if (n == 32768) video.ZoomWindow(0).peek()->vshow1->Clear();
        cameraFrame(n < kCatFrom ? QByteArray::number(n) : jpegFrame(n % 256));
        // The peers read their sockets now and then, as their event loops would.
        if (n % 64 == 0 || n > kWindowFrom) step(0);
    }
    const QByteArray last = jpegFrame(kFrames % 256);
    ASSERT_TRUE(pump([&] { return !bob.frames.empty() && bob.frames.back() == last; }, 5))
        << "bob's last frame: " << bob.frames.back().left(8).toHex().toStdString();
    ASSERT_TRUE(pump([&] { return !cat.frames.empty() && cat.frames.back() == last; }, 5))
        << "cat joined " << cat.frames.size() << " frames";
    EXPECT_GE(cat.frames.size(), static_cast<std::size_t>(kFrames - kCatFrom));
    EXPECT_TRUE(ownWindowShows()) << "the own zoom window showed no frame after bob's 32,767th";
}

} // namespace
