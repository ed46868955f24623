// This build installed as a package lays it out (cmake --install into a staging
// folder, DESTDIR), with the prefix made read-only: every file the commands need
// is there and nothing else is; the desktop entry is valid; and the installed
// programs play the demo table from there, each player's files going to the
// player's own data folder (or to ORVANE_HOME) and nothing written under the
// prefix. The tests run as root in CI, where a read-only mode stops nothing: the
// listing and checksums of the prefix before and after are what show it.
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <memory>

namespace {

constexpr int kWaitMs = 30000;
// A watched hand at the demo table's pace, under the sanitizers, three tables at once.
constexpr int kHandMs = 240000;

QString runTool(const QString& program, const QStringList& arguments, const QProcessEnvironment& env, int* status) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    const bool finished = p.waitForFinished(5 * kWaitMs);
    *status = finished && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAll());
}

// What the prefix holds: each path under it with its kind, mode and content (a
// link's target, a file's checksum).
using Listing = std::map<QString, QString>;

Listing listing(const QString& root) {
    Listing out;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        struct stat st {};
        ::lstat(QFile::encodeName(path).constData(), &st);
        QString entry = QString::number(st.st_mode, 8) + u' ';
        if (info.isSymLink()) {
            QByteArray target(4096, '\0');
            const ssize_t n = ::readlink(QFile::encodeName(path).constData(), target.data(), target.size());
            entry += QStringLiteral("link ") + QString::fromLocal8Bit(target.left(n > 0 ? n : 0));
        } else if (info.isFile()) {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            QCryptographicHash hash(QCryptographicHash::Sha256);
            hash.addData(&f);
            entry += QStringLiteral("file ") + QString::fromLatin1(hash.result().toHex());
        } else {
            entry += QStringLiteral("folder");
        }
        out[path.mid(root.size() + 1)] = entry;
    }
    return out;
}

class Installed : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_stage = new QTemporaryDir;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DESTDIR"), s_stage->path());
        int status = 0;
        s_installLog = runTool(QStringLiteral(CMAKE_COMMAND),
                               {QStringLiteral("--install"), QStringLiteral(ORVANE_BUILD_DIR),
                                QStringLiteral("--prefix"), QStringLiteral("/usr")},
                               env, &status);
        s_installed = status == 0;
        if (!s_installed) return;
        // Read-only as a system's prefix is for a player.
        runTool(QStringLiteral("chmod"), {QStringLiteral("-R"), QStringLiteral("a-w"), prefix()},
                QProcessEnvironment::systemEnvironment(), &status);
        s_before = new Listing(listing(prefix()));
    }
    static void TearDownTestSuite() {
        int status = 0;
        if (s_stage)
            runTool(QStringLiteral("chmod"), {QStringLiteral("-R"), QStringLiteral("u+w"), s_stage->path()},
                    QProcessEnvironment::systemEnvironment(), &status);
        delete s_before;
        delete s_stage;
        s_before = nullptr;
        s_stage = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(s_installed) << s_installLog.toStdString(); }

    static QString prefix() { return s_stage->path() + QStringLiteral("/usr"); }
    static QString at(const QString& relative) { return prefix() + u'/' + relative; }

    static inline QTemporaryDir* s_stage = nullptr;
    static inline bool s_installed = false;
    static inline QString s_installLog;
    static inline Listing* s_before = nullptr;
};

