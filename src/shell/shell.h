// Subsystem 1, the client shell and server connection: the module state of its
// parts under the system's names, and its procedures as members. The procedures
// are implemented in one file per group (send_path.cpp, receive.cpp, ...).
#pragma once

#include "runtime/runtime.h"
#include "ui/picture.h"

#include <QString>

class Client;

namespace shell {

class Shell {
public:
    explicit Shell(Client& client);

    // --- Command frames and the send path -------------------------------------

    // --- Receive ring and frame intake ----------------------------------------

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

    // --- Start-up and the lobby command line ----------------------------------

    // --- SOCKS5 proxy and reconnection ----------------------------------------

    // --- Lobby window link and lobby messages ----------------------------------

    // --- Leaving the table and shutdown ---------------------------------------

private:
    Client& m_client;
};

} // namespace shell
