#include "chat/chat_forms.h"

#include "chat/chat.h"
#include "client/client.h"
#include "runtime/runtime.h"
#include "shell/ini_file.h"
#include "shell/pictures.h"
#include "ui/window_effects.h"

namespace chat {
namespace {

constexpr double kTwips = ui::kTwipsPerPixel;
// The dialog button pictures: OK, Cancel, the words 关闭 (the switch is on) and
// 开启 (it is off), and the local dialect.
constexpr int kOkPicture = 130, kCancelPicture = 132, kOnPicture = 134, kOffPicture = 135, kDialectPicture = 137;
constexpr int kButtonWidth = 65, kButtonHeight = 30;

void designPanel(ui::Form& form, const char* background, int width, int height) {
    form.setBorderStyle(0);
    form.Move(0, 0, width * kTwips, height * kTwips);
    form.setPicture(ui::Picture(shell::designPicture(QString::fromLatin1(background))));
}

void closeStrip(ui::Label& label) {
    label.setBackStyle(0);
    shell::setHandPointer(label);
}

} // namespace

TalkForm::TalkForm(Client& client)
    : ui::Form(ui::Toolkit::from(client.services()), QStringLiteral("Talk")), Text1(*this, QStringLiteral("Text1")),
      Label1(*this, QStringLiteral("Label1")), m_client(client) {
    designPanel(*this, "talk", 320, 180);
    setCaption(QStringLiteral("聊天"));
    Text1.Move(120, 240, 4575, 2370);
    Label1.Move(120, 0, 4575, 255);
    closeStrip(Label1);
    Label1.Click = [this] { Label1_Click(); };
    Text1.KeyDown = [this](int& key, int shift) { Text1_KeyDown(key, shift); };
}

void TalkForm::Form_Load() {
    ui::MakeDialogTranslucent(*this);
    const shell::MainForm& main = m_client.MainForm;
    setTop(0.66 * main.Height());
    setLeft(0.3 * main.Width());
}

void TalkForm::Label1_Click() { Hide(); }

void TalkForm::Text1_KeyDown(int KeyCode, int /*Shift*/) {
    if (m_client.chat.AltThenC(KeyCode)) Hide();
}

HuifuForm::HuifuForm(Client& client)
    : ui::Form(ui::Toolkit::from(client.services()), QStringLiteral("huifu")), List1(*this, QStringLiteral("List1")),
      List2(*this, QStringLiteral("List2")), Label1(*this, QStringLiteral("Label1")), m_client(client) {
    designPanel(*this, "huifu", 320, 180);
    const rt::Long lightCyan = ui::rgb(192, 255, 255);
    for (ui::ListBox* list : {&List1, &List2}) {
        list->Move(120, 270, 4575, 2310);
        list->setBackColor(lightCyan);
    }
    List2.setToolTipText(QStringLiteral("双击后发送你想说的话"));
    Label1.Move(120, 0, 4575, 255);
    closeStrip(Label1);
    List1.DblClick = [this] { List1_DblClick(); };
    List2.DblClick = [this] { List2_DblClick(); };
    Label1.Click = [this] { Label1_Click(); };
}

void HuifuForm::Form_Load() {
    ui::MakeDialogTranslucent(*this);
    // A chat.ini of the player's own (edited phrases) wins over the installed one; what
    // lies in its place that is not the player's own file is said once and skipped.
    shell::classIniFile ini;
    if (!m_client.shell.OpenFolderIni(ini, QStringLiteral("chat.ini"))) return;
    const struct {
        const char* section;
        ui::ListBox& list;
    } lists[] = {{"Phrase1", List1}, {"Phrase2", List2}};
    for (const auto& [section, list] : lists) {
        const QString name = QString::fromLatin1(section);
        // The count is the leading number of "num", rounded; one that is not a
        // number, or too large for the count, gives no phrases.
        rt::Integer count = 0;
        try {
            count = rt::CInt(rt::Val(ini.GetIniKey(name, QStringLiteral("num"))));
        } catch (const rt::RuntimeError&) {}
        // A missing key adds an empty phrase, so numbers keep their places.
        for (int k = 1; k <= count; ++k) list.AddItem(ini.GetIniKey(name, QString::number(k)));
    }
}

void HuifuForm::List1_DblClick() { m_client.chat.SendPhrase(1); }

void HuifuForm::List2_DblClick() { m_client.chat.SendPhrase(2); }

void HuifuForm::Label1_Click() { Hide(); }

VosSetForm::VosSetForm(Client& client)
    : ui::Form(ui::Toolkit::from(client.services()), QStringLiteral("VosSet")),
      Image1(*this, QStringLiteral("Image1"), {0, 1, 2, 3}), Command2(*this, QStringLiteral("Command2")),
      Command1(*this, QStringLiteral("Command1"), {0, 1}), m_client(client) {
    designPanel(*this, "vosset", 220, 330);
    setCaption(QStringLiteral("音效设置"));
    setScaleMode(ui::ScaleMode::Pixels);
    for (int row = 0; row < 4; ++row) {
        Image1[row].setPicture(ui::Picture(shell::designPicture(QStringLiteral("vosset_row%1").arg(row))));
        Image1[row].Move(22, 62 + 46 * row, 96, 24);
    }
    Command2[0].setStretch(true);
    shell::setHandPointer(Command2[0]);
    for (int b = 0; b < 2; ++b) {
        Command1[b].setStretch(true);
        shell::setHandPointer(Command1[b]);
    }
    Command2.Click = [this](int i) { Command2_Click(i); };
    Command1.Click = [this](int i) { Command1_Click(i); };
}

void VosSetForm::Form_Load() {
    ui::MakeDialogTranslucent(*this);
    shell::Shell& s = m_client.shell;
    Command1[0].Move(28, 264, kButtonWidth, kButtonHeight);
    s.LoadGifResource(kOkPicture, QStringLiteral("GIF"), Command1[0]);
    Command1[1].Move(28 + 1.4 * kButtonWidth, 264, kButtonWidth, kButtonHeight);
    s.LoadGifResource(kCancelPicture, QStringLiteral("GIF"), Command1[1]);
    for (int row = 1; row < 4; ++row) Command2.Load(row).setVisible(true);
    for (int row = 0; row < 4; ++row) {
        ChangedFlags[row] = 0;
        const ui::Image& caption = Image1[row];
        Command2[row].Move(caption.Left() + caption.Width() + 20, caption.Top() + 3, kButtonWidth, kButtonHeight);
    }
    ShowSwitches();
}

void VosSetForm::ShowSwitches() {
    const Chat& chat = m_client.chat;
    showSwitch(kMusicRow, chat.g_bLoopMusicOn == -1);
    showSwitch(kSystemRow, chat.g_bSoundToggle2 == -1);
    showSwitch(kEffectsRow, chat.g_bSoundOn == -1);
    m_client.shell.LoadGifResource(kDialectPicture, QStringLiteral("GIF"), Command2[kDialectRow]);
}

void VosSetForm::showSwitch(int row, bool on) {
    m_client.shell.LoadGifResource(on ? kOnPicture : kOffPicture, QStringLiteral("GIF"), Command2[row]);
}

void VosSetForm::Command2_Click(int Index) {
    ChangedFlags[Index] = ChangedFlags[Index] == 0 ? -1 : 0;
    switchRow(Index);
}

void VosSetForm::Command1_Click(int Index) {
    Hide();
    if (Index == 1) {
        for (int row = 0; row < 4; ++row)
            if (ChangedFlags[row] != 0) switchRow(row);
    }
    for (int row = 0; row < 4; ++row) ChangedFlags[row] = 0;
}

void VosSetForm::switchRow(int row) {
    Chat& chat = m_client.chat;
    switch (row) {
    case kMusicRow:
        chat.SwitchLoopMusic();
        showSwitch(row, chat.g_bLoopMusicOn == -1);
        return;
    case kSystemRow:
        chat.g_bSoundToggle2 = chat.g_bSoundToggle2 == -1 ? 0 : -1;
        showSwitch(row, chat.g_bSoundToggle2 == -1);
        return;
    case kEffectsRow:
        chat.g_bSoundOn = chat.g_bSoundOn == -1 ? 0 : -1;
        showSwitch(row, chat.g_bSoundOn == -1);
        // The plug-in follows the effects switch.
        m_client.props.callPlugin([on = chat.g_bSoundOn == -1](props::Plugin& p) { p.rec_state(1, on); });
        return;
    case kDialectRow:
        chat.ChooseDialectVoices();
        m_client.shell.LoadGifResource(kDialectPicture, QStringLiteral("GIF"), Command2[row]);
        return;
    }
}

} // namespace chat
