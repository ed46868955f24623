// The player's files of an installed client: the round history, a photo and the
// video setting go to the player's own folder and nothing is written in the
// installed folder; a chat.ini of the player's own wins over the installed one; two
// players keep their own files; $ORVANE_HOME and a build folder keep one folder.
// What lies in the player's folder that the client cannot use (a setting without a
// number, a FIFO, another user's file, a link) reads as the default, is left as it
// is, and is said once in the system box while the client logs in.
#include "client/client.h"
#include "platform/qt_program_folder.h"
#include "protocol/command_catalogue.h"
#include "runtime/gbk.h"
#include "support/case_name.h"
#include "support/fakes.h"
#include "support/loopback_client.h"
#include "support/scoped_variable.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using platform::QtProgramFolder;
using support::ScopedVariable;

const QString kSixFields = QStringLiteral("alice$tok123$127.0.0.1$2000$Room one$0$");

void writeFile(const QString& path, const QString& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
    file.write(gbk::encode(text));
}

QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString readFile(const QString& path) { return gbk::decode(readBytes(path)); }

// Every file and folder under `folder`, relative to it, sorted.
QStringList contents(const QString& folder) {
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) found << QDir(folder).relativeFilePath(it.next());
    found.sort();
    return found;
}

// An installed program folder (the install's marker and the shipped quick phrases)
// and room for the players' homes. Where the tests do not run as root the installed
// folder is read-only as a package leaves it.
class InstalledFolder {
public:
    InstalledFolder() {
        EXPECT_TRUE(QDir().mkpath(path));
        writeFile(path + u'/' + QString::fromLatin1(platform::ProgramFolder::kInstalledMarker), QString());
        writeFile(path + QStringLiteral("/chat.ini"), QStringLiteral("[Phrase1]\r\nnum=1\r\n1=装好的话\r\n"));
        ::chmod(QFile::encodeName(path).constData(), 0555);
    }
    ~InstalledFolder() { ::chmod(QFile::encodeName(path).constData(), 0755); }
    QString under(const char* relative) const { return root.path() + u'/' + QLatin1String(relative); }

    QTemporaryDir root;
    const QString path = root.path() + QStringLiteral("/usr/lib/orvane");
    const QStringList shipped = {QStringLiteral("chat.ini"), QStringLiteral("orvane.installed")};
};

// One player's client: the program folder decided under that player's environment,
// the rest of the platform fakes.
class Player {
public:
    Player(const QString& executableFolder, std::optional<QByteArray> orvaneHome, std::optional<QByteArray> xdgDataHome,
           std::optional<QByteArray> home)
        : folder(decide(executableFolder, orvaneHome, xdgDataHome, home)) {}

    // Starts, saves a hand in the history, takes a photo of the own pane and opens
    // the quick phrases: everything the client writes, and the phrases it reads.
    void play(const QString& name) {
        client.shell.Command = kSixFields;
        ASSERT_NO_THROW(client.MainForm.Load());
        client.dispatch.RoundNames[0] = {name, QStringLiteral("3")};
        client.results.SaveRoundRecord(1);
        client.video.g_byLocalFrame = QByteArray("frame of ") + name.toUtf8();
        photoSaved = client.video.SavePanePhoto(0);
        phrases = client.chat.huifu().List1.items();
    }

    QtProgramFolder folder;
    fakes::FakePlatform platform;
    Client client{withFolder(platform.services(), folder)};
    bool photoSaved = false;
    QStringList phrases;

private:
    static QtProgramFolder decide(const QString& executableFolder, const std::optional<QByteArray>& orvaneHome,
                                  const std::optional<QByteArray>& xdgDataHome, const std::optional<QByteArray>& home) {
        const ScopedVariable a("ORVANE_HOME", orvaneHome), b("XDG_DATA_HOME", xdgDataHome), c("HOME", home);
        return QtProgramFolder(executableFolder);
    }
    static platform::Services withFolder(platform::Services services, platform::ProgramFolder& folder) {
        services.programFolder = &folder;
        return services;
    }
};

