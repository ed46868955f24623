// The program folder: the installed folder the client reads from, the player's own
// folder it writes to, and the rule for making and trusting the player's folder.
#include "platform/qt_program_folder.h"
#include "support/scoped_variable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using platform::QtProgramFolder;
using support::ScopedVariable;

namespace {

// The three variables that place the folders, set for one case.
struct Places {
    std::optional<QByteArray> orvaneHome;
    std::optional<QByteArray> xdgDataHome;
    std::optional<QByteArray> home;
};

class Environment {
public:
    explicit Environment(const Places& places)
        : m_orvane("ORVANE_HOME", places.orvaneHome), m_xdg("XDG_DATA_HOME", places.xdgDataHome),
          m_home("HOME", places.home) {}

private:
    ScopedVariable m_orvane;
    ScopedVariable m_xdg;
    ScopedVariable m_home;
};

int modeOf(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

void touch(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
}

TEST(QtProgramFolderTest, HomeVariableOrTheExecutablesFolder) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString exeFolder = QCoreApplication::applicationDirPath();
    struct Case {
        std::optional<QByteArray> variable;
        QString player;
    };
    const Case cases[] = {
        {home.path().toLocal8Bit(), home.path()},
        {std::nullopt, exeFolder},
        {QByteArray(), exeFolder}, // set but empty counts as unset
        {QByteArray("relative/home"), QDir::current().absoluteFilePath(QStringLiteral("relative/home"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variable.value_or("<unset>").toStdString());
        ScopedVariable variable("ORVANE_HOME", c.variable);
        const QtProgramFolder folder;
        // The program's own files come from beside the program whatever the variable says.
        EXPECT_EQ(folder.installedFolder(), exeFolder);
        // The build's folder has no install marker: without the variable, one folder for everything.
        EXPECT_EQ(folder.playerFolder(), c.player);
        EXPECT_EQ(folder.installed(), c.player != exeFolder);
    }
}

TEST(QtProgramFolderTest, WindowsPathsResolveUnderTheFolder) {
    ScopedVariable variable("ORVANE_HOME", QByteArray("/opt/orvane"));
    const QtProgramFolder folder(QStringLiteral("/opt/orvane"));
    const struct {
        const char* windowsPath;
        const char* expected;
    } cases[] = {
        {"\\vidiosetting.ini", "/opt/orvane/vidiosetting.ini"},
        {"vidiosetting.ini", "/opt/orvane/vidiosetting.ini"},
        {"\\photo\\1.bmp", "/opt/orvane/photo/1.bmp"},
        {"\\..\\common\\music\\bg.wav", "/opt/orvane/../common/music/bg.wav"},
        {"\\..\\..\\\\plugin\\tolvane.exe", "/opt/orvane/../..//plugin/tolvane.exe"},
        {"\\info.qx", "/opt/orvane/info.qx"},
        {"", "/opt/orvane"},
    };
    for (const auto& c : cases) {
        const QString path = QString::fromUtf8(c.windowsPath);
        EXPECT_EQ(folder.installedPath(path), QString::fromUtf8(c.expected)) << c.windowsPath;
        EXPECT_EQ(folder.playerPath(path), QString::fromUtf8(c.expected)) << c.windowsPath;
    }
}

// Two folders apart: a file the client only reads is the player's copy when there is
// one; without a player's folder nothing is written and reading goes on.
TEST(QtProgramFolderTest, ReadPathPrefersThePlayersFile) {
    class TwoFolders : public platform::ProgramFolder {
    public:
        QString installedFolder() const override { return installedDir.path(); }
        QString playerFolder() const override { return withPlayer ? playerDir.path() : QString(); }
        QTemporaryDir installedDir;
        QTemporaryDir playerDir;
        bool withPlayer = true;
    } folders;
    touch(folders.installedDir.filePath(QStringLiteral("chat.ini")));
    touch(folders.installedDir.filePath(QStringLiteral("both.ini")));
    touch(folders.playerDir.filePath(QStringLiteral("both.ini")));
    touch(folders.playerDir.filePath(QStringLiteral("own.ini")));
    const QString installed = folders.installedDir.path() + u'/';
    const QString player = folders.playerDir.path() + u'/';
    const struct {
        const char* file;
        QString read;
    } cases[] = {{"chat.ini", installed}, {"both.ini", player}, {"own.ini", player}, {"none.ini", installed}};
    for (const auto& c : cases) {
        const QString name = QString::fromLatin1(c.file);
        EXPECT_EQ(folders.readPath(u'\\' + name), c.read + name) << c.file;
        EXPECT_EQ(folders.playerPath(name), player + name) << c.file;
        EXPECT_EQ(folders.installedPath(name), installed + name) << c.file;
    }
    folders.withPlayer = false;
    EXPECT_EQ(folders.playerPath(QStringLiteral("both.ini")), QString());
    EXPECT_EQ(folders.readPath(QStringLiteral("both.ini")), installed + QStringLiteral("both.ini"));
}

// Which folder takes the player's files: the marker beside the executable (or a
// folder the user cannot write) makes the client installed; a build folder keeps one
// folder for everything; $ORVANE_HOME takes the player's files only; with either no
// data folder is made.
TEST(QtProgramFolderTest, InstalledClientKeepsThePlayersFilesApart) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString r = root.path();
    const QString marked = r + QStringLiteral("/lib/orvane");
    const QString build = r + QStringLiteral("/build");
    const QString readOnly = r + QStringLiteral("/readonly");
    for (const QString& folder : {marked, build, readOnly, r + QStringLiteral("/one")})
        ASSERT_TRUE(QDir().mkpath(folder));
    touch(marked + u'/' + QString::fromLatin1(platform::ProgramFolder::kInstalledMarker));
    ASSERT_EQ(::chmod(QFile::encodeName(readOnly).constData(), 0555), 0);
    const QByteArray xdg = (r + QStringLiteral("/xdg")).toLocal8Bit();
    const QByteArray home = (r + QStringLiteral("/home")).toLocal8Bit();
    const QString fromXdg = r + QStringLiteral("/xdg/orvane");
    const QString fromHome = r + QStringLiteral("/home/.local/share/orvane");

    struct Case {
        const char* name;
        QString executableFolder;
        Places places;
        QString installed;
        QString player;
        bool rootSkips = false; // root writes any folder
    };
    const Case cases[] = {
        {"marker, XDG_DATA_HOME", marked, {std::nullopt, xdg, home}, marked, fromXdg},
        {"marker, HOME only", marked, {std::nullopt, std::nullopt, home}, marked, fromHome},
        {"marker, a relative XDG_DATA_HOME is not taken", marked, {std::nullopt, "xdg", home}, marked, fromHome},
        {"marker, ORVANE_HOME", marked, {(r + "/one").toLocal8Bit(), xdg, home}, marked, r + "/one"},
        {"build folder, ORVANE_HOME", build, {(r + "/one").toLocal8Bit(), xdg, home}, build, r + "/one"},
        {"build folder", build, {std::nullopt, xdg, home}, build, build},
        {"folder the user cannot write", readOnly, {std::nullopt, xdg, home}, readOnly, fromXdg, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.rootSkips && ::getuid() == 0) continue;
        QDir(r + QStringLiteral("/xdg")).removeRecursively();
        QDir(r + QStringLiteral("/home")).removeRecursively();
        const Environment environment(c.places);
        const QtProgramFolder folder(c.executableFolder);
        EXPECT_EQ(folder.installedFolder(), c.installed);
        EXPECT_EQ(folder.playerFolder(), c.player);
        EXPECT_EQ(folder.installed(), c.player != c.installed);
        if (c.player != c.installed && !c.places.orvaneHome) {
            EXPECT_EQ(modeOf(c.player), 0700);
        } else {
            EXPECT_FALSE(QFileInfo::exists(fromXdg));
            EXPECT_FALSE(QFileInfo::exists(fromHome));
        }
    }
    ::chmod(QFile::encodeName(readOnly).constData(), 0700);
}

// Installed without a usable folder of the player's own: the client carries on,
// reads the installed files, writes nothing, and says so once on standard error.
TEST(QtProgramFolderTest, NoPlayersFolderSaysSoAndWritesNothing) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString installed = root.path() + QStringLiteral("/lib/orvane");
    ASSERT_TRUE(QDir().mkpath(installed));
    touch(installed + u'/' + QString::fromLatin1(platform::ProgramFolder::kInstalledMarker));
    ASSERT_TRUE(QDir().mkpath(root.path() + QStringLiteral("/xdg")));
    touch(root.path() + QStringLiteral("/xdg/orvane"));
    const struct {
        const char* name;
        Places places;
        const char* why;
    } cases[] = {
        {"no HOME", {std::nullopt, std::nullopt, std::nullopt}, "neither XDG_DATA_HOME nor HOME names a folder"},
        {"a file in its place", {std::nullopt, (root.path() + "/xdg").toLocal8Bit(), std::nullopt}, "not a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Environment environment(c.places);
        testing::internal::CaptureStderr();
        const QtProgramFolder folder(installed);
        const QString said = QString::fromStdString(testing::internal::GetCapturedStderr());
        EXPECT_TRUE(folder.installed());
        EXPECT_EQ(folder.playerFolder(), QString());
        EXPECT_EQ(folder.playerPath(QStringLiteral("\\info.qx")), QString());
        EXPECT_EQ(folder.readPath(QStringLiteral("chat.ini")), installed + QStringLiteral("/chat.ini"));
        EXPECT_TRUE(said.startsWith(QStringLiteral("orvane: no folder of the player's own ("))) << qPrintable(said);
        EXPECT_TRUE(said.contains(QString::fromLatin1(c.why))) << qPrintable(said);
        EXPECT_EQ(said.count(u'\n'), 1);
    }
}

// The player's folder is made 0700 (with the folders above it); an existing one is
// taken only when it is a real folder of the user's own, and its mode is made 0700.
TEST(PlayerFolderRule, MadePrivateOrRefused) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString r = root.path();
    const uid_t me = ::getuid();
    struct Case {
        const char* name;
        std::function<void(const QString& path)> prepare;
        uid_t uid;
        const char* refusal; // nullptr: taken
    };
    const auto folderOfMode = [](mode_t mode) {
        return [mode](const QString& path) {
            ASSERT_EQ(::mkdir(QFile::encodeName(path).constData(), mode), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
        };
    };
    const Case cases[] = {
        {"missing", [](const QString&) {}, me, nullptr},
        {"own, mode 0700", folderOfMode(0700), me, nullptr},
        {"own, mode 0755", folderOfMode(0755), me, nullptr},
        {"own, mode 0777", folderOfMode(0777), me, nullptr},
        {"another user's", folderOfMode(0700), me + 1, "owned by another user"},
        {"a symbolic link to an own folder",
         [&](const QString& path) {
             folderOfMode(0755)(r + QStringLiteral("/elsewhere"));
             ASSERT_TRUE(QFile::link(r + QStringLiteral("/elsewhere"), path));
         },
         me, "a symbolic link, not a folder"},
        {"a file", [](const QString& path) { touch(path); }, me, "not a folder"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString above = r + QStringLiteral("/case%1/share").arg(++n);
        const QString path = above + QStringLiteral("/orvane");
        if (std::string(c.name) != "missing") ASSERT_TRUE(QDir().mkpath(above));
        c.prepare(path);
        QString error;
        const bool taken = platform::preparePlayerFolder(path, c.uid, &error);
        if (!c.refusal) {
            EXPECT_TRUE(taken) << qPrintable(error);
            EXPECT_EQ(modeOf(path), 0700);
        } else {
            EXPECT_FALSE(taken);
            EXPECT_EQ(error, path + QStringLiteral(": ") + QString::fromLatin1(c.refusal));
        }
    }
    // Folders made above a missing one are private too.
    EXPECT_EQ(modeOf(r + QStringLiteral("/case1")), 0700);
    EXPECT_EQ(modeOf(r + QStringLiteral("/case1/share")), 0700);
    EXPECT_EQ(modeOf(r + QStringLiteral("/elsewhere")), 0755) << "a refused link's target is left alone";
}

TEST(PlayerFolderRule, WhereTheFolderLies) {
    const struct {
        const char* xdg;
        const char* home;
        const char* folder;
    } cases[] = {
        {"/x/data", "/home/a", "/x/data/orvane"},
        {"/x/data/", "/home/a", "/x/data/orvane"},
        {"", "/home/a", "/home/a/.local/share/orvane"},
        {"data", "/home/a", "/home/a/.local/share/orvane"},
        {"", "", ""},
        {"", "home", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::playerDataFolder(QString::fromUtf8(c.xdg), QString::fromUtf8(c.home)),
                  QString::fromUtf8(c.folder))
            << c.xdg << " " << c.home;
    }
}

} // namespace
