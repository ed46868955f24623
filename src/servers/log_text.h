// Text from outside (a chat line, an account, a reason) as a log line shows it: a
// control character (a line break, a carriage return, an escape sequence, a
// direction mark) would split a line or rewrite what a terminal shows, so each is
// written as an escape and the backslash as two.
#pragma once

#include <QString>

namespace tablehost {

// Whether `c` must not reach a log line or a table's chat as it is: a control or
// format character, or a line or paragraph separator.
bool isControlCharacter(QChar c);

// `text` with each such character escaped: \n, \r, \t, else \x{HHHH}; `\` as `\\`.
QString escapedForLog(const QString& text);

} // namespace tablehost
