// Handlers whose work is not built yet: each does what can be done now and is
// completed by its owner's work (seating, hand commands, hand end and results,
// continue requests and the table snapshot).
#include "dispatch/dispatch.h"

#include "client/client.h"

namespace dispatch {

void Dispatcher::OnDealFour(shell::CommandRecord&) {}
void Dispatcher::OnDiscard(shell::CommandRecord&) {}
void Dispatcher::OnSeatName(shell::CommandRecord&) { m_client.MainForm.TimerKeepAlive.setEnabled(false); }
void Dispatcher::OnHandStart(shell::CommandRecord&) {}
void Dispatcher::OnDrawTile(shell::CommandRecord&) {}
void Dispatcher::OnTurnPrompt(shell::CommandRecord&) {}
void Dispatcher::OnOperation(shell::CommandRecord&) {}
void Dispatcher::OnDealerCall(shell::CommandRecord&) {}
void Dispatcher::OnWildTile(shell::CommandRecord&) {}
void Dispatcher::OnRevealHands(shell::CommandRecord&) {}
void Dispatcher::OnContinue(shell::CommandRecord&) {}
void Dispatcher::OnUserInfo(shell::CommandRecord&) {}
void Dispatcher::OnUserLeft(shell::CommandRecord&) { m_client.MainForm.TimerKeepAlive.setEnabled(true); }
void Dispatcher::OnServerNotice(shell::CommandRecord&) {}
void Dispatcher::OnPlayerReady(shell::CommandRecord&) {}
void Dispatcher::OnReconnectResult(shell::CommandRecord&) {}
void Dispatcher::OnTableSnapshot(shell::CommandRecord&) {}
void Dispatcher::OnRoundSetup(shell::CommandRecord&) {}
void Dispatcher::OnOwnGold(shell::CommandRecord&) {}
void Dispatcher::OnUserGold(shell::CommandRecord&) {}

} // namespace dispatch
