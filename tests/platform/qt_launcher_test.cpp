// Starting programs and opening URLs without a shell.
#include "platform/qt_launcher.h"
#include "test_helper_program.h"

#include <QDesktopServices>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

using platform::QtLauncher;

namespace {

// Splits the helper's output: each argument ends with a NUL byte.
QStringList readArguments(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList out;
    for (const QByteArray& part : file.readAll().split('\0')) out << QString::fromUtf8(part);
    out.removeLast(); // after the last NUL
    return out;
}

TEST(QtLauncherTest, ArgumentsReachTheProgramUnchanged) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString output = dir.filePath(QStringLiteral("args"));
    const QStringList arguments = {
        QStringLiteral("two words"),
        QStringLiteral("\"double\""),
        QStringLiteral("'single'"),
        QStringLiteral("acct$token$host$"),
        QStringLiteral("$HOME"),
        QStringLiteral("a;b"),
        QStringLiteral("$(touch %1)").arg(dir.filePath(QStringLiteral("pwned"))),
        QStringLiteral("`id`"),
        QStringLiteral("*"),
        QStringLiteral("back\\slash"),
        QString(),
        QStringLiteral("游戏"),
    };
    QtLauncher launcher;
    ASSERT_TRUE(launcher.startProgram(testHelperProgram(), QStringList{QStringLiteral("argv"), output} + arguments));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(output); }, 10000));
    EXPECT_EQ(readArguments(output), arguments);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("pwned"))));
}

TEST(QtLauncherTest, MissingProgramIsReportedAsFailure) {
    QtLauncher launcher;
    EXPECT_FALSE(launcher.startProgram(QStringLiteral("/nonexistent/folder/program"), {}));
    EXPECT_FALSE(launcher.startProgram(QString(), {}));
}

// Stands in for the desktop's URL handler (Qt's own hook for it).
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

TEST(QtLauncherTest, OpenUrlHandsWebPagesAndFoldersToTheDesktop) {
    UrlCatcher catcher;
    for (const char* scheme : {"http", "file"}) QDesktopServices::setUrlHandler(scheme, &catcher, "open");
    QtLauncher launcher;

    EXPECT_TRUE(launcher.openUrl(QStringLiteral("http://127.0.0.1/magic.php")));
    EXPECT_TRUE(launcher.openUrl(QStringLiteral("/opt/orvane/photo")));
    // Neither relative paths nor texts that are not URLs go anywhere.
    EXPECT_FALSE(launcher.openUrl(QStringLiteral("photo")));
    EXPECT_FALSE(launcher.openUrl(QString()));
    EXPECT_FALSE(launcher.openUrl(QStringLiteral("http://exa mple/")));

    for (const char* scheme : {"http", "file"}) QDesktopServices::unsetUrlHandler(scheme);
    EXPECT_EQ(catcher.urls, (QList<QUrl>{QUrl(QStringLiteral("http://127.0.0.1/magic.php")),
                                         QUrl::fromLocalFile(QStringLiteral("/opt/orvane/photo"))}));
}

} // namespace

#include "qt_launcher_test.moc"
