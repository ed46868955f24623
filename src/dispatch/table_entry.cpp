// Table entry, reconnect and notice commands: the enter-table result (18), the
// reconnect result (29) and the server notice that ends the stay (22).
#include "dispatch/dispatch.h"

#include "client/client.h"
#include "dispatch/command_catalogue.h"

namespace dispatch {

void Dispatcher::OnEnterTable(shell::CommandRecord& rec) {
    shell::Shell& s = m_client.shell;
    const platform::Services& services = m_client.services();
    g_bHoldPropA = 0;
    g_bHoldPropB = 0;
    g_byHeldPropA.fill(0);
    g_byHeldPropB.fill(0);
    g_bHoldLeave = 0;
    g_bHandSinceLogin = 0;
    m_client.MainForm.TimerKeepAlive.setEnabled(true);
    s.g_bLoginPending = 0;
    if (rec.value[3] == EnterAccepted) {
        s.PostToLobby(shell::Shell::LobbyMsgConnected);
        s.g_bCanRecon = -1;
        s.g_bInGame = -1;
    } else {
        s.PostToLobby(shell::Shell::LobbyMsgConnect);
        services.dialogs->messageBox(rec.value[3] == EnterStartRefused
                                         ? QStringLiteral("启动游戏失败，请重新在大厅就座后进入游戏！")
                                         : QStringLiteral("验证错误，请重新登陆游戏！"));
        s.RestoreLobbyWindow();
        services.terminator->end(0);
    }
}

} // namespace dispatch
