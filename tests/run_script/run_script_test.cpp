// scripts/run.sh as a second demo meets it: with the demo video server's port
// (127.0.0.1:8888) already taken, as a running demo takes it, the script says that
// a demo is already running and how to end it, and ends with status 1 before it
// installs or builds anything.
#include <QProcess>
#include <QProcessEnvironment>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace {

// The check comes before any build: a run that gets past it would take minutes.
constexpr int kWaitMs = 20000;

TEST(RunScript, SecondDemoSaysOneIsRunningAndEndsBeforeBuilding) {
    // The stand-in for the first demo's video server. The one test that binds the
    // demo's port, and only while it is free: a program that holds it (a demo
    // running beside the tests) is left alone, and the case cannot run.
    QUdpSocket holder;
    if (!holder.bind(QHostAddress::LocalHost, 8888, QUdpSocket::DontShareAddress)) {
        ASSERT_EQ(holder.error(), QAbstractSocket::AddressInUseError) << holder.errorString().toStdString();
        GTEST_SKIP() << "127.0.0.1:8888 is taken by another program (a demo running on this machine?)";
    }

    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    run.setProcessEnvironment(env);
    // A group of its own, so that a run that went on to build ends whole.
    run.setChildProcessModifier([] { ::setsid(); });
    run.start(QStringLiteral("bash"), {QStringLiteral(ORVANE_SOURCE_DIR "/scripts/run.sh")});
    ASSERT_TRUE(run.waitForStarted(kWaitMs));
    const bool finished = run.waitForFinished(kWaitMs);
    if (!finished) {
        ::kill(-static_cast<pid_t>(run.processId()), SIGKILL);
        run.waitForFinished(kWaitMs);
    }
    const QString out = QString::fromUtf8(run.readAllStandardOutput());
    const QString err = QString::fromUtf8(run.readAllStandardError());
    ASSERT_TRUE(finished) << "run.sh went on past its check: " << out.toStdString();

    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), 1);
    EXPECT_FALSE(out.contains(QStringLiteral("building"))) << out.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("127.0.0.1:8888"))) << err.toStdString();
    // The script names the holder, and says how the first demo ends.
    EXPECT_TRUE(err.contains(QStringLiteral("a demo is already running"))) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("process %1)").arg(::getpid()))) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("closing its lobby window"))) << err.toStdString();
}

} // namespace
