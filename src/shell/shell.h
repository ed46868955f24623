// The client shell and server connection: the module state of its
// parts under the system's names, and its procedures as members. The procedures
// are implemented in one file per group (send_path.cpp, receive.cpp, ...).
#pragma once

#include "platform/lobby_link.h"
#include "protocol/command_frame.h"
#include "protocol/user_info.h"
#include "runtime/runtime.h"
#include "shell/ini_file.h"
#include "ui/picture.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>

class Client;

namespace shell {

class Shell {
public:
    explicit Shell(Client& client);
    // Unhooks the game socket's events and the lobby's messages, which may outlive the Shell.
    ~Shell();
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;

    // --- Command frames and the send path -------------------------------------
    // Bytes 260-261 of the last frame received; written into every frame sent.
    rt::Array<rt::Byte, 0, 1> g_byEchoTag;
    // Outgoing frames waiting for the scheduler's send task.
    protocol::FrameRing SendRing;
    rt::Long g_lSendWrite = 0;
    rt::Long g_lSendRead = 0;
    // The outgoing chat line, taken (and emptied) by SendCommand for command 19.
    QString g_sChatText;
    // Byte 17 of the next command-7 frame.
    rt::Byte g_byOperationExtra = 0;

    void SendCommand(const protocol::CommandRecord& rec);
    void QueueRawFrame(protocol::CommandFrame& frame);

    // --- Receive ring and frame intake ----------------------------------------
    protocol::FrameRing ReceiveRing;
    rt::Long g_lRecvWrite = 0;
    rt::Long g_lRecvRead = 0;
    // The raw bytes and the decoded header of the frame taken last.
    protocol::CommandFrame Msg;
    protocol::CommandRecord info;
    // Account name of each seat by seat index, from command 3.
    rt::Array<QString, 0, 3> g_sSeatName;
    // Blink count of the chat button.
    rt::Integer g_iChatBlink = 0;

    // The game socket's events (wired to services().gameSocket when the Shell is built).
    void Winsock1_DataArrival(int bytesTotal);
    void Winsock1_Close();
    // Takes from the game socket as many bytes as ReceiveRing has room for (the rest wait there).
    void TakeArrivedFrames();
    // Appends game bytes to ReceiveRing and arms the receive task; a full ring ends the program.
    void AppendToReceiveRing(const QByteArray& data);
    void ResetNetBuffers();
    // Takes one frame off `ring` (ReceiveRing) at g_lRecvRead; the caller checks that it waits.
    void ReceiveFrame(protocol::FrameRing& ring);

    // --- User information record ----------------------------------------------
    // Profiles of the four users by display position (0 = the local or watched player).
    rt::Array<protocol::UserInfo, 0, 3> Users;

    // --- General helpers --------------------------------------------------------
    // (the stateless helpers are in shell/general.h)

    // Wealth multiple of each seat, by display position.
    rt::Array<rt::Long, 0, 3> g_lSeatWealth;

    // Blocks for seconds (to the nearest millisecond); no events run meanwhile.
    void SleepSeconds(float seconds);
    // Lets pending events run, again and again, until more than seconds have passed
    // on the monotonic clock.
    void WaitSeconds(float seconds);
    // A frame's handler waits with events running (an animation's pause, a message
    // box), and meanwhile the lobby's orders or the exit dialog may leave its table, and
    // a connect order begin the next one. These wait and tell whether the handler's
    // table is still there: no leave and no new connection came meanwhile. A handler
    // whose table went stops quietly: nothing of that table shows, ends or goes out.
    // WaitSeconds(seconds) at the table.
    [[nodiscard]] bool WaitAtTable(float seconds);
    // A message box (OK only) at the table, such as the one before a handler's end.
    [[nodiscard]] bool BoxAtTable(const QString& text);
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
    template <typename Target> rt::Integer LoadGifResource(rt::Integer resId, const QString& resType, Target& target) {
        ui::Picture picture;
        if (LoadGifResource(resId, resType, picture) != 1) return 0;
        target.setPicture(picture);
        return 1;
    }

