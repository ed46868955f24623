// Small helpers used all over the client: seat-bit conversions, text padding and
// wrapping by display width. They keep no state; the helpers that need the
// client's clock or state (SleepSeconds, WaitSeconds, MinPositiveWealth) are
// members of shell::Shell.
#pragma once

#include "runtime/gbk.h"
#include "runtime/runtime.h"

#include <QString>

namespace shell {

// The index 0..3 of a seat bit 1, 2, 4, 8: the number of halvings until the value is
// below 2 (0 gives 0; any other value the index of its highest set bit).
rt::Byte SeatBitIndex(rt::Byte bits);

// 2 to the power n by n doublings; n <= 0 gives 1; error 6 beyond an Integer.
rt::Integer PowerOfTwo(rt::Integer n);

// text with blanks appended until it is width characters long; never cut.
QString PadRight(const QString& text, rt::Integer width);

// The runtime's Trim: text without its leading and trailing spaces (spaces only).
QString Trim(const QString& text);

// Up to `characters` characters of text, and "…" in place of the rest, whatever the
// script. The cut falls between characters (a pair of UTF-16 units counts as one and
// stays whole), so the line's UTF-8 never ends inside a sequence.
QString CutWithEllipsis(const QString& text, int characters);

// A field or title as a line on standard error echoes it: up to 40 characters, and
// "…" in place of the rest.
QString EchoedField(const QString& text);

// True when the first character of text is single-byte in GBK; error 5 for an empty text.
bool IsSingleByteChar(const QString& text);

// Adds text to list (anything with AddItem(QString)) as lines cut by display width:
// only the part before the first NUL counts; a line ends once it reaches width (a
// double-byte character crossing the limit stays on it) and every line gets a blank
// behind it.
template <typename List> void AddWrappedLines(List& list, const QString& text, rt::Integer width) {
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    const qsizetype n = nul < 0 ? text.size() : nul;
    qsizetype start = 0;
    int w = 0;
    for (qsizetype i = 0; i < n; ++i) {
        w += gbk::isSingleByte(text[i]) ? 1 : 2;
        if (i == n - 1 || w >= width) {
            list.AddItem(text.sliced(start, i + 1 - start) + u' ');
            start = i + 1;
            w = 0;
        }
    }
}

} // namespace shell
