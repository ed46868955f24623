#include "input/table_windows.h"

#include "client/client.h"

namespace input {

namespace {
constexpr rt::Integer kBankStateTableWindow = 2;
}

void TellPropsWindowOpened(Client& client) {
    props::Props& p = client.props;
    if (p.Prop_GameDllState > 0 && p.Prop_Obj) p.Prop_Obj->setbankstate(kBankStateTableWindow);
}

void PassKeyToProps(Client& client, rt::Integer keyCode) {
    props::Props& p = client.props;
    if (p.Prop_GameDllState > 0 && p.Prop_Obj) p.Prop_Obj->SetKeyDown(keyCode);
}

void PlaceChatWindow(Client& client) {
    shell::MainForm& main = client.MainForm;
    const ui::PictureBox& surface = main.Pic1;
    ui::Form& talk = client.chat.Talk();
    if (client.shell.g_fScaleY < 1.0f) {
        talk.setTop(main.Top() + surface.Top() + 0.6 * main.Height());
        talk.setLeft(main.Left() + surface.Left() + 0.22 * main.Width());
    } else {
        talk.setTop(main.Top() + surface.Top() + 0.66 * surface.Height());
        talk.setLeft(main.Left() + surface.Left() + 0.3 * surface.Width());
    }
}

void CentreOnMainWindow(Client& client, ui::Form& window) {
    const shell::MainForm& main = client.MainForm;
    window.setTop(main.Top() + (main.Height() - window.Height()) / 2);
    window.setLeft(main.Left() + (main.Width() - window.Width()) / 2);
}

bool ShowLeaveWarning(const Client& client) {
    return client.dispatch.g_bHandRunning != 0 && client.shell.g_bOnlooker == 0;
}

} // namespace input
