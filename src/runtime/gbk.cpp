// GBK conversions through tables built once from the system's converter (iconv).
// Without it the runtime, below the layers that end the program, writes its own
// line on standard error and exits with status 1.
#include "runtime/gbk.h"

#include <QCoreApplication>

#include <iconv.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace gbk {
namespace {

// Without the tables no frame can be read or written: one line on standard error
// and status 1, at once, as every other end the user did not ask for. The layers
// that end the program sit above this one, so the line is written here.
[[noreturn]] void endWithoutConverter() {
    const QString program = QCoreApplication::applicationName();
    std::fprintf(stderr, "%s: the system has no GBK converter (iconv)\n",
                 program.isEmpty() ? "orvane" : program.toLocal8Bit().constData());
    std::fflush(nullptr);
    std::_Exit(1);
}

constexpr char16_t kUnmapped = 0xFFFF;
constexpr unsigned kFirstLead = 0x81, kLastLead = 0xFE;
constexpr unsigned kFirstTrail = 0x40, kLastTrail = 0xFE;
constexpr unsigned kTrails = kLastTrail - kFirstTrail + 1;

// Both directions as tables built once from the system's converter, so that every
// conversion afterwards is a lookup. Only two-byte codes are taken from it: a byte
// below 0x80 is ASCII, and any other byte leads a pair.
struct Tables {
    // Two-byte codes: index (lead - 0x81) * 191 + (trail - 0x40).
    std::vector<char16_t> decode;
    // UTF-16 code unit -> lead << 8 | trail; 0 when GBK has no two-byte code for it.
    std::vector<std::uint16_t> encode;

    Tables() : decode((kLastLead - kFirstLead + 1) * kTrails, kUnmapped), encode(0x10000, 0) {
        iconv_t cd = iconv_open("UTF-16LE", "GBK");
        if (cd == reinterpret_cast<iconv_t>(-1)) endWithoutConverter();
        for (unsigned lead = kFirstLead; lead <= kLastLead; ++lead) {
            for (unsigned trail = kFirstTrail; trail <= kLastTrail; ++trail) {
                char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                char out[8];
                char* inPtr = in;
                char* outPtr = out;
                size_t inLeft = 2, outLeft = sizeof out;
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
                if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1)) continue;
                if (sizeof out - outLeft != 2) continue; // beyond the BMP: leave unmapped
                const char16_t u = static_cast<char16_t>(static_cast<unsigned char>(out[0]) |
                                                         (static_cast<unsigned char>(out[1]) << 8));
                if (u < 0x80) continue;
                decode[(lead - kFirstLead) * kTrails + (trail - kFirstTrail)] = u;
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
    if (lead < kFirstLead || lead > kLastLead || trail < kFirstTrail || trail > kLastTrail) return QChar(u'?');
    const char16_t u = tables().decode[(lead - kFirstLead) * kTrails + (trail - kFirstTrail)];
    return u == kUnmapped ? QChar(u'?') : QChar(u);
}

// The two-byte code of a character, 0 when it has none (ASCII, or not in GBK).
std::uint16_t pairCode(QChar c) { return c.unicode() < 0x80 ? 0 : tables().encode[c.unicode()]; }

} // namespace

// Both directions write into a buffer of the largest size the result can take and
// cut it to what was written: every caller converts short texts, many of them.
QByteArray encode(const QString& text) {
    QByteArray out(text.size() * 2, Qt::Uninitialized);
    char* to = out.data();
    const QChar* from = text.constData();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = from[i];
        if (c.unicode() < 0x80) {
            *to++ = static_cast<char>(c.unicode());
        } else if (const std::uint16_t code = pairCode(c)) {
            *to++ = static_cast<char>(code >> 8);
            *to++ = static_cast<char>(code & 0xFF);
        } else {
            // One "?" per character: both halves of a surrogate pair make one.
            if (c.isHighSurrogate() && i + 1 < size && from[i + 1].isLowSurrogate()) ++i;
            *to++ = '?';
        }
    }
    out.truncate(to - out.constData());
    return out;
}

QString decode(std::span<const std::uint8_t> field) {
    QString out(static_cast<qsizetype>(field.size()), Qt::Uninitialized);
    QChar* to = out.data();
    for (std::size_t i = 0; i < field.size(); ++i) {
        const std::uint8_t b = field[i];
        if (b == 0) break;
        if (b < 0x80) {
            *to++ = QChar(b);
        } else if (i + 1 < field.size()) {
            *to++ = decodePair(b, field[i + 1]);
            ++i;
        } else {
            *to++ = QChar(u'?');
        }
    }
    out.truncate(to - out.constData());
    return out;
}

QString decode(QByteArrayView field) {
    return decode(
        std::span(reinterpret_cast<const std::uint8_t*>(field.data()), static_cast<std::size_t>(field.size())));
}

QString decodePairs(std::span<const std::uint8_t> field) {
    QString out;
    for (std::size_t i = 0; i + 1 < field.size(); i += 2) {
        if (field[i] == 0) break;
        out.append(decode(field.subspan(i, 2)));
    }
    return out;
}

int ansiCode(QChar c) {
    if (c.unicode() < 0x80) return c.unicode();
    const std::uint16_t code = pairCode(c);
    return code != 0 ? code : '?';
}

bool isSingleByte(QChar c) { return ansiCode(c) < 0x100; }

int displayWidth(const QString& text) {
    int w = 0;
    for (QChar c : text) w += isSingleByte(c) ? 1 : 2;
    return w;
}

} // namespace gbk
