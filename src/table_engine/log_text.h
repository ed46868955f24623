// Text from outside (a chat line, an account, a reason) as a log line shows it: a
// control character (a line break, a carriage return, an escape sequence, a
// direction mark) would split a line or rewrite what a terminal shows, so each is
// written as an escape and the backslash as two.
#pragma once

#include "protocol/command_frame.h"

#include <QString>

namespace tablehost {

// Whether `c` must not reach a log line or a table's chat as it is: a control or
// format character, or a line or paragraph separator.
bool isControlCharacter(QChar c);

// `text` with each such character escaped: \n, \r, \t, else \x{HHHH}; `\` as `\\`.
QString escapedForLog(const QString& text);

} // namespace tablehost

namespace demotable {

// A frame from the client as the verbose log prints it: the time since the table
// started, the command's name from the protocol's catalogue, the seat its seat
// bit names and its four values, e.g.
// "frame +12.345 s: CmdOperation (7), seat 0, values 0x0001 0x2023 0x0000 0x0000".
QString frameLogLine(const protocol::CommandFrame& f, qint64 msSinceStart);

} // namespace demotable