    // --- Main scheduler ---------------------------------------------------------
    // (scheduler.cpp: MainForm.TimerBong_Timer runs one pass every 50 ms.)
    // A task's tick counter: raised on every pass, set back by its task. A counter
    // whose task is off keeps growing, so it never overflows.
    using TickCount = std::int64_t;
    // Task on flags and tick counters by slot: 0 send, 1 receive, 2 login,
    // 3 blink, 5 socket watchdog, 6 turn countdown, 7 ready countdown,
    // 8 clock (decides nothing), 9 the claim bubble (its flag is the table's g_bBubbleShown).
    bool g_vSendOn = false;
    TickCount g_vSendTicks = 0;
    bool g_vRecvOn = false;
    TickCount g_vRecvTicks = 0;
    bool g_vLoginOn = false;
    TickCount g_vLoginTicks = 0;
    bool g_vBlinkOn = false;
    TickCount g_vBlinkTicks = 0;
    bool g_vWatchdogOn = false;
    TickCount g_vWatchdogTicks = 0;
    bool g_vTurnCountOn = false;
    TickCount g_vTurnCountTicks = 0;
    bool g_vReadyCountOn = false;
    TickCount g_vReadyCountTicks = 0;
    bool g_vClockOn = false;
    TickCount g_vBubbleTicks = 0;
    // Receive runs since the last dispatched frame while a hand runs.
    rt::Long IdleTicks = 0;
    // -1 once the table was cleared for the coming hand.
    rt::Integer g_bTableReady = 0;
    // The seconds that the turn and the ready countdowns count, shown in MainForm.Number.
    rt::Integer g_iCountdown = 0;

    // One pass of the scheduler, in its fixed order (TimerBong_Timer wraps it).
    void schedulerPass();
    // Whether the game socket carries this connection's game frames: connected, and
    // its login (or reconnect) frame gone out. Until then no queued frame is sent and
    // no keep-alive is queued, so that frame is the first the server gets.
    bool GameLinkUp() const;
    // Whether the table of this connection was left (its leave frame went out, or it
    // was left without one): from then until the next connection nothing of that
    // table is acted on, and no frame goes out on that connection.
    bool TableLeft() const { return m_tableLeft; }
    // Whether a leave frame can go out: the link carries this connection's game frames
    // (GameLinkUp; not once the table was left), the server answered its login (or
    // accepted its reconnection) and named the own seat.
    bool SeatedOnLink() const;
    // Whether a whole frame waits in the receive ring for the scheduler to take it.
    bool FrameWaiting() const;
    // Whether anything received waits to be dispatched: a whole frame in the ring, or
    // bytes the socket keeps for when the ring has room (a close leaves them there).
    bool ReceivedWaiting() const;
    // Switches every task off and zeroes the watchdog's counter.
    void stopSchedulerTasks();
    // Ends the turn countdown: the task off, the count back to the turn's length, the
    // plaque and its number hidden.
    void StopTurnCountdown();
    // The turn and the ready countdowns share g_iCountdown: starting either task
    // stops the other (the caller sets the count and the plaque).
    void StartTurnCountdownTask();
    void StartReadyCountdownTask();

