#include "shell/other_exit_form.h"

#include "client/client.h"

namespace shell {

namespace {
constexpr double kTwips = 15;
} // namespace

void centreOverMainWindow(const MainForm& main, ui::Form& window) {
    window.Move(main.Left() + (main.Width() - window.Width()) / 2, main.Top() + (main.Height() - window.Height()) / 2);
}

OtherExitForm::OtherExitForm(Client& client)
    : ui::Form(ui::Toolkit::from(client.services()), QStringLiteral("frmOtherExit")),
      Label1(*this, QStringLiteral("Label1")),
      imgOK(*this, QStringLiteral("imgOK")),
      imgCancel(*this, QStringLiteral("imgCancel")),
      m_client(client) {
    setCaption(QStringLiteral("退出"));
    Move(0, 0, 300 * kTwips, 150 * kTwips);
    Label1.Move(20 * kTwips, 20 * kTwips, 260 * kTwips, 60 * kTwips);
    imgOK.Click = [this] { imgOK_Click(); };
    imgCancel.Click = [this] { imgCancel_Click(); };
}

void OtherExitForm::Form_Load() {
    setAlpha(200);
    imgOK.Move(60 * kTwips, 100 * kTwips, 70 * kTwips, 30 * kTwips);
    imgCancel.Move(170 * kTwips, 100 * kTwips, 70 * kTwips, 30 * kTwips);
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
    s.g_bTableReady = 0;
    s.ResetTableToIdle();
    m_client.table.ResetHandData();
    m_client.table.ResetTableDisplay();
    m_client.MainForm.Chat.setText(QString());
    Unload();
    if (s.FindLobbyWindow() != 0) {
        m_client.MainForm.setWindowState(1);
        s.RestoreLobbyWindow();
    } else {
        m_client.services().terminator->end(0);
    }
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
