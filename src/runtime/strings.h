// The runtime's number-to-text conversion and text functions, with its rules:
// positions count from 1, a length below 0 raises error 5, and text is QString
// (UTF-16 units, as the runtime counts characters).
#pragma once

#include "runtime/runtime.h"

#include <QString>

namespace rt {

// `CStr` of a Double: at most 15 significant digits, no blank before a positive
// number, a leading "0" before the point (0.5), and the exponent form ("1E+15",
// "1.5E-07") when the decimal exponent is 15 or more, or below -4. The decimal
// point is "." whatever locale the program runs in.
QString CStr(double value);
// `CStr` of a whole number: its decimal digits.
QString CStr(long long value);
// `Str`: as CStr, with a blank in front of a number that is not negative.
QString Str(double value);

// `Int` rounds down, `Fix` toward zero; both keep a Double.
double Int(double value);
double Fix(double value);

// Text functions. Left/Right/Mid/Space/String raise error 5 for a negative length,
// Mid and InStr for a start below 1.
QString Left(const QString& text, long long length);
QString Right(const QString& text, long long length);
// The text from position `start` (1-based) to the end, or `length` characters of it.
QString Mid(const QString& text, long long start, long long length = -1);
// The position (1-based) of `what` in `text` from `start` on; 0 when absent. An empty
// `what` is found at `start` when start lies within the text.
long long InStr(long long start, const QString& text, const QString& what);
inline long long InStr(const QString& text, const QString& what) { return InStr(1, text, what); }
inline long long Len(const QString& text) { return text.size(); }
// Trim, LTrim and RTrim take blanks (U+0020) only, not tabs or line ends.
QString Trim(const QString& text);
QString LTrim(const QString& text);
QString RTrim(const QString& text);
QString UCase(const QString& text);
QString LCase(const QString& text);
QString Space(long long count);
QString String(long long count, QChar character);
// Every occurrence of `find` replaced by `with`, left to right; an empty `find` changes nothing.
QString Replace(const QString& text, const QString& find, const QString& with);

} // namespace rt
