// The main window's state handlers: the pointer over the window, minimising and
// restoring (with the lobby window and the floating windows kept in step), a
// minimise that the desktop did not carry out (the table counts as hidden only when
// the desktop hid it) and the shutdown in its fixed order. The window is raised as an ordinary window, never
// kept above the others, so the dialogs shown later come above it. DefWindowProc
// takes the system commands that come over the lobby link (restore, minimise, and
// close, which is the program's own shutdown).
#include "shell/main_form.h"

#include "client/client.h"
#include "ui/window_effects.h"

namespace shell {

namespace {
constexpr int kMinimized = 1;
constexpr int kZoomWindows = 4;
} // namespace

void MainForm::wireWindowState() {
    MouseMove = [this](int b, int s, double x, double y) { Form_MouseMove(b, s, x, y); };
}

void MainForm::Form_MouseMove(int, int, double, double) { RestoreTitleButtons(); }

void MainForm::Form_Resize() {
    chat::Chat& chat = m_client.chat;
    if (WindowState() == kMinimized) {
        for (int i = 0; i < kZoomWindows; ++i) m_client.video.UnloadZoomWindow(i, true);
        for (chat::SpeakBoxForm* bubble : chat.openSpeakBoxes()) bubble->Hide();
        return;
    }
    Shell& s = m_client.shell;
    // To the front without staying above the other windows: a plain raise, so the
    // window stays an ordinary one and the dialogs shown later come above it.
    ZOrder(0);
    if (s.g_bBossMode) {
        s.g_bBossMode = 0;
        s.g_iTurnSeconds = 8;
    }
    chat.g_bSoundOn = -1;
    s.MinimizeLobbyWindow();
    m_client.input.g_iTimeoutCount = 0;
    m_client.props.callPlugin([](props::Plugin& p) { p.FixBuffPos(); });
    // The bubbles wait on top, invisible until their next fade-in.
    if (m_client.dispatch.juNum > 0) {
        for (chat::SpeakBoxForm* bubble : chat.openSpeakBoxes()) {
            bubble->tmrFadeIn.setEnabled(false);
            ui::SetWindowAlpha(*bubble, 0);
            bubble->Show();
            ui::SetTopMost(*bubble, -1);
        }
    }
}

void MainForm::Form_MinimiseRefused() {
    if (m_client.shell.TableLeft()) return;
    setWindowState(0);
}

std::int32_t MainForm::DefWindowProc(const platform::WindowMessage& message) {
    if (message.msg != platform::kWmSysCommand || !isLoaded()) return 0;
    if (message.wParam == platform::kScRestore)
        setWindowState(0);
    else if (message.wParam == platform::kScMinimize)
        setWindowState(kMinimized);
    // The lobby closes the window of the client it started: the program's own shutdown.
    else if (message.wParam == platform::kScClose)
        Unload();
    return 0;
}

void MainForm::Form_Unload(int&) {
    Shell& s = m_client.shell;
    chat::Chat& chat = m_client.chat;
    video::VideoChat& video = m_client.video;
    props::Props& props = m_client.props;

    s.UnhookLobbyWndProc();
    if (chat.g_bLoopMusicOn) chat.StopMusic();
    if (chat.g_bSoundOn) chat.StopSound();
    // With video off nobody logged in (and without the library there is no transport).
    if (s.g_bVideoOn) video.P2PSocket1->UserExit();
    if (video.g_bCameraOn == -1) {
        video.ocumo1->StopCapture();
        video.ocumo1->Destroy();
    }

    // Every dialog that is loaded goes, in the window order of the shutdown.
    auto unloadBubbles = [&chat] {
        for (chat::SpeakBoxForm* bubble : chat.openSpeakBoxes()) bubble->Unload();
    };
    auto unload = [](auto& slot) {
        if (auto* form = slot.peek()) form->Unload();
    };
    for (int i = 0; i < kZoomWindows; ++i) video.UnloadZoomWindow(i, false);
    unloadBubbles();
    unload(m_client.frmExit);
    unload(m_client.frmOtherExit);
    unload(m_client.frmReconnect);
    unloadBubbles();
    unload(m_client.results.Hero);
    unload(chat.huifu);
    unload(m_client.results.Information);
    unload(m_client.results.Score);
    unload(chat.Talk);
    m_client.input.UnloadDealerCall();
    unload(chat.VosSet);
    // Bubbles that an unload above brought up go too.
    unloadBubbles();

    if (props.Prop_GameDllState > 0) props.ExitProps(1);
    props.Prop_Obj.reset();
    m_client.services().terminator->end(0);
}

} // namespace shell
