// Table input, the dealer's call and automatic play: the local player's side of the
// table. Holds the state of the table buttons and the prompts under the system's names.
#pragma once

#include "runtime/runtime.h"

class Client;

namespace input {

class TableInput {
public:
    explicit TableInput(Client& client);

    // A click on table button i is ignored while its element is True; element 2 (the
    // ready button) stays True while a hand is in play.
    rt::Array<bool, 0, 8> g_bAnNiuLocked;
    // -1 once the ready button was clicked for the coming hand.
    rt::Integer g_bReadyClicked = 0;

private:
    [[maybe_unused]] Client& m_client;
};

} // namespace input
