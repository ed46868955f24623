// Video chat per hand and the frame flow over recording fakes of the transport
// and the camera; the remote panes are the library's real display controls.
#include "client/client.h"
#include "ocumo/frame_sources.h"
#include "support/fakes.h"
#include "support/laid_out_table.h"
#include "support/video_fakes.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

class VideoChat : public testing::Test {
protected:
    VideoChat() {
        support::layOutTable(client);
        auto c = std::make_unique<fakes::RecordingCamera>();
        camera = c.get();
        hostedCamera = std::exchange(client.video.ocumo1, std::move(c));
        client.shell.g_sServerHost = QStringLiteral("127.0.0.1");
    }

    // The slot i held by `id` in `state`.
    void slot(int i, const QString& id, rt::Integer state) {
        transport->ids[i] = id;
        transport->states[i] = state;
    }
    QStringList sent() const { return transport->calls.filter(QStringLiteral("SendFrame")); }

    fakes::FakePlatform platform;
    Client client{platform.services()};
    video::VideoChat& video = client.video;
    shell::MainForm& form = client.MainForm;
    fakes::VideoFakes recorders{client};
    fakes::RecordingTransport* transport = recorders.transport;
    fakes::RecordingCamera* camera = nullptr;
    fakes::PaneReports* plugin = recorders.plugin;
    // The program's camera: MainForm.ocumo1.
    std::unique_ptr<video::Camera> hostedCamera;
};

// Video switched off, and a watching client: no camera, no login, no link, no frame.
TEST_F(VideoChat, OffOrWatchingTouchesNoControl) {
    for (const bool watching : {false, true}) {
        SCOPED_TRACE(watching);
        client.shell.g_bVideoOn = watching ? -1 : 0;
        client.shell.g_bOnlooker = watching ? -1 : 0;
        slot(1, QStringLiteral("ann"), 15);
        video.StartLocalCamera();
        video.LoginVideoServer();
        video.ConnectVideoPeers();
        form.ocumo1_Frame(QByteArray("jpeg", 5));
        form.P2PSocket1_UserStateChange(1, 15);
        if (!watching) video.StopVideoChat();
        EXPECT_TRUE(camera->calls.isEmpty()) << camera->calls.join(", ").toStdString();
        EXPECT_TRUE(transport->calls.isEmpty()) << transport->calls.join(", ").toStdString();
        EXPECT_EQ(video.g_byLocalFrame, QByteArray("jpeg", 5)) << "the own frame is still kept";
        video.g_bVideoFlags.fill(false);
    }
}

// Each step runs once per hand however many frames of its command arrive, and
// the teardown lets the next hand run them again.
TEST_F(VideoChat, StepsRunOncePerHandAndAgainAtTheNext) {
    const QStringList hand = {"Init", "AutoResize 1", "useJPG 1", "rate 2", "useCheckSame 0", "StartCapture"};
    transport->connectTakesSlot = true;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        camera->calls.clear();
        transport->calls.clear();
        for (int deal = 0; deal < 4; ++deal) {
            video.StartLocalCamera();
            video.LoginVideoServer();
            video.SetLocalVideo(video.g_bCameraOn, 0);
        }
        EXPECT_EQ(camera->calls, hand);
        EXPECT_EQ(video.g_bCameraOn, -1);
        EXPECT_EQ(video.g_bLocalVideoPending, -1);
        EXPECT_TRUE(form.ocumo1.Visible());
        EXPECT_DOUBLE_EQ(form.PicLocal[0].Top(), form.ocumo1.Top() + form.ocumo1.Height());
        EXPECT_EQ(video.g_bVideoReady, 0);
        for (int discard = 0; discard < 3; ++discard) video.ConnectVideoPeers();
        for (int end = 0; end < 4; ++end) video.StopVideoChat();
        EXPECT_EQ(transport->calls,
                  (QStringList{"ServerHost 127.0.0.1", "ServerPort 8888", "UserCount 3", "Login me", "Connect 1 ann",
                               "Connect 2 bob", "Connect 3 cat", "Quit 1", "Quit 2", "Quit 3", "UserExit"}));
        EXPECT_EQ(camera->calls.mid(hand.size()), QStringList{"StopCapture"});
        EXPECT_FALSE(form.ocumo1.Visible());
        EXPECT_TRUE(form.Tou[0].Visible());
        EXPECT_EQ(video.g_bVideoReady, -1);
        EXPECT_EQ(video.g_bCameraOn, 0);
        for (int i = 1; i <= 3; ++i) slot(i, QString(), 0);
    }
}

