// Photos of the video panes: the name from the wall clock, the bytes of the pane's
// last frame in a new file that never replaces another, the lines in the system
// message box, and the album folder.
#include "client/client.h"
#include "support/fakes.h"
#include "support/laid_out_table.h"
#include "video/photo.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

QDateTime at(int y, int mo, int d, int h, int mi, int s) { return QDateTime(QDate(y, mo, d), QTime(h, mi, s)); }

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(PhotoName, DigitsWithoutLeadingZeros) {
    EXPECT_EQ(video::PhotoName(at(2008, 1, 1, 9, 5, 3)), QStringLiteral("200811953"));
    EXPECT_EQ(video::PhotoName(at(2026, 12, 31, 23, 59, 59)), QStringLiteral("20261231235959"));
    EXPECT_EQ(video::PhotoName(at(2026, 3, 14, 0, 0, 0)), QStringLiteral("2026314000"));
    // Two days share a name at the same time of day.
    EXPECT_EQ(video::PhotoName(at(2008, 1, 11, 8, 30, 0)), video::PhotoName(at(2008, 11, 1, 8, 30, 0)));
}

class PanePhotos : public testing::Test {
protected:
    PanePhotos() {
        support::layOutTable(client);
        platform.clock.setLocalDateTime(at(2008, 1, 1, 9, 5, 3));
        video.g_byLocalFrame = QByteArray("own\xff\xd8 frame\0", 12);
        video.g_byRemoteFrame1 = QByteArray("pane one");
        video.g_byRemoteFrame2 = QByteArray("pane two", 9);
        video.g_byRemoteFrame3 = QByteArray(70000, '\x5a');
    }
    QString photoFolder() const { return platform.programFolder.path() + QStringLiteral("/photo"); }
    QStringList systemLines() const {
        QStringList lines;
        for (int i = 0; i <= 1; ++i)
            if (form.Sysmsg[i].ListCount() > 0) lines << form.Sysmsg[i].List(0);
        return lines;
    }

    fakes::FakePlatform platform;
    Client client{platform.services()};
    video::VideoChat& video = client.video;
    shell::MainForm& form = client.MainForm;
};

// Four photos in one second: the folder is made, the first name is the clock's,
// each later one gets the next free suffix, and each file holds exactly its pane's
// last frame. Names come from the clock and the counter only: what the players are
// called never reaches a path.
TEST_F(PanePhotos, EachPaneInTheSameSecond) {
    client.table.Players[1].Name = QStringLiteral("../../evil");
    client.shell.Users[1].Nickname = QStringLiteral("/tmp/x");
    client.shell.Users[0].Account = QStringLiteral("..\\up");
    const QString folder = photoFolder();
    const struct {
        int button;
        const QByteArray& frame;
        const char* name;
    } photos[] = {{2, video.g_byLocalFrame, "200811953.bmp"},
                  {6, video.g_byRemoteFrame1, "200811953 (2).bmp"},
                  {10, video.g_byRemoteFrame2, "200811953 (3).bmp"},
                  {14, video.g_byRemoteFrame3, "200811953 (4).bmp"}};
    for (const auto& p : photos) {
        form.ImCmd_Click(p.button);
        EXPECT_EQ(readFile(folder + u'/' + QString::fromUtf8(p.name)), p.frame) << p.name;
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 4) << "no part file left behind";
    EXPECT_EQ(QDir(platform.programFolder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              (QStringList{"photo", "vidiosetting.ini"}));
    EXPECT_EQ(systemLines(), (QStringList{"照相成功,照片保存在本机相册中。", "照相成功,照片保存在本机相册中。"}));
    EXPECT_EQ(client.chat.Talk().Text1.ListCount(), 0) << "the photo line stays out of the chat history";

    // A second later the plain name is free again.
    platform.clock.advance(1000);
    form.ImCmd_Click(2);
    EXPECT_EQ(readFile(folder + QStringLiteral("/200811954.bmp")), video.g_byLocalFrame);
}

// A longer photo already under the name is left whole; the new one takes the next name.
TEST_F(PanePhotos, NeverOverwrites) {
    ASSERT_TRUE(QDir().mkpath(photoFolder()));
    const QByteArray older(100, 'o');
    QFile old(photoFolder() + QStringLiteral("/200811953.bmp"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly) && old.write(older) == older.size());
    old.close();
    form.ImCmd_Click(6);
    EXPECT_EQ(readFile(old.fileName()), older);
    EXPECT_EQ(readFile(photoFolder() + QStringLiteral("/200811953 (2).bmp")), video.g_byRemoteFrame1);
}

// No frame yet, or no photo folder to be made: nothing is written and the player
// reads that the photo failed, never that it was saved.
TEST_F(PanePhotos, FailureIsNotReportedAsSuccess) {
    video.g_byRemoteFrame2.clear();
    form.ImCmd_Click(10);
    EXPECT_TRUE(QDir(photoFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_EQ(systemLines(), QStringList{"照相失败,照片没有保存。"});

    ASSERT_TRUE(QDir(photoFolder()).removeRecursively());
    QFile blocker(photoFolder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    form.ImCmd_Click(2);
    // The file in the folder's place is said once, then the failed photo.
    EXPECT_EQ(systemLines(), (QStringList{"photo 不是文件夹，已忽略。", "照相失败,照片没有保存。"}));
}

// The album button makes the photo folder when missing and opens it.
TEST_F(PanePhotos, AlbumOpensThePhotoFolder) {
    form.ImCmd_Click(0);
    EXPECT_TRUE(QFileInfo(photoFolder()).isDir());
    EXPECT_EQ(platform.launcher.urls, QStringList{photoFolder()});
}

} // namespace
