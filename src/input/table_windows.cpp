#include "input/table_windows.h"

#include "client/client.h"

namespace input {

namespace {
constexpr rt::Integer kBankStateTableWindow = 2;
}

void TellPropsWindowOpened(Client& client) {
    client.props.callPlugin([](props::Plugin& p) { p.setbankstate(kBankStateTableWindow); });
}

void PassKeyToProps(Client& client, rt::Integer keyCode) {
    client.props.callPlugin([keyCode](props::Plugin& p) { p.SetKeyDown(keyCode); });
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
