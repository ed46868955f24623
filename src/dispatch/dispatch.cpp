// The dispatcher's constructor; its members are defined in the handler files.
#include "dispatch/dispatch.h"

namespace dispatch {

Dispatcher::Dispatcher(Client& client) : m_client(client) {}

} // namespace dispatch
