// frmExit: the player's confirmation to leave the table, with the warning that
// leaving a running hand costs points. Completed by the leave dialog's own work.
#pragma once

#include "ui/controls.h"
#include "ui/form.h"

class Client;

namespace shell {

class ExitForm : public ui::Form {
public:
    explicit ExitForm(Client& client);

    ui::Label Label1;
    // The running-game warning, shown only while the own hand runs.
    ui::Label Label2;

private:
    Client& m_client;
};

} // namespace shell
