// The arithmetic of the client's original runtime: 16-bit Integer, 32-bit Long,
// rounding half to even on conversion, integer division and Mod, numbers read from
// text, and run-time errors that carry their error number. Every place that relies
// on these rules uses the helpers here instead of plain C++ arithmetic. Numbers are
// read from text in the C locale, whatever locale the program runs in.
//
// A run-time error is caught only where the client traps errors: a procedure that
// goes on past a failing step runs the step through skipOnError; the traps of the
// scheduler's pass, the dispatcher, start-up and the hand routines take the shell's
// fatal path (Shell::RestoreLobbyAndEnd), whose line names the error (errorText).
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <utility>

class QString;

namespace rt {

using Integer = std::int16_t;
using Long = std::int32_t;
using Byte = std::uint8_t;

// Error numbers of the runtime.
enum ErrorNumber : int {
    kInvalidCall = 5,
    kOverflow = 6,
    kSubscriptOutOfRange = 9,
    kDivisionByZero = 11,
    kTypeMismatch = 13,
};

// A run-time error. Thrown by explicit checks and caught where the client traps errors.
class RuntimeError : public std::runtime_error {
public:
    explicit RuntimeError(int number);
    int number() const noexcept { return m_number; }

private:
    int m_number;
};

[[noreturn]] void raise(int number);

// The text of a run-time error number, as a line that ends the program gives it.
const char* errorText(int number);

// Runs one step of a procedure that goes on after a failing step: a run-time error
// ends the step and the caller goes on with the next. The program's end is not caught.
template <typename Step> void skipOnError(Step&& step) {
    try {
        step();
    } catch (const RuntimeError&) {}
}

// Rounds half to even, as the runtime does when a fractional value becomes an integer.
double roundHalfEven(double value);

namespace detail {

template <typename T> T fromDouble(double value) {
    const double r = roundHalfEven(value);
    // NaN fails both comparisons, so it overflows too.
    if (!(r >= static_cast<double>(std::numeric_limits<T>::min()) &&
          r <= static_cast<double>(std::numeric_limits<T>::max())))
        raise(kOverflow);
    return static_cast<T>(r);
}

template <typename T, std::integral V> T fromIntegral(V value) {
    if (!std::in_range<T>(value)) raise(kOverflow);
    return static_cast<T>(value);
}

} // namespace detail

// Conversions with overflow checks (error 6). Fractional values round half to even.
inline Integer CInt(double value) { return detail::fromDouble<Integer>(value); }
inline Long CLng(double value) { return detail::fromDouble<Long>(value); }
inline Byte CByte(double value) { return detail::fromDouble<Byte>(value); }
template <std::integral V> Integer CInt(V value) { return detail::fromIntegral<Integer>(value); }
template <std::integral V> Long CLng(V value) { return detail::fromIntegral<Long>(value); }
template <std::integral V> Byte CByte(V value) { return detail::fromIntegral<Byte>(value); }

// Checked Integer and Long arithmetic (error 6 on overflow).
inline Integer addInt(Integer a, Integer b) { return CInt(static_cast<long long>(a) + b); }
inline Integer subInt(Integer a, Integer b) { return CInt(static_cast<long long>(a) - b); }
inline Integer mulInt(Integer a, Integer b) { return CInt(static_cast<long long>(a) * b); }
inline Long addLng(Long a, Long b) { return CLng(static_cast<long long>(a) + b); }
inline Long subLng(Long a, Long b) { return CLng(static_cast<long long>(a) - b); }
inline Long mulLng(Long a, Long b) { return CLng(static_cast<long long>(a) * b); }

// Integer division `\`: truncates toward zero; error 11 when dividing by zero.
// Fractional operands are first made whole by the caller (CInt/CLng), as the runtime does.
// Narrow the result with CInt/CLng: -32768 \ -1 then overflows as it should.
long long intDiv(long long a, long long b);
// `Mod`: the remainder takes the sign of the dividend; error 11 when dividing by zero.
long long mod(long long a, long long b);

// `Val`: the number at the start of a text; 0 when there is none. Blanks, tabs and
// line feeds are skipped anywhere ("1 2" is 12); "&H" and "&O" read hexadecimal and
// octal (up to 16 bits as an Integer, so "&HFFFF" is -1; up to 32 bits as a Long).
// Reading stops at the first character that cannot continue the number. A value
// beyond the range of a Double (or of a Long for "&H"/"&O") raises error 6.
double Val(const QString& text);

// A whole text read as a number, blanks allowed only around it: a sign, digits with an
// optional fraction and exponent, or "&H"/"&O". Anything else, the empty text
// included, raises error 13 (type mismatch); a value out of range raises error 6.
double CDblText(const QString& text);
Integer CIntText(const QString& text);
Long CLngText(const QString& text);
// True when CDblText would accept the text.
bool IsNumeric(const QString& text);

// Subscript check (error 9) for an index into an array with bounds lower..upper.
inline void checkIndex(long long index, long long lower, long long upper) {
    if (index < lower || index > upper) raise(kSubscriptOutOfRange);
}

// A fixed array with explicit bounds whose every access is checked (error 9),
// for the client's arrays declared as (lower To upper).
template <typename T, long long Lower, long long Upper> class Array {
    static_assert(Upper >= Lower);

public:
    static constexpr long long lower = Lower;
    static constexpr long long upper = Upper;
    static constexpr std::size_t size() { return static_cast<std::size_t>(Upper - Lower + 1); }

    T& operator[](long long i) {
        checkIndex(i, Lower, Upper);
        return m_items[static_cast<std::size_t>(i - Lower)];
    }
    const T& operator[](long long i) const {
        checkIndex(i, Lower, Upper);
        return m_items[static_cast<std::size_t>(i - Lower)];
    }
    void fill(const T& value) { m_items.fill(value); }
    auto begin() { return m_items.begin(); }
    auto end() { return m_items.end(); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::array<T, size()> m_items{};
};

} // namespace rt
