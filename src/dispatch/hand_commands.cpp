// The commands of a hand in play: round setup and hand start, the deal and the
// draws, the turn prompt, discards and claims, the dealer's call, the wild tile and
// the reveal (completed by the work on the hand commands).
#include "dispatch/dispatch.h"

#include "client/client.h"
#include "dispatch/command_catalogue.h"

namespace dispatch {

void Dispatcher::OnRoundSetup(shell::CommandRecord&) {}
void Dispatcher::OnHandStart(shell::CommandRecord&) {}
void Dispatcher::OnDealFour(shell::CommandRecord&) {}
void Dispatcher::OnDrawTile(shell::CommandRecord&) {}
void Dispatcher::OnTurnPrompt(shell::CommandRecord&) {}
void Dispatcher::OnDiscard(shell::CommandRecord&) {}
void Dispatcher::OnOperation(shell::CommandRecord&) {}
void Dispatcher::OnDealerCall(shell::CommandRecord&) {}
void Dispatcher::OnWildTile(shell::CommandRecord&) {}
void Dispatcher::OnRevealHands(shell::CommandRecord&) {}

} // namespace dispatch
