#include "runtime/gbk.h"

#include <iconv.h>

#include <array>
#include <memory>
#include <mutex>
#include <vector>

namespace gbk {
namespace {

constexpr char16_t kUnmapped = 0xFFFF;

// Both directions as tables built once from the system's converter, so that every
// conversion afterwards is a lookup.
struct Tables {
    // Two-byte codes: index (lead - 0x81) * 191 + (trail - 0x40).
    std::vector<char16_t> decode;
    // UTF-16 code unit -> GBK code (one byte below 0x80, else lead << 8 | trail); 0 when unmapped.
    std::vector<std::uint16_t> encode;

    Tables() : decode(126 * 191, kUnmapped), encode(0x10000, 0) {
        for (unsigned c = 0; c < 0x80; ++c) encode[c] = static_cast<std::uint16_t>(c);
        iconv_t cd = iconv_open("UTF-16LE", "GBK");
        if (cd == reinterpret_cast<iconv_t>(-1)) return;
        for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
            for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
                if (trail == 0x7F) continue;
                char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                char out[8];
                char* inPtr = in;
                char* outPtr = out;
                size_t inLeft = 2, outLeft = sizeof out;
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
                if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1)) continue;
                if (sizeof out - outLeft != 2) continue;
                const char16_t u = static_cast<char16_t>(static_cast<unsigned char>(out[0]) |
                                                         (static_cast<unsigned char>(out[1]) << 8));
                decode[(lead - 0x81) * 191 + (trail - 0x40)] = u;
                if (encode[u] == 0) encode[u] = static_cast<std::uint16_t>(lead << 8 | trail);
            }
        }
        iconv_close(cd);
    }
};

const Tables& tables() {
    static const Tables t;
    return t;
}

QChar decodePair(std::uint8_t lead, std::uint8_t trail) {
    if (lead < 0x81 || lead > 0xFE || trail < 0x40 || trail > 0xFE) return QChar(u'?');
    const char16_t u = tables().decode[(lead - 0x81) * 191 + (trail - 0x40)];
    return u == kUnmapped ? QChar(u'?') : QChar(u);
}

} // namespace

QByteArray encode(const QString& text) {
    const auto& t = tables();
    QByteArray out;
    out.reserve(text.size() * 2);
    for (QChar c : text) {
        const std::uint16_t code = t.encode[c.unicode()];
        if (c.unicode() < 0x80) {
            out.append(static_cast<char>(c.unicode()));
        } else if (code == 0) {
            out.append('?');
        } else {
            out.append(static_cast<char>(code >> 8));
            out.append(static_cast<char>(code & 0xFF));
        }
    }
    return out;
}

QString decode(std::span<const std::uint8_t> field) {
    QString out;
    out.reserve(static_cast<qsizetype>(field.size()));
    for (std::size_t i = 0; i < field.size(); ++i) {
        const std::uint8_t b = field[i];
        if (b == 0) break;
        if (b < 0x80) {
            out.append(QChar(b));
        } else if (i + 1 < field.size()) {
            out.append(decodePair(b, field[i + 1]));
            ++i;
        } else {
            out.append(QChar(u'?'));
        }
    }
    return out;
}

QString decode(const QByteArray& field) {
    return decode(std::span(reinterpret_cast<const std::uint8_t*>(field.constData()),
                            static_cast<std::size_t>(field.size())));
}

QString decodePairs(std::span<const std::uint8_t> field) {
    QString out;
    for (std::size_t i = 0; i + 1 < field.size(); i += 2) {
        const std::uint8_t lead = field[i];
        const std::uint8_t trail = field[i + 1];
        if (lead == 0) break;
        if (lead < 0x80) {
            out.append(QChar(lead));
            if (trail != 0 && trail < 0x80) out.append(QChar(trail));
        } else {
            out.append(decodePair(lead, trail));
        }
    }
    return out;
}

bool isSingleByte(QChar c) { return c.unicode() < 0x80; }

int displayWidth(const QString& text) {
    int w = 0;
    for (QChar c : text) w += isSingleByte(c) ? 1 : 2;
    return w;
}

} // namespace gbk
