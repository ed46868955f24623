// The main window, the table window: every control that the client's procedures
// read and write by name, with its kind and design place. Table controls lie on
// the table surface Pic1 (pixels); the title-band controls lie on the window
// itself (twips, 15 to a pixel). The window has no system frame: it paints its
// own from the skin picture (window_shell.cpp). The Client owns it (client.MainForm);
// handlers that belong to another room are declared below under that room's name and
// defined in its folder.
#pragma once

#include "platform/lobby_link.h"
#include "runtime/runtime.h"
#include "ui/control_array.h"
#include "ui/controls.h"
#include "ui/form.h"
#include "ui/timer.h"
#include "video/hosted_control.h"

#include <QString>

#include <array>
#include <functional>

class Client;

namespace platform {
class TcpSocket;
}

namespace shell {

class MainForm : public ui::Form {
public:
    explicit MainForm(Client& client);

    // --- Table surface and title band ------------------------------------------------
    ui::PictureBox Pic1;
    ui::PictureBox Pic2;
    ui::Image Skin;
    ui::Image ImgIcon;
    ui::Label lcaption;
    ui::Label LbMove;
    ui::ControlArray<ui::Image> ImgClose;
    ui::ControlArray<ui::Image> ImgMin;

    // --- Tiles, hand and claims ------------------------------------------------------
    ui::ControlArray<ui::Image> MJ_Image;
    ui::ControlArray<ui::Image> Operation;
    ui::ControlArray<ui::Image> Chi;
    ui::ControlArray<ui::Image> Gang;
    ui::Image ZhiNan;
    ui::Image Host;
    ui::Label Zhuang;
    ui::ControlArray<ui::Image> Sai_Image;
    ui::ControlArray<ui::Image> SZ_Image;
    ui::ControlArray<ui::Image> imgsezi;
    ui::Image Time_Img;
    ui::Label Number;
    ui::ControlArray<ui::Image> Speak;
    ui::Image Words;
    ui::ControlArray<ui::Image> tsSpeak;
    ui::ControlArray<ui::Image> imgKoupai;

    // --- Players and table buttons ---------------------------------------------------
    ui::ControlArray<ui::Image> Tou;
    ui::ControlArray<ui::Label> Nid;
    ui::ControlArray<ui::Label> Cash;
    ui::ControlArray<ui::Label> Level;
    ui::ControlArray<ui::Image> OK;
    ui::ControlArray<ui::Image> AnNiu;
    ui::Image Tavik;
    ui::Label Label3;
    ui::Image QX_Image;
    ui::Image Bank;
    ui::Image imgLocation;
    ui::Label Location;
    ui::Image imgword1;
    ui::Image imgword2;
    ui::Image imgBeishu;
    ui::Label lblDifen;
    ui::Image Imgwealth;
    ui::Label lbwealth;
    ui::ControlArray<ui::Label> lbfont;

    // --- Messages, chat and banners --------------------------------------------------
    ui::ControlArray<ui::ListBox> Sysmsg;
    ui::TextBox Chat;
    ui::Label Lbchat;
    ui::Image Bird;
    ui::WebBrowser WebBrowser1;
    ui::WebBrowser WebBrowser2;
    ui::Image ImgShuffle;
    ui::Label LblShuffle;
    ui::Label LbProp;
    ui::ControlArray<ui::Image> ImgProp;

    // --- Video panes -----------------------------------------------------------------
    // The video library's camera control over the own avatar and its display
    // controls of the other seats, each held by a picture box of the table.
    video::CaptureHost ocumo1;
    ui::ControlArray<video::DisplayHost> vshow1;
    // The video transport: the login to the video server and the peer links.
    video::TransportHost P2PSocket1;
    ui::ControlArray<ui::Image> ImgKuang;
    ui::ControlArray<ui::PictureBox> PicLocal;
    ui::ControlArray<ui::Image> ImCmd;
    ui::ControlArray<ui::Image> ImgShow;
    ui::TextBox Tiplbl;

    // --- Timers and the socket -------------------------------------------------------
    ui::Timer TimerBong;
    ui::Timer TimerKeepAlive;
    ui::Timer TimerChat;
    ui::Timer TimerShuffle;
    ui::Timer TimerProp;
    ui::Timer Timer_Zoom;
    ui::Timer Timer_Vshow1;
    ui::Timer Timer_Vshow2;
    ui::Timer Timer_Vshow3;
    // The game-server connection (the platform's socket).
    platform::TcpSocket* const Winsock1;

    // --- Start-up and the scheduler (startup.cpp, scheduler.cpp) ----------------------
    // The lobby token (command-line field 2).
    QString m_sLobbyToken;
    // The start-up: runs once, when the program creates the main window.
    void Form_Load() override;
    // One pass of the main scheduler (TimerBong, 50 ms).
    void TimerBong_Timer();
    // The monotonic clock's seconds at the last run of the turn and the ready countdown.
    double g_vTurnStamp = 0;
    double g_fReadyStamp = 0;
    // The keep-alive command (TimerKeepAlive, 5 s).
    void TimerKeepAlive_Timer();

