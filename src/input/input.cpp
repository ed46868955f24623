#include "input/input.h"

namespace input {

Input::Input(Client& client) : m_client(client) {}

// Completed by the table input's work (the pass and the discard of the drawn tile).
void Input::AITimeoutPlay() {}

// Completed by the table input's work (the dialog tishi).
void Input::UnloadDealerCall() {}

// Completed by the dealer's call dialog's work (the dialog tishi).
void Input::HideDealerCall() {}

} // namespace input
