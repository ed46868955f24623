// The one place where text meets bytes. The wire and the files carry GBK (the
// Chinese ANSI code page): a byte below 0x80 is one character, a byte of 0x80 or
// more leads a two-byte character.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <span>

namespace gbk {

// Encodes text to GBK; a character that GBK cannot code becomes "?".
QByteArray encode(const QString& text);

// Decodes a field of bytes: stops at the field's end or at the first NUL byte; a
// lead byte in the field's last position never reads past the field (it becomes "?").
QString decode(std::span<const std::uint8_t> field);
QString decode(const QByteArray& field);

// Decodes a field made of two-byte characters only (each pair one character; a
// pair starting with NUL ends the field).
QString decodePairs(std::span<const std::uint8_t> field);

// True when the character is single-byte in GBK (code below 0x80).
bool isSingleByte(QChar c);

// Display width: 1 for a single-byte character, 2 for a double-byte one.
int displayWidth(const QString& text);

} // namespace gbk