    // --- Window shell (window_shell.cpp) ---------------------------------------------
    // -1 while both title buttons show their normal pictures, 0 after a hover picture was set.
    rt::Integer m_bTitleButtonsIdle = -1;
    // The current documents of the two banners (their addresses), held for their events.
    QString M_Dom1;
    QString M_Dom2;

    // The windows that a drag of the title strip hides, in this order. The owners of
    // the windows set them. A hider creates its window hidden when it does not exist yet.
    enum FloatingWindow { Talk, huifu, Score, Hero, VosSet, FloatingWindowCount };
    std::array<std::function<void()>, FloatingWindowCount> hideFloatingWindow;

    // Paints the frame from the skin and places the icon, the title buttons, the
    // drag strip and the caption along the window's current size.
    void PaintSkinFrame();
    // True when the first normal file matching `path` is stored under exactly `fileName`.
    bool Is_File_Exist(const QString& path, const QString& fileName);

    void ImgClose_Click(int Index);
    void ImgClose_MouseDown(int Index, int Button, int Shift, double X, double Y);
    void ImgClose_MouseMove(int Index, int Button, int Shift, double X, double Y);
    void ImgClose_MouseUp(int Index, int Button, int Shift, double X, double Y);
    void ImgMin_Click(int Index);
    void ImgMin_MouseDown(int Index, int Button, int Shift, double X, double Y);
    void ImgMin_MouseMove(int Index, int Button, int Shift, double X, double Y);
    void ImgMin_MouseUp(int Index, int Button, int Shift, double X, double Y);
    void LbMove_MouseDown(int Button, int Shift, double X, double Y);
    void LbMove_MouseMove(int Button, int Shift, double X, double Y);
    void WebBrowser1_DocumentComplete(const QString& url);
    void WebBrowser1_DownloadComplete();
    void WebBrowser1_NavigateError(const QString& url, int statusCode);
    void WebBrowser2_DownloadComplete();
    void WebBrowser2_NavigateError(const QString& url, int statusCode);
    bool M_Dom1_oncontextmenu();
    bool M_Dom2_oncontextmenu();

    // Gives both title buttons their normal pictures again (the restore of the
    // drag strip's and the window's mouse moves).
    void RestoreTitleButtons();

    // --- Window state and shutdown (window_state.cpp) -------------------------------
    // The pointer over the window outside its controls: the title buttons' normal pictures.
    void Form_MouseMove(int Button, int Shift, double X, double Y);
    // Minimised: the zoom windows close and the bubbles hide. Restored: the lobby goes
    // down, boss mode ends, sound is on again and the bubbles wait invisible on top.
    void Form_Resize() override;
    // The desktop left the table on screen when it was to be minimised: at the table
    // the player goes on as on a shown table (as after a restore: the sheets come, boss
    // mode ends); a table left for the lobby stays put away until the next connect order.
    void Form_MinimiseRefused() override;
    // Shutdown in its fixed order; the program ends.
    void Form_Unload(int& cancel) override;
    // The window's own handling of the messages that reach it over the lobby link
    // (before the lobby hook and behind it): the system commands restore and
    // minimise change the window state, close unloads it (the program's shutdown);
    // everything else is answered 0.
    std::int32_t DefWindowProc(const platform::WindowMessage& message);

    // --- Table input ---------------------------------------------------------------
    // (src/input: table_buttons.cpp, table_surface.cpp, player_info.cpp, table_keys.cpp)
    // -1 while the warehouse button Bank shows its highlighted picture (set by its own
    // mouse move, cleared by the table surface's).
    rt::Integer g_bBankHover = 0;
    // The nine table buttons AnNiu(0..8) and the seat-change captions.
    void AnNiu_Click(int Index);
    void AnNiu_MouseMove(int Index, int Button, int Shift, double X, double Y);
    void TimerShuffle_Timer();
    // The bare table surface Pic1 and its background Pic2.
    void Pic1_Click();
    void Pic2_Click();
    void Pic1_MouseMove(int Button, int Shift, double X, double Y);
    void Pic1_MouseUp(int Button, int Shift, double X, double Y);
    void Pic2_MouseUp(int Button, int Shift, double X, double Y);
    // Whether a press of Button on the bare table passes an offered claim, and so
    // leaves the keyboard where it was.
    bool SurfacePressLeavesKeyboard(int Button) const;
    // The doubling plaques' tooltips and the player-information pop-up.
    void imgBeishu_MouseMove(int Button, int Shift, double X, double Y);
    void lblDifen_MouseMove(int Button, int Shift, double X, double Y);
    void Imgwealth_MouseMove(int Button, int Shift, double X, double Y);
    void lbwealth_MouseMove(int Button, int Shift, double X, double Y);
    void Tou_MouseMove(int Index, int Button, int Shift, double X, double Y);
    void Nid_MouseMove(int Index, int Button, int Shift, double X, double Y);
    void Cash_MouseMove(int Index, int Button, int Shift, double X, double Y);
    void Level_MouseMove(int Index, int Button, int Shift, double X, double Y);
    // The main window's own keys: F1..F6 to the props plug-in, F1 the boss key.
    void Form_KeyDown(int KeyCode, int Shift);
    // The table's keys: F1 the boss key, Esc the leave dialog, Alt then C the chat window.
    void Pic1_KeyDown(int KeyCode, int Shift);
    void Pic2_KeyDown(int KeyCode, int Shift);
    // The boss key's one sequence (F1 on the table and in the chat box): the windows
    // over the table hide, every turn from now on times out at once, the table and the
    // lobby are minimised; `silence` also switches the effects off and stops the sound.
    void BossKey(bool silence);
    // Presses and hovering on the tile pictures (src/input/tile_input.cpp).
    void MJ_Image_MouseDown(int Index, int Button, int Shift, double X, double Y);
    void MJ_Image_MouseMove(int Index, int Button, int Shift, double X, double Y);
    // The claim buttons and the chow and kong choices (src/input/claim_buttons.cpp).
    void Operation_Click(int Index);
    void Chi_Click(int Index);
    void Gang_Click(int Index);

