// The one place where text meets bytes. The wire and the files carry GBK (the
// Chinese ANSI code page): a byte below 0x80 is one character, a byte of 0x80 or
// more leads a two-byte character.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <span>

namespace gbk {

// Encodes text to GBK; a character that GBK cannot code becomes one "?".
QByteArray encode(const QString& text);

// Decodes a field of bytes: a byte below 0x80 is one character, a byte of 0x80 or
// more takes the next byte as its trail. Stops at the field's end or at a NUL byte
// where a character starts; a lead byte in the field's last position never reads
// past the field (it becomes "?"), nor does a pair GBK does not define.
QString decode(std::span<const std::uint8_t> field);
QString decode(QByteArrayView field);

// Decodes a field made of two-byte characters only: the bytes are taken in pairs,
// each pair one character (lead byte, trail byte); a pair whose first byte is NUL
// ends the field. A pair that is not a two-byte code reads as decode() reads it.
QString decodePairs(std::span<const std::uint8_t> field);

// The character's code in GBK: its byte for a single-byte character, lead byte × 256
// + trail byte for a double-byte one, and the code of "?" for a character GBK cannot code.
int ansiCode(QChar c);

// True when the character takes one byte in GBK (what cannot be coded becomes the
// single byte "?", so it counts as single-byte too).
bool isSingleByte(QChar c);

// Display width: 1 for a single-byte character, 2 for a double-byte one.
int displayWidth(const QString& text);

} // namespace gbk
