// The main window's state handlers on fakes: the pointer over the window, the
// minimise and restore handling (lobby, boss mode, sound, bubbles) and the
// shutdown in its fixed order.
#include "client/client.h"
#include "support/fakes.h"
#include "support/video_fakes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using Call = fakes::FakeLobbyLink::Call;

namespace {

const QString kTitle = QStringLiteral("Wexo山庄");
using Log = std::vector<std::string>;

struct LoggingTransport : fakes::RecordingTransport {
    explicit LoggingTransport(Log& log) : log(log) {}
    void Quit(rt::Integer i) override { log.push_back("quit " + std::to_string(i)); }
    void UserExit() override { log.push_back("video log-out"); }
    Log& log;
};

struct LoggingCamera : fakes::RecordingCamera {
    explicit LoggingCamera(Log& log) : log(log) {}
    void StopCapture() override { log.push_back("camera stop"); }
    void Destroy() override { log.push_back("camera destroy"); }
    Log& log;
};

struct LoggingPlugin : props::Plugin {
    explicit LoggingPlugin(Log& log) : log(log) {}
    ~LoggingPlugin() override { log.push_back("props released"); }
    void Rec_MSG(protocol::CommandFrame&) override {}
    void InitExit(rt::Integer closing) override { log.push_back("props exit " + std::to_string(closing)); }
    void FixBuffPos() override { log.push_back("props fix"); }
    Log& log;
};

// A client started from a lobby line that connects nowhere, its window shown, the
// lobby window there, a loaded props plug-in and logging video controls.
class WindowState : public ::testing::Test {
protected:
    WindowState() {
        platform.lobby.windows.insert(kTitle);
        client.shell.Command = QStringLiteral("alice$token$127.0.0.1$2000$Room$3$");
        client.MainForm.Load();
        client.video.P2PSocket1 = std::make_unique<LoggingTransport>(log);
        client.video.ocumo1 = std::make_unique<LoggingCamera>(log);
        client.props.Prop_Obj = std::make_unique<LoggingPlugin>(log);
        client.props.Prop_GameDllState = 1;
        platform.lobby.calls.clear();
    }
    chat::SpeakBoxForm& bubble(int seat) {
        client.chat.ShowSpeakBox(seat);
        return *client.chat.findSpeakBox(QStringLiteral("speak") + QString::number(seat));
    }

