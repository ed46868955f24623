#include "shell/other_exit_form.h"

#include "client/client.h"
#include "shell/exit_form.h"
#include "ui/window_effects.h"

namespace shell {

namespace {
constexpr double kTwips = 15;
} // namespace

void centreOverMainWindow(const MainForm& main, ui::Form& window) {
    window.Move(main.Left() + (main.Width() - window.Width()) / 2, main.Top() + (main.Height() - window.Height()) / 2);
}

OtherExitForm::OtherExitForm(Client& client)
    : ui::Form(ui::Toolkit::from(client.services()), QStringLiteral("frmOtherExit")),
      Label1(*this, QStringLiteral("Label1")), imgOK(*this, QStringLiteral("imgOK")),
      imgCancel(*this, QStringLiteral("imgCancel")), m_client(client) {
    designLeaveDialog(*this);
    designLeaveDialogLabel(Label1, 38, 54, 10.5);
    imgOK.Click = [this] { imgOK_Click(); };
    imgCancel.Click = [this] { imgCancel_Click(); };
}

void OtherExitForm::Form_Load() {
    ui::MakeDialogTranslucent(*this);
    Shell& s = m_client.shell;
    imgOK.setStretch(true);
    imgCancel.setStretch(true);
    s.LoadGifResource(rt::CIntText(s.g_sPicDialogButton[kLeaveButtonPicture]), QStringLiteral("GIF"), imgOK);
    s.LoadGifResource(rt::CIntText(s.g_sPicDialogButton[kStayButtonPicture]), QStringLiteral("GIF"), imgCancel);
    imgOK.Move(68 * kTwips, 108 * kTwips, 70 * kTwips, 30 * kTwips);
    imgCancel.Move(162 * kTwips, 108 * kTwips, 70 * kTwips, 30 * kTwips);
    m_client.shell.g_bGameOver = -1;
    m_client.MainForm.Chat.setText(QString());
}

void OtherExitForm::showNotice(const QString& text) {
    Label1.setCaption(text);
    setTopMost(true);
    centreOverMainWindow(m_client.MainForm, *this);
    setVisible(true);
}

void OtherExitForm::imgOK_Click() {
    Shell& s = m_client.shell;
    s.ResetTableAfterLeaving();
    m_client.MainForm.Chat.setText(QString());
    Unload();
    s.ReturnToLobby();
}

void OtherExitForm::imgCancel_Click() {
    Shell& s = m_client.shell;
    s.g_bGameOver = -1;
    m_client.dispatch.g_bHandRunning = 0;
    s.g_vWatchdogOn = false;
    m_client.MainForm.Chat.setText(QString());
    Unload();
}

} // namespace shell