// What the player's folder holds after play("…"): the history, the photo and the
// video setting made at start-up.
const QStringList kPlayersFiles = {QStringLiteral("info.qx"), QStringLiteral("photo"),
                                   QStringLiteral("photo/2008119530.bmp"), QStringLiteral("vidiosetting.ini")};

class PlayerFiles : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(installed.root.isValid()); }
    static void atPhotoTime(Player& player) {
        player.platform.clock.setLocalDateTime(QDateTime(QDate(2008, 1, 1), QTime(9, 5, 30)));
    }
    InstalledFolder installed;
};

TEST_F(PlayerFiles, InstalledClientWritesOnlyInThePlayersFolder) {
    Player player(installed.path, std::nullopt, installed.under("xdg").toLocal8Bit(),
                  installed.under("home").toLocal8Bit());
    atPhotoTime(player);
    player.play(QStringLiteral("甲"));

    const QString own = installed.under("xdg/orvane");
    EXPECT_EQ(contents(own), kPlayersFiles);
    EXPECT_TRUE(player.photoSaved);
    EXPECT_TRUE(readFile(own + QStringLiteral("/info.qx")).contains(QStringLiteral("甲")));
    EXPECT_EQ(readBytes(own + QStringLiteral("/photo/2008119530.bmp")), QStringLiteral("frame of 甲").toUtf8());
    EXPECT_TRUE(readFile(own + QStringLiteral("/vidiosetting.ini")).contains(QStringLiteral("vidiovalue=1")));
    EXPECT_EQ(contents(installed.path), installed.shipped);
    EXPECT_FALSE(QFile::exists(installed.under("home"))) << "HOME is not used when XDG_DATA_HOME names the folder";
    // The installed quick phrases, since this player has none of their own.
    EXPECT_EQ(player.phrases, QStringList{QStringLiteral("装好的话")});

    // The table's reset after leaving drops the history from the player's folder.
    player.client.shell.ResetTableToIdle();
    EXPECT_FALSE(QFile::exists(own + QStringLiteral("/info.qx")));
}

// Two players of one installation: each has a history and phrases of their own, and
// the one who edited chat.ini hears their own phrases while the other hears the shipped.
TEST_F(PlayerFiles, TwoPlayersKeepTheirOwnFiles) {
    ASSERT_TRUE(QDir().mkpath(installed.under("ann/.local/share/orvane")));
    writeFile(installed.under("ann/.local/share/orvane/chat.ini"),
              QStringLiteral("[Phrase1]\r\nnum=1\r\n1=安的话\r\n"));
    Player ann(installed.path, std::nullopt, std::nullopt, installed.under("ann").toLocal8Bit());
    Player bo(installed.path, std::nullopt, std::nullopt, installed.under("bo").toLocal8Bit());
    ann.play(QStringLiteral("安"));
    bo.play(QStringLiteral("博"));

    EXPECT_EQ(ann.phrases, QStringList{QStringLiteral("安的话")});
    EXPECT_EQ(bo.phrases, QStringList{QStringLiteral("装好的话")});
    const QString annHistory = readFile(installed.under("ann/.local/share/orvane/info.qx"));
    const QString boHistory = readFile(installed.under("bo/.local/share/orvane/info.qx"));
    EXPECT_TRUE(annHistory.contains(QStringLiteral("安")) && !annHistory.contains(QStringLiteral("博")));
    EXPECT_TRUE(boHistory.contains(QStringLiteral("博")) && !boHistory.contains(QStringLiteral("安")));
    EXPECT_EQ(contents(installed.path), installed.shipped);
}