// The commands and the files each of them reads, and nothing more: no source or
// build tree at run time, and no plug-in in the folder of the client that a
// lobby starts by name.
TEST_F(Installed, LaysOutEveryFileTheCommandsReadAndNoOther) {
    enum Kind { Program, File, Link };
    const struct {
        const char* path;
        Kind kind;
        const char* target; // a link's target as written
        const char* readBy;
    } table[] = {
        {"bin/orvane", Link, "../lib/orvane/client/orvane", "a lobby, which starts the client by name"},
        {"bin/orvane-lobby", Program, "", "orvane-demo; an operator"},
        {"bin/orvane-demo", Program, "", "the player; the desktop entry"},
        {"bin/orvane-host", Program, "", "whoever hosts tables for friends"},
        {"bin/orvane-join", Program, "", "the player; the join entry, a clicked invite link"},
        {"lib/orvane/client/orvane", Program, "", "bin/orvane; orvane-demo"},
        {"lib/orvane/client/libocumo.so", File, "", "the client (video chat)"},
        {"lib/orvane/client/liborvane_webview.so", File, "", "the client (banners, pages)"},
        {"lib/orvane/client/chat.ini", File, "", "the client (quick phrases, until edited)"},
        {"lib/orvane/client/1.wav", File, "", "the client (its own sound)"},
        {"lib/orvane/client/orvane.installed", File, "", "the client (it writes to the player's folder)"},
        {"lib/orvane/props-demo/orvane", Program, "", "orvane-demo --props-demo"},
        {"lib/orvane/props-demo/libocumo.so", Link, "../client/libocumo.so", "the demo client"},
        {"lib/orvane/props-demo/liborvane_webview.so", Link, "../client/liborvane_webview.so", "the demo client"},
        {"lib/orvane/props-demo/chat.ini", Link, "../client/chat.ini", "the demo client"},
        {"lib/orvane/props-demo/1.wav", Link, "../client/1.wav", "the demo client"},
        {"lib/orvane/props-demo/orvane.installed", File, "", "the demo client"},
        {"lib/orvane/props-demo/plugin/tools/libpluvet.so", File, "", "the demo client (the demo props plug-in)"},
        {"lib/orvane/demo/orvane-demo-server", Program, "", "orvane-demo"},
        {"lib/orvane/demo/orvane-video-server", Program, "", "orvane-demo"},
        {"share/applications/orvane-demo.desktop", File, "", "the desktop's menu"},
        {"share/applications/orvane-join.desktop", File, "", "the desktop's menu; orvane:// links"},
        {"share/doc/orvane/copyright", File, "", "the package's licence"},
        {"share/doc/orvane/changelog.gz", File, "", "the package's changes"},
        {"share/man/man6/orvane.6.gz", File, "", "man orvane"},
        {"share/man/man6/orvane-lobby.6.gz", File, "", "man orvane-lobby"},
        {"share/man/man6/orvane-demo.6.gz", File, "", "man orvane-demo"},
        {"share/man/man6/orvane-host.6.gz", File, "", "man orvane-host"},
        {"share/man/man6/orvane-join.6.gz", File, "", "man orvane-join"},
    };
    QStringList expected;
    for (const auto& row : table) {
        SCOPED_TRACE(row.path);
        const QString path = at(QString::fromUtf8(row.path));
        const QFileInfo info(path);
        expected << QString::fromUtf8(row.path);
        ASSERT_TRUE(info.exists() || info.isSymLink()) << row.readBy;
        switch (row.kind) {
        case Link:
            EXPECT_TRUE(info.isSymLink());
            EXPECT_EQ(QFile::symLinkTarget(path),
                      QFileInfo(info.absolutePath() + u'/' + row.target).absoluteFilePath());
            EXPECT_TRUE(QFileInfo(QFile::symLinkTarget(path)).isFile());
            break;
        case Program: EXPECT_TRUE(info.isFile() && !info.isSymLink() && info.isExecutable()); break;
        case File: EXPECT_TRUE(info.isFile() && !info.isSymLink()); break;
        }
    }
    // The sounds, read under the client folder's "..\common\", and the icon in each size.
    QDirIterator sounds(QStringLiteral(ORVANE_SOURCE_DIR "/resources/sounds/common"), QDir::Files,
                        QDirIterator::Subdirectories);
    while (sounds.hasNext()) {
        const QString source = sounds.next();
        expected << QStringLiteral("lib/orvane/common/") +
                        source.mid(QStringLiteral(ORVANE_SOURCE_DIR "/resources/sounds/common/").size());
    }
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        expected << QStringLiteral("share/icons/hicolor/%1x%1/apps/orvane.png").arg(size);

    QStringList files;
    for (const auto& [path, entry] : *s_before)
        if (!entry.endsWith(QStringLiteral("folder"))) files << path;
    expected.sort();
    files.sort();
    EXPECT_EQ(files, expected);
    EXPECT_GT(expected.size(), 40); // the sounds are there

    // The demo client is the client itself, in a folder of its own.
    EXPECT_EQ(s_before->at(QStringLiteral("lib/orvane/props-demo/orvane")).section(u' ', 2),
              s_before->at(QStringLiteral("lib/orvane/client/orvane")).section(u' ', 2));
}

