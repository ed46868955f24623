// The table snapshot after a reconnect or when watching begins (completed by the
// work on the snapshot).
#include "dispatch/dispatch.h"

#include "client/client.h"
#include "dispatch/command_catalogue.h"

namespace dispatch {

void Dispatcher::OnTableSnapshot(shell::CommandRecord&) {}

} // namespace dispatch
