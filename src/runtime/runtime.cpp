#include "runtime/runtime.h"

#include <QString>

#include <cmath>
#include <limits>

namespace rt {

RuntimeError::RuntimeError(int number)
    : std::runtime_error("run-time error " + std::to_string(number)), m_number(number) {}

void raise(int number) { throw RuntimeError(number); }

double roundHalfEven(double value) { return std::nearbyint(value); } // FE_TONEAREST is the default mode

namespace {

template <typename T>
T checkedFromDouble(double value) {
    if (std::isnan(value)) raise(kOverflow);
    const double r = roundHalfEven(value);
    if (r < static_cast<double>(std::numeric_limits<T>::min()) ||
        r > static_cast<double>(std::numeric_limits<T>::max()))
        raise(kOverflow);
    return static_cast<T>(r);
}

template <typename T>
T checkedFromInt(long long value) {
    if (value < static_cast<long long>(std::numeric_limits<T>::min()) ||
        value > static_cast<long long>(std::numeric_limits<T>::max()))
        raise(kOverflow);
    return static_cast<T>(value);
}

} // namespace

Integer CInt(double value) { return checkedFromDouble<Integer>(value); }
Long CLng(double value) { return checkedFromDouble<Long>(value); }
Byte CByte(double value) { return checkedFromDouble<Byte>(value); }
Integer CInt(long long value) { return checkedFromInt<Integer>(value); }
Long CLng(long long value) { return checkedFromInt<Long>(value); }
Byte CByte(long long value) { return checkedFromInt<Byte>(value); }

Integer addInt(Integer a, Integer b) { return CInt(static_cast<long long>(a) + b); }
Integer subInt(Integer a, Integer b) { return CInt(static_cast<long long>(a) - b); }
Integer mulInt(Integer a, Integer b) { return CInt(static_cast<long long>(a) * b); }
Long addLng(Long a, Long b) { return CLng(static_cast<long long>(a) + b); }
Long subLng(Long a, Long b) { return CLng(static_cast<long long>(a) - b); }
Long mulLng(Long a, Long b) { return CLng(static_cast<long long>(a) * b); }

long long intDiv(long long a, long long b) {
    if (b == 0) raise(kDivisionByZero);
    return a / b; // C++ truncates toward zero, as `\` does
}

long long mod(long long a, long long b) {
    if (b == 0) raise(kDivisionByZero);
    return a % b; // C++ gives the remainder the sign of the dividend, as Mod does
}

namespace {

bool isBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

// Reads a number at the start of `text` as Val does. Returns the value and, through
// `consumed`, how many characters of text belong to the number (blanks included).
double scanNumber(const QString& text, qsizetype& consumed) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto skipBlanks = [&] {
        while (i < n && isBlank(text[i])) ++i;
    };
    skipBlanks();
    consumed = i;
    if (i + 1 < n && text[i] == u'&' && (text[i + 1] == u'H' || text[i + 1] == u'h' ||
                                         text[i + 1] == u'O' || text[i + 1] == u'o')) {
        const int base = (text[i + 1].toUpper() == u'H') ? 16 : 8;
        i += 2;
        long long v = 0;
        qsizetype digits = 0;
        while (i < n) {
            const int d = QChar(text[i]).digitValue() >= 0 && text[i].unicode() < 128
                              ? text[i].digitValue()
                              : (base == 16 && text[i].toUpper() >= u'A' && text[i].toUpper() <= u'F'
                                     ? text[i].toUpper().unicode() - u'A' + 10
                                     : -1);
            if (d < 0 || d >= base) break;
            v = v * base + d;
            if (v > 0xFFFFFFFFLL) v &= 0xFFFFFFFFLL;
            ++i;
            ++digits;
        }
        if (digits == 0) return 0;
        consumed = i;
        // Hexadecimal literals up to 16 bits are Integers, up to 32 bits Longs (signed).
        if (v <= 0xFFFF) return static_cast<double>(static_cast<std::int16_t>(v));
        return static_cast<double>(static_cast<std::int32_t>(static_cast<std::uint32_t>(v)));
    }
    std::string digits;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        digits += static_cast<char>(text[i].unicode());
        ++i;
        skipBlanks();
    }
    bool any = false;
    bool point = false;
    while (i < n) {
        const QChar c = text[i];
        if (c >= u'0' && c <= u'9') {
            digits += static_cast<char>(c.unicode());
            any = true;
        } else if (c == u'.' && !point) {
            digits += '.';
            point = true;
        } else if (!isBlank(c)) {
            break;
        }
        ++i;
    }
    if (!any) return 0;
    consumed = i;
    if (i < n && (text[i] == u'E' || text[i] == u'e' || text[i] == u'D' || text[i] == u'd')) {
        qsizetype j = i + 1;
        std::string exponent = "e";
        if (j < n && (text[j] == u'+' || text[j] == u'-')) exponent += static_cast<char>(text[j++].unicode());
        bool expDigits = false;
        while (j < n && text[j] >= u'0' && text[j] <= u'9') {
            exponent += static_cast<char>(text[j++].unicode());
            expDigits = true;
        }
        if (expDigits) {
            digits += exponent;
            consumed = j;
        }
    }
    return std::strtod(digits.c_str(), nullptr);
}

double numberOfWholeText(const QString& text) {
    qsizetype consumed = 0;
    const double v = scanNumber(text, consumed);
    if (consumed == 0 || !text.mid(consumed).trimmed().isEmpty()) raise(kTypeMismatch);
    return v;
}

} // namespace

double Val(const QString& text) {
    qsizetype consumed = 0;
    return scanNumber(text, consumed);
}

bool IsNumeric(const QString& text) {
    try {
        numberOfWholeText(text);
        return true;
    } catch (const RuntimeError&) {
        return false;
    }
}

Integer CIntText(const QString& text) { return CInt(numberOfWholeText(text)); }
Long CLngText(const QString& text) { return CLng(numberOfWholeText(text)); }

} // namespace rt
