// What the join window remembers: read back as written, the code only when asked
// for, the file the player's alone, and a link at its path replaced, never
// written through or read.
#include "lobby/join_settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using lobbyapp::JoinSettings;

mode_t modeOf(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode : 0;
}

TEST(JoinSettings, KeepsTheCodeOnlyWhenAskedAndForThePlayerAlone) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config/orvane/join.ini"));
    JoinSettings written;
    written.host = QStringLiteral("192.168.1.20");
    written.port = 7601;
    written.name = QStringLiteral("ann");
    written.code = QStringLiteral("K7M2X9QHTR");
    for (const bool remember : {true, false}) {
        SCOPED_TRACE(remember);
        written.rememberCode = remember;
        ASSERT_TRUE(written.save(path));
        const JoinSettings read = JoinSettings::load(path);
        EXPECT_EQ(read.host, written.host);
        EXPECT_EQ(read.port, written.port);
        EXPECT_EQ(read.name, written.name);
        EXPECT_EQ(read.rememberCode, remember);
        EXPECT_EQ(read.code, remember ? written.code : QString());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll().contains("K7M2X9QHTR"), remember);
        EXPECT_EQ(modeOf(path) & 07777, 0600u);
        EXPECT_EQ(modeOf(dir.filePath(QStringLiteral("config/orvane"))) & 07777, 0700u);
    }
    // Nothing left beside it.
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("config/orvane"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("join.ini")});
}

TEST(JoinSettings, ALinkAtThePathIsReplacedNeverWrittenThroughNorRead) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("orvane"))));
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere.ini"));
    QFile other(elsewhere);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("[join]\nname=mallory\n");
    other.close();
    const QString path = dir.filePath(QStringLiteral("orvane/join.ini"));
    ASSERT_EQ(::symlink(QFile::encodeName(elsewhere).constData(), QFile::encodeName(path).constData()), 0);

    QString why;
    EXPECT_EQ(JoinSettings::load(path, &why).name, QString());
    EXPECT_TRUE(why.contains(QStringLiteral("not a plain file of yours"))) << why.toStdString();

    JoinSettings written;
    written.name = QStringLiteral("ann");
    ASSERT_TRUE(written.save(path));
    EXPECT_TRUE(S_ISREG(modeOf(path)));
    EXPECT_EQ(JoinSettings::load(path).name, QStringLiteral("ann"));
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_EQ(other.readAll(), QByteArray("[join]\nname=mallory\n"));
}

// A file passed over says why: one too large for the settings, one that is no plain file.
TEST(JoinSettings, AFilePassedOverSaysWhy) {
    QTemporaryDir dir;
    const QString large = dir.filePath(QStringLiteral("large.ini"));
    QFile file(large);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_GT(file.write("[join]\nname=ann\n" + QByteArray(5000, '#')), 0);
    file.close();
    const QString fifo = dir.filePath(QStringLiteral("fifo.ini"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const struct {
        QString path;
        const char* reason;
    } cases[] = {
        {large, "is too large for the join's settings"},
        {fifo, "is not a plain file of yours"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        QString why;
        EXPECT_EQ(JoinSettings::load(c.path, &why).name, QString());
        EXPECT_TRUE(why.contains(QString::fromUtf8(c.reason))) << why.toStdString();
    }
}

} // namespace