    // --- Props plug-in link ---------------------------------------------------------
    // (src/props/main_form_props.cpp)
    // The warehouse button: a click opens the plug-in's warehouse, the pointer over
    // it shows its highlighted picture.
    void Bank_Click();
    void Bank_MouseMove(int Button, int Shift, double X, double Y);
    // A click on a treasure box: the local player's choice of the round.
    void ImgProp_Click(int Index);
    // --- Chat ---------------------------------------------------------------------------
    // (src/chat/main_form_chat.cpp)
    // Enter sends the line (or warns within 800 ms); Backspace may erase the private prefix.
    void Chat_KeyPress(int& KeyAscii);
    void Chat_Change();
    // F1..F6 to the props plug-in; F1 is the boss key.
    void Chat_KeyDown(int KeyCode, int Shift);
    void TimerChat_Timer();
    // An avatar starts or moves a private chat (also pressed by the props item pump).
    void Tou_Click(int Index);
    // The click area on the table: a click sound, and the history opens or closes.
    void Lbchat_Click();
    // The phrase buttons of lists 1 and 2.
    void imgword1_Click();
    void imgword2_Click();
    // --- Video chat ----------------------------------------------------------------
    // (src/video/main_form_video.cpp) The library's events and the panes' refresh.
    void P2PSocket1_StateChange(rt::Integer state);
    void P2PSocket1_UserStateChange(rt::Integer index, rt::Integer state);
    void ocumo1_Frame(const QByteArray& data);
    void P2PSocket1_DataArrival(rt::Integer index, const QByteArray& data);
    void Timer_Vshow1_Timer();
    void Timer_Vshow2_Timer();
    void Timer_Vshow3_Timer();
    // The zoom windows' one-shot feed of a pane's last frame (src/video/zoom_window.h).
    void Timer_Zoom_Timer();
    // (src/video/pane_buttons.cpp) The panes' buttons, strips, reopen icons and pictures.
    void ImCmd_Click(int Index);
    void ImCmd_MouseMove(int Index, int Button, int Shift, double X, double Y);
    void PicLocal_MouseMove(int Index, int Button, int Shift, double X, double Y);
    void ImgShow_Click(int Index);
    void vshow1_MouseMove(int Index, int Button, int Shift, double X, double Y);
    // A click on a remote pane's picture is one on the avatar the pane covers.
    void vshow1_MouseUp(int Index, int Button, int Shift, double X, double Y);

private:
    void fitToScreen();
    void startSound();
    enum class TitleMouse { Down, Move, Up };
    void titleButtonMouse(ui::ControlArray<ui::Image>& button, int Index, TitleMouse what);
    void designTitleBand();
    void designTable();
    void designVideoPanes();
    void wireWindowShell();
    void wireWindowState();
    // The result and history windows' hiders of the drag strip (src/results/main_form_results.cpp).
    void wireResults();
    // The table input's handlers (src/input/main_form_input.cpp).
    void wireTableInput();
    // The warehouse button's handlers (src/props/main_form_props.cpp).
    void wireProps();
    // The chat's handlers and the floating chat windows' drag-strip hiders (src/chat/main_form_chat.cpp).
    void wireChat();
    // The table buttons' clicks, one per button, that AnNiu_Click routes to
    // (src/input/table_buttons.cpp); the rules button opens its page at once.
    void sendChatLine();
    void toggleChatWindow();
    void pressReady();
    void toggleSoundSettings();
    void minimiseTable();
    void toggleResultSheet();
    void toggleRoundHistory();
    void openLeaveDialog();
    // The video chat's handlers (src/video/main_form_video.cpp).
    void wireVideoChat();
    // The pane buttons' handlers (src/video/pane_buttons.cpp).
    void wirePaneButtons();
    // The photo-saved line in the system message box (neither cut nor kept in the history).
    void ReportPhotoSaved();

    Client& m_client;
};

} // namespace shell
