// The library's per-user settings store: an INI file in the user's
// configuration folder ($XDG_CONFIG_HOME, else ~/.config), OcumoShow/OcumoShow.ini.
// The library only reads it.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace OcumoShow {

QString settingsFilePath();

// The value of `key` in section `section`; none when the file, the section or
// the key is missing.
std::optional<QString> readSetting(const QString& section, const QString& key);

// A colour text read as a number: decimal digits, or "&H" and hexadecimal
// digits, after leading blanks; reading stops at the first character that does
// not fit and a text without a number gives 0. None when the number does not
// fit in 32 bits.
std::optional<std::uint32_t> colourFromText(const QString& text);

// The background colour a capture or display control starts with: the
// "preferences"/"backcolor" setting ("&H000000" when missing); black when the
// number does not fit.
std::uint32_t initialBackColor();

} // namespace OcumoShow
