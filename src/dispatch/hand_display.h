// The countdown plaque shared by the hand commands: the turn prompt places it and
// starts the countdown, the dealer's call restarts it where it stands.
#pragma once

class Client;

namespace dispatch {

// Moves the plaque Time_Img beside display position pos (0..3) and Number onto it.
void placeCountdownPlaque(Client& client, int pos);
// Shows the shell's g_iCountdown on the plaque, green, in front, and starts the
// scheduler's turn countdown.
void startTurnCountdown(Client& client);

} // namespace dispatch
