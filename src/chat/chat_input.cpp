// The chat line under the table and what the other senders share with it: the
// private prefix, the line forms, the 800 ms pause, the history's trim, the quick
// phrases, the history window's opening and the sound switches. Every sender
// (SendTypedLine for Enter, SendButtonLine for the table's send button, SendPhrase
// for a phrase's double-click) ends in SendChatLine: the line into the shell's
// g_sChatText, the private chat ended, Shell::SendCommand. A private line is
// addressed by the partner's seat bit at send time (Table::viewOfPlayer on the
// partner's account), or waits in the box (HoldPrivateLine). A watching client
// sends none of them. The history opens for the chat button, Lbchat and Alt then C.
#include "chat/chat.h"

#include "client/client.h"
#include "input/table_windows.h"
#include "protocol/command_catalogue.h"
#include "runtime/strings.h"
#include "ui/window_effects.h"

#include <algorithm>

namespace chat {
namespace {

constexpr int kHistoryLimit = 100;
const QString kTooFast = QStringLiteral("（发送消息太快！）");
const QString kPartnerGone = QStringLiteral("对方已不在本桌，悄悄话没有发出！");
const QString kSeatsUnknown = QStringLiteral("座位正在调整，悄悄话没有发出，请稍后再发！");

void scrollToEnd(ui::ListBox& list) {
    if (list.ListCount() > 0) list.setTopIndex(list.ListCount() - 1);
}

} // namespace

rt::Integer Chat::Prop_ChatFocused() const { return m_client.MainForm.Chat.hasFocus() ? -1 : 0; }

bool Chat::IsPrivateLine(const QString& boxText) const {
    return !g_sPrivatePrefix.isEmpty() && boxText.startsWith(g_sPrivatePrefix);
}

bool Chat::IsBlankLine(const QString& boxText) const {
    const QString text = rt::Trim(boxText);
    return text.isEmpty() || (!g_sPrivatePrefix.isEmpty() && text == rt::Trim(g_sPrivatePrefix));
}

QString Chat::lineHead(bool isPrivate) const {
    const QString& nickname = m_client.shell.Users[0].Nickname;
    return isPrivate ? nickname + g_sPrivatePrefix.mid(1) : nickname + QStringLiteral("说道: ");
}

rt::Byte Chat::partnerSeatBit() const {
    const table::Table& t = m_client.table;
    const int pos = t.viewOfPlayer(g_sPrivatePartner);
    if (pos == 0 || t.Players[0].SeatBit == 0) return 0;
    return t.Players[pos].SeatBit;
}

bool Chat::HoldPrivateLine() {
    if (partnerSeatBit() != 0) return false;
    AddSystemMessage(m_client.table.viewOfPlayer(g_sPrivatePartner) == 0 ? kPartnerGone : kSeatsUnknown);
    return true;
}

void Chat::SendChatLine(protocol::CommandRecord rec, bool isPrivate, const QString& said) {
    shell::Shell& s = m_client.shell;
    if (isPrivate) rec.value[1] = partnerSeatBit();
    s.g_sChatText = lineHead(isPrivate) + said;
    g_sPrivatePrefix.clear();
    s.SendCommand(rec);
}

void Chat::FitChatLimit() {
    ui::TextBox& box = m_client.MainForm.Chat;
    const bool isPrivate = IsPrivateLine(box.Text());
    // Lengths count as the send path's cut counts them. A private box holds its prefix
    // besides what the line carries.
    const auto room = protocol::layout::kChatMaxChars - lineHead(isPrivate).size();
    const int limit = static_cast<int>(room + (isPrivate ? g_sPrivatePrefix.size() : 0));
    box.setMaxLength(limit);
    if (box.Text().size() <= limit) return;
    // A longer head (a prefix put in front, the nickname come) leaves less room: the box
    // keeps what its line carries, so it shows what will be sent.
    const int caret = box.SelStart();
    box.setText(box.Text().left(limit));
    box.setSelStart(std::min(caret, limit));
}

void Chat::SendTypedLine() {
    shell::MainForm& form = m_client.MainForm;
    g_bChatAllowed = 0;
    form.TimerChat.setEnabled(true);
    const protocol::CommandRecord rec = protocol::chatRecord(m_client.table.Players[0].SeatBit, 0, 0);
    const QString text = form.Chat.Text();
    if (IsBlankLine(text)) {
        form.Chat.setText(QString());
        g_sPrivatePrefix.clear();
        return;
    }
    const bool isPrivate = IsPrivateLine(text);
    if (isPrivate && HoldPrivateLine()) return;
    form.Chat.setText(QString());
    SendChatLine(rec, isPrivate, isPrivate ? text.mid(g_sPrivatePrefix.size()) : text);
}

void Chat::SendButtonLine() {
    // A watching client speaks for nobody: the line stays in the box.
    if (m_client.shell.g_bOnlooker) return;
    shell::MainForm& form = m_client.MainForm;
    const QString text = form.Chat.Text();
    if (IsBlankLine(text)) return;
    const bool isPrivate = IsPrivateLine(text);
    if (isPrivate && HoldPrivateLine()) return;
    form.Chat.setText(QString());
    SendChatLine(protocol::chatRecord(m_client.table.Players[0].SeatBit, 0, 0), isPrivate,
                 isPrivate ? text.mid(g_sPrivatePrefix.size()) : text);
}

void Chat::WarnSendingTooFast() {
    if (m_client.MainForm.Chat.Text().isEmpty()) return;
    ui::ListBox& history = Talk().Text1;
    history.AddItem(kTooFast);
    TrimHistory();
    scrollToEnd(history);
}

void Chat::EndSendingPause() {
    m_client.MainForm.TimerChat.setEnabled(false);
    g_bChatAllowed = -1;
}

void Chat::TrimHistory() {
    ui::ListBox& history = Talk().Text1;
    while (history.ListCount() > kHistoryLimit) history.RemoveItem(0);
}

void Chat::KeepTextForBackspace() {
    const ui::TextBox& box = m_client.MainForm.Chat;
    g_sChatSnapshot = box.Text();
    if (box.SelStart() <= g_sPrivatePrefix.size()) g_bDropPrefix = -1;
}

void Chat::DropPrefix() {
    if (g_bDropPrefix == 0) return;
    g_bDropPrefix = 0;
    ui::TextBox& box = m_client.MainForm.Chat;
    const QString rest = g_sChatSnapshot.mid(g_sPrivatePrefix.size());
    g_sPrivatePrefix.clear();
    g_sPrivatePartner.clear();
    box.setText(rest);
    box.setSelStart(static_cast<int>(rest.size()));
}

void Chat::StartPrivateChat(int pos) {
    const shell::Shell& s = m_client.shell;
    if (s.g_bInGame == 0 || pos < 1 || pos > 3) return;
    const QString& partner = s.Users[pos].Nickname;
    if (partner.isEmpty()) return;
    ui::TextBox& box = m_client.MainForm.Chat;
    const QString prefix = QStringLiteral("你对") + partner + QStringLiteral("说: ");
    QString rest = box.Text();
    g_sPrivatePartner = m_client.table.Players[pos].Name;
    // Another partner's prefix is swapped for this one; the typed text stays.
    if (rest.startsWith(g_sPrivatePrefix)) rest.remove(0, g_sPrivatePrefix.size());
    g_sPrivatePrefix = prefix;
    box.setText(prefix + rest);
    box.setSelStart(static_cast<int>(box.Text().size()));
    rt::skipOnError([&] { box.SetFocus(); });
}

void Chat::TogglePhrases(int list) {
    if (TalkForm* talk = Talk.peek(); talk && talk->Visible()) talk->Hide();
    HuifuForm& phrases = huifu();
    ui::ListBox& wanted = list == 1 ? phrases.List1 : phrases.List2;
    ui::ListBox& other = list == 1 ? phrases.List2 : phrases.List1;
    if (phrases.Visible() && wanted.Visible()) {
        phrases.Hide();
        return;
    }
    if (!phrases.Visible()) {
        phrases.Show();
        ui::SetTopMost(phrases, -1);
        PlaceOverTable(phrases);
    }
    wanted.setVisible(true);
    other.setVisible(false);
}

void Chat::SendPhrase(int list) {
    using rt::skipOnError;
    HuifuForm& phrases = huifu();
    const ui::ListBox& entries = list == 1 ? phrases.List1 : phrases.List2;
    if (entries.ListCount() == 0) return;
    shell::MainForm& form = m_client.MainForm;
    // A watching client speaks for nobody: nothing is sent and no voice speaks, but
    // the phrase window goes and the chat box takes the focus as for a player.
    if (!m_client.shell.g_bOnlooker) speakPhrase(list, entries);
    skipOnError([&] { phrases.Hide(); });
    skipOnError([&] { form.Chat.SetFocus(); });
}

void Chat::speakPhrase(int list, const ui::ListBox& entries) {
    using rt::skipOnError;
    const int number = entries.ListIndex() + 1;
    shell::MainForm& form = m_client.MainForm;
    bool held = false;
    skipOnError([&] {
        const protocol::CommandRecord rec = protocol::chatRecord(
            m_client.table.Players[0].SeatBit, static_cast<rt::Integer>(list), 0, static_cast<rt::Integer>(number));
        const bool isPrivate = IsPrivateLine(form.Chat.Text());
        held = isPrivate && HoldPrivateLine();
        if (held) return;
        form.Chat.setText(QString());
        SendChatLine(rec, isPrivate, entries.Text());
    });
    // Nothing was said: no voice says it.
    if (held) return;
    if (list == 2) {
        // The own voice speaks the phrase whatever the effects switch says.
        skipOnError([&] { StopSound(); });
        skipOnError(
            [&] { PlaySoundFile(VoiceFileName(m_client.shell.Users[0], QStringLiteral("a%1.wav").arg(number)), 0); });
        skipOnError([&] { SetSoundVolume(3000); });
    }
}

bool Chat::AltThenC(int keyCode) {
    constexpr int kKeyAlt = 18, kKeyC = 67;
    if (keyCode == kKeyAlt) {
        g_iAltKeyState[0] = 1;
    } else if (keyCode == kKeyC) {
        g_iAltKeyState[1] = 1;
    } else {
        g_iAltKeyState[0] = 0;
        g_iAltKeyState[1] = 0;
    }
    if (g_iAltKeyState[0] != 1 || g_iAltKeyState[1] != 1) return false;
    g_iAltKeyState[0] = 0;
    g_iAltKeyState[1] = 0;
    return true;
}

void Chat::PlaceOverTable(ui::Form& window) {
    const shell::MainForm& main = m_client.MainForm;
    const ui::PictureBox& surface = main.Pic1;
    if (m_client.shell.g_fScaleY < 1.0f) {
        window.setTop(main.Top() + surface.Top() + 0.6 * main.Height());
        window.setLeft(main.Left() + surface.Left() + 0.22 * main.Width());
    } else {
        window.setTop(main.Top() + surface.Top() + 0.66 * surface.Height());
        window.setLeft(main.Left() + surface.Left() + 0.3 * surface.Width());
    }
}

void Chat::ShowTalk() {
    TalkForm& talk = Talk();
    talk.Show();
    ui::SetTopMost(talk, -1);
    PlaceOverTable(talk);
}

void Chat::ToggleTalk() {
    if (TalkForm* talk = Talk.peek(); talk && talk->Visible()) {
        talk->Hide();
        return;
    }
    ShowTalk();
}

void Chat::SwitchLoopMusic() {
    if (g_bLoopMusicOn == -1) {
        g_bLoopMusicOn = 0;
        StopSound();
        return;
    }
    g_bLoopMusicOn = -1;
    PlaySoundFile(g_sSoundFile[1], -1);
    SetSoundVolume(3000);
}

void Chat::ChooseDialectVoices() {
    for (int i = 0; i < 4; ++i) m_client.shell.Users[i].VoiceGroup = QStringLiteral("27");
    const platform::ProgramFolder* folder = m_client.services().programFolder;
    g_sVoiceFolder = folder ? folder->installedPath(QStringLiteral("..\\common\\pelloramj\\")) : QString();
}

void Chat::SilenceForBossKey() {
    g_bSoundOn = 0;
    StopSound();
}

} // namespace chat
