// The one entry for received server commands: selection by command number, the
// hand-off of unhandled numbers to the props plug-in, and the error path.
#include "dispatch/dispatch.h"

#include "client/client.h"

#include <algorithm>

namespace dispatch {

namespace {

enum Command : rt::Integer {
    CmdSeatName = 3,
    CmdEnterTable = 18,
    CmdChat = 19,
    CmdUserLeft = 21,
    CmdPropsInfo = 44,
    CmdPropsMessage = 45,
    CmdPropsScore = 46,
};

// The numbers that have a handler of their own; every other number goes to the
// props plug-in. The handlers of the table, the results, the onlooker view and
// video chat join the switch below as they are built.
constexpr rt::Integer kHandled[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 14, 15, 16, 17, 18, 19, 20,
                                    21, 22, 23, 29, 40, 41, 44, 45, 46, 91, 92};

bool handled(rt::Integer cmd) { return std::ranges::find(kHandled, cmd) != std::end(kHandled); }

} // namespace

void Dispatcher::DispatchCommand(shell::CommandRecord& rec) {
    try {
        if (!handled(rec.cmd)) {
            handToProps();
            return;
        }
        switch (rec.cmd) {
        case CmdSeatName: m_client.MainForm.TimerKeepAlive.setEnabled(false); break;
        case CmdEnterTable: CmdEnterTableResult(rec); break;
        case CmdChat: break; // taken care of when the frame left the ring
        case CmdUserLeft: m_client.MainForm.TimerKeepAlive.setEnabled(true); break;
        case CmdPropsInfo:
        case CmdPropsMessage: handToProps(); break;
        case CmdPropsScore:
            if (m_client.props.Prop_GameDllState > 0) {
                m_client.props.Prop_ScoreArrived = -1;
                handToProps();
            }
            break;
        default: break;
        }
    } catch (const rt::RuntimeError&) {
        // The error path: back to the lobby and end, with nothing shown or sent.
        m_client.shell.RestoreLobbyWindow();
        m_client.services().terminator->end(0);
    }
}

void Dispatcher::handToProps() {
    props::Props& props = m_client.props;
    if (props.Prop_GameDllState > 0) props.Rec_MSG(m_client.shell.Msg);
}

void Dispatcher::CmdEnterTableResult(const shell::CommandRecord& rec) {
    shell::Shell& s = m_client.shell;
    const platform::Services& services = m_client.services();
    if (rec.value[3] == 1) {
        s.PostToLobby(shell::Shell::LobbyMsgConnected);
        s.g_bCanRecon = -1;
        s.g_bInGame = -1;
    } else {
        s.PostToLobby(shell::Shell::LobbyMsgConnect);
        services.dialogs->messageBox(rec.value[3] == 2 ? QStringLiteral("启动游戏失败，请重新在大厅就座后进入游戏！")
                                                       : QStringLiteral("验证错误，请重新登陆游戏！"));
        s.RestoreLobbyWindow();
        services.terminator->end(0);
    }
    m_client.MainForm.TimerKeepAlive.setEnabled(true);
    g_bHoldPropA = 0;
    g_bHoldPropB = 0;
    g_bHoldLeave = 0;
    g_byHeldPropA.fill(0);
    g_byHeldPropB.fill(0);
    g_bHandSinceLogin = 0;
}

} // namespace dispatch
