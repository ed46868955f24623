#include "runtime/runtime.h"

#include <QString>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace rt {

RuntimeError::RuntimeError(int number)
    : std::runtime_error("run-time error " + std::to_string(number)), m_number(number) {}

void raise(int number) { throw RuntimeError(number); }

const char* errorText(int number) {
    switch (number) {
    case kInvalidCall: return "invalid procedure call or argument";
    case kOverflow: return "overflow";
    case kSubscriptOutOfRange: return "subscript out of range";
    case kDivisionByZero: return "division by zero";
    case kTypeMismatch: return "type mismatch";
    case 52: return "bad file name or number";
    case 91: return "object not set";
    case 340: return "control array element does not exist";
    case 360: return "object already loaded";
    case 362: return "cannot unload a control made at design time";
    case 380: return "invalid property value";
    case 381: return "invalid property array index";
    case 481: return "invalid picture";
    case 40006: return "wrong socket state for the request";
    default: return "application-defined error";
    }
}

double roundHalfEven(double value) {
    if (!std::isfinite(value)) return value;
    const double whole = std::floor(value);
    const double rest = value - whole;
    if (rest > 0.5) return whole + 1;
    if (rest < 0.5) return whole;
    return std::fmod(whole, 2.0) == 0 ? whole : whole + 1;
}

long long intDiv(long long a, long long b) {
    if (b == 0) raise(kDivisionByZero);
    if (b == -1 && a == std::numeric_limits<long long>::min()) raise(kOverflow);
    return a / b; // C++ truncates toward zero, as `\` does
}

long long mod(long long a, long long b) {
    if (b == 0) raise(kDivisionByZero);
    if (b == -1) return 0; // also keeps LLONG_MIN % -1 defined
    return a % b;          // C++ gives the remainder the sign of the dividend, as Mod does
}

namespace {

bool isBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\n'; }
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

int digitIn(QChar c, int base) {
    int d = -1;
    if (isDigit(c))
        d = c.unicode() - u'0';
    else if (c >= u'a' && c <= u'f')
        d = c.unicode() - u'a' + 10;
    else if (c >= u'A' && c <= u'F')
        d = c.unicode() - u'A' + 10;
    return d < base ? d : -1;
}

// A number read from the start of a text: its value and how many characters it took
// (0 when the text does not start with a number), or that it is too large for its
// kind (a Double, or a Long for "&H"/"&O"). Nothing is raised here, so that IsNumeric
// asks without an exception.
struct Scanned {
    double value = 0;
    qsizetype length = 0;
    bool overflow = false;
};

// "&H1F" / "&O17". Values up to 16 bits are Integers, up to 32 bits Longs, both signed.
Scanned scanRadix(QStringView s) {
    if (s.size() < 3 || s[0] != u'&') return {};
    const QChar kind = s[1].toUpper();
    const int base = kind == u'H' ? 16 : kind == u'O' ? 8 : 0;
    if (base == 0) return {};
    unsigned long long v = 0;
    qsizetype i = 2;
    for (int d; i < s.size() && (d = digitIn(s[i], base)) >= 0; ++i) {
        v = v * base + static_cast<unsigned>(d);
        if (v > 0xFFFFFFFFULL) return {.overflow = true};
    }
    if (i == 2) return {};
    const double value = v <= 0xFFFF ? static_cast<double>(static_cast<std::int16_t>(v))
                                     : static_cast<double>(static_cast<std::int32_t>(v));
    return {value, i};
}

// [+-] digits [. digits] [(E|D) [+-] digits], at least one digit before the exponent.
Scanned scanDecimal(QStringView s) {
    std::string ascii;
    qsizetype i = 0;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) ascii += static_cast<char>(s[i++].unicode());
    bool anyDigit = false;
    bool point = false;
    for (; i < s.size(); ++i) {
        if (isDigit(s[i])) {
            anyDigit = true;
        } else if (s[i] == u'.' && !point) {
            point = true;
        } else {
            break;
        }
        ascii += static_cast<char>(s[i].unicode());
    }
    if (!anyDigit) return {};
    if (i < s.size() && QStringView(u"EeDd").contains(s[i])) {
        qsizetype j = i + 1;
        std::string exponent = "e";
        if (j < s.size() && (s[j] == u'+' || s[j] == u'-')) exponent += static_cast<char>(s[j++].unicode());
        const qsizetype digitsFrom = j;
        for (; j < s.size() && isDigit(s[j]); ++j) exponent += static_cast<char>(s[j].unicode());
        if (j > digitsFrom) {
            ascii += exponent;
            i = j;
        }
    }
    // The C locale, whatever locale the program runs in: "." is the decimal point.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const double value = strtod_l(ascii.c_str(), nullptr, cLocale);
    if (std::isinf(value)) return {.overflow = true};
    return {value, i};
}

Scanned scanNumber(QStringView s) {
    const Scanned radix = scanRadix(s);
    return radix.length > 0 || radix.overflow ? radix : scanDecimal(s);
}

// A text that is one number with blanks around it allowed, as CDblText converts it;
// its length is 0 when the text is anything else.
Scanned scanWhole(const QString& text) {
    QStringView s(text);
    while (!s.isEmpty() && isBlank(s.front())) s = s.sliced(1);
    while (!s.isEmpty() && isBlank(s.back())) s.chop(1);
    Scanned n = scanNumber(s);
    if (n.length != s.size()) n.length = 0;
    return n;
}

} // namespace

double Val(const QString& text) {
    QString compact;
    compact.reserve(text.size());
    for (QChar c : text)
        if (!isBlank(c)) compact.append(c);
    const Scanned n = scanNumber(compact);
    if (n.overflow) raise(kOverflow);
    return n.value;
}

double CDblText(const QString& text) {
    const Scanned n = scanWhole(text);
    if (n.overflow) raise(kOverflow);
    if (n.length == 0) raise(kTypeMismatch);
    return n.value;
}

Integer CIntText(const QString& text) { return CInt(CDblText(text)); }
Long CLngText(const QString& text) { return CLng(CDblText(text)); }

bool IsNumeric(const QString& text) {
    const Scanned n = scanWhole(text);
    return n.length > 0 && !n.overflow;
}

} // namespace rt
