#include "shell/exit_form.h"

#include "client/client.h"
#include "shell/other_exit_form.h"
#include "shell/pictures.h"
#include "ui/window_effects.h"

namespace shell {

namespace {

constexpr double kTwips = 15;
constexpr rt::Long kWarning = ui::rgb(200, 16, 16);

} // namespace

void designLeaveDialog(ui::Form& dialog) {
    dialog.setCaption(QStringLiteral("退出"));
    dialog.setBorderStyle(0);
    dialog.Move(0, 0, 300 * kTwips, 150 * kTwips);
    dialog.setPicture(ui::Picture(designPicture(QStringLiteral("exit"))));
}

void designLeaveDialogLabel(ui::Label& label, int top, int height, double fontSize, rt::Long colour) {
    label.Move(20 * kTwips, top * kTwips, 260 * kTwips, height * kTwips);
    label.setAlignment(2);
    label.setBackStyle(0);
    label.setForeColor(colour);
    ui::Font font;
    font.size = fontSize;
    font.bold = true;
    label.setFont(font);
}

ExitForm::ExitForm(Client& client)
    : ui::Form(ui::Toolkit::from(client.services()), QStringLiteral("frmExit")),
      Label1(*this, QStringLiteral("Label1")), Label2(*this, QStringLiteral("Label2")),
      pbCloseMe(*this, QStringLiteral("pbCloseMe")), pbCancel(*this, QStringLiteral("pbCancel")), m_client(client) {
    designLeaveDialog(*this);
    designLeaveDialogLabel(Label1, 42, 20, 12);
    Label1.setCaption(QStringLiteral("您真的要退出吗？"));
    designLeaveDialogLabel(Label2, 68, 20, 10.5, kWarning);
    Label2.setCaption(QStringLiteral("游戏正在进行，逃跑会扣分！"));
    pbCloseMe.Move(70 * kTwips, 108 * kTwips);
    pbCancel.Move(165 * kTwips, 108 * kTwips);
    pbCloseMe.Click = [this] { pbCloseMe_Click(); };
    pbCancel.Click = [this] { pbCancel_Click(); };
}

void ExitForm::Form_Load() {
    ui::MakeDialogTranslucent(*this);
    Shell& s = m_client.shell;
    const struct {
        ui::Image& button;
        int picture;
    } buttons[] = {{pbCloseMe, kLeaveButtonPicture}, {pbCancel, kStayButtonPicture}};
    for (const auto& b : buttons) {
        b.button.setStretch(true);
        b.button.setWidth(65 * kTwips);
        b.button.setHeight(30 * kTwips);
        s.LoadGifResource(rt::CIntText(s.g_sPicDialogButton[b.picture]), QStringLiteral("GIF"), b.button);
    }
    showWarningForState();
    // The seat-shuffle display shows through the dialog.
    if (m_client.dispatch.g_bShuffleOn) setPicture(ui::Picture());
}

void ExitForm::showWarningForState() {
    Label2.setVisible(m_client.dispatch.g_bHandRunning != 0 && m_client.shell.g_bOnlooker == 0);
}

void ExitForm::showOverMainWindow() {
    ui::SetTopMost(*this, -1);
    const MainForm& main = m_client.MainForm;
    centreOverMainWindow(main, *this);
    showWarningForState();
    Show();
    ZOrder(0);
}

void ExitForm::pbCancel_Click() { Unload(); }

void ExitForm::pbCloseMe_Click() {
    Shell& s = m_client.shell;
    // One leave at a time: the lobby's leave order already runs, and its end stands.
    if (s.LeaveRunning()) {
        Unload();
        return;
    }
    // The waits of the leave let the lobby's orders in: they are carried out after it.
    s.LeaveHoldingLobbyOrders([this, &s] {
        props::Props& props = m_client.props;
        if (props.loaded()) {
            props.callPlugin([](props::Plugin& p) { p.UpdataMyProp(false); });
            s.WaitSeconds(0.25f);
        }
        s.LeaveTableWhileConnected();
        s.ResetTableAfterLeaving();
        m_client.MainForm.Chat.setText(QString());
        Unload();
        s.ReturnToLobby();
    });
}

} // namespace shell
