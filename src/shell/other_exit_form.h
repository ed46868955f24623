// frmOtherExit: the notice that the game at the table ended (players left, gold
// ran short, or the server's notice), with "leave" and "stay" buttons.
#pragma once

#include "ui/controls.h"
#include "ui/form.h"

class Client;

namespace shell {

class MainForm;

// Places window centred over the main window, in screen twips.
void centreOverMainWindow(const MainForm& main, ui::Form& window);

class OtherExitForm : public ui::Form {
public:
    explicit OtherExitForm(Client& client);

    // The text the dispatcher puts there.
    ui::Label Label1;
    ui::Image imgOK;
    ui::Image imgCancel;

    void Form_Load() override;
    // Puts text in Label1 and shows the dialog on top, centred over the main window.
    void showNotice(const QString& text);
    // Leave: the table goes idle and the lobby comes back.
    void imgOK_Click();
    // Stay: the table stays on screen; the next ready click leaves.
    void imgCancel_Click();

private:
    Client& m_client;
};

} // namespace shell
