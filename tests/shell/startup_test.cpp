// Start-up from the lobby command line: the fields, the failures that end the
// program, the screen fit, the login frame and the video setting.
#include "client/client.h"
#include "platform/video_library.h"
#include "shell/ini_file.h"
#include "support/fakes.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QString kLobbyTitle = QStringLiteral("Lobby of the test");

class StartupTest : public ::testing::Test {
protected:
    StartupTest() { platform.lobby.windows.insert(kLobbyTitle); }

    // Runs the load handler with `line`; true when it ended the program.
    bool load(const QString& line) {
        client.shell.Command = line;
        try {
            client.MainForm.Load();
        } catch (const platform::ProgramEnded&) { return true; }
        return false;
    }

    QString iniPath() const { return QDir(platform.programFolder.path()).filePath("vidiosetting.ini"); }

    void writeVideoSetting(const QByteArray& content) {
        QFile f(iniPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    fakes::FakePlatform platform;
    Client client{platform.services()};
    shell::Shell& s = client.shell;
};

const QString kSixFields = QStringLiteral("alice$tok123$127.0.0.1$2000$Room one$0$");

// --- The command line ------------------------------------------------------------

struct LineCase {
    const char* name;
    QString line;
    bool ends;
    rt::Integer onlooker;
    double watchedId;
    // The line on standard error of an end (status 1).
    const char* says = "";
};

class CommandLineCases : public StartupTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(CommandLineCases, ReadsFieldsOrEndsThroughTheFailurePath) {
    const LineCase& c = GetParam();
    const bool ended = load(c.line);
    EXPECT_EQ(ended, c.ends);
    if (c.ends) {
        // Nothing connects after a start-up failure, which says why and gives status 1.
        EXPECT_EQ(platform.gameSocket.connects, 0);
        EXPECT_TRUE(platform.dialogs.shown.empty());
        EXPECT_EQ(platform.terminator.exitCode, 1);
        EXPECT_EQ(platform.terminator.reason, QString::fromUtf8(c.says));
        return;
    }
    EXPECT_EQ(s.g_bOnlooker, c.onlooker);
    EXPECT_EQ(s.Users[0].UserId, c.watchedId);
    EXPECT_EQ(s.g_sServerHost, "127.0.0.1");
    EXPECT_EQ(s.GameServerPort, 2000);
    EXPECT_EQ(client.MainForm.Location.Caption(), "Room one");
    EXPECT_EQ(client.table.Players[0].Name, "alice");
    EXPECT_EQ(client.MainForm.m_sLobbyToken, "tok123");
    // Fields 6 to 15 keep their defaults: a direct connection, no proxy, no custom lobby.
    EXPECT_EQ(s.ConnMode, 0);
    EXPECT_EQ(s.ProxyPort, 0);
    EXPECT_EQ(s.ProxyCredentials.UserLen, 0);
    EXPECT_EQ(s.CustomLobby, 0);
    EXPECT_EQ(platform.gameSocket.connects, 1);
    EXPECT_EQ(platform.gameSocket.host, "127.0.0.1");
    EXPECT_EQ(platform.gameSocket.port, 2000);
    EXPECT_TRUE(client.MainForm.TimerBong.Enabled());
    EXPECT_TRUE(s.g_vLoginOn);
    EXPECT_EQ(s.g_sLobbyTitle, QStringLiteral("Wexo山庄"));
    EXPECT_EQ(client.MainForm.Sysmsg[0].List(0), QStringLiteral("正在连接服务器..."));
}

const QString kFifteenFieldsEmpty8 = QStringLiteral("a$t$127.0.0.1$2000$r$0$proxy$$u$p$0$T$C$0$0$");

INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineCases,
    ::testing::Values(
        LineCase{"SixFieldsPlay", kSixFields, false, 0, 0},
        LineCase{"SurroundingSpacesTrimmed", "  " + kSixFields + "  ", false, 0, 0},
        LineCase{"WatchingLine", QStringLiteral("alice$tok123$127.0.0.1$2000$Room one$77"), false, -1, 77},
        LineCase{"NonNumericPort", QStringLiteral("alice$tok123$127.0.0.1$20x0$Room one$0$"), true, 0, 0,
                 "bad command line: the game server port \"20x0\" is not a number from 1 to 65535"},
        LineCase{"PortZero", QStringLiteral("alice$tok123$127.0.0.1$0$Room one$0$"), true, 0, 0,
                 "bad command line: the game server port \"0\" is not a number from 1 to 65535"},
        LineCase{"PortBeyond16Bits", QStringLiteral("alice$tok123$127.0.0.1$65536$Room one$0$"), true, 0, 0,
                 "bad command line: the game server port \"65536\" is not a number from 1 to 65535"},
        LineCase{"NegativePort", QStringLiteral("alice$tok123$127.0.0.1$-1$Room one$0$"), true, 0, 0,
                 "bad command line: the game server port \"-1\" is not a number from 1 to 65535"},
        LineCase{"EmptyProxyPortIn15Fields", kFifteenFieldsEmpty8, true, 0, 0,
                 "bad command line: the proxy port \"\" is not a number from 0 to 65535"},
        LineCase{"ProxyPortZeroThroughTheProxy", QStringLiteral("a$t$127.0.0.1$2000$r$5$proxy$0$u$p$"), true, 0, 0,
                 "bad command line: the proxy port \"0\" is not a number from 1 to 65535"},
        LineCase{"TextAfterWatchedId", QStringLiteral("alice$tok123$127.0.0.1$2000$Room one$77$x"), true, 0, 0,
                 "run-time error 13 (type mismatch) in Form_Load"},
        LineCase{"LongProxyUser", QStringLiteral("a$t$127.0.0.1$2000$r$5$proxy$1080$%1$p$").arg(QString(256, u'u')),
                 true, 0, 0, "run-time error 6 (overflow) in Form_Load"},
        LineCase{"DoubleByteAccount", QStringLiteral("张三$t$127.0.0.1$2000$r$0$"), true, 0, 0,
                 "run-time error 6 (overflow) in Form_Load"},
        LineCase{"AccountPastTheFrame", QStringLiteral("%1$t$127.0.0.1$2000$r$0$").arg(QString(257, u'a')), true, 0, 0,
                 "run-time error 9 (subscript out of range) in Form_Load"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StartupTest, EmptyLineTellsToStartFromTheLobbyAndEnds) {
    EXPECT_TRUE(load(QStringLiteral("   ")));
    ASSERT_EQ(platform.dialogs.shown.size(), 1u);
    EXPECT_EQ(platform.dialogs.shown[0].text, QStringLiteral("本游戏需从游戏大厅中启动！"));
    EXPECT_EQ(platform.dialogs.shown[0].title, QStringLiteral("警告"));
    EXPECT_TRUE(platform.lobby.calls.empty());
    EXPECT_EQ(platform.terminator.exitCode, 1);
    EXPECT_EQ(platform.terminator.reason, QStringLiteral("bad command line: it is empty (the lobby starts the game)"));
}

// Any port from 1 to 65535 reaches the game server and the proxy (16 bits unsigned);
// the proxy's field may be 0 when no proxy is used.
TEST_F(StartupTest, PortsFrom1To65535AreTaken) {
    const struct {
        QString line;
        rt::Long gamePort;
        rt::Long proxyPort;
        int connectedTo;
    } cases[] = {
        {QStringLiteral("a$t$127.0.0.1$1$r$0$"), 1, 0, 1},
        {QStringLiteral("a$t$127.0.0.1$40000$r$0$"), 40000, 0, 40000},
        {QStringLiteral("a$t$127.0.0.1$65535$r$0$proxy$0$$$"), 65535, 0, 65535},
        {QStringLiteral("a$t$127.0.0.1$2000$r$5$proxy$65535$u$p$"), 2000, 65535, 65535},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        fakes::FakePlatform platform;
        platform.gameSocket.connectSucceeds = false;
        Client client{platform.services()};
        client.shell.Command = c.line;
        ASSERT_NO_THROW(client.MainForm.Load());
        EXPECT_EQ(client.shell.GameServerPort, c.gamePort);
        EXPECT_EQ(client.shell.ProxyPort, c.proxyPort);
        EXPECT_EQ(platform.gameSocket.port, c.connectedTo);
    }
}

TEST_F(StartupTest, SecondInstanceIsRefusedBeforeAnythingStarts) {
    platform.singleInstance.otherRunning = true;
    EXPECT_TRUE(load(kSixFields));
    ASSERT_EQ(platform.dialogs.shown.size(), 1u);
    EXPECT_EQ(platform.dialogs.shown[0].text, QStringLiteral("PelloraQuenta游戏已经运行！"));
    EXPECT_EQ(platform.dialogs.shown[0].title, QStringLiteral("警告"));
    EXPECT_EQ(platform.gameSocket.connects, 0);
    EXPECT_TRUE(platform.audio.log.isEmpty());
    EXPECT_EQ(platform.terminator.exitCode, 1);
    EXPECT_EQ(platform.terminator.reason, QStringLiteral("another instance of the program is running"));
}

TEST_F(StartupTest, FailureAfterTheLobbyTitleRestoresThatLobbyWindow) {
    // Field 14 is not a number; field 12 was already read.
    EXPECT_TRUE(load(QStringLiteral("a$t$127.0.0.1$2000$r$0$$0$$$1$%1$Cap$x$0$").arg(kLobbyTitle)));
    ASSERT_EQ(platform.lobby.calls.size(), 1u);
    EXPECT_EQ(platform.lobby.calls[0].kind, fakes::FakeLobbyLink::Call::Restore);
    EXPECT_EQ(platform.lobby.calls[0].title, kLobbyTitle);
}

TEST_F(StartupTest, CustomLobbyKeepsItsTitleAndSetsTheCaption) {
    ASSERT_FALSE(load(QStringLiteral("a$t$127.0.0.1$2000$r$0$$0$$$1$%1$My table$3$4$").arg(kLobbyTitle)));
    EXPECT_EQ(s.g_sLobbyTitle, kLobbyTitle);
    EXPECT_EQ(client.MainForm.Caption(), "My table");
    EXPECT_EQ(s.g_iTurnSeconds, 2);
    EXPECT_EQ(client.props.Prop_swicth, 3);
    EXPECT_EQ(client.props.Prop_LaunchArg, 4);
    EXPECT_EQ(platform.lobby.calls.front().kind, fakes::FakeLobbyLink::Call::Restore);
    EXPECT_TRUE(platform.lobby.listening);
}

TEST_F(StartupTest, PlainLobbyTitleIsRestoredThenReplacedByTheDefault) {
    ASSERT_FALSE(load(QStringLiteral("a$t$127.0.0.1$2000$r$0$$0$$$0$%1$My table$").arg(kLobbyTitle)));
    EXPECT_EQ(platform.lobby.calls.front().title, kLobbyTitle);
    EXPECT_EQ(s.g_sLobbyTitle, QStringLiteral("Wexo山庄"));
    EXPECT_EQ(s.g_iTurnSeconds, 8);
    EXPECT_NE(client.MainForm.Caption(), "My table");
}

TEST_F(StartupTest, ProxyFieldsAndModesOtherThanDirectDoNotStartTheScheduler) {
    ASSERT_FALSE(load(QStringLiteral("a$t$127.0.0.1$2000$r$3$proxy.local$1080$user$secret$")));
    EXPECT_EQ(s.ConnMode, 3);
    EXPECT_EQ(s.ProxyHost, "proxy.local");
    EXPECT_EQ(s.ProxyPort, 1080);
    EXPECT_EQ(s.ProxyCredentials.User, "user");
    EXPECT_EQ(s.ProxyCredentials.UserLen, 4);
    EXPECT_EQ(s.ProxyCredentials.PasswordLen, 6);
    EXPECT_EQ(platform.gameSocket.connects, 0);
    EXPECT_FALSE(client.MainForm.TimerBong.Enabled());
    EXPECT_FALSE(s.g_vLoginOn);
    EXPECT_EQ(client.MainForm.Sysmsg[0].List(0), QStringLiteral("正在连接服务器..."));
}

TEST_F(StartupTest, LongLocationGetsASmallerFont) {
    platform.screen.width = 1024;
    platform.screen.height = 768;
    const double designSize = client.MainForm.Location.FontSize();
    ASSERT_FALSE(load(QStringLiteral("a$t$127.0.0.1$2000$Eleven char$0$")));
    EXPECT_EQ(client.MainForm.Location.FontSize(), designSize - 2);

    fakes::FakePlatform small;
    small.screen.width = 800;
    small.screen.height = 600;
    Client smallClient(small.services());
    smallClient.shell.Command = QStringLiteral("a$t$127.0.0.1$2000$Eleven char$0$");
    smallClient.MainForm.Load();
    EXPECT_EQ(smallClient.MainForm.Location.FontSize(), 8);
}

TEST(CommandLineFromArguments, JoinsWordsWithOneSpace) {
    EXPECT_EQ(shell::Shell::commandLineFromArguments({"a$b$host$2000$Room", "one$0$"}), "a$b$host$2000$Room one$0$");
    EXPECT_EQ(shell::Shell::commandLineFromArguments({}), "");
}

// --- Window fit --------------------------------------------------------------------

struct FitCase {
    int width, height;
    double formWidth, formHeight;
    double picLeft, picTop, picWidth, picHeight;
    float scale;
};

class WindowFit : public StartupTest, public ::testing::WithParamInterface<FitCase> {};

TEST_P(WindowFit, FitsTheWindowAndFixesTheScale) {
    const FitCase& c = GetParam();
    platform.screen.width = c.width;
    platform.screen.height = c.height;
    ASSERT_FALSE(load(kSixFields));
    const shell::MainForm& f = client.MainForm;
    EXPECT_EQ(f.Left(), 0);
    EXPECT_EQ(f.Top(), 0);
    EXPECT_EQ(f.Width(), c.formWidth);
    EXPECT_EQ(f.Height(), c.formHeight);
    EXPECT_EQ(f.Pic1.Left(), c.picLeft);
    EXPECT_EQ(f.Pic1.Top(), c.picTop);
    EXPECT_EQ(f.Pic1.Width(), c.picWidth);
    EXPECT_EQ(f.Pic1.Height(), c.picHeight);
    EXPECT_EQ(s.g_fScaleX, c.scale);
    EXPECT_EQ(s.g_fScaleY, c.scale);
    if (c.scale < 1) {
        EXPECT_EQ(f.Host.Left(), 6);
        EXPECT_EQ(f.Host.Top(), 195);
        EXPECT_EQ(f.Zhuang.Left(), 45);
        EXPECT_EQ(f.Sysmsg[0].FontSize(), 8);
        EXPECT_EQ(f.Sysmsg[1].FontSize(), 8);
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, WindowFit,
                         ::testing::Values(
                             // Exactly the design: a frameless window filling the screen.
                             FitCase{1024, 768, 15360, 11520, 0, 0, 15360, 11520, 1.0f},
                             // Wide but low: the side frame only, and the small scale.
                             FitCase{1280, 720, 15600, 10800, 120, 0, 15360, 10800, 0.78125f},
                             FitCase{1280, 1024, 15600, 11940, 120, 300, 15360, 11520, 1.0f},
                             FitCase{800, 600, 12000, 9000, 0, 0, 12000, 9000, 0.78125f}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

// --- Login frame -------------------------------------------------------------------

TEST_F(StartupTest, LoginFrameCarriesAccountAndToken) {
    ASSERT_FALSE(load(kSixFields));
    QByteArray expected(272, '\0');
    expected[3] = 18;
    expected[14] = 1;
    expected.replace(16, 5, "alice");
    expected.replace(32, 6, "tok123");
    const QByteArray frame(reinterpret_cast<const char*>(&*s.LoginFrame.begin()), 272);
    EXPECT_EQ(frame.toHex(), expected.toHex());
}

TEST_F(StartupTest, LongAccountRunsIntoTheToken) {
    ASSERT_FALSE(load(QStringLiteral("ABCDEFGHIJKLMNOPQRST$xy$127.0.0.1$2000$r$0$")));
    const QByteArray frame(reinterpret_cast<const char*>(&*s.LoginFrame.begin()), 272);
    EXPECT_EQ(frame.mid(16, 20), QByteArray("ABCDEFGHIJKLMNOPxyST"));
}

// --- Video setting -------------------------------------------------------------------

TEST_F(StartupTest, MissingVideoSettingIsCreatedWithVideoOn) {
    platform.programFolder.removeVideoSetting();
    ASSERT_FALSE(load(kSixFields));
    EXPECT_EQ(s.g_bVideoOn, -1);
    EXPECT_EQ(s.g_bVideoServerSet, -1);
    shell::classIniFile ini;
    ini.INIFileName(iniPath());
    EXPECT_EQ(ini.GetIniKey("vidiosetting", "vidiovalue"), "1");
}

struct VideoCase {
    const char* name;
    QByteArray content;
    rt::Integer videoOn;
};

class VideoSetting : public StartupTest, public ::testing::WithParamInterface<VideoCase> {};

// A value that is missing or no number reads as on, as a missing file does; the file
// is left as it is.
TEST_P(VideoSetting, ReadsTheValue) {
    writeVideoSetting(GetParam().content);
    ASSERT_FALSE(load(kSixFields));
    EXPECT_EQ(s.g_bVideoOn, GetParam().videoOn);
    EXPECT_EQ(s.g_bVideoServerSet, GetParam().videoOn);
    // The transport gets the video server (the game server's host, port 8888) and
    // three peer slots only with video on, is hidden and does not log in.
    const video::TransportHost& transport = client.MainForm.P2PSocket1;
    ASSERT_TRUE(transport.hasObject());
    EXPECT_FALSE(transport.Visible());
    const bool on = GetParam().videoOn != 0;
    EXPECT_EQ(transport->ServerHost(), on ? QStringLiteral("127.0.0.1") : QString());
    EXPECT_EQ(transport->ServerPort(), on ? 8888 : 0);
    EXPECT_EQ(transport->UserCount(), on ? 3 : 6);
    EXPECT_EQ(transport->state(0), 0);
    QFile file(iniPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), GetParam().content);
}

INSTANTIATE_TEST_SUITE_P(Values, VideoSetting,
                         ::testing::Values(VideoCase{"Off", "[vidiosetting]\r\nvidiovalue=0\r\n", 0},
                                           VideoCase{"On", "[vidiosetting]\r\nvidiovalue=1\r\n", -1},
                                           VideoCase{"NotANumber", "[vidiosetting]\r\nvidiovalue=on\r\n", -1},
                                           VideoCase{"KeyMissing", "[vidiosetting]\r\n", -1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Without the video library's controls the run goes on as with video off, and one
// line on standard error names the file that could not be used.
TEST(StartupWithoutVideoLibrary, GoesOnAsWithVideoOffAndSaysWhichFile) {
    fakes::FakePlatform platform;
    platform.lobby.windows.insert(kLobbyTitle);
    platform.programFolder.setVideo(true); // nothing is sent: the library is missing
    const QString path = QDir(platform.programFolder.path()).filePath(QStringLiteral("libocumo.so"));
    platform::VideoLibrary missing(path);
    platform::Services services = platform.services();
    services.videoLibrary = &missing;
    Client client{services};
    client.shell.Command = kSixFields;

    ::testing::internal::CaptureStderr();
    EXPECT_NO_THROW(client.MainForm.Load());
    const QString err = QString::fromStdString(::testing::internal::GetCapturedStderr());
    EXPECT_EQ(client.shell.g_bVideoOn, 0);
    EXPECT_EQ(client.shell.g_bVideoServerSet, 0);
    EXPECT_FALSE(client.MainForm.P2PSocket1.hasObject());
    EXPECT_EQ(err.count(u'\n'), 1) << err.toStdString();
    EXPECT_TRUE(err.startsWith(QStringLiteral("orvane: video is off for this run: cannot use ") + path))
        << err.toStdString();
}

// --- Sound -------------------------------------------------------------------------------

TEST_F(StartupTest, SoundStartsTheBackgroundLoopOrSwitchesSoundOff) {
    ASSERT_FALSE(load(kSixFields));
    EXPECT_EQ(client.chat.g_bSoundOn, -1);
    ASSERT_FALSE(platform.audio.played.isEmpty());
    EXPECT_TRUE(platform.audio.log.contains(QStringLiteral("play %1 loop").arg(client.chat.g_sSoundFile[1])));

    fakes::FakePlatform silent;
    silent.audio.devicePresent = false;
    Client quiet(silent.services());
    quiet.shell.Command = kSixFields;
    quiet.MainForm.Load();
    // No background loop without a device. Showing the window switches the effects on
    // again (its resize handling), but without a device nothing plays.
    EXPECT_EQ(quiet.chat.g_bSoundOn, -1);
    EXPECT_TRUE(silent.audio.log.isEmpty());
    // Only the sound is off: the client still connects.
    EXPECT_EQ(silent.gameSocket.connects, 1);
}

} // namespace
