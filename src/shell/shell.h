// Subsystem 1, the client shell and server connection: the module state of its
// parts under the system's names, and its procedures as members. The procedures
// are implemented in one file per group (send_path.cpp, receive.cpp, ...).
#pragma once

#include "runtime/runtime.h"

#include <QString>

#include <functional>

class Client;

namespace shell {

class Shell {
public:
    explicit Shell(Client& client);

    // --- Command frames and the send path -------------------------------------

    // --- Receive ring and frame intake ----------------------------------------

    // --- User information record ----------------------------------------------

    // --- General helpers --------------------------------------------------------

    // --- Picture resources and window shell ------------------------------------

    // --- Main scheduler ---------------------------------------------------------

    // --- Start-up and the lobby command line ----------------------------------

    // --- SOCKS5 proxy and reconnection ----------------------------------------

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
    // The main window's message procedure before LobbyWndProc was hooked in.
    std::function<rt::Long(rt::Long hWnd, rt::Long msg, rt::Long wParam, rt::Long lParam)> g_lOldWndProc;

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

private:
    Client& m_client;
};

} // namespace shell
