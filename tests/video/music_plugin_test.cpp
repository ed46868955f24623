// The own pane's music button: a running plug-in is asked to show itself; otherwise
// the real launcher starts the plug-in program (a helper that records its arguments)
// two folders above the client with the player's line; a missing program offers the
// operator's page.
#include "client/client.h"
#include "platform/qt_launcher.h"
#include "support/fakes.h"
#include "support/laid_out_table.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QString kMissingText = QStringLiteral("您的大厅安装不完整，请重新安装或到网站上下载独立的安装程序！");

// The client's folder two levels below a root that holds the plug-in folder.
class NestedProgramFolder : public platform::ProgramFolder {
public:
    NestedProgramFolder() { QDir(root.path()).mkpath(QStringLiteral("lobby/client")); }
    QString installedFolder() const override { return root.path() + QStringLiteral("/lobby/client"); }
    QString pluginFolder() const { return root.path() + QStringLiteral("/plugin"); }
    QTemporaryDir root;
};

// Starts programs for real; pages are only recorded.
class StartingLauncher : public fakes::FakeLauncher {
public:
    bool startProgram(const QString& program, const QStringList& arguments) override {
        FakeLauncher::startProgram(program, arguments);
        return real.startProgram(program, arguments);
    }
    platform::QtLauncher real;
};

class MusicPlugin : public testing::Test {
protected:
    MusicPlugin() {
        support::layOutTable(client);
        client.shell.Users[0].Account = QStringLiteral("ann wu");
        client.MainForm.m_sLobbyToken = QStringLiteral("tok;$(x)");
    }
    platform::Services services() {
        platform::Services s = platform.services();
        s.programFolder = &folder;
        s.launcher = &launcher;
        return s;
    }
    // Puts the recording helper where the plug-in belongs, executable or not.
    void installPlugin(bool executable = true) {
        ASSERT_TRUE(QDir().mkpath(folder.pluginFolder()));
        const QString program = folder.pluginFolder() + QStringLiteral("/tolvane.exe");
        ASSERT_TRUE(
            QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/music_plugin_helper"), program));
        if (!executable) QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner);
    }

    fakes::FakePlatform platform;
    NestedProgramFolder folder;
    StartingLauncher launcher;
    Client client{services()};
};

// A plug-in window up: it gets the show message, nothing is started, no box.
TEST_F(MusicPlugin, RunningPluginIsShown) {
    platform.lobby.windows.insert(QStringLiteral("tolvanebox"));
    client.MainForm.ImCmd_Click(3);
    ASSERT_EQ(platform.lobby.calls.size(), 1u);
    EXPECT_EQ(platform.lobby.calls[0].title, QStringLiteral("tolvanebox"));
    EXPECT_EQ(platform.lobby.calls[0].message, (platform::WindowMessage{0x46F, 0, 0}));
    EXPECT_TRUE(launcher.programs.empty());
    EXPECT_TRUE(platform.dialogs.shown.empty());
}

// The real launcher starts the program with one argument: account, token and web
// host, each ended by "$", exactly as they are (no shell reads them).
TEST_F(MusicPlugin, StartedWithThePlayersLine) {
    ASSERT_NO_FATAL_FAILURE(installPlugin());
    client.MainForm.ImCmd_Click(3);
    ASSERT_EQ(launcher.programs.size(), 1u);
    EXPECT_EQ(launcher.programs[0].first, folder.pluginFolder() + QStringLiteral("/tolvane.exe"));
    const QString recorded = folder.pluginFolder() + QStringLiteral("/arguments");
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(recorded); }, 10000));
    QFile file(recorded);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("ann wu$tok;$(x)$www.orvane.example$") + '\0');
    EXPECT_TRUE(platform.dialogs.shown.empty());
}

// A missing program, or one that cannot be started, shows the box; OK opens the
// operator's page, Cancel nothing.
TEST_F(MusicPlugin, MissingProgramOffersThePage) {
    for (const bool present : {false, true}) {
        if (present) { ASSERT_NO_FATAL_FAILURE(installPlugin(false)); }
        for (const int answer : {platform::Dialogs::AnswerCancel, platform::Dialogs::AnswerOk}) {
            SCOPED_TRACE(testing::Message() << "present " << present << " answer " << answer);
            platform.dialogs.shown.clear();
            platform.dialogs.answers = {answer};
            launcher.urls.clear();
            client.MainForm.ImCmd_Click(3);
            ASSERT_EQ(platform.dialogs.shown.size(), 1u);
            EXPECT_EQ(platform.dialogs.shown[0].text, kMissingText);
            EXPECT_EQ(platform.dialogs.shown[0].title, QStringLiteral("Wexo山庄提示"));
            EXPECT_EQ(platform.dialogs.shown[0].buttons, platform::Dialogs::OkCancel);
            EXPECT_EQ(launcher.urls, answer == platform::Dialogs::AnswerOk
                                         ? QStringList{"http://www.orvane.example/magic.php"}
                                         : QStringList{});
        }
    }
}

} // namespace
