#include "dispatch/dispatch.h"

namespace dispatch {

Dispatch::Dispatch(Client& client) : m_client(client) {}

} // namespace dispatch
