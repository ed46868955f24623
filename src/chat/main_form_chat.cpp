// The main window's chat handlers: the chat box, its 800 ms timer, the avatars, the
// history's click area and the phrase buttons; and their wiring, with the hiders of
// the chat's windows for a drag of the title strip. In the chat box F1 is the boss
// key (MainForm::BossKey) and F2..F6 go to the props plug-in. Typing does not
// reseed the random generator: it is seeded once per run.
#include "shell/main_form.h"

#include "client/client.h"
#include "input/table_windows.h"

namespace shell {
namespace {

constexpr int kKeyEnter = 13;
constexpr int kKeyBackspace = 8;
constexpr int kKeyF1 = 112;
constexpr int kKeyF6 = 117;

} // namespace

void MainForm::wireChat() {
    m_client.chat.FitChatLimit();
    Chat.KeyPress = [this](int& key) { Chat_KeyPress(key); };
    Chat.Change = [this] { Chat_Change(); };
    Chat.KeyDown = [this](int& key, int shift) { Chat_KeyDown(key, shift); };
    TimerChat.Timer_ = [this] { TimerChat_Timer(); };
    Tou.Click = [this](int i) { Tou_Click(i); };
    Lbchat.Click = [this] { Lbchat_Click(); };
    imgword1.Click = [this] { imgword1_Click(); };
    imgword2.Click = [this] { imgword2_Click(); };
    // Each window is created hidden when it is not there yet.
    hideFloatingWindow[Talk] = [this] { m_client.chat.Talk().Hide(); };
    hideFloatingWindow[huifu] = [this] { m_client.chat.huifu().Hide(); };
    hideFloatingWindow[VosSet] = [this] { m_client.chat.VosSet().Hide(); };
}

void MainForm::Chat_KeyPress(int& KeyAscii) {
    chat::Chat& chat = m_client.chat;
    chat.TrimHistory();
    if (KeyAscii == kKeyEnter && m_client.shell.g_bOnlooker == 0) {
        if (chat.g_bChatAllowed == -1)
            chat.SendTypedLine();
        else
            chat.WarnSendingTooFast();
    }
    if (KeyAscii == kKeyBackspace && !chat.g_sPrivatePrefix.isEmpty()) chat.KeepTextForBackspace();
}

void MainForm::Chat_Change() {
    chat::Chat& chat = m_client.chat;
    chat.DropPrefix();
    chat.FitChatLimit();
}

void MainForm::Chat_KeyDown(int KeyCode, int /*Shift*/) {
    // F1 is the boss key, which tells the plug-in itself at its place.
    rt::skipOnError([&] {
        if (KeyCode > kKeyF1 && KeyCode <= kKeyF6) input::PassKeyToProps(m_client, KeyCode);
    });
    if (KeyCode == kKeyF1) BossKey(true);
}

void MainForm::TimerChat_Timer() { m_client.chat.EndSendingPause(); }

void MainForm::Tou_Click(int Index) { m_client.chat.StartPrivateChat(Index); }

void MainForm::Lbchat_Click() {
    chat::Chat& chat = m_client.chat;
    // The click sounds whatever the effects switch says.
    if (const platform::ProgramFolder* folder = m_client.services().programFolder)
        chat.PlaySoundFile(folder->installedPath(QStringLiteral("1.wav")), 0);
    chat.ToggleTalk();
}

void MainForm::imgword1_Click() { m_client.chat.TogglePhrases(1); }

void MainForm::imgword2_Click() { m_client.chat.TogglePhrases(2); }

} // namespace shell
