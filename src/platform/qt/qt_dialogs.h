// Modal message boxes with the runtime's button, icon and answer codes, and
// Qt's own texts (standard buttons, standard dialogs) in the program's language.
#pragma once

#include "platform/platform.h"

class QTranslator;

namespace platform {

class QtDialogs : public Dialogs {
public:
    // Shows the box modally over the active window and returns the answer code
    // (AnswerOk, AnswerCancel, AnswerYes, AnswerNo). An empty title shows the
    // application's name. A box closed without a button gives the answer of its
    // escape button: Cancel, No, or Ok for a box with one button.
    int messageBox(const QString& text, int buttons = Ok, int icon = NoIcon, const QString& title = QString()) override;
};

// Loads Qt's own Chinese translation from the system's Qt translations
// (qtbase_zh_CN) into `translator` and installs it, so that every standard
// button and dialog of Qt reads as the rest of the program. False, with a line
// on standard error, when it is not installed: Qt's texts stay English.
bool installQtTranslation(QTranslator& translator);

} // namespace platform
