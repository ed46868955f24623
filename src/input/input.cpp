#include "input/input.h"

namespace input {

Input::Input(Client& client) : m_client(client) {}

// Completed by the table input's work (the dialog tishi).
void Input::UnloadDealerCall() {}

} // namespace input