    // --- Start-up and the lobby command line ----------------------------------
    // (startup.cpp: MainForm.Form_Load.)
    // The program's command line as the lobby wrote it.
    QString Command;
    // -1 when the client only watches a table, 0 when it plays.
    rt::Integer g_bOnlooker = 0;
    // 0 direct, 5 through the SOCKS5 proxy, any other value: no connection.
    rt::Integer ConnMode = 0;
    QString g_sServerHost;
    // 1 to 65535.
    rt::Long GameServerPort = 0;
    // The enter-table request (command 18), sent raw once the socket is up.
    protocol::CommandFrame LoginFrame;
    // -1 from sending the login (or reconnect) frame until the enter-table result or
    // the accepted reconnection.
    rt::Integer g_bLoginPending = 0;
    // The proxy's user and password (fields 9 and 10) with their lengths.
    struct ProxyCredentialsRecord {
        QString User;
        QString Password;
        rt::Byte UserLen = 0;
        rt::Byte PasswordLen = 0;
    } ProxyCredentials;
    // -1 when the lobby gave its own window title and caption (field 11 = 1).
    rt::Integer CustomLobby = 0;
    QString CustomCaption;
    // Video chat on (-1) from "vidiosetting.ini", and whether the transport was
    // given the video server.
    rt::Integer g_bVideoOn = 0;
    rt::Integer g_bVideoServerSet = 0;
    // The video server's UDP port on the game server's host, and the transport's peer slots.
    static constexpr int kVideoServerPort = 8888;
    static constexpr short kVideoPeerSlots = 3;
    classIniFile g_oIniFile;
    // Seconds of a turn: 8, or 2 with a custom lobby.
    rt::Integer g_iTurnSeconds = 0;
    // -1 until the first ready of the table.
    rt::Integer g_bAwaitFirstReady = 0;
    // -1 once the game at the table is over.
    rt::Integer g_bGameOver = 0;
    // -1 after the boss key hid the table, 0 once the table is restored.
    rt::Integer g_bBossMode = 0;
    // Turn time-outs in a row after which the table hides itself; 0 never.
    rt::Integer g_iAutoHideLimit = 0;
    // The advert page of the enter-table result, and its address for the seat change.
    QString g_sAdPageName;
    QString g_sAdPage;

    // The lobby's one line from the program's arguments: joined with one space,
    // as a line split into words at the blanks reads again.
    static QString commandLineFromArguments(const QStringList& arguments);
    // Reads the fields of the lobby command line into their places. A field that
    // does not convert raises its run-time error; an empty line ends the program.
    void ReadLobbyCommandLine(const QString& commandLine);
    // Reads (or creates) "vidiosetting.ini" and sets g_bVideoOn. A value that is
    // missing or no number reads as on and leaves the file as it is.
    void ReadVideoSetting();

    // --- The program folder's files -------------------------------------------
    // `ini` set to read the file windowsPath of the program folder: the player's copy
    // when it is there and usable, else the installed one. False when neither is there.
    bool OpenFolderIni(classIniFile& ini, const QString& windowsPath);
    // `ini` set to the file windowsPath of the player's folder (read and written);
    // false when there is no player's folder.
    bool OpenPlayerIni(classIniFile& ini, const QString& windowsPath);
    // Says once a run, in the system box, that what lies at `path` was left alone and why.
    void NoteSkippedFile(const QString& path, platform::FileSkip why);
    // Says once a run, in the system box, a line about the program folder's files
    // (`key` names what it is about).
    void NoteFolderLine(const QString& key, const QString& text);
    // The start-up holds these lines until its "正在连接服务器..." is in the box, then says
    // them, led by what this run will not save when the player's folder cannot be used.
    void HoldFolderLines();
    void SayHeldFolderLines();
    // Whether the video library made the main window's controls; when it did
    // not, one line on standard error says why and names the file looked for.
    bool VideoLibraryUsable() const;
    // Writes command 18, the account and the token into LoginFrame.
    void BuildLoginFrame();
    // Connects the game socket to the game server and arms the login task, which
    // sends LoginFrame once connected; the connection's first frame is due.
    void ConnectDirectly();

    // --- SOCKS5 proxy and reconnection ----------------------------------------
    // 0 while a SOCKS5 handshake runs (bytes go to the proxy ring), -1 for game frames.
    rt::Integer g_bLinkReady = 0;
    rt::Array<rt::Byte, 0, 1023> g_byProxyRing;
    rt::Integer g_vProxyWrite = 0;
    rt::Long g_lProxyRead = 0;
    rt::Byte g_byProxyStep = 0;
    // Write and read positions of the proxy ring back to 0.
    void ResetProxyRing();
    // Sends the request of step 1, 3 or 5 (greeting, user/password, CONNECT) and
    // moves step on to the reply it awaits (2, 4 or 6).
    void SendProxyStep(rt::Byte& step);
    // Judges the proxy's reply after each arrival during the handshake, once the
    // whole reply is in the proxy ring.
    void OnProxyReply(rt::Byte& step);
    // The four address bytes of the CONNECT request for host: a dotted IPv4
    // address as written; a name looked up (bounded) to its first IPv4 address.
    std::array<rt::Byte, 4> ProxyTargetAddress(const QString& host);
    // The proxy (command-line fields 7 and 8).
    QString ProxyHost;
    rt::Long ProxyPort = 0;
    // -1 when a lost connection is answered by reconnecting instead of leaving.
    rt::Integer g_bCanRecon = 0;
    // -1 after an accepted reconnect (leaving then waits longer).
    rt::Integer g_bReconnected = 0;
    // -1 while seated in a running game (set by the enter-table result).
    rt::Integer g_bInGame = 0;
    // Connects the game socket to the proxy (a bounded wait) and starts the handshake.
    void ConnectViaProxy();

