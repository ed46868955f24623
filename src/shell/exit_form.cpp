#include "shell/exit_form.h"

#include "client/client.h"
#include "ui/window_effects.h"

namespace shell {

ExitForm::ExitForm(Client& client)
    : ui::Form(ui::Toolkit::from(client.services()), QStringLiteral("frmExit")),
      Label1(*this, QStringLiteral("Label1")),
      Label2(*this, QStringLiteral("Label2")),
      m_client(client) {
    setCaption(QStringLiteral("退出"));
    setBorderStyle(0);
    Move(0, 0, 300 * 15, 150 * 15);
    Label2.setCaption(QStringLiteral("游戏正在进行，逃跑会扣分！"));
}

// Completed by the leave dialog's own work.
void Shell::ShowExitDialog() {
    if (ExitForm* shown = m_client.frmExit.peek(); shown && shown->Visible()) {
        shown->Hide();
        return;
    }
    ExitForm& dialog = m_client.frmExit.get();
    ui::SetTopMost(dialog, -1);
    const MainForm& main = m_client.MainForm;
    dialog.Move(main.Left() + (main.Width() - dialog.Width()) / 2, main.Top() + (main.Height() - dialog.Height()) / 2);
    dialog.Label2.setVisible(m_client.dispatch.g_bHandRunning != 0 && m_client.shell.g_bOnlooker == 0);
    dialog.Show();
    dialog.ZOrder(0);
}

} // namespace shell
