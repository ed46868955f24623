#include "input/dealer_call.h"

#include "client/client.h"
#include "protocol/command_catalogue.h"
#include "shell/pictures.h"
#include "ui/window_effects.h"

namespace input {

namespace {

constexpr rt::Long kPanelColour = ui::rgb(181, 148, 107);
constexpr rt::Long kLightYellow = ui::rgb(255, 255, 128);
// Translucency of the dialog over the table.
constexpr int kCallDialogAlpha = 220;
// The dialog sits this far above the main window's vertical centre (twips).
constexpr double kAboveCentre = 300;
// Option places in twips, from left to right: 头 5..1 in Frame2, 摸 5..0 in Frame1.
constexpr double kTouLeft[6] = {0, 2490, 1920, 1320, 660, 0};
constexpr double kMoLeft[6] = {3330, 2730, 2160, 1560, 900, 240};
constexpr double kOptionWidth = 555;
constexpr double kOptionHeight = 285;
constexpr double kMoTop = 630;

ui::Font songTi(double size, bool bold) {
    ui::Font f;
    f.name = QStringLiteral("宋体");
    f.size = size;
    f.bold = bold;
    return f;
}

void wordLabel(ui::Label& label, const QString& caption, double left, double top) {
    label.Move(left, top, 315, 315);
    label.setCaption(caption);
    label.setFont(songTi(15, true));
    label.setForeColor(kLightYellow);
    label.setBackStyle(0);
}

} // namespace

DealerCallForm::DealerCallForm(Client& client)
    : ui::Form(ui::Toolkit::from(client.services()), QStringLiteral("tishi")), Frame1(*this, QStringLiteral("Frame1")),
      Frame2(*this, QStringLiteral("Frame2")), Option1(*this, QStringLiteral("Option1"), {1, 2, 3, 4, 5}),
      Option2(*this, QStringLiteral("Option2"), {0, 1, 2, 3, 4, 5}), Label2(*this, QStringLiteral("Label2")),
      Label3(*this, QStringLiteral("Label3")), Label1(*this, QStringLiteral("Label1")),
      Image1(*this, QStringLiteral("Image1")), m_client(client) {
    Move(0, 0, 4800, 2250);
    setBackColor(kPanelColour);
    setPicture(ui::Picture(shell::designPicture(QStringLiteral("tishi"))));

    Frame1.Move(120, 630, 4545, 915);
    Frame1.setBorderStyle(0);
    Frame2.setContainer(&Frame1);
    Frame2.Move(240, 240, 3315, 315);
    Frame2.setBorderStyle(0);
    for (int i = 1; i <= 5; ++i) {
        ui::OptionButton& option = Option1[i];
        option.setContainer(&Frame2);
        option.Move(kTouLeft[i], 0, kOptionWidth, kOptionHeight);
        option.setCaption(QString::number(i));
        option.setFont(songTi(12, false));
    }
    for (int i = 0; i <= 5; ++i) {
        ui::OptionButton& option = Option2[i];
        option.setContainer(&Frame1);
        option.Move(kMoLeft[i], kMoTop, kOptionWidth, kOptionHeight);
        option.setCaption(QString::number(i));
        option.setFont(songTi(12, false));
    }
    // The defaults, selected before the handlers are wired: 5 头 and 5 摸.
    Option1[5].setValue(true);
    Option2[5].setValue(true);
    Label3.setContainer(&Frame1);
    wordLabel(Label3, QStringLiteral("头"), 3900, 180);
    Label2.setContainer(&Frame1);
    wordLabel(Label2, QStringLiteral("摸"), 3900, 600);

    Label1.Move(150, 900, 4500, 300);
    Label1.setCaption(QStringLiteral("庄家正在叫头请稍等..."));
    Label1.setFont(songTi(15, false));
    Label1.setForeColor(kLightYellow);
    Label1.setAlignment(2);
    Label1.setBackStyle(0);

    Image1.Move(1800, 1680, 1065, 465);

    Option1.Click = [this](int index) { Option1_Click(index); };
    Option2.Click = [this](int index) { Option2_Click(index); };
    Image1.Click = [this] { Image1_Click(); };
    Image1.MouseMove = [this](int b, int s, double x, double y) { Image1_MouseMove(b, s, x, y); };
    MouseMove = [this](int b, int s, double x, double y) { Form_MouseMove(b, s, x, y); };
    Click = [this] { Form_Click(); };
}

void DealerCallForm::Form_Load() {
    // Every compositing desktop can layer windows: the dialog is always translucent.
    ui::SetWindowAlpha(*this, kCallDialogAlpha);
    const shell::MainForm& main = m_client.MainForm;
    Move((main.Width() - Width()) / 2 + main.Left(), (main.Height() - Height()) / 2 + main.Top() - kAboveCentre);
    Frame1.setBackColor(kPanelColour);
    Frame2.setBackColor(kPanelColour);
    Option1.forEach([](ui::OptionButton& option) { option.setBackColor(kPanelColour); });
    Option2.forEach([](ui::OptionButton& option) { option.setBackColor(kPanelColour); });
    Label1.setVisible(false);
    if (m_client.input.g_bCallOpen != 0) {
        Image1.setEnabled(true);
        showOkPicture(0);
    } else {
        Image1.setVisible(false);
    }
}

void DealerCallForm::Option1_Click(int index) { m_client.dispatch.g_iCallChoice1 = static_cast<rt::Integer>(index); }

void DealerCallForm::Option2_Click(int index) { m_client.dispatch.g_iCallChoice2 = static_cast<rt::Integer>(index); }

void DealerCallForm::Image1_Click() {
    Input& in = m_client.input;
    shell::Shell& shell = m_client.shell;
    if (in.g_bCallOpen == -1 && Frame1.Visible()) {
        in.g_bCallOpen = 0;
        // A watching client follows the call on screen but never calls in the watched
        // player's name.
        if (shell.g_bOnlooker == 0) {
            const dispatch::Dispatcher& d = m_client.dispatch;
            shell.SendCommand(
                protocol::dealerCallRecord(m_client.table.Players[0].SeatBit, d.g_iCallChoice1, d.g_iCallChoice2));
        }
        shell.StopTurnCountdown();
    }
    Unload();
}

void DealerCallForm::showOkPicture(int entry) {
    shell::Shell& shell = m_client.shell;
    shell.LoadGifResource(rt::CIntText(shell.g_sPicDialogButton[entry]), QStringLiteral("GIF"), Image1);
    Image1.setVisible(true);
}

void DealerCallForm::Image1_MouseMove(int, int, double, double) {
    if (m_client.input.g_bCallOpen != 0) showOkPicture(1);
}

void DealerCallForm::Form_MouseMove(int, int, double, double) {
    if (m_client.input.g_bCallOpen != 0) showOkPicture(0);
}

void DealerCallForm::Form_Click() {
    if (m_client.input.g_bCallOpen == 0) Unload();
}

void Input::UnloadDealerCall() {
    if (DealerCallForm* form = tishi.peek()) form->Unload();
}

} // namespace input
