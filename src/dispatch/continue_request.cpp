// The continue request between hands and the next table's set-up.
#include "dispatch/dispatch.h"

#include "client/client.h"
#include "dispatch/command_catalogue.h"

namespace dispatch {

// The next table is set up: the reconnect id is kept bit for bit for a later
// reconnection. The rest of the continue request is completed by the work on
// the hand's end and the next table.
void Dispatcher::OnContinue(shell::CommandRecord& rec) {
    if (rec.value[3] != ContinueNextTable) return;
    const shell::CommandFrame& msg = m_client.shell.Msg;
    std::uint32_t id = 0;
    for (int i = 3; i >= 0; --i) id = id << 8 | msg[layout::kReconnectId + i];
    m_client.shell.g_lReconnectId = static_cast<rt::Long>(id);
}

} // namespace dispatch
