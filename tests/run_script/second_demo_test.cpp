// The demo's second-demo check (scripts/orvane-demo, which run.sh runs before it
// builds) beside real lobby programs: a demo is recognised by what a second demo
// would collide on, the lobby window of the demo's name in the user's lobby folder
// (and the video server's port, see run_script_test.cpp), not by any lobby that
// names the demo's location.
#include "platform/lobby_link.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr int kWaitMs = 20000;
const QString kDemoTitle = QStringLiteral("Wexo山庄");

struct CheckRun {
    int exitCode = -1;
    QString err;
};

// The check alone, as run.sh runs it before building, with the user's lobby
// folder under runtimeDir.
CheckRun runCheck(const QString& runtimeDir) {
    QProcess check;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
    check.setProcessEnvironment(env);
    check.start(QStringLiteral("bash"),
                {QStringLiteral(ORVANE_SOURCE_DIR "/scripts/orvane-demo"), QStringLiteral("--build-tree"),
                 QStringLiteral("build/release"), QStringLiteral("--check-only")});
    if (!check.waitForFinished(kWaitMs)) {
        check.kill();
        check.waitForFinished(kWaitMs);
        return {};
    }
    return {check.exitCode(), QString::fromUtf8(check.readAllStandardError())};
}

TEST(SecondDemoCheck, RefusesBesideTheDemosLobbyWindowOnly) {
    const struct {
        const char* name;
        bool ownFolder; // the lobby's window in a folder of its own, as a test's lobby has it
        bool atTheDemo; // the lobby gives the client the demo's location
        int exitCode;
        const char* says; // on the check's error output, %1 the lobby's process
    } cases[] = {
        {"a test's lobby at the demo's location", true, true, 0, ""},
        {"the demo's lobby", false, true, 1, "a demo is already running (its lobby is process %1)"},
        {"another lobby of the demo's window name", false, false, 1,
         "a lobby window named \"Wexo山庄\" is already open (process %1)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir runtime;
        QTemporaryDir own;
        const QString folder =
            c.ownFolder ? own.path() + QStringLiteral("/link") : runtime.path() + QStringLiteral("/orvane-lobby");
        QStringList arguments = {QStringLiteral("--console"), QStringLiteral("--host"), QStringLiteral("127.0.0.1"),
                                 QStringLiteral("--port"),    QStringLiteral("1"),      QStringLiteral("--client"),
                                 QStringLiteral("/bin/true")};
        if (c.atTheDemo) arguments << QStringLiteral("--location") << QStringLiteral("演示桌");
        if (c.ownFolder) arguments << QStringLiteral("--folder") << folder;
        QProcess lobby;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        lobby.setProcessEnvironment(env);
        lobby.start(QStringLiteral(ORVANE_LOBBY_PROGRAM), arguments);
        ASSERT_TRUE(lobby.waitForStarted(kWaitMs));
        const QString endpoint = folder + u'/' + platform::lobby::windowEndpointName(kDemoTitle);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(endpoint); }, kWaitMs))
            << QString::fromUtf8(lobby.readAllStandardError()).toStdString();

        const CheckRun run = runCheck(runtime.path());
        const qint64 lobbyProcess = lobby.processId();
        lobby.kill();
        lobby.waitForFinished(kWaitMs);
        // A real demo on this machine (or another program) holds the video port:
        // the check then refuses for that, whatever the lobby.
        if (run.err.contains(QStringLiteral("127.0.0.1:8888"))) GTEST_SKIP() << "the demo's video port is taken";
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        if (c.exitCode == 0) {
            EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
        } else {
            const QString says = QString::fromUtf8(c.says).arg(lobbyProcess);
            EXPECT_TRUE(run.err.contains(says)) << run.err.toStdString();
        }
    }
}

} // namespace
