// Table input, the dealer's call and the time-out play: the state of the table
// buttons and of the local player's prompt that their handlers keep.
#pragma once

#include "runtime/runtime.h"

class Client;

namespace input {

class Input {
public:
    explicit Input(Client& client);

    // -1: a click on table button i is ignored.
    rt::Array<rt::Integer, 0, 8> g_bAnNiuLocked;
    // -1: table button i shows its highlighted picture.
    rt::Array<rt::Integer, 0, 8> g_bAnNiuHover;
    // -1 once the ready button was clicked for the coming hand.
    rt::Integer g_bReadyClicked = 0;

private:
    [[maybe_unused]] Client& m_client;
};

} // namespace input
