// Start-up: the main window's load handler. Refuses a second instance, fits the
// window to the screen, starts sound, reads the lobby command line and the video
// setting, builds the login frame, connects, restores the lobby window, shows the
// table and hooks the lobby's messages. A run-time error anywhere in it restores
// the lobby window and ends the program. The command line's ports are digits, 1 to
// 65535 (the proxy's may be 0 without a proxy); a line that ends before a port it
// needs is as bad. The fields: docs/lobby-link.md.
#include "shell/main_form.h"

#include "client/client.h"
#include "platform/video_library.h"
#include "protocol/command_catalogue.h"
#include "runtime/gbk.h"
#include "shell/general.h"

#include <cstdio>

namespace shell {

namespace {

constexpr double kTwips = ui::kTwipsPerPixel;
constexpr rt::Integer kConnDirect = 0;
constexpr rt::Integer kConnProxy = 5;

// A text's length as an 8-bit field; longer than 255 characters is an overflow.
rt::Byte lengthByte(const QString& text) { return rt::CByte(static_cast<long long>(text.size())); }

// A port field of the command line: its number, or -1 when it is not one from
// `lowest` to 65535 (16 bits unsigned, as the wire and the system take it).
rt::Long portNumber(const QString& text, rt::Long lowest) {
    const QString digits = Trim(text);
    if (digits.isEmpty() || digits.size() > 5) return -1;
    rt::Long value = 0;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9') return -1;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value >= lowest && value <= 65535 ? value : -1;
}

} // namespace

QString Shell::commandLineFromArguments(const QStringList& arguments) { return arguments.join(u' '); }

void MainForm::Form_Load() {
    Shell& s = m_client.shell;
    const platform::Services& services = m_client.services();
    try {
        s.ResetNetBuffers();
        m_client.dispatch.g_iCallStep = 0;

        if (!services.singleInstance->claim()) {
            services.dialogs->messageBox(QStringLiteral("PelloraQuenta游戏已经运行！"), platform::Dialogs::Ok,
                                         platform::Dialogs::NoIcon, QStringLiteral("警告"));
            s.RestoreLobbyAndEnd(QStringLiteral("another instance of the program is running"));
        }

        s.g_bAwaitFirstReady = -1;
        s.g_iTurnSeconds = 8;
        m_client.dispatch.g_bHoldLeave = 0;
        WebBrowser2.setVisible(false);
        m_bTitleButtonsIdle = -1;

        fitToScreen();

        s.g_bBannerFailed = 0;
        s.stopSchedulerTasks();
        m_client.table.g_bBubbleShown = 0;
        m_client.chat.g_bChatAllowed = -1;
        s.g_bLoginPending = 0;
        P2PSocket1.setVisible(false);

        startSound();

        dispatch::Dispatcher& d = m_client.dispatch;
        s.g_bCanRecon = 0;
        for (int i = 1; i <= 3; ++i) d.g_sLeftNames[i].clear();
        d.g_iLeftCount = 0;
        d.g_iShuffleStep = 0;
        TimerShuffle.setEnabled(false);
        LblShuffle.setVisible(false);
        ImgShuffle.setVisible(false);
        d.g_bShufflePending = 0;
        d.g_bShuffleOn = 0;
        d.g_sShuffleCaption[0] = QStringLiteral("正在随机换座中..");
        d.g_sShuffleCaption[1] = QStringLiteral("正在随机换座中...");
        d.g_sShuffleCaption[2] = QStringLiteral("正在随机换座中....");
        d.g_sShuffleCaption[3] = QStringLiteral("正在随机换座中.....");
        // The deferred local video and the video flags start cleared with the video state.

        s.g_bTableReady = 0;
        s.IdleTicks = 0;
        s.g_iChatBlink = 0;
        d.g_iUserCount = 0;
        d.g_bHandSinceLogin = 0;

        s.BuildImageIdTables();
        m_client.table.LayoutPlayerPanels();

        d.juNum = 0;
        d.g_bShowPrevResult = 0;
        m_client.table.g_iLastDiscardImage = -1;
        m_client.table.g_iBlinkImage = -1;
        s.CustomLobby = 0;

        s.ReadLobbyCommandLine(s.Command);
        // What the video setting's file says of itself shows under the connecting line.
        s.HoldFolderLines();
        s.ReadVideoSetting();

        Sysmsg[0].Clear();
        Sysmsg[0].AddItem(QStringLiteral("正在连接服务器..."));
        s.SayHeldFolderLines();
        TimerBong.setEnabled(false);
        s.g_bLinkReady = -1;

        s.BuildLoginFrame();

        if (s.ConnMode == kConnDirect) {
            s.ConnectDirectly();
            TimerBong.setEnabled(true);
        } else if (s.ConnMode == kConnProxy) {
            s.g_vLoginOn = false;
            s.ConnectViaProxy();
        }

        s.RestoreLobbyWindow();
        // Showing the window runs its resize handling, which minimises the lobby again.
        // The player asked the lobby for this table: its window comes with the keyboard.
        {
            const ui::PlayerInput askedFor;
            Show();
        }
        Form_Resize();

        if (s.CustomLobby) {
            setCaption(s.CustomCaption);
            s.g_iTurnSeconds = 2;
        } else {
            s.g_sLobbyTitle = QStringLiteral("Wexo山庄");
        }

        m_client.table.LayoutTable();
        m_client.table.Players[0].SeatBit = 0;
        s.g_bReconnected = 0;
        s.g_bGameOver = 0;
        s.HookLobbyWndProc();
    } catch (const rt::RuntimeError&) {
        // Any run-time failure of the start-up: back to the lobby, then end.
        s.RestoreLobbyAndEnd();
    }
}

void MainForm::fitToScreen() {
    Shell& s = m_client.shell;
    const int screenWidth = m_client.services().screen->widthPixels();
    const int screenHeight = m_client.services().screen->heightPixels();

    if (screenHeight > 768) {
        setHeight(11940);
        setTop(0);
        // On a wide screen the width step below paints the frame at its final size.
        if (screenWidth <= 1024) PaintSkinFrame();
        Pic1.setHeight(Height() - 420);
        Pic1.setTop(300);
    } else {
        setHeight(screenHeight * kTwips);
        setTop(0);
        Pic1.setHeight(Height());
        Pic1.setTop(0);
    }
    if (screenWidth > 1024) {
        setWidth(15600);
        setLeft(0);
        PaintSkinFrame();
        Pic1.setWidth(Width() - 240);
        Pic1.setLeft(120);
    } else {
        setWidth(screenWidth * kTwips);
        setLeft(0);
        Pic1.setWidth(Width());
        Pic1.setLeft(0);
    }

    if (screenHeight >= 768 && screenWidth >= 1024) {
        s.g_fScaleX = 1.0f;
        s.g_fScaleY = 1.0f;
        return;
    }
    s.g_fScaleY = static_cast<float>(600.0 / 768.0);
    s.g_fScaleX = static_cast<float>(800.0 / 1024.0);
    // The small layout: Pic2's table picture painted onto a bare Pic1, sent to the back.
    Pic1.setPicture(ui::Picture());
    Pic1.PaintPicture(Pic2.picture(), 0, 0, Pic2.Width(), Pic2.Height());
    Pic1.ZOrder(1);
    Host.Move(6, 195);
    Zhuang.Move(45, 195);
    Sysmsg[0].setFontSize(8);
    Sysmsg[1].setFontSize(8);
}

void MainForm::startSound() {
    chat::Chat& chat = m_client.chat;
    chat.g_bLoopMusicOn = -1;
    chat.g_bSoundToggle2 = -1;
    chat.g_bSoundOn = -1;
    try {
        chat.InitSoundFiles();
        chat.InitDirectSound();
        // The background loop starts with the window, when a device opened.
        if (chat.g_bSoundOn == -1) {
            chat.StopSound();
            chat.PlaySoundFile(chat.g_sSoundFile[1], -1);
            chat.SetSoundVolume(3000);
        }
    } catch (const rt::RuntimeError&) {
        // No sound: the table plays on silently.
        chat.g_bSoundOn = 0;
    }
}

void Shell::ReadLobbyCommandLine(const QString& commandLine) {
    QString line = Trim(commandLine);
    platform::Services services = m_client.services();
    if (line.isEmpty()) {
        services.dialogs->messageBox(QStringLiteral("本游戏需从游戏大厅中启动！"), platform::Dialogs::Ok,
                                     platform::Dialogs::NoIcon, QStringLiteral("警告"));
        services.terminator->fail(QStringLiteral("bad command line: it is empty (the lobby starts the game)"));
    }
    g_bOnlooker = line.endsWith(u'$') ? 0 : -1;

    MainForm& form = m_client.MainForm;
    props::Props& props = m_client.props;
    // A port that is no number from 1 to 65535 is a bad command line; the proxy's
    // may be 0 when no proxy is used.
    const auto port = [&](const QString& text, const char* what, rt::Long lowest) {
        const rt::Long value = portNumber(text, lowest);
        if (value < 0)
            RestoreLobbyAndEnd(QStringLiteral("bad command line: the %1 \"%2\" is not a number from %3 to 65535")
                                   .arg(QLatin1String(what), EchoedField(text), QString::number(lowest)));
        return value;
    };
    int fieldsRead = 0;
    for (int k = 1; k <= 15; ++k) {
        const qsizetype i = line.indexOf(u'$');
        if (i < 0) continue;
        fieldsRead = k;
        const QString text = line.left(i);
        const QString rest = line.mid(i + 1);
        switch (k) {
        case 1:
            m_client.table.Players[0].Name = text;
            props.Prop_Account = text;
            break;
        case 2:
            form.m_sLobbyToken = text;
            props.Prop_Credential = text;
            break;
        case 3: g_sServerHost = text; break;
        case 4: GameServerPort = port(text, "game server port", 1); break;
        case 5:
            if (g_fScaleX < 1) form.Location.setFontSize(10);
            if (text.size() > 10) form.Location.setFontSize(form.Location.FontSize() - 2);
            form.Location.setCaption(text);
            if (g_bOnlooker == -1) Users[0].UserId = rt::CDblText(rest);
            break;
        case 6: ConnMode = rt::CIntText(text); break;
        case 7: ProxyHost = text; break;
        case 8: ProxyPort = port(text, "proxy port", ConnMode == kConnProxy ? 1 : 0); break;
        case 9:
            ProxyCredentials.User = text;
            ProxyCredentials.UserLen = lengthByte(text);
            break;
        case 10:
            ProxyCredentials.Password = text;
            ProxyCredentials.PasswordLen = lengthByte(text);
            break;
        case 11: CustomLobby = rt::Val(text) == 1 ? -1 : 0; break;
        case 12: g_sLobbyTitle = text; break;
        case 13: CustomCaption = text; break;
        case 14: props.Prop_swicth = rt::CIntText(text); break;
        case 15: props.Prop_LaunchArg = rt::CIntText(text); break;
        }
        line = rest;
    }
    // A port the line ends before is as bad as an empty one: the game server's
    // always, the proxy's when the proxy is used.
    const auto missing = [&](const char* what) {
        RestoreLobbyAndEnd(QStringLiteral("bad command line: it ends before the %1").arg(QLatin1String(what)));
    };
    if (fieldsRead < 4) missing("game server port");
    if (fieldsRead < 8 && ConnMode == kConnProxy) missing("proxy port");
}

void Shell::ReadVideoSetting() {
    // The player's own setting wins over an installed one; a missing one is made in the
    // player's folder (never over what lies there in its place). One that cannot be
    // used reads as on: the file stays as the player left it, and the system box says
    // so (once, with what was skipped said under the same file).
    const QString file = QStringLiteral("\\vidiosetting.ini");
    bool videoOn = true;
    if (OpenFolderIni(g_oIniFile, file) &&
        m_client.MainForm.Is_File_Exist(g_oIniFile.INIFileName(), QStringLiteral("vidiosetting.ini"))) {
        const QString value = g_oIniFile.GetIniKey(QStringLiteral("vidiosetting"), QStringLiteral("vidiovalue"));
        if (rt::IsNumeric(value))
            videoOn = rt::CDblText(value) != 0;
        else
            NoteFolderLine(g_oIniFile.INIFileName(),
                           QStringLiteral("vidiosetting.ini 中没有可用的 vidiovalue，视频按开启处理。"));
    } else if (OpenPlayerIni(g_oIniFile, file)) {
        g_oIniFile.WriteIniKey(QStringLiteral("vidiosetting"), QStringLiteral("vidiovalue"), QStringLiteral("1"));
    }
    // Without the video library's controls the run goes on as with video off.
    if (videoOn && !VideoLibraryUsable()) videoOn = false;
    g_bVideoOn = videoOn ? -1 : 0;
    g_bVideoServerSet = 0;
    if (g_bVideoOn) {
        // The video server runs on the game server's host; the video login comes with each deal.
        g_bVideoServerSet = -1;
        video::PeerTransport& transport = *m_client.video.P2PSocket1;
        transport.setServerHost(g_sServerHost);
        transport.setServerPort(kVideoServerPort);
        transport.setUserCount(kVideoPeerSlots);
    }
}

bool Shell::VideoLibraryUsable() const {
    if (m_client.MainForm.P2PSocket1.hasObject() && m_client.MainForm.ocumo1.hasObject()) return true;
    const platform::VideoLibrary* library = m_client.services().videoLibrary;
    const QString file = library ? library->path() : platform::VideoLibrary::besideProgram();
    const QString why = library ? library->error() : QStringLiteral("no video library");
    std::fprintf(stderr, "orvane: video is off for this run: cannot use %s: %s\n", qPrintable(file), qPrintable(why));
    std::fflush(stderr);
    return false;
}

void Shell::BuildLoginFrame() {
    protocol::writeLoginFrame(LoginFrame, m_client.table.Players[0].Name, m_client.MainForm.m_sLobbyToken);
}

} // namespace shell
