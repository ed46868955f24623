// Two real clients on video. Alice is the client in the test process (her own
// start-up, socket, scheduler and dispatcher; her clock kept in step with real
// time); bob is a second real orvane program with his own program folder,
// runtime folder and account, on a virtual X display of the test's own. Each
// plays at a scripted game server on one loopback address of the test's own, and
// the video server listens there at port 8888; both cameras are the moving test
// pattern. From the hand's first discard on, each remote pane shows the other's
// moving picture, linked directly or, with the server in relay-only mode, through
// the server's relay both ways; the hand's end logs both out and the next hand
// logs them in and links them again.
//
// Bob's panes are read from his screen: his window stands where alice's stands
// (the same screen size gives the same layout), and his pane of alice is the one
// at the position where alice sees the seat after bob's (positions are relative).
#include "client/client.h"
#include "ocumo/frame_sources.h"
#include "protocol/command_catalogue.h"
#include "servers/game_server.h"
#include "servers/small_port.h"
#include "servers/video_server.h"
#include "support/frame_builder.h"
#include "support/loopback_client.h"
#include "support/screen.h"
#include "support/scripted_table.h"
#include "support/virtual_display.h"
#include "ui/qt/qt_view.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <functional>
#include <utility>
#include <vector>

namespace {

namespace server = protocol::server;

// Generous for a loaded machine of two cores running the sanitizers, and bounded.
constexpr int kStartMs = 60000;
constexpr int kStepMs = 60000;
// A link falls back to the relay after 100 hellos 200 ms apart.
constexpr int kLinkMs = 90000;
// A relayed link sends the first three frames and then one in 21 (one every 10.5 s at
// two frames a second): the picture must move within that and some.
constexpr int kMoveMs = 60000;

constexpr int kAlice = 0, kBob = 1, kDealer = 2;
const std::array<QString, 4> kAccounts{QStringLiteral("alice"), QStringLiteral("bob"), QStringLiteral("carol"),
                                       QStringLiteral("dave")};
// Link states of a transport slot: fallen back to the relay (the side whose hellos
// went unanswered first), relayed (the side its relay probe reached), direct and
// answered both ways.
constexpr short kLinkRelayFallback = 11, kLinkRelayed = 14, kLinkAnswered = 15;

rt::Byte bit(int seat) { return static_cast<rt::Byte>(1 << seat); }

// A hand up to its first discard as `own` receives it: the deal, the dealer's draw and discard.
std::vector<protocol::CommandFrame> handToFirstDiscard(int own) {
    std::vector<protocol::CommandFrame> frames = support::dealtHand(kDealer, own);
    frames.push_back(server::drawTile(bit(kDealer), 0));
    frames.push_back(server::discard(bit(kDealer), 0x43));
    return frames;
}

// A drawn hand: every seat's amount 0.
std::vector<protocol::CommandFrame> handEnd() {
    std::vector<protocol::CommandFrame> frames;
    for (int s = 0; s < 4; ++s) frames.push_back(server::handEnd(bit(s), 0));
    return frames;
}

// Where a control of the main window stands on the screen.
QRect screenRect(const ui::Form& form, const ui::Control& control) {
    const QWidget* window = ui::qt::windowOf(form);
    const QWidget* widget = ui::qt::widgetOf(control);
    if (window == nullptr || widget == nullptr) return {};
    return QRect(window->geometry().topLeft() + widget->mapTo(window, QPoint(0, 0)), widget->size());
}

// A pane's picture as a test sees it come up and move: it has changed three times
// from what stood there before (the pane came up, then the picture moved twice).
struct MovingPicture {
    explicit MovingPicture(QImage before) : last(std::move(before)) {}
    bool see(const QImage& now) {
        if (changes < 3 && !now.isNull() && now != last) {
            last = now;
            ++changes;
        }
        return changes >= 3;
    }
    QImage last;
    int changes = 0;
};

// The second client: the program of this build in a process of its own.
class ChildClient {
public:
    ~ChildClient() {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.kill();
        m_process.waitForFinished(10000);
    }
    bool start(const QString& display, const QString& commandLine) {
        if (!m_dir.isValid()) return false;
        const QString program = m_dir.filePath(QStringLiteral("program"));
        const QString run = m_dir.filePath(QStringLiteral("run"));
        const QString config = m_dir.filePath(QStringLiteral("config"));
        for (const QString& folder : {program, run, config})
            if (!QDir().mkpath(folder)) return false;
        ::chmod(QFile::encodeName(run).constData(), 0700);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), run);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        env.insert(QStringLiteral("ORVANE_HOME"), program);
        env.insert(QString::fromLatin1(OcumoShow::kCameraVariable), QString::fromLatin1(OcumoShow::kTestPatternName));
        m_process.setProcessEnvironment(env);
        m_process.start(QStringLiteral(ORVANE_CLIENT_PROGRAM), {commandLine});
        return m_process.waitForStarted(kStartMs);
    }
    bool running() const { return m_process.state() == QProcess::Running; }
    // What the program wrote on standard error so far.
    const QString& messages() {
        m_messages += QString::fromLocal8Bit(m_process.readAllStandardError());
        return m_messages;
    }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_messages;
};