TEST_F(VideoChat, FailingCameraSaysSoAndLeavesTheAvatar) {
    camera->startResult = 1;
    video.StartLocalCamera();
    EXPECT_EQ(video.g_bCameraOn, 0);
    EXPECT_FALSE(form.ocumo1.Visible());
    EXPECT_TRUE(form.Tou[0].Visible());
    EXPECT_EQ(form.Sysmsg[0].List(0), QStringLiteral("您没有视频设备或您的视频源正在使用。"));
}

struct SlotCase {
    const char* name;
    std::array<const char*, 4> ids;
    std::array<rt::Integer, 4> states;
    QStringList expected;
};

class PeerSlots : public VideoChat, public testing::WithParamInterface<SlotCase> {};

TEST_P(PeerSlots, EachPlayerIsLinkedOnItsSlot) {
    const SlotCase& c = GetParam();
    for (int i = 1; i <= 3; ++i) slot(i, QString::fromLatin1(c.ids[i]), c.states[i]);
    transport->connectTakesSlot = true;
    video.ConnectVideoPeers();
    EXPECT_EQ(transport->calls, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PeerSlots,
    testing::Values(
        SlotCase{"AllFree", {"", "", "", ""}, {0, 0, 0, 0}, {"Connect 1 ann", "Connect 2 bob", "Connect 3 cat"}},
        // Slot 1 is free and comes before the slot that holds ann.
        SlotCase{"FreeSlotFirst", {"", "", "ann", "x"}, {0, 0, 5, 10}, {"Connect 1 ann", "Connect 2 bob"}},
        // The slot holding the player is kept; linked slots are not asked again.
        SlotCase{"HeldAndLinked", {"", "ann", "bob", "cat"}, {0, 10, 5, 15}, {"Connect 2 bob"}},
        SlotCase{"AllBusy", {"", "x", "y", "z"}, {0, 10, 10, 10}, {}}),
    [](const testing::TestParamInfo<SlotCase>& info) { return std::string(info.param.name); });

// A login acknowledged after this hand's links were asked for asks again for the
// slots still without a link.
TEST_F(VideoChat, LateLoginAsksAgainForTheMissingLinks) {
    form.P2PSocket1_StateChange(0);
    EXPECT_EQ(video.g_bVideoReady, 0);
    form.P2PSocket1_StateChange(2);
    EXPECT_EQ(video.g_bVideoReady, -1);
    EXPECT_TRUE(transport->calls.isEmpty()) << "no links asked for this hand yet";
    video.ConnectVideoPeers();
    slot(1, QStringLiteral("ann"), 10);
    slot(2, QStringLiteral("bob"), 1);
    slot(3, QStringLiteral("cat"), 1);
    transport->calls.clear();
    form.P2PSocket1_StateChange(2);
    EXPECT_EQ(transport->calls, (QStringList{"Connect 2 bob", "Connect 3 cat"}));
}

// Slot 1 answered directly gets every frame; slot 2 relayed the first three and one
// in 21; slot 3 (no link yet) nothing; a slot of someone not at the table nothing.
TEST_F(VideoChat, OwnFramesArePacedByTheLinkState) {
    slot(1, QStringLiteral("ann"), 15);
    slot(2, QStringLiteral("bob"), 14);
    slot(3, QStringLiteral("cat"), 9);
    std::vector<int> paced;
    for (int n = 1; n <= 45; ++n) {
        transport->calls.clear();
        form.ocumo1_Frame(QByteArray::number(n));
        EXPECT_TRUE(sent().contains(QStringLiteral("SendFrame 1 %1").arg(n)));
        if (sent().contains(QStringLiteral("SendFrame 2 %1").arg(n))) paced.push_back(n);
        EXPECT_EQ(sent().filter(QStringLiteral("SendFrame 3")), QStringList());
    }
    EXPECT_EQ(paced, (std::vector<int>{1, 2, 3, 24, 45}));
    // Reaching 15 switches to every frame at once.
    slot(2, QStringLiteral("bob"), 15);
    transport->calls.clear();
    form.ocumo1_Frame(QByteArray("46"));
    EXPECT_TRUE(sent().contains(QStringLiteral("SendFrame 2 46")));
    // bob left the table: his slot gets nothing.
    client.table.Players[2].Name = QStringLiteral("dan");
    transport->calls.clear();
    form.ocumo1_Frame(QByteArray("47"));
    EXPECT_EQ(sent(), QStringList{"SendFrame 1 47"});
}

// The lines the client writes to its log while an object of this class lives.
class LogLines {
public:
    LogLines() : m_previous(qInstallMessageHandler(&LogLines::take)) { s_lines.clear(); }
    ~LogLines() { qInstallMessageHandler(m_previous); }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;
    const QStringList& lines() const { return s_lines; }

private:
    static void take(QtMsgType, const QMessageLogContext&, const QString& line) { s_lines << line; }
    static inline QStringList s_lines;
    QtMessageHandler m_previous;
};

// A slot whose sends fail does not stop the slot beside it; its failure is
// written to the log once, and again only after its sends worked in between.
TEST_F(VideoChat, AFailingSlotStopsNoOtherAndIsToldOnce) {
    slot(1, QStringLiteral("ann"), 15);
    slot(2, QStringLiteral("bob"), 15);
    transport->failingSlot = 1;
    LogLines log;
    for (int n = 1; n <= 3; ++n) form.ocumo1_Frame(QByteArray::number(n));
    EXPECT_EQ(sent(), (QStringList{"SendFrame 2 1", "SendFrame 2 2", "SendFrame 2 3"}));
    EXPECT_EQ(log.lines(), QStringList{"own camera frames to video slot 1 fail with run-time error 6"});

    transport->failingSlot = 0;
    form.ocumo1_Frame(QByteArray("4"));
    transport->failingSlot = 1;
    form.ocumo1_Frame(QByteArray("5"));
    EXPECT_EQ(log.lines().size(), 2);
}

TEST_F(VideoChat, ANewLinkGetsFormatRateAndTheLatestFrame) {
    camera->format = QByteArray("fmt");
    camera->setRate(2);
    slot(1, QStringLiteral("ann"), 14);
    slot(2, QStringLiteral("stranger"), 15);
    form.P2PSocket1_UserStateChange(1, 10);
    EXPECT_TRUE(transport->calls.isEmpty());
    form.P2PSocket1_UserStateChange(1, 14);
    EXPECT_EQ(transport->calls, (QStringList{"MakeFormat 1 fmt", "MakeRate 1 2", "SendFrame 1 "}))
        << "before the first own frame the peer gets an empty one";
    transport->calls.clear();
    form.P2PSocket1_UserStateChange(2, 15);
    EXPECT_TRUE(transport->calls.isEmpty()) << "only the table's players get frames";
}

// The camera's JPEG of the test pattern, as a peer sends it.
QByteArray testPatternJpeg(shell::MainForm& form, fakes::FakePlatform& platform) {
    qputenv(OcumoShow::kCameraVariable, OcumoShow::kTestPatternName);
    QByteArray frame;
    form.ocumo1->Frame = [&](OcumoShow::ByteArray& data) { frame = data; };
    form.ocumo1->Init();
    form.ocumo1->setUseJPG(true);
    form.ocumo1->StartCapture();
    platform.timers.advance(1000);
    form.ocumo1->StopCapture();
    qunsetenv(OcumoShow::kCameraVariable);
    return frame;
}

// The first frame of a pane sets it up and reports it once; later frames only
// draw. Pane 1 keeps only what it shows, panes 2 and 3 keep every frame; pane 1
// shows its latest frame again 30 ms after it was set up.
TEST_F(VideoChat, ReceivedFramesSetUpThePlayersPane) {
    const QByteArray jpeg = testPatternJpeg(form, platform);
    ASSERT_FALSE(jpeg.isEmpty());
    slot(1, QStringLiteral("bob"), 15);
    slot(2, QStringLiteral("ann"), 15);
    slot(3, QStringLiteral("nobody"), 15);
    form.P2PSocket1_DataArrival(1, jpeg);
    form.P2PSocket1_DataArrival(1, jpeg);
    EXPECT_EQ(plugin->reports, QStringList{"shown 2"});
    EXPECT_TRUE(form.vshow1[2].Visible());
    EXPECT_TRUE(form.ImgKuang[2].Visible());
    EXPECT_TRUE(form.PicLocal[2].Visible());
    EXPECT_FALSE(form.vshow1[2].picture().isNull()) << "a JPEG pane";
    EXPECT_EQ(video.g_byRemoteFrame2, jpeg);
    form.P2PSocket1_DataArrival(3, jpeg);
    EXPECT_FALSE(form.vshow1[3].Visible()) << "a slot of nobody at the table";

    video.g_bPaneClosed[2] = true;
    video.g_bPaneClosed[1] = true;
    form.P2PSocket1_DataArrival(1, QByteArray("later2"));
    form.P2PSocket1_DataArrival(2, QByteArray("later1"));
    EXPECT_EQ(video.g_byRemoteFrame2, QByteArray("later2"));
    EXPECT_TRUE(video.g_byRemoteFrame1.isEmpty());

    video.g_bPaneClosed[1] = false;
    form.P2PSocket1_DataArrival(2, jpeg);
    EXPECT_TRUE(form.Timer_Vshow1.Enabled());
    form.vshow1[1]->Clear();
    platform.timers.advance(30);
    EXPECT_FALSE(form.Timer_Vshow1.Enabled());
    EXPECT_FALSE(form.vshow1[1].picture().isNull()) << "shown again by the refresh";
}

// With video switched off the own camera still shows in the own pane (the
// profile's set-up does not ask), and no frame leaves the machine.
TEST_F(VideoChat, OwnCameraWithVideoOffShowsAndSendsNothing) {
    qputenv(OcumoShow::kCameraVariable, OcumoShow::kTestPatternName);
    client.shell.g_bVideoOn = 0;
    video.ocumo1 = std::move(hostedCamera);
    slot(1, QStringLiteral("ann"), 15);
    client.video.SetUpOwnCamera();
    qunsetenv(OcumoShow::kCameraVariable);
    ASSERT_EQ(video.g_bCameraOn, -1);
    platform.timers.advance(2000);
    EXPECT_TRUE(form.ocumo1.Visible());
    EXPECT_FALSE(form.ocumo1.picture().isNull());
    EXPECT_FALSE(video.g_byLocalFrame.isEmpty()) << "the camera's frames reached the handler";
    EXPECT_TRUE(transport->calls.isEmpty()) << transport->calls.join(", ").toStdString();
    form.ocumo1->StopCapture();
}

} // namespace

namespace {

// Without the video library the own-profile camera step finds no camera: the
// "no device" line, no run-time error.
TEST(VideoChatWithoutTheLibrary, FindsNoCamera) {
    fakes::FakePlatform platform;
    platform::Services services = platform.services();
    services.videoLibrary = nullptr;
    Client client(services);
    support::layOutTable(client);
    client.video.SetUpOwnCamera();
    EXPECT_EQ(client.video.g_bCameraOn, 0);
    EXPECT_FALSE(client.MainForm.ocumo1.Visible());
    EXPECT_FALSE(platform.terminator.ended);
}

} // namespace
