// The window effects that the client's dialogs and bubbles ask for, decided once
// for Linux. The dialogs were translucent (alpha 200 of 255) only on the system
// releases that could layer windows; every Linux desktop with a compositor can,
// so here they always are (without one the window is simply opaque).
#pragma once

#include "ui/form.h"

namespace ui {

// The translucency of the floating dialogs (result, history, chat, quick phrases,
// sound settings, the leave dialogs).
inline constexpr int kDialogAlpha = 200;

// Makes a dialog translucent with kDialogAlpha.
void MakeDialogTranslucent(Form& form);
// Sets the window's alpha (0 transparent .. 255 opaque); a value outside that
// range changes nothing and answers false.
bool SetWindowAlpha(Form& form, int alpha);
// onTop -1: the window stays above every window that is not topmost and comes to the
// front; any other value takes that away. Position and size stay.
void SetTopMost(Form& form, int onTop);

} // namespace ui
