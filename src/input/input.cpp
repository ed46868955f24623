#include "input/input.h"

namespace input {

Input::Input(Client& client) : m_client(client) {}

} // namespace input
