// The real orvane-join with an invite link and a remembered name: it goes straight
// to the table (the real lobby and client log in with the link's code), and
// SIGTERM ends it in order, the lobby and the client with it.
#include "join_folders.h"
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

    jointest::JoinFolders folders;
    ASSERT_TRUE(folders.make("ann"));
    QProcess join;
    join.setProcessEnvironment(folders.environment());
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