    Log log;
    fakes::FakePlatform platform;
    Client client{platform.services()};
    shell::MainForm& form = client.MainForm;
    shell::Shell& s = client.shell;
};

TEST_F(WindowState, StartUpMinimisesTheLobbyWhenTheWindowShows) {
    fakes::FakePlatform started;
    started.lobby.windows.insert(QStringLiteral("大厅"));
    Client other(started.services());
    other.shell.Command = QStringLiteral("alice$token$127.0.0.1$2000$Room$3$0$0$0$0$1$大厅$桌子$");
    other.MainForm.Load();
    ASSERT_FALSE(started.terminator.ended);
    EXPECT_EQ(started.lobby.calls, (std::vector<Call>{{Call::Restore, QStringLiteral("大厅"), {}},
                                                      {Call::Minimize, QStringLiteral("大厅"), {}}}));
}

TEST_F(WindowState, ThePointerOverTheWindowPutsTheTitleButtonsBack) {
    form.ImgClose.MouseMove(0, 0, 0, 10, 10);
    EXPECT_EQ(form.m_bTitleButtonsIdle, 0);
    ASSERT_NE(form.ImgClose[0].picture().image().cacheKey(), form.ImgClose[1].picture().image().cacheKey());
    form.fireMouseMove(0, 0, 4000, 4000);
    EXPECT_EQ(form.m_bTitleButtonsIdle, -1);
    EXPECT_EQ(form.ImgClose[0].picture().image().cacheKey(), form.ImgClose[1].picture().image().cacheKey());
    EXPECT_EQ(form.ImgMin[0].picture().image().cacheKey(), form.ImgMin[1].picture().image().cacheKey());
}

TEST_F(WindowState, MinimisingHidesTheBubblesAndLeavesTheLobbyAlone) {
    chat::SpeakBoxForm& box = bubble(1);
    ASSERT_TRUE(box.Visible());
    form.setWindowState(1);
    EXPECT_FALSE(box.Visible());
    EXPECT_TRUE(box.isLoaded());
    EXPECT_TRUE(platform.lobby.calls.empty());
    EXPECT_TRUE(log.empty());
}

// Restoring the table after the boss key: the lobby goes down again, boss mode ends
// with a turn of 8 s, sound and the time-out count start afresh, the plug-in is told.
TEST_F(WindowState, RestoringEndsBossModeAndMinimisesTheLobby) {
    const struct {
        rt::Integer bossMode;
        rt::Integer turnAfter;
    } cases[] = {{-1, 8}, {0, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bossMode);
        s.g_iTurnSeconds = 2;
        form.setWindowState(1);
        s.g_bBossMode = c.bossMode;
        client.chat.g_bSoundOn = 0;
        client.input.g_iTimeoutCount = 3;
        platform.lobby.calls.clear();
        log.clear();

        form.setWindowState(0);

        EXPECT_EQ(s.g_bBossMode, 0);
        EXPECT_EQ(s.g_iTurnSeconds, c.turnAfter);
        EXPECT_EQ(client.chat.g_bSoundOn, -1);
        EXPECT_EQ(client.input.g_iTimeoutCount, 0);
        EXPECT_EQ(platform.lobby.calls, (std::vector<Call>{{Call::Minimize, kTitle, {}}}));
        EXPECT_EQ(log, Log{"props fix"});
        EXPECT_FALSE(form.topMost());
    }
}

// The lobby restores and minimises the table window with the system commands, which
// reach the window's own handling with the lobby hook in front of it (start-up put
// it there) and without it; other system commands and messages change nothing.
TEST_F(WindowState, TheLobbysSystemCommandsRestoreAndMinimiseTheWindow) {
    for (const bool hooked : {true, false}) {
        SCOPED_TRACE(hooked);
        if (!hooked) s.UnhookLobbyWndProc();
        form.setWindowState(1);
        platform.lobby.calls.clear();
        EXPECT_EQ(platform.lobby.deliver(platform::kWmSysCommand, platform::kScRestore), 0);
        EXPECT_EQ(form.WindowState(), 0);
        // Restored like any restore: the lobby goes down.
        EXPECT_EQ(platform.lobby.calls, (std::vector<Call>{{Call::Minimize, kTitle, {}}}));
        EXPECT_EQ(platform.lobby.deliver(platform::kWmSysCommand, 0xF030), 0); // maximise: not ours to act on
        EXPECT_EQ(platform.lobby.deliver(0x0F, platform::kScMinimize), 0);
        EXPECT_EQ(form.WindowState(), 0);
        EXPECT_EQ(platform.lobby.deliver(platform::kWmSysCommand, platform::kScMinimize), 0);
        EXPECT_EQ(form.WindowState(), 1);
    }
}

// Before the first hand the bubbles stay as they are; after it they come back on
// top, shown but fully transparent, their fade stopped.
TEST_F(WindowState, RestoringBringsBubblesBackInvisibleOnlyAfterAHand) {
    for (const rt::Integer hands : {0, 2}) {
        SCOPED_TRACE(hands);
        client.dispatch.juNum = hands;
        chat::SpeakBoxForm& box = bubble(2);
        form.setWindowState(1);
        ASSERT_FALSE(box.Visible());
        form.setWindowState(0);
        if (hands == 0) {
            EXPECT_FALSE(box.Visible());
            EXPECT_TRUE(box.tmrFadeIn.Enabled());
        } else {
            EXPECT_TRUE(box.Visible());
            EXPECT_EQ(box.alpha(), 0);
            EXPECT_TRUE(box.topMost());
            EXPECT_FALSE(box.tmrFadeIn.Enabled());
        }
    }
}

TEST_F(WindowState, RestoringWithTheLobbyGoneEndsTheProgram) {
    form.setWindowState(1);
    platform.lobby.windows.clear();
    EXPECT_THROW(form.setWindowState(0), platform::ProgramEnded);
}

// Shutdown: unhooked from the lobby first, sound stopped, logged out of the video
// server, the camera stopped and released, every window gone, the plug-in told and
// released, the program ended. No frame goes to the game server.
TEST_F(WindowState, UnloadShutsDownInItsFixedOrder) {
    for (const bool cameraOn : {true, false}) {
        SCOPED_TRACE(cameraOn);
        Log order;
        fakes::FakePlatform p;
        p.lobby.windows.insert(kTitle);
        // Video on: the log-out goes to the logging transport below.
        p.programFolder.setVideo(true);
        Client c(p.services());
        c.shell.Command = QStringLiteral("alice$token$127.0.0.1$2000$Room$3$");
        c.MainForm.Load();
        // Each video call notes whether the lobby hook and the sound were still there.
        struct Transport : LoggingTransport {
            Transport(Log& log, fakes::FakePlatform& p, Client& c) : LoggingTransport(log), p(p), c(c) {}
            void UserExit() override {
                // Hooked, the window's own procedure waits behind the hook.
                log.push_back(c.shell.g_lOldWndProc ? "video log-out (hooked)" : "video log-out");
                if (p.audio.log.contains(QStringLiteral("stop /x/majiang.wav"))) log.push_back("sound was stopped");
            }
            fakes::FakePlatform& p;
            Client& c;
        };
        c.video.P2PSocket1 = std::make_unique<Transport>(order, p, c);
        c.video.ocumo1 = std::make_unique<LoggingCamera>(order);
        c.video.g_bCameraOn = cameraOn ? -1 : 0;
        c.props.Prop_Obj = std::make_unique<LoggingPlugin>(order);
        c.props.Prop_GameDllState = 2;
        c.chat.g_bSoundOn = -1;
        c.chat.PlaySoundFile(QStringLiteral("/x/majiang.wav"), 1);
        ASSERT_TRUE(c.shell.g_lOldWndProc);
        // Windows of every owner are open.
        c.frmExit.get();
        c.frmOtherExit.get();
        c.chat.Talk().Show();
        c.results.Score.get();
        c.chat.VosSet.get();
        c.chat.ShowSpeakBox(3);
        p.gameSocket.state = platform::TcpSocket::Connected;

        EXPECT_THROW(c.MainForm.Unload(), platform::ProgramEnded);

        Log expected{"video log-out", "sound was stopped"};
        if (cameraOn) expected.insert(expected.end(), {"camera stop", "camera destroy"});
        expected.insert(expected.end(), {"props exit 1", "props released"});
        EXPECT_EQ(order, expected);
        EXPECT_EQ(p.terminator.exitCode, 0);
        EXPECT_EQ(c.props.Prop_Obj, nullptr);
        EXPECT_EQ(c.props.Prop_GameDllState, 0);
        EXPECT_FALSE(c.frmExit.isLoaded());
        EXPECT_FALSE(c.frmOtherExit.isLoaded());
        EXPECT_FALSE(c.chat.Talk.isLoaded());
        EXPECT_FALSE(c.results.Score.isLoaded());
        EXPECT_FALSE(c.chat.VosSet.isLoaded());
        EXPECT_TRUE(c.chat.openSpeakBoxes().empty());
        EXPECT_TRUE(p.gameSocket.sent.isEmpty());
    }
}

} // namespace
