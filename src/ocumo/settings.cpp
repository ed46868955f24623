#include "ocumo/settings.h"

#include <QDir>
#include <QFile>

namespace OcumoShow {

QString settingsFilePath() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/OcumoShow/OcumoShow.ini");
}

std::optional<QString> readSetting(const QString& section, const QString& key) {
    QFile file(settingsFilePath());
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    bool inSection = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            inSection = close > 0 && line.mid(1, close - 1).trimmed().compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection) continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0 && line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0) return line.mid(eq + 1).trimmed();
    }
    return std::nullopt;
}

std::optional<std::uint32_t> colourFromText(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
    const bool hex = text.mid(i, 2).compare(QStringLiteral("&H"), Qt::CaseInsensitive) == 0;
    if (hex) i += 2;
    const int radix = hex ? 16 : 10;
    const auto digitOf = [hex](char16_t c) -> int {
        if (c >= u'0' && c <= u'9') return c - u'0';
        if (hex && c >= u'a' && c <= u'f') return c - u'a' + 10;
        if (hex && c >= u'A' && c <= u'F') return c - u'A' + 10;
        return -1;
    };
    std::uint64_t value = 0;
    for (; i < text.size(); ++i) {
        const int digit = digitOf(text[i].unicode());
        if (digit < 0) break;
        value = value * radix + static_cast<std::uint64_t>(digit);
        if (value > 0xFFFFFFFFu) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

std::uint32_t initialBackColor() {
    const QString text =
        readSetting(QStringLiteral("preferences"), QStringLiteral("backcolor")).value_or(QStringLiteral("&H000000"));
    return colourFromText(text).value_or(0);
}

} // namespace OcumoShow
