// The real orvane-join with an invite link and a remembered name: it goes straight
// to the table (the real lobby and client log in with the link's code), and
// SIGTERM ends it in order, the lobby and the client with it.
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

TEST(JoinProgram, ALinkWithANameRememberedSitsDownAndSigtermEndsEverything) {
    loopback::GameServer table;
    ASSERT_NE(loopback::listenOnSmallPort([&](quint16 p) { return table.listen(p); }), 0);
    QByteArray login;
    table.onFrame = [&](const QByteArray& frame) {
        if (frame[3] != protocol::CmdEnterTable) return;
        login = frame;
        table.send(frames::toBytes(support::seatingFrames(
            {QStringLiteral("ann"), QStringLiteral("bob"), QStringLiteral("cat"), QStringLiteral("dan")}, 0)));
    };

    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("config/orvane"))));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("home"))));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("run"))));
    ::chmod(QFile::encodeName(dir.filePath(QStringLiteral("run"))).constData(), 0700);
    QFile ini(dir.filePath(QStringLiteral("config/orvane/join.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly) && ini.write("[join]\nname=ann\n") > 0);
    ini.close();
    // Video off: no test reaches a video port it did not open.
    QFile video(dir.filePath(QStringLiteral("home/vidiosetting.ini")));
    ASSERT_TRUE(video.open(QIODevice::WriteOnly) && video.write("[vidiosetting]\r\nvidiovalue=0\r\n") > 0);
    video.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("run")));
    env.insert(QStringLiteral("ORVANE_HOME"), dir.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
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

    ::kill(static_cast<pid_t>(join.processId()), SIGTERM);
    ASSERT_TRUE(join.waitForFinished(kWaitMs)) << output();
    EXPECT_EQ(join.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(join.exitCode(), 0) << output();
    // The client it started through the lobby is gone too.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !table.hasClient(); }, kWaitMs));
}

} // namespace