class TwoClients : public testing::TestWithParam<bool> {
protected:
    TwoClients() { qputenv(OcumoShow::kCameraVariable, OcumoShow::kTestPatternName); }
    ~TwoClients() override { qunsetenv(OcumoShow::kCameraVariable); }

    static support::LoopbackClient::Options options(const QString& host) {
        support::LoopbackClient::Options o;
        o.host = host;
        o.realLimitMs = kStepMs;
        o.video = true;
        return o;
    }

    // Runs alice's clock with real time in 50 ms ticks, and the event loop, until pred()
    // holds or limitMs pass; false when it did not hold.
    bool waitFor(const std::function<bool()>& pred, int limitMs = kStepMs) {
        QElapsedTimer real;
        real.start();
        qint64 ticked = 0;
        while (!pred()) {
            if (real.elapsed() >= limitMs) return pred();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            for (; ticked + 50 <= real.elapsed(); ticked += 50) alice.platform.timers.advance(50);
            QThread::msleep(2);
        }
        return true;
    }

    // The same frames (as each seat receives them) to both clients; waits until alice
    // has taken hers off the ring (bob's shows in what he does).
    bool sendBoth(const std::function<std::vector<protocol::CommandFrame>(int)>& framesFor) {
        const QByteArray forAlice = frames::toBytes(framesFor(kAlice));
        const shell::Shell& s = alice.client->shell;
        const rt::Long end = (s.g_lRecvRead + forAlice.size()) % protocol::kRingSize;
        if (!bobServer.send(frames::toBytes(framesFor(kBob))) || !alice.server.send(forAlice)) return false;
        return waitFor([&] { return s.g_lRecvRead == end; });
    }

    bool loggedIn(const QString& id) const { return videoServer.users().count(id) == 1; }
    // Alice's slot that holds bob, and its state.
    short aliceLinkToBob() const {
        video::TransportHost& t = alice.client->MainForm.P2PSocket1;
        for (short i = 1; i <= 3; ++i)
            if (t->UserID(i) == QLatin1String("bob")) return t->state(i);
        return 0;
    }
    const video::DisplayHost& alicePane() const { return alice.client->MainForm.vshow1[alicePaneOfBob]; }
    bool aliceShowsBob() const { return alicePane().Visible() && !alicePane().picture().isNull(); }
    QImage bobsScreen(const QRect& rect) const { return display.grab().copy(rect); }

    const QString host =
        QStringLiteral("127.0.%1.%2").arg(1 + QCoreApplication::applicationPid() % 200).arg(GetParam() ? 61 : 51);
    loopback::VideoServer videoServer;
    loopback::GameServer bobServer;
    support::LoopbackClient alice{options(host)};
    support::VirtualDisplay display{alice.platform.screen.width, alice.platform.screen.height};
    ChildClient bob;
    int alicePaneOfBob = 0;
};

