// The one entry for received server commands: the handler of every command that
// the catalogue lists as sent to the client, the hand-off of every other number
// to the props plug-in, and the error path.
#include "dispatch/dispatch.h"

#include "client/client.h"
#include "protocol/command_catalogue.h"

#include <array>

namespace dispatch {

namespace {

using Handler = void (Dispatcher::*)(protocol::CommandRecord&);

struct Route {
    protocol::Command number;
    Handler handler;
};

// The handler of each inbound catalogue entry; numbers the catalogue does not
// list go to the props plug-in. A command is added to the catalogue and here.
constexpr Route kRoutes[] = {
    {protocol::CmdDealFour, &Dispatcher::OnDealFour},
    {protocol::CmdDiscard, &Dispatcher::OnDiscard},
    {protocol::CmdSeatName, &Dispatcher::OnSeatName},
    {protocol::CmdHandStart, &Dispatcher::OnHandStart},
    {protocol::CmdDrawTile, &Dispatcher::OnDrawTile},
    {protocol::CmdTurnPrompt, &Dispatcher::OnTurnPrompt},
    {protocol::CmdOperation, &Dispatcher::OnOperation},
    {protocol::CmdDealerCall, &Dispatcher::OnDealerCall},
    {protocol::CmdHandEnd, &Dispatcher::OnHandEnd},
    {protocol::CmdWildTile, &Dispatcher::OnWildTile},
    {protocol::CmdRevealHands, &Dispatcher::OnRevealHands},
    {protocol::CmdContinue, &Dispatcher::OnContinue},
    {protocol::CmdHandResult, &Dispatcher::OnHandResult},
    {protocol::CmdEnterTable, &Dispatcher::OnEnterTable},
    {protocol::CmdChat, &Dispatcher::OnChat},
    {protocol::CmdUserInfo, &Dispatcher::OnUserInfo},
    {protocol::CmdUserLeft, &Dispatcher::OnUserLeft},
    {protocol::CmdServerNotice, &Dispatcher::OnServerNotice},
    {protocol::CmdPlayerReady, &Dispatcher::OnPlayerReady},
    {protocol::CmdReconnectResult, &Dispatcher::OnReconnectResult},
    {protocol::CmdTableSnapshot, &Dispatcher::OnTableSnapshot},
    {protocol::CmdRoundSetup, &Dispatcher::OnRoundSetup},
    {protocol::CmdPropsInfo, &Dispatcher::OnPropsMessage},
    {protocol::CmdPropsMessage, &Dispatcher::OnPropsMessage},
    {protocol::CmdPropsScore, &Dispatcher::OnPropsScore},
    {protocol::CmdOwnGold, &Dispatcher::OnOwnGold},
    {protocol::CmdUserGold, &Dispatcher::OnUserGold},
};

// Every route names an inbound catalogue entry, once, and every inbound entry has a route.
constexpr bool routesMatchCatalogue() {
    for (const Route& route : kRoutes) {
        const auto entry = protocol::findCommand(route.number);
        if (!entry || !protocol::isInbound(*entry)) return false;
        int times = 0;
        for (const Route& other : kRoutes) times += other.number == route.number ? 1 : 0;
        if (times != 1) return false;
    }
    for (const protocol::CommandEntry& entry : protocol::commandCatalogue()) {
        if (!protocol::isInbound(entry)) continue;
        bool routed = false;
        for (const Route& route : kRoutes) routed = routed || route.number == entry.number;
        if (!routed) return false;
    }
    return true;
}
static_assert(routesMatchCatalogue(), "every inbound catalogue entry needs exactly one handler in kRoutes");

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
    using namespace protocol;
    return cmd == CmdPropsInfo || cmd == CmdPropsMessage || cmd == CmdPropsScore || !handlerFor(cmd);
}

void Dispatcher::DispatchCommand(protocol::CommandRecord& rec) {
    const rt::Integer cmd = rec.cmd;
    try {
        if (const Handler handler = handlerFor(cmd))
            (this->*handler)(rec);
        else
            handToProps();
    } catch (const rt::RuntimeError&) {
        // The error path: back to the lobby and end, with nothing shown or sent; the
        // line names the command whose handler failed.
        m_client.shell.RestoreLobbyAndEnd(shell::Shell::trappedErrorLine("DispatchCommand") +
                                          QStringLiteral(" (command %1)").arg(cmd));
    }
}

void Dispatcher::handToProps() {
    props::Props& props = m_client.props;
    if (props.Prop_GameDllState > 0) props.Rec_MSG(m_client.shell.Msg);
}

// The chat line was taken care of when the frame left the ring; the entry keeps
// chat frames from the plug-in.
void Dispatcher::OnChat(protocol::CommandRecord&) {}

void Dispatcher::OnPropsMessage(protocol::CommandRecord&) { handToProps(); }

void Dispatcher::OnPropsScore(protocol::CommandRecord&) {
    if (m_client.props.Prop_GameDllState > 0) {
        m_client.props.Prop_ScoreArrived = -1;
        handToProps();
    }
}

} // namespace dispatch
