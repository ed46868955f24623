#include "runtime/runtime.h"
#include "runtime/strings.h"
#include "support/runtime_errors.h"

#include <QString>

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <functional>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

using fakes::errorOf;

TEST(Runtime, ConversionsRoundHalfToEven) {
    struct Case {
        double in;
        double out;
    };
    const Case cases[] = {{2.5, 2},   {3.5, 4},    {0.5, 0},    {1.5, 2},   {-0.5, 0},        {-1.5, -2},
                          {-2.5, -2}, {2.4999, 2}, {2.5001, 3}, {-2.6, -3}, {32767.4, 32767}, {-32768.5, -32768}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(rt::roundHalfEven(c.in), c.out);
        EXPECT_EQ(rt::CInt(c.in), static_cast<rt::Integer>(c.out));
        EXPECT_EQ(rt::CLng(c.in), static_cast<rt::Long>(c.out));
    }
    EXPECT_EQ(rt::CByte(254.5), 254);
    EXPECT_EQ(rt::CLng(2147483647.4), 2147483647);
}

TEST(Runtime, ConversionsOutOfRangeOverflow) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::function<void()> overflowing[] = {
        [] { rt::CInt(32767.5); }, // rounds to 32768
        [] { rt::CInt(-32768.6); },
        [] { rt::CInt(40000); },
        [] { rt::CLng(2147483647.5); },
        [] { rt::CLng(-2147483649LL); },
        [] { rt::CByte(-1); },
        [] { rt::CByte(255.5); },
        [] { rt::CByte(256u); },
        [=] { rt::CInt(nan); },
        [=] { rt::CLng(inf); },
        [] { rt::addInt(32767, 1); },
        [] { rt::subInt(-32768, 1); },
        [] { rt::mulInt(256, 128); },
        [] { rt::addLng(2147483647, 1); },
        [] { rt::mulLng(65536, 32768); },
        [] { rt::CInt(rt::intDiv(-32768, -1)); },
    };
    for (std::size_t i = 0; i < std::size(overflowing); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(errorOf(overflowing[i]), rt::kOverflow);
    }
    EXPECT_EQ(rt::addInt(32766, 1), 32767);
    EXPECT_EQ(rt::mulLng(65536, 32767), 2147418112);
    EXPECT_EQ(rt::CInt(-32768LL), -32768);
}

TEST(Runtime, IntegerDivisionAndModTruncateTowardZero) {
    struct Case {
        long long a, b, quotient, remainder;
    };
    const Case cases[] = {{7, 3, 2, 1},    {-7, 3, -2, -1}, {7, -3, -2, 1},
                          {-7, -3, 2, -1}, {0, 5, 0, 0},    {3, 7, 0, 3},
                          {-1, 4, 0, -1},  {8, 4, 2, 0},    {std::numeric_limits<long long>::min(), -1, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " / " << c.b);
        if (c.b != -1) { EXPECT_EQ(rt::intDiv(c.a, c.b), c.quotient); }
        EXPECT_EQ(rt::mod(c.a, c.b), c.remainder);
    }
    // A display position as the table computes it: (own - seat + 4) Mod 4.
    EXPECT_EQ(rt::mod(0 - 3 + 4, 4), 1);
    EXPECT_EQ(errorOf([] { rt::intDiv(1, 0); }), rt::kDivisionByZero);
    EXPECT_EQ(errorOf([] { rt::mod(1, 0); }), rt::kDivisionByZero);
    EXPECT_EQ(errorOf([] { rt::intDiv(std::numeric_limits<long long>::min(), -1); }), rt::kOverflow);
}

