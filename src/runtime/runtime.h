// The arithmetic of the client's original runtime: 16-bit Integer, 32-bit Long,
// banker's rounding on conversion, integer division and Mod, and run-time errors
// that carry their error number. Every place that relies on these rules uses
// the helpers here instead of plain C++ arithmetic.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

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

// Conversions with overflow checks (error 6). Doubles round half to even.
Integer CInt(double value);
Long CLng(double value);
Byte CByte(double value);
Integer CInt(long long value);
Long CLng(long long value);
Byte CByte(long long value);

// Rounds half to even, as the runtime does when a fractional value becomes an integer.
double roundHalfEven(double value);

// Checked Integer and Long arithmetic (error 6 on overflow).
Integer addInt(Integer a, Integer b);
Integer subInt(Integer a, Integer b);
Integer mulInt(Integer a, Integer b);
Long addLng(Long a, Long b);
Long subLng(Long a, Long b);
Long mulLng(Long a, Long b);

// Integer division `\`: truncates toward zero; error 11 when dividing by zero.
long long intDiv(long long a, long long b);
// `Mod`: the remainder takes the sign of the dividend; error 11 when dividing by zero.
long long mod(long long a, long long b);

// `Val`: the leading number of a text (blanks skipped, "&H" hexadecimal accepted); 0 when none.
double Val(const QString& text);
// `CInt`/`CLng` of a text: the whole text must be a number, else error 13 (type mismatch).
Integer CIntText(const QString& text);
Long CLngText(const QString& text);
// True when the whole text (blanks around it allowed) reads as a number.
bool IsNumeric(const QString& text);

// Subscript check (error 9) for an index into an array with bounds lower..upper.
inline void checkIndex(long long index, long long lower, long long upper) {
    if (index < lower || index > upper) raise(kSubscriptOutOfRange);
}

// A fixed array with explicit bounds whose every access is checked (error 9),
// for the client's arrays declared as (lower To upper).
template <typename T, long long Lower, long long Upper>
class Array {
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
