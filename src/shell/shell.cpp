#include "shell/shell.h"

#include "client/client.h"

namespace shell {

Shell::Shell(Client& client) : m_client(client) {}

} // namespace shell
