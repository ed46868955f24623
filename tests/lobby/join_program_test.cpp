// The real orvane-join with an invite link and a remembered name: it goes straight
// to the table (the real lobby and client log in with the link's code), and
// SIGTERM ends it in order, the lobby and the client with it.
#include "join_folders.h"
#include "platform/lobby_link.h"
#include "servers/game_server.h"
#include "servers/small_port.h"
#include "support/frame_builder.h"
#include "support/scripted_table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace {

constexpr int kWaitMs = 30000;

// The lobby's children, by process id.
QStringList childrenOf(qint64 pid) {
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    if (!children.open(QIODevice::ReadOnly)) return {};
    return QString::fromLatin1(children.readAll()).split(u' ', Qt::SkipEmptyParts);
}

// A variable of a running process's environment.
QString environmentOf(const QString& pid, const QByteArray& name) {
    QFile file(QStringLiteral("/proc/%1/environ").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return {};
    for (const QByteArray& entry : file.readAll().split('\0'))
        if (entry.startsWith(name + '=')) return QFile::decodeName(entry.mid(name.size() + 1));
    return {};
}

// The table seats ann (at seat 0, with bob, cat and dan) at each login, which it hands
// to `login` first.
void seatEachLogin(loopback::GameServer& table, std::function<void(const QByteArray&)> login) {
    table.onFrame = [&table, login = std::move(login)](const QByteArray& frame) {
        if (frame[3] != protocol::CmdEnterTable) return;
        login(frame);
        table.send(frames::toBytes(support::seatingFrames(
            {QStringLiteral("ann"), QStringLiteral("bob"), QStringLiteral("cat"), QStringLiteral("dan")}, 0)));
    };
}

// With the runtime folder and without one (then the run's own private folder under
// /tmp, which the lobby and the client it starts share): the join sits down, and
// SIGTERM ends the join, the lobby and the client, leaving no endpoint of the
// client's behind, nor the run's own folder.
TEST(JoinProgram, ALinkWithANameRememberedSitsDownAndSigtermEndsEverything) {
    for (const bool runtimeFolder : {true, false}) {
        SCOPED_TRACE(runtimeFolder ? "a runtime folder" : "no runtime folder");
        loopback::GameServer table;
        ASSERT_NE(loopback::listenOnSmallPort([&](quint16 p) { return table.listen(p); }), 0);
        QByteArray login;
        seatEachLogin(table, [&](const QByteArray& frame) { login = frame; });

        jointest::JoinFolders folders;
        ASSERT_TRUE(folders.make("ann"));
        QProcessEnvironment env = folders.environment();
        env.remove(QString::fromLatin1(platform::lobby::kFolderVariable));
        if (!runtimeFolder) env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        QProcess join;
        join.setProcessEnvironment(env);
        join.setProcessChannelMode(QProcess::MergedChannels);
        join.start(QStringLiteral(ORVANE_JOIN_PROGRAM),
                   {QStringLiteral("orvane://127.0.0.1:%1/K7M2X9QHTR").arg(table.port())});
        ASSERT_TRUE(join.waitForStarted(kWaitMs));
        const auto output = [&] { return join.readAll().toStdString(); };

        ASSERT_TRUE(QTest::qWaitFor([&] { return !login.isEmpty(); }, kWaitMs)) << output();
        EXPECT_EQ(QByteArray(login.constData() + protocol::layout::kLoginAccount), "ann");
        EXPECT_EQ(QByteArray(login.constData() + protocol::layout::kLoginCredential), "K7M2X9QHTR");
        QTest::qWait(1000); // seated: the client takes the seating
        // The client found the join's lobby: it is still at the table.
        EXPECT_TRUE(table.hasClient()) << output();
        const QString lobby = childrenOf(join.processId()).value(0);
        const QString folder = runtimeFolder ? folders.path(QStringLiteral("run/orvane-lobby"))
                                             : environmentOf(lobby, platform::lobby::kFolderVariable);
        if (!runtimeFolder) {
            EXPECT_TRUE(folder.startsWith(QStringLiteral("/tmp/orvane-lobby-"))) << folder.toStdString();
            EXPECT_NE(folder, QStringLiteral("/tmp/orvane-lobby-%1").arg(::getuid()));
        }
        EXPECT_FALSE(QDir(folder).entryList({QStringLiteral("c-*")}, QDir::System).isEmpty())
            << "the client's endpoint";

        ::kill(static_cast<pid_t>(join.processId()), SIGTERM);
        ASSERT_TRUE(join.waitForFinished(kWaitMs)) << output();
        EXPECT_EQ(join.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(join.exitCode(), 0) << output();
        // The client it started through the lobby is gone too.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !table.hasClient(); }, kWaitMs));
        if (runtimeFolder)
            EXPECT_EQ(QDir(folder).entryList({QStringLiteral("c-*")}, QDir::System), QStringList());
        else
            EXPECT_FALSE(QFileInfo::exists(folder)) << folder.toStdString();
    }
}

// Without the runtime folder, a second orvane-join with the same link while the first
// sits at the table hands its link over and ends, as with one: it starts no lobby nor
// client of its own (which would stop at the first client's one-instance lock, in the
// runtime folder Qt makes then), and the table sees one login.
TEST(JoinProgram, WithoutARuntimeFolderASecondJoinHandsItsLinkToTheFirst) {
    loopback::GameServer table;
    ASSERT_NE(loopback::listenOnSmallPort([&](quint16 p) { return table.listen(p); }), 0);
    int logins = 0;
    seatEachLogin(table, [&](const QByteArray&) { ++logins; });
    jointest::JoinFolders folders;
    ASSERT_TRUE(folders.make("ann"));
    QProcessEnvironment env = folders.environment();
    env.remove(QString::fromLatin1(platform::lobby::kFolderVariable));
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    const QString link = QStringLiteral("orvane://127.0.0.1:%1/K7M2X9QHTR").arg(table.port());

    QProcess first, second;
    for (QProcess* join : {&first, &second}) {
        join->setProcessEnvironment(env);
        join->setProcessChannelMode(QProcess::MergedChannels);
    }
    const auto ended = [](QProcess& join) {
        if (join.state() == QProcess::NotRunning) return;
        ::kill(static_cast<pid_t>(join.processId()), SIGTERM);
        join.waitForFinished(kWaitMs);
    };
    first.start(QStringLiteral(ORVANE_JOIN_PROGRAM), {link});
    ASSERT_TRUE(QTest::qWaitFor([&] { return logins == 1; }, kWaitMs)) << first.readAll().toStdString();
    QTest::qWait(1000); // seated

    second.start(QStringLiteral(ORVANE_JOIN_PROGRAM), {link});
    const bool handedOver = QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 10000);
    const std::string said = second.readAll().toStdString();
    ended(second);
    EXPECT_TRUE(handedOver) << "a second lobby and client started: " << said;
    EXPECT_EQ(second.exitCode(), 0) << said;
    EXPECT_NE(said.find("an orvane-join runs already: it took the link"), std::string::npos) << said;
    EXPECT_EQ(logins, 1);
    EXPECT_TRUE(table.hasClient()) << "the first client stays at the table";
    EXPECT_EQ(first.state(), QProcess::Running) << first.readAll().toStdString();
    ended(first);
    EXPECT_EQ(first.exitCode(), 0) << first.readAll().toStdString();
}

} // namespace
