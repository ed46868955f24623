// The set-up's wait for the package lock: while another process holds it (as
// unattended upgrades hold dpkg's lock at a machine's first boot) the set-up says
// so once and waits; once it is freed it goes on. The lock is a real fcntl lock on
// a file of the test's own, held by another process.
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr int kWaitMs = 10000;
const QString kScript = QStringLiteral(ORVANE_SOURCE_DIR "/scripts/wait_for_package_lock.sh");

TEST(PackageLock, WaitsWhileAnotherProcessHoldsItThenGoesOn) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString lock = dir.filePath(QStringLiteral("lock-frontend"));

    // Nobody holds it: the wait ends at once and says nothing.
    QProcess free;
    free.start(QStringLiteral("bash"), {kScript, lock});
    ASSERT_TRUE(free.waitForFinished(kWaitMs));
    EXPECT_EQ(free.exitCode(), 0);
    EXPECT_TRUE(free.readAllStandardOutput().isEmpty());

    // Another process takes it, as dpkg does, and says when it holds it.
    QProcess holder;
    holder.start(QStringLiteral("python3"), {QStringLiteral("-c"),
                                             QStringLiteral("import fcntl, sys\n"
                                                            "f = open(sys.argv[1], 'w')\n"
                                                            "fcntl.lockf(f, fcntl.LOCK_EX)\n"
                                                            "print('held', flush=True)\n"
                                                            "sys.stdin.read()\n"),
                                             lock});
    ASSERT_TRUE(holder.waitForStarted(kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return holder.canReadLine(); }, kWaitMs));

    QProcess wait;
    wait.start(QStringLiteral("bash"), {kScript, lock});
    ASSERT_TRUE(QTest::qWaitFor([&] { return wait.canReadLine(); }, kWaitMs));
    const QString said = QString::fromUtf8(wait.readLine());
    EXPECT_TRUE(said.startsWith(QStringLiteral("waiting for another package manager to finish: ") + lock))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("process %1").arg(holder.processId()))) << said.toStdString();
    QTest::qWait(1500);
    EXPECT_EQ(wait.state(), QProcess::Running) << "the set-up went on while the lock was held";

    holder.closeWriteChannel(); // the holder ends and its lock with it
    ASSERT_TRUE(holder.waitForFinished(kWaitMs));
    ASSERT_TRUE(wait.waitForFinished(kWaitMs)) << "the set-up did not go on once the lock was free";
    EXPECT_EQ(wait.exitCode(), 0);
    const QByteArray more = wait.readAll();
    EXPECT_TRUE(more.isEmpty()) << "the wait is said once, then: " << more.toStdString();
}

} // namespace
