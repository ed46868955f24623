// The table's keys, pressed while the table surface Pic1 or its background Pic2 has
// the keyboard: F1 the boss key (hide the game at once and let it play on by
// itself), Esc the leave dialog, Alt followed by the C key the chat window. Every
// step is guarded on its own: a step that fails is skipped and the next one runs.
// Form_KeyDown takes the main window's own keys: F1..F6 to the props plug-in (F2..F6
// not while the chat box has the focus), F1 also a boss key of its own that leaves the
// turn length and the sound as they are.
#include "shell/main_form.h"

#include "client/client.h"
#include "input/table_windows.h"

namespace shell {

namespace {

constexpr int kKeyF1 = 112;
constexpr int kKeyEsc = 27;

enum class Surface { Pic1, Pic2 };

// Esc: the leave dialog is hidden when it is up, else centred on the main window
// with its running-game warning and shown. On Pic1 it is the leave dialog of the
// exit button, on top of the other windows; Pic2 shows it in front of the program's
// windows only.
void leaveDialogKey(Client& client, Surface surface) {
    using rt::skipOnError;
    if (surface == Surface::Pic1) {
        skipOnError([&] { input::TellPropsWindowOpened(client); });
        skipOnError([&] { client.shell.ShowExitDialog(); });
        return;
    }
    bool wasShown = false;
    skipOnError([&] {
        if (client.frmExit->Visible()) {
            client.frmExit->setVisible(false);
            wasShown = true;
        }
    });
    if (wasShown) return;
    skipOnError([&] { input::CentreOnMainWindow(client, client.frmExit.get()); });
    skipOnError([&] { client.frmExit->Label2.setVisible(input::ShowLeaveWarning(client)); });
    skipOnError([&] { client.frmExit->Show(); });
    skipOnError([&] { client.frmExit->ZOrder(0); });
}

// Any key but Esc: Alt and then the C key (in either order, nothing else between)
// open the chat window; they never close it. On Pic2 the chat box takes the focus.
void chatSequenceKey(Client& client, Surface surface, int keyCode) {
    using rt::skipOnError;
    bool complete = false;
    skipOnError([&] { complete = client.chat.AltThenC(keyCode); });
    if (complete) skipOnError([&] { client.chat.ShowTalk(); });
    if (surface == Surface::Pic2) skipOnError([&] { client.MainForm.Chat.SetFocus(); });
}

void tableKeyDown(Client& client, Surface surface, int keyCode) {
    // On Pic1 the sound falls silent too.
    if (keyCode == kKeyF1) client.MainForm.BossKey(surface == Surface::Pic1);
    if (keyCode == kKeyEsc) {
        leaveDialogKey(client, surface);
        return;
    }
    chatSequenceKey(client, surface, keyCode);
}

} // namespace

// F1: the windows over the table go, every turn from now on times out at once, the
// plug-in is told the key while the table is still up, the table and the lobby are
// minimised; with `silence` (the key on Pic1) the sound falls silent too.
void MainForm::BossKey(bool silence) {
    using rt::skipOnError;
    Shell& s = m_client.shell;
    skipOnError([&] { s.g_bBossMode = -1; });
    skipOnError([&] { m_client.results.Information->setVisible(false); });
    skipOnError([&] { m_client.chat.Talk->setVisible(false); });
    skipOnError([&] { m_client.chat.huifu->setVisible(false); });
    skipOnError([&] { m_client.chat.VosSet->setVisible(false); });
    skipOnError([&] { m_client.frmExit->setVisible(false); });
    skipOnError([&] { m_client.results.Hero->setVisible(false); });
    skipOnError([&] { m_client.results.Score->setVisible(false); });
    // Restoring the window sets the turn length back (the window shell's resize).
    skipOnError([&] { s.g_iTurnSeconds = 0; });
    skipOnError([&] { input::PassKeyToProps(m_client, kKeyF1); });
    skipOnError([&] { setWindowState(1); });
    // A lobby window that is gone ends the program here; that end is not caught.
    skipOnError([&] { s.MinimizeLobbyWindow(); });
    if (silence) skipOnError([&] { m_client.chat.SilenceForBossKey(); });
}

// A key while the main window itself has the keyboard; each statement is guarded.
// F1..F6 go to the props plug-in, F2..F6 only while the chat box has no focus (the
// chat box passes its own); F1 is the boss key, which leaves the turn length and the
// sound as they are.
void MainForm::Form_KeyDown(int KeyCode, int /*Shift*/) {
    using rt::skipOnError;
    constexpr int kKeyF6 = 117;
    skipOnError([&] {
        if (KeyCode >= kKeyF1 && KeyCode <= kKeyF6 && (KeyCode == kKeyF1 || m_client.chat.Prop_ChatFocused() == 0))
            input::PassKeyToProps(m_client, KeyCode);
    });
    if (KeyCode != kKeyF1) return;
    skipOnError([&] { m_client.shell.g_bBossMode = -1; });
    skipOnError([&] {
        if (results::InformationForm* info = m_client.results.Information.peek()) info->Unload();
    });
    skipOnError([&] { m_client.chat.Talk->setVisible(false); });
    skipOnError([&] { m_client.chat.huifu->setVisible(false); });
    skipOnError([&] { setWindowState(1); });
    // A lobby window that is gone ends the program here.
    skipOnError([&] { m_client.shell.MinimizeLobbyWindow(); });
}

// Also pressed by the scheduler (F1 after too many time-outs) and the props plug-in's items.
void MainForm::Pic1_KeyDown(int KeyCode, int /*Shift*/) { tableKeyDown(m_client, Surface::Pic1, KeyCode); }

void MainForm::Pic2_KeyDown(int KeyCode, int /*Shift*/) { tableKeyDown(m_client, Surface::Pic2, KeyCode); }

} // namespace shell