    // The reconnect id handed out by the server (bytes 268-271 of command 16,
    // kept bit for bit).
    rt::Long g_lReconnectId = 0;
    // Seconds before the first attempt, and attempts made (0..21).
    rt::Integer g_iReconnectCountdown = 0;
    rt::Integer g_iReconnectAttempts = 0;
    // One reconnection attempt: rewrites frame (LoginFrame) into the reconnect
    // frame and connects again, directly or through the proxy.
    void ReconnectServer(protocol::CommandFrame& frame);
    // Whether the hidden reconnection runs (its retry window is loaded).
    bool Reconnecting() const;
    // Ends a running reconnection for good (a leave or the lobby's order came first): the retry
    // window and its timers go, an attempt waiting for the proxy stops, and a later
    // lost connection starts none until the next table's entry allows it.
    void EndReconnection();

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
    // The client's fatal path (a trapped run-time error, a full ring, a refused start or
    // reconnection): the lobby window restored, then the program ends with status 1
    // and one line on standard error saying why. Called in an error trap, the line
    // gives the run-time error's number and text and the procedure whose trap caught
    // it (the caller, by default).
    [[noreturn]] void RestoreLobbyAndEnd(const char* procedure = __builtin_FUNCTION());
    [[noreturn]] void RestoreLobbyAndEnd(const QString& why);
    // The line of an error trap's end: the run-time error being handled and the
    // procedure whose trap caught it.
    static QString trappedErrorLine(const char* procedure);
    // The program cannot go on without its lobby window: status 1 and the line.
    [[noreturn]] void EndWithoutLobby();
    void MinimizeLobbyWindow();
    void PostToLobby(rt::Long msg);
    // The hooked message procedure of the main window: acts on the lobby's four
    // messages and hands every other one to g_lOldWndProc. While a leave runs, every
    // message is held and carried out once it is done, in the order received.
    rt::Long LobbyWndProc(rt::Long hWnd, rt::Long msg, rt::Long wParam, rt::Long lParam);
    // Runs a leave (a leave order's or the exit dialog's) to its end, holding the lobby's
    // messages that come while it waits; then carries them out in the order received.
    void LeaveHoldingLobbyOrders(const std::function<void()>& leave);
    // A leave (the lobby's order or the exit dialog's) runs: one at a time.
    bool LeaveRunning() const { return m_leaveRunning; }
    // Puts LobbyWndProc in front of the link's messages (keeping the previous
    // handler in g_lOldWndProc) and starts taking them; the unhook puts it back.
    void HookLobbyWndProc();
    void UnhookLobbyWndProc();

    // --- Leaving the table and shutdown ---------------------------------------
    // Says goodbye to the server and stops what runs while seated at a table.
    void LeaveTable();
    // A running reconnection ended, then the leave frame only while connected, with the
    // receive watchdog stopped first.
    void LeaveTableWhileConnected();
    // Closes the socket and returns the table to its empty state.
    void ResetTableToIdle();
    // The table after a leave: a running reconnection ended, the table not ready, idle,
    // and its hand data and display reset.
    void ResetTableAfterLeaving();
    // The hand of a table left, or of the connection a connect order replaces, goes:
    // its data (the hand no longer runs), its windows and its display.
    void DropHand();
    // Every window of the table left, or of the one a connect order or a new entry
    // replaces, goes: the sheet and the results history (emptied), the pop-up over a
    // seat, the props boxes (the plug-in exits the table) and the notice of the
    // table's end, so the next table starts empty.
    void CloseOldTableWindows();
    // Leaving on the lobby's word (its release request or leave order): the leave frame
    // while connected, then the table after a leave, so nothing of the hand it left
    // (its data, its windows, its display) reaches the next seating.
    void LeaveForLobby();
    // The exit button, the Esc key and the title bar's close button: hides the leave
    // dialog frmExit when it is shown, else shows it centred over the table on top.
    void ShowExitDialog();
    // After a leave from a dialog: the table window minimised and the lobby window
    // restored; without a lobby window the program ends.
    void ReturnToLobby();
    // The table played a move for the player that this client cannot follow (a tile
    // its hand does not hold): the stay ends with the reason in the system box and a
    // box at the table, and the program ends as after a refused reconnection. False
    // when the table was left while the box was up (the caller stops).
    bool EndOutOfStep(const QString& why);

private:
    // What NoteFolderLine has said this run, and the lines the start-up holds.
    QSet<QString> m_folderLinesSaid;
    QStringList m_heldFolderLines;
    bool m_holdFolderLines = false;

