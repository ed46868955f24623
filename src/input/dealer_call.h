// tishi: the dealer's call dialog. For the local dealer it offers the 头 count (1..5)
// and the 摸 count (0..5) with an OK picture that sends the call; for another seat's
// call it shows only a waiting text.
#pragma once

#include "ui/control_array.h"
#include "ui/controls.h"
#include "ui/form.h"

class Client;

namespace input {

class DealerCallForm : public ui::Form {
public:
    explicit DealerCallForm(Client& client);

    // The option area of the local call: Frame2 holds the 头 row, Frame1 the rest.
    ui::Frame Frame1;
    ui::Frame Frame2;
    ui::ControlArray<ui::OptionButton> Option1;
    ui::ControlArray<ui::OptionButton> Option2;
    ui::Label Label2;
    ui::Label Label3;
    // The waiting text of another seat's call.
    ui::Label Label1;
    // The OK picture.
    ui::Image Image1;

    void Form_Load() override;
    void Option1_Click(int index);
    void Option2_Click(int index);
    // Sends the local call (once, while it is open) and closes the dialog.
    void Image1_Click();
    void Image1_MouseMove(int button, int shift, double x, double y);
    void Form_MouseMove(int button, int shift, double x, double y);
    // Closes the waiting dialog of another seat's call.
    void Form_Click();

private:
    // Gives Image1 picture entry (0 normal, 1 highlighted) of the dialog buttons and shows it.
    void showOkPicture(int entry);

    Client& m_client;
};

} // namespace input
