// Ending the program: the process really exits, after its last work and with its output flushed.
#include "platform/qt/qt_platform.h"
#include "platform/qt_terminator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <stdexcept>

namespace {

constexpr const char* kSharedVariable = "ORVANE_TEST_SHARED_DIR";

class QtTerminatorTest : public ::testing::Test {
protected:
    // The child re-runs the test from the start, so it never shares a forked Qt state.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
    void TearDown() override {
        if (m_owned) qunsetenv(kSharedVariable);
    }

    // A folder that the parent makes and the re-run child finds through the environment.
    QString sharedFolder() {
        const QString inherited = qEnvironmentVariable(kSharedVariable);
        if (!inherited.isEmpty()) return inherited;
        m_owned.emplace();
        qputenv(kSharedVariable, m_owned->path().toLocal8Bit());
        return m_owned->path();
    }

private:
    std::optional<QTemporaryDir> m_owned;
};

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

TEST_F(QtTerminatorTest, EndsWithTheCodeAfterItsWorkAndFlushesOutput) {
    const QDir dir(sharedFolder());
    const QString buffered = dir.filePath(QStringLiteral("buffered"));
    const QString order = dir.filePath(QStringLiteral("order"));

    auto endProgram = [&] {
        std::FILE* out = std::fopen(buffered.toLocal8Bit().constData(), "w");
        std::fputs("unflushed line", out); // left in the stdio buffer
        platform::QtTerminator terminator;
        auto append = [&](const char* text) {
            QFile f(order);
            if (f.open(QIODevice::Append)) f.write(text);
        };
        terminator.atEnd([&] { append("first "); });
        terminator.atEnd([] { throw std::runtime_error("work that fails"); });
        terminator.atEnd([&] { append("last"); });
        terminator.end(3);
    };
    EXPECT_EXIT(endProgram(), ::testing::ExitedWithCode(3), "");
    EXPECT_EQ(readFile(buffered), QByteArray("unflushed line"));
    EXPECT_EQ(readFile(order), QByteArray("first last"));
}

// An end not asked for: one line on standard error (a line break in the reason
// would start a second one) and status 1.
TEST_F(QtTerminatorTest, FailWritesOneLineAndEndsWithStatusOne) {
    auto endProgram = [] {
        platform::QtTerminator terminator;
        terminator.fail(QStringLiteral("the lobby window \"大厅\nsecond\" cannot be found"));
    };
    EXPECT_EXIT(endProgram(), ::testing::ExitedWithCode(1),
                "(^|\n)orvane: the lobby window \"大厅 second\" cannot be found\n$");
}

TEST_F(QtTerminatorTest, PlatformEndReleasesTheInstanceLock) {
    const QString runtime = sharedFolder();
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
    const QString lockPath = platform::QtSingleInstance().lockPath();
    EXPECT_TRUE(lockPath.startsWith(runtime));

    auto endProgram = [&] {
        platform::QtPlatform platform;
        if (!platform.singleInstance.claim() || !QFileInfo::exists(lockPath)) std::_Exit(9);
        platform.services().terminator->end(5);
    };
    EXPECT_EXIT(endProgram(), ::testing::ExitedWithCode(5), "");
    EXPECT_FALSE(QFileInfo::exists(lockPath));

    if (savedRuntime.isEmpty())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
}

} // namespace
