// Subsystem 1, the client shell and server connection: the module state of its
// parts under the system's names, and its procedures as members. The procedures
// are implemented in one file per group (send_path.cpp, receive.cpp, ...).
#pragma once

#include "platform/lobby_link.h"
#include "runtime/runtime.h"
#include "ui/picture.h"

#include <QString>

#include <functional>

class Client;

namespace shell {

class Shell {
public:
    explicit Shell(Client& client);

    // --- Command frames and the send path -------------------------------------

    // --- Receive ring and frame intake ----------------------------------------
    // Empties the receive and send rings.
    void ResetNetBuffers();

    // --- User information record ----------------------------------------------

    // --- General helpers --------------------------------------------------------
    // (the stateless helpers are in shell/general.h)

    // Wealth multiple of each seat, by display position.
    rt::Array<rt::Long, 0, 3> g_lSeatWealth;

    // Blocks for seconds (to the nearest millisecond); no events run meanwhile.
    void SleepSeconds(float seconds);
    // Lets pending events run, again and again, until more than seconds have passed
    // on the monotonic clock.
    void WaitSeconds(float seconds);
    // The smallest positive value of g_lSeatWealth, 0 when none is positive.
    rt::Long MinPositiveWealth() const;

    // --- Picture resources and window shell ------------------------------------
    // (pictures.cpp; the main window's shell is shell::MainForm, window_shell.cpp)

    // Scale factors of the screen fit (Single): 1.0, or 0.78125 on small screens;
    // set by start-up, read by the id tables and the layouts.
    float g_fScaleX = 1.0f;
    float g_fScaleY = 1.0f;

    // Picture-id tables: each entry the decimal text of a GIF resource id.
    rt::Array<QString, 0, 19> g_sPicAnNiu;
    rt::Array<QString, 0, 2> g_sPicLevelNotice;
    rt::Array<QString, 0, 179> g_sPicTile;
    rt::Array<QString, 0, 17> g_sPicOperation;
    rt::Array<QString, 0, 15> g_sPicDiceRoll;
    rt::Array<QString, 0, 7> g_sPicClaimWord;
    rt::Array<QString, 0, 3> g_sPicKoupai;
    rt::Array<QString, 0, 2> g_sPicKoupaiBubble;
    rt::Array<QString, 0, 2> g_sPicFollowBubble;
    rt::Array<QString, 0, 19> g_sPicAvatar;
    rt::Array<QString, 0, 7> g_sPicDialogButton;
    rt::Array<QString, 0, 3> g_sPicCompass;
    rt::Array<QString, 0, 12> g_sPicVideoIcon;
    rt::Array<QString, 0, 5> g_sPicVideoWindow;
    rt::Array<QString, 0, 5> g_sPicSmallDice;

    // -1 once the advert banner WebBrowser1 reported a navigation error: it stays
    // hidden for the rest of the run.
    rt::Integer g_bBannerFailed = 0;

    // Fills the fifteen tables; the button set follows g_fScaleX.
    void BuildImageIdTables();
    // Sets target to the picture of resource resId of type resType ("GIF"), decoded
    // from memory. 1 when set; 0 when any step failed, the target unchanged.
    rt::Integer LoadGifResource(rt::Integer resId, const QString& resType, ui::Picture& target);
    // The same into any control or form that has a picture (image, picture box, form).
    template <typename Target>
    rt::Integer LoadGifResource(rt::Integer resId, const QString& resType, Target& target) {
        ui::Picture picture;
        if (LoadGifResource(resId, resType, picture) != 1) return 0;
        target.setPicture(picture);
        return 1;
    }

    // --- Main scheduler ---------------------------------------------------------
    // The login and watchdog tasks: on flags and tick counters.
    bool g_vLoginOn = false;
    rt::Integer g_vLoginTicks = 0;
    bool g_vWatchdogOn = false;
    rt::Integer g_vWatchdogTicks = 0;

    // --- Start-up and the lobby command line ----------------------------------
    // 0 direct, 5 through the SOCKS5 proxy, any other value: no connection.
    rt::Integer ConnMode = 0;
    QString g_sServerHost;
    rt::Integer GameServerPort = 0;
    // The enter-table request (command 18), sent raw once the socket is up.
    rt::Array<rt::Byte, 0, 271> LoginFrame;
    // -1 from sending the login frame until the enter-table result.
    rt::Integer g_bLoginPending = 0;

    // --- SOCKS5 proxy and reconnection ----------------------------------------
    // 0 while a SOCKS5 handshake runs, -1 when received bytes are game frames.
    rt::Integer g_bLinkReady = 0;
    QString ProxyHost;
    rt::Integer ProxyPort = 0;
    // -1 when a lost connection is answered by reconnecting instead of leaving.
    rt::Integer g_bCanRecon = 0;
    // -1 after an accepted reconnect (leaving then waits longer).
    rt::Integer g_bReconnected = 0;
    // Connects the game socket to the proxy and starts the handshake.
    void ConnectViaProxy();

    // --- Lobby window link and lobby messages ----------------------------------
    // Window messages between the client and the lobby window, both ways.
    static constexpr rt::Long LobbyMsgConnect = 0x16;
    static constexpr rt::Long LobbyMsgConnected = 0x303;
    static constexpr rt::Long LobbyMsgLeft = 0x400;
    static constexpr rt::Long LobbyMsgHandStart = 0x455;
    static constexpr rt::Long LobbyMsgPlaying = 0x465;
    static constexpr rt::Long LobbyMsgAtTable = 0x466;

    // The lobby window's title; blank: no lobby to talk to.
    QString g_sLobbyTitle;
    // The last lobby window lookup that was kept (non-zero: found).
    rt::Long g_lLobbyHwnd = 0;
    // The handler of the main window's messages before LobbyWndProc was hooked in.
    std::function<std::int32_t(const platform::WindowMessage&)> g_lOldWndProc;

    // Looks the lobby window up by its title: non-zero when it exists.
    rt::Long FindLobbyWindow();
    void RestoreLobbyWindow();
    void MinimizeLobbyWindow();
    void PostToLobby(rt::Long msg);
    // The hooked message procedure of the main window: acts on the lobby's four
    // messages and hands every other one to g_lOldWndProc.
    rt::Long LobbyWndProc(rt::Long hWnd, rt::Long msg, rt::Long wParam, rt::Long lParam);
    // Puts LobbyWndProc in front of the link's messages (keeping the previous
    // handler in g_lOldWndProc) and starts taking them; the unhook puts it back.
    void HookLobbyWndProc();
    void UnhookLobbyWndProc();

    // --- Leaving the table and shutdown ---------------------------------------
    // Says goodbye to the server and stops what runs while seated at a table.
    void LeaveTable();
    // Closes the socket and returns the table to its empty state.
    void ResetTableToIdle();

private:
    Client& m_client;
};

} // namespace shell