TEST_P(TwoClients, EachRemotePaneShowsTheOthersMovingCameraAndTheNextHandLinksAgain) {
    if (!support::VirtualDisplay::available()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh installs it)";
    ASSERT_FALSE(display.name().isEmpty()) << "the virtual display did not start: " << display.messages().toStdString();
    const bool relayOnly = GetParam();
    videoServer.setRelayOnly(relayOnly);
    ASSERT_TRUE(videoServer.listen(shell::Shell::kVideoServerPort, QHostAddress(host))) << host.toStdString();
    ASSERT_NE(loopback::listenOnSmallPort([&](quint16 p) { return bobServer.listen(p, QHostAddress(host)); }), 0);

    // Both log in at their game servers and are seated with carol and dave (who have no video).
    ASSERT_TRUE(bob.start(display.name(), QStringLiteral("bob$t0k$%1$%2$Room$0$").arg(host).arg(bobServer.port())));
    ASSERT_NO_FATAL_FAILURE(alice.start(QStringLiteral("alice"), QStringLiteral("t0k"), QStringLiteral("Room$0$")));
    const auto loggedInAt = [](const loopback::GameServer& s) {
        return !s.frames().empty() && static_cast<unsigned char>(s.frames()[0][3]) == protocol::CmdEnterTable;
    };
    ASSERT_TRUE(waitFor([&] { return loggedInAt(alice.server) && loggedInAt(bobServer); }, kStartMs))
        << "bob running " << bob.running() << ": " << bob.messages().toStdString();
    ASSERT_TRUE(sendBoth([](int own) { return support::seatingFrames(kAccounts, own); }));
    alicePaneOfBob = alice.client->table.viewOfSeat(bit(kBob));
    // Bob's window stands where alice's does. Positions are relative: bob sees alice
    // where alice sees the seat as far from her as she is from bob.
    shell::MainForm& form = alice.client->MainForm;
    const int sameOffset = (kAlice + kAlice - kBob + 4) % 4;
    const QRect bobPaneOfAlice = screenRect(form, form.vshow1[alice.client->table.viewOfSeat(bit(sameOffset))]);
    const QRect bobOwnPane = screenRect(form, form.ocumo1);
    ASSERT_FALSE(bobPaneOfAlice.isEmpty());

    for (int hand = 0; hand < 2; ++hand) {
        SCOPED_TRACE(hand);
        const QImage bobBefore = bobsScreen(bobPaneOfAlice);
        const int relayedToAlice = videoServer.relayedFramesTo(QStringLiteral("alice"));
        const int relayedToBob = videoServer.relayedFramesTo(QStringLiteral("bob"));
        const int dropped = videoServer.dropped();
        // The deal logs both in; the first discard links them.
        ASSERT_TRUE(sendBoth(handToFirstDiscard));
        ASSERT_TRUE(waitFor([&] { return loggedIn(QStringLiteral("alice")) && loggedIn(QStringLiteral("bob")); }))
            << "bob running " << bob.running() << ": " << bob.messages().toStdString();
        EXPECT_EQ(alice.client->video.g_bCameraOn, -1);

        ASSERT_TRUE(waitFor([&] { return aliceShowsBob(); }, kLinkMs)) << "alice's link to bob: " << aliceLinkToBob();
        MovingPicture alicesView{QImage()}, bobsView{bobBefore};
        EXPECT_TRUE(waitFor(
            [&] {
                const bool alices = alicesView.see(alicePane().picture().image());
                return bobsView.see(bobsScreen(bobPaneOfAlice)) && alices;
            },
            kMoveMs))
            << "moving: bob's picture at alice " << alicesView.changes << ", alice's at bob " << bobsView.changes
            << "; bob: " << bob.messages().toStdString();

        // The link as the mode makes it: relayed both ways, or direct with nothing relayed.
        if (relayOnly) {
            EXPECT_TRUE(aliceLinkToBob() == kLinkRelayFallback || aliceLinkToBob() == kLinkRelayed) << aliceLinkToBob();
            EXPECT_GT(videoServer.dropped(), dropped);
            EXPECT_GT(videoServer.relayedFramesTo(QStringLiteral("alice")), relayedToAlice);
            EXPECT_GT(videoServer.relayedFramesTo(QStringLiteral("bob")), relayedToBob);
        } else {
            EXPECT_EQ(aliceLinkToBob(), kLinkAnswered);
            EXPECT_EQ(videoServer.relayed(), 0);
        }
        EXPECT_EQ(videoServer.refused(), 0);

        if (hand == 0) {
            // Alice's own and remote pane above bob's, as each of them sees them.
            const QSize cell(170, 130);
            QImage shot(2 * cell.width(), 2 * cell.height(), QImage::Format_RGB32);
            shot.fill(Qt::darkGray);
            QPainter painter(&shot);
            painter.drawImage(5, 5, ui::qt::widgetOf(form.ocumo1)->grab().toImage());
            painter.drawImage(cell.width() + 5, 5, ui::qt::widgetOf(alicePane())->grab().toImage());
            painter.drawImage(5, cell.height() + 5, bobsScreen(bobOwnPane));
            painter.drawImage(cell.width() + 5, cell.height() + 5, bobsView.last);
            painter.end();
            const QString mode = relayOnly ? QStringLiteral("relayed") : QStringLiteral("direct");
            support::saveScreenshot(shot, QStringLiteral("two_clients_%1.png").arg(mode));
            support::saveScreenshot(display.grab(), QStringLiteral("two_clients_%1_bob_screen.png").arg(mode));
        }

        // The hand ends: both log out and alice's pane goes.
        ASSERT_TRUE(sendBoth([](int) { return handEnd(); }));
        ASSERT_TRUE(waitFor([&] { return videoServer.users().empty(); }))
            << "still logged in: " << videoServer.users().size() << "; bob: " << bob.messages().toStdString();
        EXPECT_FALSE(alicePane().Visible());
    }
    EXPECT_TRUE(bob.running()) << bob.messages().toStdString();
    EXPECT_FALSE(alice.platform.terminator.ended);
    EXPECT_FALSE(bob.messages().contains(QLatin1String("Sanitizer"))) << bob.messages().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Modes, TwoClients, testing::Values(false, true), [](const testing::TestParamInfo<bool>& info) {
    return std::string(info.param ? "RelayOnly" : "Direct");
});

} // namespace