TEST_F(Installed, TheDesktopEntriesAreValidAndNameTheInstalledCommandsAndIcon) {
    const struct {
        const char* entry;
        const char* exec;
        const char* mimeType; // the links the entry takes, when it takes any
    } entries[] = {
        {"orvane-demo.desktop", "orvane-demo", ""},
        {"orvane-join.desktop", "orvane-join %u", "x-scheme-handler/orvane;"},
    };
    for (const auto& e : entries) {
        SCOPED_TRACE(e.entry);
        const QString entry = at(QStringLiteral("share/applications/") + QString::fromUtf8(e.entry));
        int status = 0;
        const QString says = runTool(QStringLiteral("desktop-file-validate"), {entry},
                                     QProcessEnvironment::systemEnvironment(), &status);
        EXPECT_EQ(status, 0) << "desktop-file-validate (desktop-file-utils, installed by scripts/setup.sh): "
                             << says.toStdString();
        EXPECT_TRUE(says.trimmed().isEmpty()) << says.toStdString();

        QSettings desktop(entry, QSettings::IniFormat);
        desktop.beginGroup(QStringLiteral("Desktop Entry"));
        const QString exec = desktop.value(QStringLiteral("Exec")).toString();
        EXPECT_EQ(exec, QString::fromUtf8(e.exec));
        EXPECT_TRUE(QFileInfo(at(QStringLiteral("bin/") + exec.section(u' ', 0, 0))).isExecutable());
        // The line as written: the settings reader takes its ";" for a comment.
        QFile text(entry);
        ASSERT_TRUE(text.open(QIODevice::ReadOnly));
        QString mimeType;
        for (const QByteArray& line : text.readAll().split('\n'))
            if (line.startsWith("MimeType=")) mimeType = QString::fromUtf8(line.mid(9));
        EXPECT_EQ(mimeType, QString::fromUtf8(e.mimeType));
        const QString icon = desktop.value(QStringLiteral("Icon")).toString();
        for (int size : {16, 24, 32, 48, 64, 128, 256}) {
            const QImage picture(at(QStringLiteral("share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(icon)));
            EXPECT_EQ(picture.size(), QSize(size, size)) << size;
            EXPECT_TRUE(picture.hasAlphaChannel()) << size;
        }
    }
}

// One player at the installed demo table: the installed server, the installed
// lobby starting the client by name, the client watching a whole hand.
struct Player {
    Player(const char* n, bool home) : name(n), orvaneHome(home) {}
    const char* name;
    bool orvaneHome; // ORVANE_HOME names the folder for everything
    QTemporaryDir dir;
    QString home() const { return dir.path() + QStringLiteral("/home"); }
    // Where this player's files go.
    QString folder() const {
        return orvaneHome ? dir.path() + QStringLiteral("/orvane-home")
                          : home() + QStringLiteral("/.local/share/orvane");
    }
    QProcess server;
    QProcess lobby;
    QString serverLog;
    QString lobbyOut;
    void read() {
        if (server.state() != QProcess::NotRunning) serverLog += QString::fromUtf8(server.readAllStandardError());
        if (lobby.state() != QProcess::NotRunning) lobbyOut += QString::fromUtf8(lobby.readAllStandardOutput());
    }
};

TEST_F(Installed, EachPlayersFilesGoToThePlayersOwnFolderAndNothingUnderThePrefix) {
    std::unique_ptr<Player> players[] = {
        std::make_unique<Player>("player A", false),
        std::make_unique<Player>("player B", false),
        std::make_unique<Player>("ORVANE_HOME", true),
    };
    for (auto& p : players) {
        SCOPED_TRACE(p->name);
        ASSERT_TRUE(QDir().mkpath(p->home()));
        ASSERT_TRUE(QDir().mkpath(p->dir.path() + QStringLiteral("/run")));
        ::chmod(QFile::encodeName(p->dir.path() + QStringLiteral("/run")).constData(), 0700);
        // Video off: no test reaches the demo's video port.
        if (p->orvaneHome)
            ASSERT_TRUE(QDir().mkpath(p->folder()));
        else
            ASSERT_TRUE(QDir().mkpath(p->home() + QStringLiteral("/.local/share")));
        if (p->orvaneHome) {
            QFile ini(p->folder() + QStringLiteral("/vidiosetting.ini"));
            ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
            ini.write("[vidiosetting]\r\nvidiovalue=0\r\n");
        } else {
            ASSERT_EQ(::mkdir(QFile::encodeName(p->folder()).constData(), 0700), 0);
            QFile ini(p->folder() + QStringLiteral("/vidiosetting.ini"));
            ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
            ini.write("[vidiosetting]\r\nvidiovalue=0\r\n");
        }

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), p->home());
        env.remove(QStringLiteral("XDG_DATA_HOME"));
        env.remove(QStringLiteral("ORVANE_HOME"));
        if (p->orvaneHome) env.insert(QStringLiteral("ORVANE_HOME"), p->folder());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), p->dir.path() + QStringLiteral("/run"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        // The browser engine's own code, not built with the sanitizers (as the web view's tests).
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   QStringLiteral("intercept_tls_get_addr=0:new_delete_type_mismatch=0:detect_leaks=0"));
        p->server.setProcessEnvironment(env);
        p->server.start(at(QStringLiteral("lib/orvane/demo/orvane-demo-server")),
                        {QStringLiteral("--watch"), QStringLiteral("0")});
        QString port;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                p->read();
                const qsizetype atPort = p->serverLog.indexOf(QStringLiteral("demo game server on 127.0.0.1:"));
                if (atPort < 0) return false;
                port = p->serverLog.mid(atPort + 30).section(u' ', 0, 0).section(u'\n', 0, 0);
                return true;
            },
            kWaitMs))
            << p->serverLog.toStdString();
        // The installed lobby starts the client by name (bin/orvane beside it).
        p->lobby.setProcessEnvironment(env);
        p->lobby.start(at(QStringLiteral("bin/orvane-lobby")),
                       {QStringLiteral("--console"), QStringLiteral("--host"), QStringLiteral("127.0.0.1"),
                        QStringLiteral("--port"), port, QStringLiteral("--account"), QStringLiteral("demo"),
                        QStringLiteral("--token"), QStringLiteral("demo-token"), QStringLiteral("--location"),
                        QStringLiteral("演示桌"), QStringLiteral("--watch"), QStringLiteral("1001")});
        ASSERT_TRUE(p->lobby.waitForStarted(kWaitMs));
    }
    // Seated, and the hand's end lands in each player's history.
    for (auto& p : players) {
        SCOPED_TRACE(p->name);
        const QString history = p->folder() + QStringLiteral("/info.qx");
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                for (auto& q : players) q->read();
                return QFile::exists(history);
            },
            kHandMs))
            << p->serverLog.toStdString() << p->lobbyOut.toStdString();
        EXPECT_TRUE(p->serverLog.contains(QStringLiteral("a client watches seat 0"))) << p->serverLog.toStdString();
    }
    // Each history is the player's own file, in a folder for the player alone.
    QStringList histories;
    for (auto& p : players) {
        SCOPED_TRACE(p->name);
        histories << QFileInfo(p->folder() + QStringLiteral("/info.qx")).canonicalFilePath();
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(p->folder()).constData(), &st), 0);
        if (!p->orvaneHome) EXPECT_EQ(st.st_mode & 07777, 0700u);
        if (p->orvaneHome) EXPECT_FALSE(QFileInfo::exists(p->home() + QStringLiteral("/.local/share/orvane")));
    }
    histories.removeDuplicates();
    EXPECT_EQ(histories.size(), 3);

    // The lobby's leave order: the client leaves the table (and drops the rounds of it).
    for (auto& p : players) {
        SCOPED_TRACE(p->name);
        p->lobby.write("leave\n");
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                p->read();
                return p->lobbyOut.contains(QStringLiteral("the client left the table"));
            },
            kWaitMs))
            << p->lobbyOut.toStdString();
        p->lobby.terminate();
        p->lobby.waitForFinished(kWaitMs);
        p->server.terminate();
        p->server.waitForFinished(kWaitMs);
    }
    // Nothing of it under the prefix.
    const Listing after = listing(prefix());
    for (const auto& [path, entry] : after) {
        const auto before = s_before->find(path);
        EXPECT_TRUE(before != s_before->end() && before->second == entry)
            << path.toStdString() << " " << entry.toStdString();
    }
    EXPECT_EQ(after.size(), s_before->size());
}

} // namespace