    void schedulerSendTask();
    void schedulerReceiveTask();
    void schedulerLoginTask();
    void schedulerWatchdogTask();
    // The table tasks' places in the pass.
    void schedulerBlinkTask();
    void schedulerTurnCountdownTask();
    void schedulerReadyCountdownTask();
    void schedulerBubbleTask();
    // False when a props step ends the pass early.
    void schedulerLocalVideoTask();

    void armSendTask();
    void appendToSendRing(const protocol::CommandFrame& frame);
    void receiveSeatName();
    // Bytes of the proxy reply awaited at step, once all of them are in the ring; else 0.
    int ProxyReplyLength(rt::Byte step) const;
    // A refused handshake step: the message, then the socket closed.
    void RefuseProxy(const QString& text);
    // Counts proxy connects: a connect begun while an earlier one waits (events run
    // during its waits) takes the socket over, and the earlier one stops.
    int m_proxyConnects = 0;
    // LobbyWndProc is hooked into the lobby link's messages.
    bool m_lobbyHooked = false;
    // A message of the lobby's link itself, without the hold of a running leave: the
    // lobby's four, or any other for g_lOldWndProc.
    rt::Long obeyLobbyMessage(const platform::WindowMessage& message);
    // The release request's and the leave order's leave, and their answer "left".
    void leaveOnLobbyOrder();
    // A leave ordered while this connection is still being set up waits, events
    // running, until the server's seating is taken, the connection fails or 5 s have
    // passed without a whole frame waiting in the receive ring, so that a leave frame
    // never goes out ahead of the login nor without a seat.
    void awaitSeatingForLeave();
    static constexpr std::int64_t kSeatingWaitMs = 5000;
    // The lobby's connect order: a new connection to the table, logged in anew.
    void connectOnLobbyOrder();
    // See LeaveRunning().
    bool m_leaveRunning = false;
    // Runs `work` holding the lobby's messages that come meanwhile.
    void holdingLobbyOrders(const std::function<void()>& work);
    // The same, then carries out what it held, in the order received.
    void runHoldingLobbyOrders(const std::function<void()>& work);
    // Holds running (a leave, or held messages being carried out; nested ones
    // counted), and the lobby messages held meanwhile.
    int m_lobbyOrderHolds = 0;
    std::deque<platform::WindowMessage> m_heldLobbyOrders;
    // From a connect until the connection's login (or reconnect) frame has gone out.
    bool m_loginFrameDue = false;
    // See TableLeft().
    bool m_tableLeft = false;
    // The connections begun so far (see TableStaysThrough).
    std::uint64_t m_connectionsBegun = 0;
    // Runs `wait` (see WaitAtTable): true when no leave and no new connection came during it.
    bool TableStaysThrough(const std::function<void()>& wait);
    // A new connection begins: its login (or reconnect) frame is due, and its table
    // is not left.
    void beginConnection();
    // The main window's own message handling sits on the lobby link (see the constructor).
    bool m_ownWndProc = false;
    // Runs a window procedure; a run-time error in it takes the program's fatal path.
    std::int32_t trapWindowProcErrors(const std::function<std::int32_t()>& proc);

    Client& m_client;
};

} // namespace shell
