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

void CentreOnMainWindow(Client& client, ui::Form& window) {
    const shell::MainForm& main = client.MainForm;
    window.setTop(main.Top() + (main.Height() - window.Height()) / 2);
    window.setLeft(main.Left() + (main.Width() - window.Width()) / 2);
}

bool ShowLeaveWarning(const Client& client) {
    return client.dispatch.g_bHandRunning != 0 && client.shell.g_bOnlooker == 0;
}

} // namespace input