// $ORVANE_HOME takes the player's files, installed or not; a build folder (no marker)
// keeps the player's files beside the program as before.
TEST_F(PlayerFiles, ThePlayersFilesGoToTheHomeVariablesFolderOrTheBuildFolder) {
    const QString one = installed.under("one");
    const QString build = installed.under("build");
    ASSERT_TRUE(QDir().mkpath(one));
    ASSERT_TRUE(QDir().mkpath(build));
    const struct {
        const char* name;
        QString executableFolder;
        std::optional<QByteArray> orvaneHome;
        QString folder;
    } cases[] = {
        {"ORVANE_HOME", installed.path, one.toLocal8Bit(), one},
        {"build folder", build, std::nullopt, build},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Player player(c.executableFolder, c.orvaneHome, installed.under("xdg").toLocal8Bit(),
                      installed.under("home").toLocal8Bit());
        atPhotoTime(player);
        player.play(QStringLiteral("甲"));
        EXPECT_EQ(contents(c.folder), kPlayersFiles);
        EXPECT_FALSE(QFile::exists(installed.under("xdg")));
        EXPECT_FALSE(QFile::exists(installed.under("home")));
        EXPECT_EQ(contents(installed.path), installed.shipped);
        QDir(c.folder).removeRecursively();
        QDir().mkpath(c.folder);
    }
}

// Wherever the player's files go, the quick phrases (短语1) are the program's own
// chat.ini: from a build folder, installed with a folder of the player's, and with
// $ORVANE_HOME naming an empty folder of the player's.
TEST_F(PlayerFiles, TheQuickPhrasesAreTheProgramsOwnInEveryFolder) {
    const QString build = installed.under("build");
    const QString empty = installed.under("empty");
    ASSERT_TRUE(QDir().mkpath(build));
    ASSERT_TRUE(QDir().mkpath(empty));
    writeFile(build + QStringLiteral("/chat.ini"), QStringLiteral("[Phrase1]\r\nnum=1\r\n1=装好的话\r\n"));
    const struct {
        const char* name;
        QString executableFolder;
        std::optional<QByteArray> orvaneHome;
    } cases[] = {
        {"build folder", build, std::nullopt},
        {"installed, with the player's folder", installed.path, std::nullopt},
        {"ORVANE_HOME an empty folder, installed", installed.path, empty.toLocal8Bit()},
        {"ORVANE_HOME an empty folder, build folder", build, empty.toLocal8Bit()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Player player(c.executableFolder, c.orvaneHome, installed.under("xdg").toLocal8Bit(),
                      installed.under("home").toLocal8Bit());
        player.play(QStringLiteral("甲"));
        EXPECT_EQ(player.phrases, QStringList{QStringLiteral("装好的话")});
    }
}

// Installed without a folder of the player's own, or with an $ORVANE_HOME that cannot
// be written: the table is played, nothing is saved anywhere, the photo says it was
// not saved, and the system box says once what this run will not save.
TEST_F(PlayerFiles, WithoutAPlayersFolderNothingIsSavedAndPlayGoesOn) {
    const QString nowhere = installed.under("nowhere");
    const struct {
        const char* name;
        std::optional<QByteArray> orvaneHome;
        const char* stderrSays;
    } cases[] = {
        {"no folder of the player's own", std::nullopt, "no folder of the player's own"},
        {"an ORVANE_HOME that cannot be written", nowhere.toLocal8Bit(), "cannot be written"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        Player player(installed.path, c.orvaneHome, std::nullopt, std::nullopt);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(c.stderrSays), std::string::npos) << said;
        player.play(QStringLiteral("甲"));
        EXPECT_FALSE(player.photoSaved);
        const shell::MainForm& form = player.client.MainForm;
        const auto inTheBox = [&](const QString& line) {
            return (form.Sysmsg[0].ListCount() > 0 && form.Sysmsg[0].List(0) == line) +
                   (form.Sysmsg[1].ListCount() > 0 && form.Sysmsg[1].List(0) == line);
        };
        // Said at start-up under the connecting line; the photo's line came after it.
        EXPECT_EQ(inTheBox(QStringLiteral("无法写入玩家文件夹，本次不保存牌局记录、照片和视频设置。")), 1);
        EXPECT_EQ(inTheBox(QStringLiteral("照相失败,照片没有保存。")), 1);
        EXPECT_EQ(player.client.shell.g_bVideoOn, -1) << "no setting file: video stays on";
        // The program's own phrases, whatever becomes of the player's folder.
        EXPECT_EQ(player.phrases, QStringList{QStringLiteral("装好的话")});
        EXPECT_EQ(contents(installed.path), installed.shipped);
        EXPECT_EQ(contents(installed.root.path()),
                  QStringList({"usr", "usr/lib", "usr/lib/orvane", "usr/lib/orvane/chat.ini",
                               "usr/lib/orvane/orvane.installed"}));
    }
}

// What the client cannot use in its folder: a case puts it there before the start.
struct UnusableCase {
    const char* name;
    bool orvaneHome; // the one folder of $ORVANE_HOME (as run.sh's build folder), else an installed client's player's
                     // folder
    bool asRoot;     // the case gives a file to another user
    std::function<void(const QString& folder, const QString& other)> put;
    QString said; // the one line of the system box about it
    // What stays as it was put (the file kept, nothing written through the link).
    std::function<void(const QString& folder, const QString& other)> kept;
};

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
    file.write(bytes);
}

