#include "input/input.h"

namespace input {

TableInput::TableInput(Client& client) : m_client(client) {}

} // namespace input
