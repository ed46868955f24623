// The lobby's orders end to end: the real orvane-lobby starts the real client
// against the loopback game server of this test and sends it status queries,
// release requests, leave orders and connect orders, round after round. The
// client must answer each, leave and come back as the lobby says, and never
// crash. Run with this build's programs and, when it has been built, with the
// release build's (cmake --preset release && cmake --build --preset release).
#include "client/client.h"
#include "servers/game_server.h"
#include "servers/small_port.h"
#include "shell/x_desktop.h"
#include "support/fakes.h"
#include "support/frame_builder.h"
#include "support/screen.h"
#include "support/scripted_table.h"
#include "ui/toolkit.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <functional>
#include <ostream>

namespace {

constexpr int kWaitMs = 20000;
constexpr int kRounds = 4;
const std::array<QString, 4> kAccounts = {QStringLiteral("demo"), QStringLiteral("bob"), QStringLiteral("carol"),
                                          QStringLiteral("dave")};

struct Build {
    const char* name;
    QString lobby;
    QString client;
};

void PrintTo(const Build& b, std::ostream* os) { *os << b.name; }

const Build kThisBuild{"this_build", QStringLiteral(ORVANE_LOBBY_PROGRAM), QStringLiteral(ORVANE_CLIENT_PROGRAM)};

// The lobby program run with --console: orders go in on its standard input, the
// lines of its window come out on its standard output.
class LobbyRun : public ::testing::Test {
protected:
    // Starts the lobby of `build`, which starts its client, with Qt's `platform`.
    void start(const Build& build, const QString& platform) {
        if (!QFileInfo(build.lobby).isExecutable() || !QFileInfo(build.client).isExecutable())
            GTEST_SKIP() << build.name << " programs not built (" << build.client.toStdString() << ")";
        ASSERT_TRUE(dir.isValid());
        ASSERT_NE(loopback::listenOnSmallPort([&](quint16 p) { return server.listen(p); }), 0);
        // Every login is accepted at once and seated, the client at seat 0: a leave
        // goes out only once the seating is taken.
        server.onFrame = [this](const QByteArray& frame) {
            if (frame[3] == 18) server.send(frames::toBytes(support::seatingFrames(kAccounts, 0)));
        };

        // A runtime folder and a program folder of their own, so that nothing
        // else running on the machine (another client, another lobby) is in the way.
        const QString run = dir.path() + QStringLiteral("/run");
        ASSERT_TRUE(QDir().mkpath(run));
        ::chmod(QFile::encodeName(run).constData(), 0700);
        ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/home")));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), run);
        env.insert(QStringLiteral("ORVANE_HOME"), dir.path() + QStringLiteral("/home"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        lobby.setProcessEnvironment(env);
        lobby.setProcessChannelMode(QProcess::SeparateChannels);
        lobby.start(build.lobby, {QStringLiteral("--console"), QStringLiteral("--client"), build.client,
                                  QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                                  QString::number(server.port()), QStringLiteral("--account"), QStringLiteral("demo"),
                                  QStringLiteral("--token"), QStringLiteral("t0k")});
        ASSERT_TRUE(lobby.waitForStarted(kWaitMs));
    }

    void TearDown() override {
        // The client is the lobby's child: it goes first, by its process id.
        if (clientPid > 0) ::kill(static_cast<pid_t>(clientPid), SIGKILL);
        if (lobby.state() != QProcess::NotRunning) {
            lobby.kill();
            lobby.waitForFinished(kWaitMs);
        }
    }

    // Waits for a line of the lobby's window, after the ones already seen,
    // that ends with `text`; the lines before it are passed over.
    bool awaitLine(const QString& text) {
        const bool found = loopback::GameServer::waitFor(
            [&] {
                pending += lobby.readAllStandardOutput();
                for (qsizetype end; (end = pending.indexOf('\n')) >= 0; pending.remove(0, end + 1)) {
                    const QString line = QString::fromUtf8(pending.left(end));
                    seen << line;
                    if (line.contains(QStringLiteral("client crashed")) ||
                        line.contains(QStringLiteral("client ended")))
                        ended = true;
                    static const QRegularExpression started(QStringLiteral("client started \\(process (\\d+)\\)"));
                    if (const auto m = started.match(line); m.hasMatch()) clientPid = m.captured(1).toLongLong();
                    if (line.endsWith(text)) {
                        pending.remove(0, end + 1);
                        return true;
                    }
                }
                return false;
            },
            kWaitMs);
        if (!found) ADD_FAILURE() << "no line \"" << text.toStdString() << "\" in:\n" << seen.join(u'\n').toStdString();
        return found;
    }

    // What the lobby listed and what the server received, for a failure's message.
    std::string transcript() {
        awaitLineQuietly();
        QStringList frames;
        for (const QByteArray& f : server.frames()) frames << QString::number(static_cast<unsigned char>(f[3]));
        return ("lobby:\n" + seen.join(u'\n') + "\nserver frames: " + frames.join(u' ') +
                "\nclient stderr: " + QString::fromLocal8Bit(lobby.readAllStandardError()))
            .toStdString();
    }
    void awaitLineQuietly() {
        pending += lobby.readAllStandardOutput();
        for (qsizetype end; (end = pending.indexOf('\n')) >= 0; pending.remove(0, end + 1))
            seen << QString::fromUtf8(pending.left(end));
    }

    void order(const char* word) {
        lobby.write(QByteArray(word) + '\n');
        lobby.waitForBytesWritten(kWaitMs);
    }

    // Lines of the lobby's window so far that end with `text`.
    int linesEndingWith(const QString& text) {
        awaitLineQuietly();
        return static_cast<int>(
            std::count_if(seen.begin(), seen.end(), [&](const QString& l) { return l.endsWith(text); }));
    }

    // A connect order: the client logs in again and, asked by the lobby, brings its
    // table window back, which puts the lobby window down.
    void connectOrder(int logins) {
        const int minimised = linesEndingWith(QStringLiteral("minimise"));
        order("connect");
        ASSERT_TRUE(awaitLine(QStringLiteral("sent connect order (0x16)")));
        ASSERT_TRUE(awaitLine(QStringLiteral("asked the client to restore its window")));
        loggedInAndAccepted(logins);
        ASSERT_TRUE(loopback::GameServer::waitFor(
            [&] { return linesEndingWith(QStringLiteral("minimise")) > minimised; }, kWaitMs))
            << transcript();
    }

    // Frames of one command received by the server so far.
    int framesOf(int cmd) const {
        int n = 0;
        for (const QByteArray& f : server.frames()) n += f[3] == cmd;
        return n;
    }

    // The client logs in (a login frame reaches the server) and is accepted
    // (the client tells the lobby "connected" for it).
    void loggedInAndAccepted(int logins) {
        ASSERT_TRUE(loopback::GameServer::waitFor([&] { return framesOf(18) == logins; }, kWaitMs)) << transcript();
        // "connected" once when the login frame goes out, once for the accept.
        ASSERT_TRUE(awaitLine(QStringLiteral("received connected (0x303)")));
        ASSERT_TRUE(awaitLine(QStringLiteral("received connected (0x303)")));
    }

    // The client left: the leave frame (command 16, value(3) = 0) reached the
    // server and the lobby was told "left".
    void left(int leaves) {
        ASSERT_TRUE(loopback::GameServer::waitFor([&] { return framesOf(16) == leaves; }, kWaitMs)) << transcript();
        const QByteArray& leave = server.frames().back();
        EXPECT_EQ(leave[15], 0);
        EXPECT_EQ(leave[6] & 0x0F, 1) << "the leave names the seat the server gave";
        ASSERT_TRUE(awaitLine(QStringLiteral("received not playing, or left the table (0x400)")));
        // The player is back in the lobby: its window comes back on the screen.
        ASSERT_TRUE(awaitLine(QStringLiteral("the client left the table: the lobby is shown again")));
    }

    QTemporaryDir dir;
    loopback::GameServer server;
    QProcess lobby;
    QByteArray pending;
    QStringList seen;
    qint64 clientPid = 0;
    bool ended = false;
};

class LobbyOrders : public LobbyRun, public ::testing::WithParamInterface<Build> {
protected:
    void SetUp() override { start(GetParam(), QStringLiteral("offscreen")); }
};

TEST_P(LobbyOrders, TheClientAnswersLeavesAndComesBackRoundAfterRound) {
    int logins = 1;
    int leaves = 0;
    loggedInAndAccepted(logins);
    for (int round = 0; round < kRounds && !HasFatalFailure(); ++round) {
        SCOPED_TRACE(round);
        // Seated, no hand: the status query is answered "not playing".
        const int shown = linesEndingWith(QStringLiteral("the lobby is shown again"));
        order("status");
        ASSERT_TRUE(awaitLine(QStringLiteral("sent status query (0x465)")));
        ASSERT_TRUE(awaitLine(QStringLiteral("received not playing, or left the table (0x400)")));
        EXPECT_EQ(linesEndingWith(QStringLiteral("the lobby is shown again")), shown)
            << "only a leave brings the lobby back over the table";

        // A release request between hands lets the client go.
        order("release");
        ASSERT_TRUE(awaitLine(QStringLiteral("sent release request (0x303)")));
        left(++leaves);

        // Connected again on the lobby's order, then told to leave.
        connectOrder(++logins);
        order("leave");
        ASSERT_TRUE(awaitLine(QStringLiteral("sent leave order (0x400)")));
        left(++leaves);

        // Idle: back at a table for the next round.
        connectOrder(++logins);
    }
    EXPECT_FALSE(ended) << seen.join(u'\n').toStdString();
    EXPECT_EQ(server.connectionsAccepted(), logins);
}

// Ending the lobby (as run.sh's Ctrl+C or a closed window does) ends the client it
// started through the client's own shutdown, with no process left behind and no
// warning about a process still running.
TEST_P(LobbyOrders, EndingTheLobbyEndsTheClientInOrder) {
    loggedInAndAccepted(1);
    ASSERT_GT(clientPid, 0);
    lobby.terminate();
    ASSERT_TRUE(lobby.waitForFinished(kWaitMs));
    EXPECT_EQ(lobby.exitStatus(), QProcess::NormalExit);
    const QString errors = QString::fromLocal8Bit(lobby.readAllStandardError());
    EXPECT_FALSE(errors.contains(QStringLiteral("QProcess"))) << errors.toStdString();
    // The client is gone (reaped by the lobby, so not even a zombie is left).
    EXPECT_TRUE(loopback::GameServer::waitFor([&] { return ::kill(static_cast<pid_t>(clientPid), 0) != 0; }, kWaitMs));
    clientPid = 0;
    // It closed its connection to the server itself.
    EXPECT_TRUE(loopback::GameServer::waitFor([&] { return !server.hasClient(); }, kWaitMs));
}

INSTANTIATE_TEST_SUITE_P(
    Lobby, LobbyOrders,
    ::testing::Values(kThisBuild, Build{"release_build", QStringLiteral(ORVANE_RELEASE_BUILD "/src/lobby/orvane-lobby"),
                                        QStringLiteral(ORVANE_RELEASE_BUILD "/src/app/orvane")}),
    [](const auto& info) { return std::string(info.param.name); });

// On a real desktop: the client puts the lobby window down while its table is
// open; after the lobby's leave order the player sees the lobby again (and not an
// empty screen, where only the window manager's keys would bring it back), and a
// connect order seats the client again, without the player-information pop-up of the
// table left.
class LobbyOnX : public LobbyRun, public ::testing::WithParamInterface<xdesktop::Desktop> {
protected:
    // Runs the case again as a child on the case's virtual desktop; in that child,
    // starts the lobby and its client there. True when the case goes on here (the
    // child, with the lobby started).
    bool startedOnDesktop() {
        if (!xdesktop::isChild()) {
            xdesktop::runCaseOnVirtualDesktop(GetParam());
            return false;
        }
        start(kThisBuild, QStringLiteral("xcb"));
        return !IsSkipped();
    }
};

TEST_P(LobbyOnX, AfterALeaveTheLobbyWindowIsBackInFront) {
    if (!startedOnDesktop()) return;
    xdesktop::XServer x(qgetenv("DISPLAY"));
    ASSERT_TRUE(x.connected());
    const QString title = QStringLiteral("Wexo山庄");
    const auto lobbyInFront = [&] { return x.inFront(x.topLevelTitled(title)); };

    // The client minimises the lobby as its table comes up.
    loggedInAndAccepted(1);
    ASSERT_GE(linesEndingWith(QStringLiteral("minimise")), 1) << transcript();
    // Without a window manager nothing minimises a window: the table only covers it.
    ASSERT_TRUE(loopback::GameServer::waitFor([&] { return !lobbyInFront(); }, kWaitMs)) << transcript();

    order("leave");
    left(1);
    EXPECT_TRUE(loopback::GameServer::waitFor(lobbyInFront, kWaitMs)) << transcript();

    connectOrder(2);
    EXPECT_FALSE(ended) << transcript();
}

// Where the client's own layout puts the middle of the avatar at display position
// `pos` on the desktop's screen: a client on fakes laid out at that screen size, its
// table window at the screen's top left corner, as the lobby's client opens it.
QPoint avatarOnScreen(const xdesktop::Desktop& desktop, int pos) {
    fakes::FakePlatform platform;
    platform.screen.width = desktop.width;
    platform.screen.height = desktop.height;
    platform.lobby.windows.insert(QStringLiteral("Wexo山庄"));
    Client client(platform.services());
    client.shell.Command = support::sampleCommandLine(QStringLiteral("demo"));
    shell::MainForm& form = client.MainForm;
    form.Show();
    const QPoint table(static_cast<int>(form.Left() / ui::kTwipsPerPixel),
                       static_cast<int>(form.Top() / ui::kTwipsPerPixel));
    return table + form.Pic1.pixelRect().topLeft() + form.Tou[pos].pixelRect().center();
}

// The player-information pop-up goes with the table the lobby's leave order took away:
// with the pointer still resting where an avatar was, the connect order's new table
// comes up without it, and the pointer brought to an avatar there shows it again.
TEST_P(LobbyOnX, ThePlayerInformationGoesWithTheTableLeft) {
    if (!startedOnDesktop()) return;
    xdesktop::XServer x(qgetenv("DISPLAY"));
    ASSERT_TRUE(x.connected());
    // The pop-up's window carries its form's caption.
    const auto popUpShown = [&] { return x.inFront(x.topLevelTitled(QStringLiteral("Form1"))); };
    const auto popUpMapped = [&] { return x.viewable(x.topLevelTitled(QStringLiteral("Form1"))); };
    const auto save = [&](const char* when) {
        support::saveScreenshot(
            QGuiApplication::primaryScreen()->grabWindow(0).toImage(),
            QStringLiteral("lobby_pop_up_%1_%2.png").arg(QLatin1String(when), QLatin1String(GetParam().shot)));
    };
    // The pointer comes to rest on the avatar of the player across the table from the
    // felt below it, again after a while until the pop-up shows: the seating may still
    // be on its way. It rests on the felt a moment first, or the client would take the
    // two moves as one and the second, to where the pointer already was, as none.
    const QPoint avatar = avatarOnScreen(GetParam(), 2);
    const auto restOnAvatar = [&] {
        for (int tries = 0; tries < 10; ++tries) {
            x.movePointer(avatar + QPoint(0, 200));
            QTest::qWait(200);
            x.movePointer(avatar);
            if (loopback::GameServer::waitFor(popUpShown, 1000)) return true;
        }
        return false;
    };

    loggedInAndAccepted(1);
    ASSERT_TRUE(restOnAvatar()) << "the avatar showed no pop-up";
    save("hovered");

    order("leave");
    left(1);
    EXPECT_FALSE(popUpMapped()) << "the pop-up stayed after the leave";
    connectOrder(2);
    // The new table comes under the resting pointer; the pop-up stays away.
    EXPECT_FALSE(loopback::GameServer::waitFor(popUpMapped, 1500)) << "the old pop-up came back over the new table";
    save("connected");

    EXPECT_TRUE(restOnAvatar()) << "an avatar of the new table showed no pop-up";
    save("hovered_again");
    EXPECT_FALSE(ended) << transcript();
}

INSTANTIATE_TEST_SUITE_P(Desktops, LobbyOnX, ::testing::ValuesIn(xdesktop::kDesktops),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