TEST(Runtime, ValReadsTheLeadingNumber) {
    struct Case {
        const char16_t* text;
        double value;
    };
    const Case cases[] = {
        {u"", 0},        {u"abc", 0},    {u"12", 12},     {u"  12  ", 12},    {u"12abc", 12},      {u"1 2 3", 123},
        {u"\t-5", -5},   {u"- 5", -5},   {u"+7", 7},      {u"--5", 0},        {u"3.75", 3.75},     {u".5", 0.5},
        {u"1.2.3", 1.2}, {u"1e3", 1000}, {u"1E-2", 0.01}, {u"2d2", 200},      {u"1e", 1},          {u"1e+", 1},
        {u"&H10", 16},   {u"&hff", 255}, {u"&HFFFF", -1}, {u"&H7FFF", 32767}, {u"&H10000", 65536}, {u"&HFFFFFFFF", -1},
        {u"&O17", 15},   {u"&H", 0},     {u"&HG", 0},     {u"&O8", 0},        {u"1,000", 1},       {u"1\n0", 10},
        {u"\u0661", 0},  {u"0x10", 0},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(rt::Val(text), c.value);
    }
    EXPECT_EQ(errorOf([] { rt::Val(u"1e400"_s); }), rt::kOverflow);
    EXPECT_EQ(errorOf([] { rt::Val(u"&H100000000"_s); }), rt::kOverflow);
    EXPECT_EQ(rt::Val(u"1e-400"_s), 0);
}

TEST(Runtime, WholeTextConversions) {
    struct Case {
        const char16_t* text;
        int error;    // of CIntText; 0 when it converts
        double value; // of CDblText when it converts
    };
    const Case cases[] = {
        {u"2000", 0, 2000},
        {u" 8 ", 0, 8},
        {u"-32768", 0, -32768},
        {u"+5", 0, 5},
        {u"2.5", 0, 2.5},
        {u"3.5", 0, 3.5},
        {u"1e2", 0, 100},
        {u"&HFFFF", 0, -1},
        {u"", 13, 0},
        {u"   ", 13, 0},
        {u"abc", 13, 0},
        {u"12a", 13, 0},
        {u"1 2", 13, 0},
        {u"77$x", 13, 0},
        {u"-", 13, 0},
        {u".", 13, 0},
        {u"32768", 6, 32768},
        {u"-32769", 6, -32769},
        {u"99999999999", 6, 99999999999.0},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(errorOf([&] { rt::CIntText(text); }), c.error);
        EXPECT_EQ(rt::IsNumeric(text), c.error != rt::kTypeMismatch);
        if (c.error != rt::kTypeMismatch) { EXPECT_EQ(rt::CDblText(text), c.value); }
    }
    EXPECT_EQ(rt::CIntText(u"2.5"_s), 2);
    EXPECT_EQ(rt::CIntText(u"3.5"_s), 4);
    EXPECT_EQ(rt::CLngText(u"99999"_s), 99999);
    EXPECT_EQ(errorOf([] { rt::CLngText(u"2147483648"_s); }), rt::kOverflow);
    // Too large for a Double, or written "&H" for a Long: an overflow, even with more
    // text behind it, and never numeric.
    for (const QString& text : {u"1e400"_s, u"&H100000000"_s, u"1e400x"_s}) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(errorOf([&] { rt::CDblText(text); }), rt::kOverflow);
        EXPECT_FALSE(rt::IsNumeric(text));
    }
}

TEST(Runtime, NumbersReadAndWrittenTheSameInAnyLocale) {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma installed";
    EXPECT_EQ(rt::Val(u"3.25"_s), 3.25);
    EXPECT_EQ(rt::CDblText(u"0.5"_s), 0.5);
    EXPECT_EQ(rt::CStr(3.25), u"3.25"_s);
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(Runtime, ArraySubscriptsOutsideTheBoundsRaiseError9) {
    rt::Array<int, 1, 3> a;
    a[1] = 10;
    a[3] = 30;
    EXPECT_EQ(a[1] + a[3], 40);
    for (long long bad : {0LL, 4LL, -1LL}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(errorOf([&] { a[bad] = 1; }), rt::kSubscriptOutOfRange);
    }
    const rt::Array<int, 0, 0>& single = rt::Array<int, 0, 0>{};
    EXPECT_EQ(single[0], 0);
    EXPECT_EQ(errorOf([&] { (void)single[1]; }), rt::kSubscriptOutOfRange);
}

} // namespace
