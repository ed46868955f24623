// A watch link, orvane://HOST:PORT/WATCHCODE:USERID: its code names the user id to watch,
// and the real orvane-join starts the real lobby watching that person (--watch) with the
// whole WATCHCODE:USERID as the token, which the client logs in with.
#include "join_folders.h"
#include "lobby/invite_link.h"
#include "servers/game_server.h"
#include "servers/small_port.h"
#include "support/frame_builder.h"
#include "support/scripted_table.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

namespace {

constexpr int kWaitMs = 30000;

TEST(WatchLink, ItsCodeNamesTheWatchedUserId) {
    const struct {
        const char* code;
        const char* watched; // nullptr: an invite code, nobody watched
    } cases[] = {
        {"4VZ8RWNC2E:100001", "100001"},
        {"4VZ8RWNC2E", nullptr},
        {"code-with:colon", nullptr},
        {"4VZ8RWNC2E:", nullptr},
        {"4VZ8RWNC2E:1234567890123456", nullptr}, // more digits than a user id has
        {":100001", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const std::optional<QString> watched = lobbyapp::watchedUserId(QString::fromLatin1(c.code));
        ASSERT_EQ(watched.has_value(), c.watched != nullptr);
        if (watched) EXPECT_EQ(*watched, QString::fromLatin1(c.watched));
    }
}

// The program's children, by process id.
QStringList childrenOf(qint64 pid) {
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    if (!children.open(QIODevice::ReadOnly)) return {};
    return QString::fromLatin1(children.readAll()).split(u' ', Qt::SkipEmptyParts);
}

QStringList commandLineOf(const QString& pid) {
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList arguments;
    for (const QByteArray& a : file.readAll().split('\0'))
        if (!a.isEmpty()) arguments << QString::fromUtf8(a);
    return arguments;
}

TEST(WatchLink, OrvaneJoinStartsTheLobbyWatchingThatPerson) {
    loopback::GameServer table;
    ASSERT_NE(loopback::listenOnSmallPort([&](quint16 p) { return table.listen(p); }), 0);
    QByteArray login;
    table.onFrame = [&](const QByteArray& frame) {
        if (frame[3] == protocol::CmdEnterTable && login.isEmpty()) login = frame;
    };

    jointest::JoinFolders folders;
    ASSERT_TRUE(folders.make("carl"));
    QProcess join;
    join.setProcessEnvironment(folders.environment());
    join.setProcessChannelMode(QProcess::MergedChannels);
    join.start(QStringLiteral(ORVANE_JOIN_PROGRAM),
               {QStringLiteral("orvane://127.0.0.1:%1/4VZ8RWNC2E:100001").arg(table.port())});
    ASSERT_TRUE(join.waitForStarted(kWaitMs));
    const auto output = [&] { return join.readAll().toStdString(); };

    ASSERT_TRUE(QTest::qWaitFor([&] { return !login.isEmpty(); }, kWaitMs)) << output();
    EXPECT_EQ(QByteArray(login.constData() + protocol::layout::kLoginAccount), "carl");
    EXPECT_EQ(QByteArray(login.constData() + protocol::layout::kLoginCredential), "4VZ8RWNC2E:100001");
    const QStringList lobby = commandLineOf(childrenOf(join.processId()).value(0));
    const qsizetype watch = lobby.indexOf(QStringLiteral("--watch"));
    ASSERT_GE(watch, 0) << lobby.join(u' ').toStdString();
    EXPECT_EQ(lobby.value(watch + 1), QStringLiteral("100001"));
    const qsizetype token = lobby.indexOf(QStringLiteral("--token"));
    EXPECT_EQ(lobby.value(token + 1), QStringLiteral("4VZ8RWNC2E:100001"));

    ::kill(static_cast<pid_t>(join.processId()), SIGTERM);
    ASSERT_TRUE(join.waitForFinished(kWaitMs)) << output();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !table.hasClient(); }, kWaitMs));
}

} // namespace
