// Table input, the dealer's call and the time-out play: the state of the table
// buttons and of the local player's prompt that their handlers keep. The handlers
// are MainForm members defined in this folder and wired in main_form_input.cpp. A
// watching client sends none of their frames and plays none of the watched tiles.
#pragma once

#include "input/dealer_call.h"
#include "runtime/runtime.h"

class Client;

namespace input {

// The mouse button of a press or release that passes an offered claim.
constexpr int kRightButton = 2;

// A concealed run of 3n + 2 tiles: the player has drawn and must discard.
constexpr bool mustDiscard(rt::Integer concealedCount) { return (concealedCount - 2) % 3 == 0; }

class Input {
public:
    explicit Input(Client& client);

    // -1: a click on table button i is ignored.
    rt::Array<rt::Integer, 0, 8> g_bAnNiuLocked;
    // -1: table button i shows its highlighted picture.
    rt::Array<rt::Integer, 0, 8> g_bAnNiuHover;
    // 0 after a prompt, 1 or 2 after the player acted, 3 after a time-out.
    rt::Integer g_iActionState = 0;
    // 2 for each claim button (0 chow, 1 pung, 2 kong, 3 win, 4 pass) that the last
    // prompt offered; 0 otherwise.
    rt::Array<rt::Integer, 0, 4> g_iOperationState;
    // Turn time-outs in a row.
    rt::Integer g_iTimeoutCount = 0;
    // The dealer's call waits for the local choice (-1), and its answer was sent.
    rt::Integer g_bCallOpen = 0;
    rt::Integer g_iCallAnswered = 0;
    // The dealer's call dialog (dealer_call.cpp).
    ui::FormSlot<DealerCallForm> tishi{[this] { return std::make_unique<DealerCallForm>(m_client); }};

    // The move played for the player when the turn countdown runs out: the pass, and
    // on the own turn the discard of the last concealed tile (timeout_play.cpp).
    void AITimeoutPlay();
    // Unloads the dealer's call dialog when it is open. Completed by the table input's work.
    void UnloadDealerCall();
    // -1 once the ready button was clicked for the coming hand.
    rt::Integer g_bReadyClicked = 0;

    // --- Local play: hand tiles, claim buttons, time-out, reveal after a win ----------
    // The reveal part of a tile press: after a win, a face-down concealed kong of another
    // seat or a wall tile named at the end of the hand turns face up (win_reveal.cpp).
    void RevealAfterWin(rt::Integer index);
    // Disables and hides every claim button with its inactive picture.
    void ResetClaimButtons();
    // Every claim offer on the screen withdrawn: the claim buttons reset, the chow and
    // kong choices disabled and hidden.
    void WithdrawClaimOffers();
    // What a hand had open for the local player closes when the table is left: the
    // dealer's call dialog, the claim buttons and choices, the turn prompt's countdown.
    // No call waits and no offer stands.
    void CloseHandWindows();
    // Queues the pass for the current prompt unless something was sent for it already.
    void SendPassOnce();
    // A press or release of `button` away from the own hand passes: the right button
    // while the pass button is offered, for a player (a watching client passes nothing
    // in the watched player's name).
    bool RightPressPasses(int button) const;
    // The pass of an offered claim (the pass button, a right press or release): the
    // claim buttons hidden, the turn countdown ended unless the discard is still due
    // (3n + 2 tiles), the pass sent once and the buttons left inactive.
    void PassOfferedClaim();
    // Moves a discarded own tile picture to the middle of the table in the discard size
    // and behind the others; its face shows the plain upright tile.
    void PlaceOwnDiscard(rt::Integer image, rt::Integer code);
    // The own concealed run closes over `slot`, whose tile left as the discard, and is
    // sorted again; one tile fewer.
    void CloseOwnRunOver(int slot);
    // The server's own discard (command 2 with the own seat bit), which follows what the
    // table holds: one the table played for the player while it was due (its countdown
    // ran out first, say while the client was stopped) leaves the hand as a pressed tile
    // does, the prompt closed and nothing sent; when the client had laid another tile
    // (its discard came too late), the hand and the discard swap the two tiles. A tile
    // the hand does not hold ends the stay (Shell::EndOutOfStep); false when the table
    // was left meanwhile.
    [[nodiscard]] bool FollowOwnDiscard(rt::Integer code);
    // The code of the own tile laid in the middle and not yet confirmed by the server; 0 none.
    rt::Integer ownDiscardShown = 0;

private:
    [[maybe_unused]] Client& m_client;
};

} // namespace input
