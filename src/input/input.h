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
    // 0 after a prompt, 1 or 2 after the player acted, 3 after a time-out.
    rt::Integer g_iActionState = 0;
    // Turn time-outs in a row.
    rt::Integer g_iTimeoutCount = 0;
    // The dealer's call waits for the local choice (-1), and its answer was sent.
    rt::Integer g_bCallOpen = 0;
    rt::Integer g_iCallAnswered = 0;

    // The move played for the player when the turn countdown runs out. Completed
    // by the table input's work.
    void AITimeoutPlay();
    // Unloads the dealer's call dialog when it is open. Completed by the table input's work.
    void UnloadDealerCall();
    // Hides the dealer's call dialog tishi. Completed by the dealer's call dialog's work.
    void HideDealerCall();
    // -1 once the ready button was clicked for the coming hand.
    rt::Integer g_bReadyClicked = 0;

private:
    [[maybe_unused]] Client& m_client;
};

} // namespace input
