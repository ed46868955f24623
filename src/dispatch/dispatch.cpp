#include "dispatch/dispatch.h"

namespace dispatch {

Dispatcher::Dispatcher(Client& client) : m_client(client) {}

} // namespace dispatch
