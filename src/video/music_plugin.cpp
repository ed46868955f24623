// The own pane's music button: the operator's music plug-in, a program of its own
// two folder levels above the client. A running plug-in is only asked to show
// itself; otherwise it is started with the player's account, the lobby token and
// the operator's web host as its one argument (a list, never a shell's line).
#include "client/client.h"
#include "platform/lobby_link.h"

#include <QDir>

namespace video {

namespace {

// The plug-in's file, its window's title and the message that brings it up.
const QString kMusicPluginFile = QStringLiteral("\\..\\..\\plugin\\tolvane.exe");
const QString kMusicPluginName = QStringLiteral("tolvane.exe");
const QString kMusicPluginWindow = QStringLiteral("tolvanebox");
constexpr std::uint32_t kMusicPluginShow = 0x46F;
// The operator's web site; its page offers the plug-in when it is missing.
const QString kOperatorWebHost = QStringLiteral("www.orvane.example");

} // namespace

void VideoChat::StartMusicPlugin() {
    const platform::Services& services = m_client.services();
    if (services.lobby && services.lobby->post(kMusicPluginWindow, {kMusicPluginShow, 0, 0})) return;
    m_client.chat.StopSound();
    const QString program = services.programFolder->installedPath(kMusicPluginFile);
    const QString line =
        m_client.shell.Users[0].Account + u'$' + m_client.MainForm.m_sLobbyToken + u'$' + kOperatorWebHost + u'$';
    // A program that is there but does not start counts as missing: the installation is broken.
    if (m_client.MainForm.Is_File_Exist(program, kMusicPluginName) &&
        services.launcher->startProgram(QDir::cleanPath(program), {line}))
        return;
    const int answer = services.dialogs->messageBox(
        QStringLiteral("您的大厅安装不完整，请重新安装或到网站上下载独立的安装程序！"), platform::Dialogs::OkCancel,
        platform::Dialogs::NoIcon, QStringLiteral("Wexo山庄提示"));
    if (answer == platform::Dialogs::AnswerOk)
        services.launcher->openUrl(QStringLiteral("http://") + kOperatorWebHost + QStringLiteral("/magic.php"));
}

} // namespace video
