// What the table buttons, the table surface and the table keys share: the props
// plug-in's warehouse state, the places of the floating windows that they open over
// the table, and when the leave dialog warns.
#pragma once

#include "runtime/runtime.h"

class Client;

namespace ui {
class Form;
}

namespace input {

// Tells the props plug-in, when it is loaded, that the table opened (or closed) one
// of its own windows over the table: setbankstate 2.
void TellPropsWindowOpened(Client& client);
// Passes a key to the props plug-in (SetKeyDown) when it is loaded.
void PassKeyToProps(Client& client, rt::Integer keyCode);

// Centres a window on the main window (twips).
void CentreOnMainWindow(Client& client, ui::Form& window);
// The leave dialog's warning shows only during a running hand of a seated player.
bool ShowLeaveWarning(const Client& client);

} // namespace input