// A user id that is not the test's: the tests run as root in CI.
constexpr uid_t kOtherUser = 65534;

void giveToOtherUser(const QString& path) {
    ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), kOtherUser, kOtherUser), 0) << qPrintable(path);
}

const QString kNoValue = QStringLiteral("vidiosetting.ini 中没有可用的 vidiovalue，视频按开启处理。");

const UnusableCase kUnusableCases[] = {
    {"a setting without its value", false, false,
     [](const QString& folder, const QString&) {
         writeBytes(folder + QStringLiteral("/vidiosetting.ini"), "[vidiosetting]\r\n");
     },
     kNoValue,
     [](const QString& folder, const QString&) {
         EXPECT_EQ(readBytes(folder + QStringLiteral("/vidiosetting.ini")), "[vidiosetting]\r\n");
     }},
    {"a setting that is no number", false, false,
     [](const QString& folder, const QString&) {
         writeBytes(folder + QStringLiteral("/vidiosetting.ini"), "[vidiosetting]\r\nvidiovalue=on\r\n");
     },
     kNoValue,
     [](const QString& folder, const QString&) {
         EXPECT_EQ(readBytes(folder + QStringLiteral("/vidiosetting.ini")), "[vidiosetting]\r\nvidiovalue=on\r\n");
     }},
    {"ORVANE_HOME: a setting emptied by hand", true, false,
     [](const QString& folder, const QString&) {
         writeBytes(folder + QStringLiteral("/vidiosetting.ini"), "");
         // The one folder holds the phrases as a build folder does.
         writeFile(folder + QStringLiteral("/chat.ini"), QStringLiteral("[Phrase1]\r\nnum=1\r\n1=装好的话\r\n"));
     },
     kNoValue,
     [](const QString& folder, const QString&) {
         EXPECT_EQ(QFileInfo(folder + QStringLiteral("/vidiosetting.ini")).size(), 0);
     }},
    {"a FIFO in the setting's place", false, false,
     [](const QString& folder, const QString&) {
         ASSERT_EQ(::mkfifo(QFile::encodeName(folder + QStringLiteral("/vidiosetting.ini")).constData(), 0600), 0);
     },
     QStringLiteral("vidiosetting.ini 不是普通文件，已忽略。"),
     [](const QString& folder, const QString&) {
         struct stat info {};
         ASSERT_EQ(::lstat(QFile::encodeName(folder + QStringLiteral("/vidiosetting.ini")).constData(), &info), 0);
         EXPECT_TRUE(S_ISFIFO(info.st_mode));
     }},
    {"another user's chat.ini", false, true,
     [](const QString& folder, const QString&) {
         writeFile(folder + QStringLiteral("/chat.ini"), QStringLiteral("[Phrase1]\r\nnum=1\r\n1=别人的话\r\n"));
         giveToOtherUser(folder + QStringLiteral("/chat.ini"));
     },
     QStringLiteral("chat.ini 属于其他用户，已忽略。"),
     [](const QString& folder, const QString&) {
         EXPECT_EQ(readFile(folder + QStringLiteral("/chat.ini")),
                   QStringLiteral("[Phrase1]\r\nnum=1\r\n1=别人的话\r\n"));
     }},
    {"a photo link to another user's folder", false, true,
     [](const QString& folder, const QString& other) {
         ASSERT_TRUE(QDir().mkpath(other));
         giveToOtherUser(other);
         ASSERT_TRUE(QFile::link(other, folder + QStringLiteral("/photo")));
     },
     QStringLiteral("photo 是一个链接，已忽略。"),
     [](const QString& folder, const QString& other) {
         EXPECT_EQ(contents(other), QStringList());
         EXPECT_EQ(QFileInfo(folder + QStringLiteral("/photo")).symLinkTarget(), other);
     }},
};

