// Modal message boxes with the runtime's button, icon and answer codes.
#pragma once

#include "platform/platform.h"

namespace platform {

class QtDialogs : public Dialogs {
public:
    // Shows the box modally over the active window and returns the answer code
    // (AnswerOk, AnswerCancel, AnswerYes, AnswerNo). An empty title shows the
    // application's name. A box closed without a button gives the answer of its
    // escape button: Cancel, No, or Ok for a box with one button.
    int messageBox(const QString& text, int buttons = Ok, int icon = NoIcon, const QString& title = QString()) override;
};

} // namespace platform
