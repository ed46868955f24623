#include "platform/lobby_link.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr int kWaitMs = 10000;

struct ProgramRun {
    int exitCode;
    QString out;
    QString err;
};

ProgramRun runLobby(const QStringList& arguments) {
    QProcess lobby;
    lobby.start(QStringLiteral(ORVANE_LOBBY_PROGRAM), arguments);
    lobby.waitForFinished(kWaitMs);
    return {lobby.exitCode(), QString::fromUtf8(lobby.readAllStandardOutput()),
            QString::fromUtf8(lobby.readAllStandardError())};
}

} // namespace

TEST(LobbyProgram, HelpAndBadOptions) {
    const struct {
        QStringList arguments;
        int exitCode;
        const char* says;
        bool onStderr;
    } cases[] = {
        {{QStringLiteral("--help")}, 0, "Usage: orvane-lobby", false},
        {{QStringLiteral("--bogus")}, 2, "Unknown option 'bogus'", true},
        {{QStringLiteral("--host"), QStringLiteral("h"), QStringLiteral("--port"), QStringLiteral("65536")},
         2,
         "--port must be 1 to 65535",
         true},
        {{QStringLiteral("--host"), QStringLiteral("h"), QStringLiteral("--port"), QStringLiteral("1"),
          QStringLiteral("--client"), QStringLiteral("/nonexistent/orvane")},
         2,
         "no client program",
         true},
    };
    for (const auto& c : cases) {
        const ProgramRun run = runLobby(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.says;
        EXPECT_TRUE((c.onStderr ? run.err : run.out).contains(QString::fromUtf8(c.says)))
            << run.out.toStdString() << run.err.toStdString();
    }
}

// On the console the lobby passes the client's output on, each line marked as
// the client's, beside its own list (run.sh's terminal shows who wrote what).
TEST(LobbyProgram, OnTheConsoleTheClientsLinesAreMarkedAsItsOwn) {
    QTemporaryDir dir;
    // printf stands in for the client: it prints its one argument, without a line end.
    QProcess lobby;
    lobby.start(QStringLiteral(ORVANE_LOBBY_PROGRAM),
                {QStringLiteral("--console"), QStringLiteral("--host"), QStringLiteral("127.0.0.1"),
                 QStringLiteral("--port"), QStringLiteral("2000"), QStringLiteral("--account"), QStringLiteral("bob"),
                 QStringLiteral("--title"), QStringLiteral("控制台大厅"), QStringLiteral("--client"),
                 QStringLiteral("/usr/bin/printf"), QStringLiteral("--folder"), dir.path() + QStringLiteral("/link")});
    ASSERT_TRUE(lobby.waitForStarted(kWaitMs));
    QString out;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            out += QString::fromUtf8(lobby.readAllStandardOutput());
            return out.contains(QStringLiteral("client ended"));
        },
        kWaitMs))
        << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("\n[client] bob$$127.0.0.1$2000$$0$$0$$$1$控制台大厅$控制台大厅$0$0$\n")))
        << out.toStdString();
    lobby.kill();
    lobby.waitForFinished(kWaitMs);
}

TEST(LobbyProgram, StartsTheClientAndKeepsItsWindowForIt) {
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/link");
    const QString title = QStringLiteral("测试大厅");
    // printf stands in for the client: it prints the one argument it is given.
    QProcess lobby;
    lobby.start(QStringLiteral(ORVANE_LOBBY_PROGRAM),
                {QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                 QStringLiteral("2000"), QStringLiteral("--account"), QStringLiteral("alice"),
                 QStringLiteral("--token"), QStringLiteral("t k"), QStringLiteral("--location"), QStringLiteral("一楼"),
                 QStringLiteral("--title"), title, QStringLiteral("--client"), QStringLiteral("/usr/bin/printf"),
                 QStringLiteral("--folder"), folder});
    ASSERT_TRUE(lobby.waitForStarted(kWaitMs));

    QByteArray out;
    const QString expected = QStringLiteral("alice$t k$127.0.0.1$2000$一楼$0$$0$$$1$测试大厅$测试大厅$0$0$");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            out += lobby.readAllStandardOutput();
            return QString::fromUtf8(out) == expected;
        },
        kWaitMs))
        << out.toStdString();

    platform::QtLobbyLink link(folder, kWaitMs);
    ASSERT_TRUE(QTest::qWaitFor([&] { return link.findWindow(title); }, kWaitMs));
    EXPECT_TRUE(link.minimize(title));
    EXPECT_TRUE(link.restore(title));
    EXPECT_TRUE(link.post(title, {0x455, 0, 0}));

    lobby.kill();
    EXPECT_TRUE(lobby.waitForFinished(kWaitMs));
    EXPECT_FALSE(link.findWindow(title));
}

// The join's lobby under a runtime folder too deep for a local socket: it says so,
// opens its window in the user's folder under /tmp instead (a title of the test's
// own, so no lobby that runs there is in the way), and ends with its client.
TEST(LobbyProgram, TheJoinsLobbyPassesOverARuntimeFolderTooDeepAndEndsWithItsClient) {
    QTemporaryDir dir;
    const QString deep = dir.path() + u'/' + QString(80, u'r');
    ASSERT_TRUE(QDir().mkpath(deep));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), deep);
    QProcess lobby;
    lobby.setProcessEnvironment(env);
    lobby.start(QStringLiteral(ORVANE_LOBBY_PROGRAM),
                {QStringLiteral("--join"), QStringLiteral("--host"), QStringLiteral("127.0.0.1"),
                 QStringLiteral("--port"), QStringLiteral("2000"), QStringLiteral("--title"),
                 QStringLiteral("deep-%1").arg(QCoreApplication::applicationPid()), QStringLiteral("--client"),
                 QStringLiteral("/usr/bin/true")});
    ASSERT_TRUE(lobby.waitForFinished(kWaitMs)) << "the lobby stayed after its client";
    const QString err = QString::fromLocal8Bit(lobby.readAllStandardError());
    EXPECT_EQ(lobby.exitCode(), 0) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("is too long for a local socket: the lobby link uses /tmp/orvane-lobby-")))
        << err.toStdString();
    EXPECT_FALSE(err.contains(QStringLiteral("Name error"))) << err.toStdString();
}