class UnusableFiles : public ::testing::TestWithParam<UnusableCase> {};

// The client logs in, reads the default for what it cannot use (video on, the shipped
// phrases), says it once in the system box (not again when it comes to the file
// again), and leaves the file as it was; a photo never goes through a link.
TEST_P(UnusableFiles, ReadAsTheDefaultAndSaidOnce) {
    const UnusableCase& c = GetParam();
    if (c.asRoot && ::geteuid() != 0) GTEST_SKIP() << "giving a file to another user takes root";
    InstalledFolder installed;
    const QString folder = c.orvaneHome ? installed.under("one") : installed.under("xdg/orvane");
    const QString other = installed.under("other");
    ASSERT_TRUE(QDir().mkpath(folder));
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    ASSERT_NO_FATAL_FAILURE(c.put(folder, other));

    std::optional<QtProgramFolder> programFolder;
    {
        const ScopedVariable a("ORVANE_HOME", c.orvaneHome ? std::optional(folder.toLocal8Bit()) : std::nullopt);
        const ScopedVariable b("XDG_DATA_HOME", installed.under("xdg").toLocal8Bit());
        programFolder.emplace(installed.path);
    }
    // Video on is the default: the game server is on an address of the test's own,
    // where no demo's video server listens (the video login would come with a deal).
    support::LoopbackClient::Options options;
    options.programFolder = &*programFolder;
    options.realWindows = false;
    options.host = QStringLiteral("127.0.0.61");
    support::LoopbackClient table(options);
    ASSERT_NO_FATAL_FAILURE(table.start(QStringLiteral("alice"), QStringLiteral("t0k"), QStringLiteral("Room one$0$")));
    Client& client = *table.client;
    ASSERT_TRUE(table.tickUntil([&] { return table.sent(protocol::CmdEnterTable) == 1; })) << "the login frame";
    EXPECT_FALSE(table.platform.terminator.ended);
    EXPECT_EQ(client.shell.g_bVideoOn, -1);

    shell::MainForm& form = client.MainForm;
    const auto timesSaid = [&] {
        int n = 0;
        for (int i = 0; i < 2; ++i)
            if (form.Sysmsg[i].ListCount() > 0 && form.Sysmsg[i].List(0) == c.said) ++n;
        return n;
    };
    // The player opens the quick phrases and takes a photo, twice.
    const auto useTheFolder = [&] {
        EXPECT_EQ(client.chat.huifu().List1.items(), QStringList{QStringLiteral("装好的话")});
        client.video.g_byLocalFrame = QByteArray("a frame");
        client.video.SavePanePhoto(0);
    };
    useTheFolder();
    EXPECT_EQ(timesSaid(), 1);
    form.Sysmsg[0].Clear();
    form.Sysmsg[1].Clear();
    useTheFolder();
    EXPECT_EQ(timesSaid(), 0) << "said once a run";

    c.kept(folder, other);
    EXPECT_EQ(contents(installed.path), installed.shipped);
}

INSTANTIATE_TEST_SUITE_P(PlayersFolder, UnusableFiles, ::testing::ValuesIn(kUnusableCases),
                         [](const auto& info) { return support::caseName(info.param.name); });

} // namespace
