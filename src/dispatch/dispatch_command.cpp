// The one entry for received server commands: one table from command number to
// handler, the hand-off of every other number to the props plug-in, and the
// error path.
#include "dispatch/dispatch.h"

#include "client/client.h"
#include "dispatch/command_catalogue.h"

#include <array>

namespace dispatch {

namespace {

using Handler = void (Dispatcher::*)(shell::CommandRecord&);

struct Route {
    Command number;
    Handler handler;
};

// Every number with a handler; the others go to the props plug-in.
constexpr Route kRoutes[] = {
    {CmdDealFour, &Dispatcher::OnDealFour},
    {CmdDiscard, &Dispatcher::OnDiscard},
    {CmdSeatName, &Dispatcher::OnSeatName},
    {CmdHandStart, &Dispatcher::OnHandStart},
    {CmdDrawTile, &Dispatcher::OnDrawTile},
    {CmdTurnPrompt, &Dispatcher::OnTurnPrompt},
    {CmdOperation, &Dispatcher::OnOperation},
    {CmdDealerCall, &Dispatcher::OnDealerCall},
    {CmdHandEnd, &Dispatcher::OnHandEnd},
    {CmdWildTile, &Dispatcher::OnWildTile},
    {CmdRevealHands, &Dispatcher::OnRevealHands},
    {CmdContinue, &Dispatcher::OnContinue},
    {CmdHandResult, &Dispatcher::OnHandResult},
    {CmdEnterTable, &Dispatcher::OnEnterTable},
    {CmdChat, &Dispatcher::OnChat},
    {CmdUserInfo, &Dispatcher::OnUserInfo},
    {CmdUserLeft, &Dispatcher::OnUserLeft},
    {CmdServerNotice, &Dispatcher::OnServerNotice},
    {CmdPlayerReady, &Dispatcher::OnPlayerReady},
    {CmdReconnectResult, &Dispatcher::OnReconnectResult},
    {CmdTableSnapshot, &Dispatcher::OnTableSnapshot},
    {CmdRoundSetup, &Dispatcher::OnRoundSetup},
    {CmdPropsInfo, &Dispatcher::OnPropsMessage},
    {CmdPropsMessage, &Dispatcher::OnPropsMessage},
    {CmdPropsScore, &Dispatcher::OnPropsScore},
    {CmdOwnGold, &Dispatcher::OnOwnGold},
    {CmdUserGold, &Dispatcher::OnUserGold},
};

// The routes by number 0..255 (a received number is frame byte 3).
constexpr std::array<Handler, 256> kHandlers = [] {
    std::array<Handler, 256> handlers{};
    for (const Route& route : kRoutes) handlers[static_cast<std::size_t>(route.number)] = route.handler;
    return handlers;
}();

} // namespace

Dispatcher::Handler Dispatcher::handlerFor(rt::Integer cmd) {
    if (cmd < 0 || cmd >= static_cast<rt::Integer>(kHandlers.size())) return nullptr;
    return kHandlers[static_cast<std::size_t>(cmd)];
}

bool Dispatcher::FeedsProps(rt::Integer cmd) {
    return cmd == CmdPropsInfo || cmd == CmdPropsMessage || cmd == CmdPropsScore || !handlerFor(cmd);
}

void Dispatcher::DispatchCommand(shell::CommandRecord& rec) {
    try {
        if (const Handler handler = handlerFor(rec.cmd)) (this->*handler)(rec);
        else handToProps();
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

// The chat line was taken care of when the frame left the ring; the entry keeps
// chat frames from the plug-in.
void Dispatcher::OnChat(shell::CommandRecord&) {}

void Dispatcher::OnPropsMessage(shell::CommandRecord&) { handToProps(); }

void Dispatcher::OnPropsScore(shell::CommandRecord&) {
    if (m_client.props.Prop_GameDllState > 0) {
        m_client.props.Prop_ScoreArrived = -1;
        handToProps();
    }
}

} // namespace dispatch
