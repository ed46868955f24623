// The instance lock against real lock files and a real second process.
#include "platform/qt_single_instance.h"
#include "test_helper_program.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using platform::QtSingleInstance;

namespace {

class QtSingleInstanceTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString lockPath() const { return dir.filePath(QStringLiteral("run/orvane.lock")); }
};

TEST_F(QtSingleInstanceTest, SecondHolderIsRefusedUntilTheFirstReleases) {
    ASSERT_TRUE(dir.isValid());
    QtSingleInstance first(lockPath());
    QtSingleInstance second(lockPath());
    ASSERT_TRUE(first.claim());
    EXPECT_TRUE(first.claim()) << "claiming again keeps the lock";
    EXPECT_FALSE(second.claim());
    EXPECT_FALSE(second.claim());

    first.release();
    EXPECT_TRUE(second.claim());
    EXPECT_FALSE(first.claim()) << "now the second one holds it";
}

TEST_F(QtSingleInstanceTest, DestroyingTheHolderFreesTheLock) {
    ASSERT_TRUE(dir.isValid());
    {
        QtSingleInstance holder(lockPath());
        ASSERT_TRUE(holder.claim());
        ASSERT_TRUE(QFileInfo::exists(lockPath()));
    }
    EXPECT_FALSE(QFileInfo::exists(lockPath()));
    QtSingleInstance next(lockPath());
    EXPECT_TRUE(next.claim());
}

TEST_F(QtSingleInstanceTest, LockLeftByADeadProcessIsTakenOver) {
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir().mkpath(QFileInfo(lockPath()).absolutePath()));
    QProcess holder;
    holder.start(testHelperProgram(), {QStringLiteral("lock"), lockPath()});
    ASSERT_TRUE(holder.waitForFinished(10000));
    ASSERT_EQ(holder.exitCode(), 0);
    ASSERT_TRUE(QFileInfo::exists(lockPath())) << "the dead holder's lock stays behind";

    QtSingleInstance instance(lockPath());
    EXPECT_TRUE(instance.claim());
}

} // namespace
