// frmExit: the player's confirmation to leave the table, with the warning that
// leaving a running hand costs points, and "leave" and "stay" buttons. Opened by
// Shell::ShowExitDialog (the exit button, the title bar's close button, Esc on Pic1);
// Esc on Pic2 shows it itself. Its leave runs as one leave at a time, holding the
// lobby's orders until it is done.
#pragma once

#include "ui/controls.h"
#include "ui/form.h"

class Client;

namespace shell {

// The pictures of the leave dialogs' buttons in g_sPicDialogButton: "确定" and "取消".
constexpr int kLeaveButtonPicture = 0;
constexpr int kStayButtonPicture = 2;

// The look both leave dialogs (frmExit and frmOtherExit) share: 300 x 150 pixels
// without a border on the exit picture, captioned "退出".
void designLeaveDialog(ui::Form& dialog);
// A line of a leave dialog: centred bold text of `fontSize` points in `colour`
// (the dialog's brown when not given), at `top` and `height` pixels across the
// dialog's width less its margins.
void designLeaveDialogLabel(ui::Label& label, int top, int height, double fontSize,
                            rt::Long colour = ui::rgb(70, 36, 10));

class ExitForm : public ui::Form {
public:
    explicit ExitForm(Client& client);

    ui::Label Label1;
    // The running-game warning, shown only while the own hand runs.
    ui::Label Label2;
    ui::Image pbCloseMe;
    ui::Image pbCancel;

    void Form_Load() override;
    // Shows the warning while a hand runs and the client plays (not when it watches).
    void showWarningForState();
    // Centres the dialog over the main window, on top of the other windows, with the
    // warning as the table's state asks, shows it and brings it to the front.
    void showOverMainWindow();
    // Leave: goodbye to the server, the table goes idle and the lobby comes back.
    void pbCloseMe_Click();
    // Stay: the dialog goes, nothing else changes.
    void pbCancel_Click();

private:
    Client& m_client;
};

} // namespace shell
