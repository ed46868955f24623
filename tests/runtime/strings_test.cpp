#include "runtime/strings.h"
#include "support/runtime_errors.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

using fakes::errorOf;

TEST(RuntimeText, CStrOfADoubleKeepsFifteenDigitsAndTheExponentForm) {
    struct Case {
        double in;
        QString out;
    };
    const Case cases[] = {
        {0, u"0"_s},
        {-0.0, u"0"_s},
        {5, u"5"_s},
        {-12.5, u"-12.5"_s},
        {0.5, u"0.5"_s},
        {1.0 / 3, u"0.333333333333333"_s},
        {2.0 / 3, u"0.666666666666667"_s},
        {123456789012345.0, u"123456789012345"_s},
        {1e15, u"1E+15"_s},
        {1234567890123456789.0, u"1.23456789012346E+18"_s},
        {0.0001, u"0.0001"_s},
        {0.00001, u"1E-05"_s},
        {-1.5e-7, u"-1.5E-07"_s},
        {1e100, u"1E+100"_s},
        {0.1 + 0.2, u"0.3"_s},
        {78.125, u"78.125"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(rt::CStr(c.in), c.out);
    }
    EXPECT_EQ(rt::Str(5), u" 5"_s);
    EXPECT_EQ(rt::Str(-5), u"-5"_s);
    EXPECT_EQ(rt::CStr(-32768LL), u"-32768"_s);
    EXPECT_EQ(errorOf([] { rt::CStr(std::numeric_limits<double>::infinity()); }), rt::kOverflow);
}

TEST(RuntimeText, IntRoundsDownAndFixTowardZero) {
    struct Case {
        double in, intOut, fixOut;
    };
    const Case cases[] = {{2.7, 2, 2}, {-2.7, -3, -2}, {-2.0, -2, -2}, {0.5, 0, 0}, {-0.5, -1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(rt::Int(c.in), c.intOut);
        EXPECT_EQ(rt::Fix(c.in), c.fixOut);
    }
}

TEST(RuntimeText, PiecesOfTextCountFromOne) {
    const QString s = u"麻将abc"_s;
    EXPECT_EQ(rt::Left(s, 2), u"麻将"_s);
    EXPECT_EQ(rt::Left(s, 99), s);
    EXPECT_EQ(rt::Right(s, 3), u"abc"_s);
    EXPECT_EQ(rt::Mid(s, 2), u"将abc"_s);
    EXPECT_EQ(rt::Mid(s, 2, 2), u"将a"_s);
    EXPECT_EQ(rt::Mid(s, 9), QString());
    EXPECT_EQ(rt::Mid(s, 5, 0), QString());
    EXPECT_EQ(rt::Len(s), 5);
    EXPECT_EQ(rt::InStr(s, u"a"_s), 3);
    EXPECT_EQ(rt::InStr(4, u"abcabc"_s, u"a"_s), 4);
    EXPECT_EQ(rt::InStr(5, u"abcabc"_s, u"a"_s), 0);
    EXPECT_EQ(rt::InStr(s, u"A"_s), 0);
    EXPECT_EQ(rt::InStr(2, s, QString()), 2);
    EXPECT_EQ(rt::InStr(9, s, QString()), 0);
    for (const auto& bad : std::initializer_list<std::function<void()>>{
             [&] { rt::Left(s, -1); }, [&] { rt::Right(s, -1); }, [&] { rt::Mid(s, 0); }, [&] { rt::Mid(s, 1, -2); },
             [&] { rt::InStr(0, s, u"a"_s); }, [] { rt::Space(-1); }})
        EXPECT_EQ(errorOf(bad), rt::kInvalidCall);
}

TEST(RuntimeText, TrimTakesBlanksOnlyAndTheRestChangesCaseAndRepeats) {
    EXPECT_EQ(rt::Trim(u"  a b  "_s), u"a b"_s);
    EXPECT_EQ(rt::LTrim(u"  a "_s), u"a "_s);
    EXPECT_EQ(rt::RTrim(u" a  "_s), u" a"_s);
    EXPECT_EQ(rt::Trim(u"\ta\r\n"_s), u"\ta\r\n"_s);
    EXPECT_EQ(rt::Trim(u"   "_s), QString());
    EXPECT_EQ(rt::UCase(u"Ab中"_s), u"AB中"_s);
    EXPECT_EQ(rt::LCase(u"Ab中"_s), u"ab中"_s);
    EXPECT_EQ(rt::Space(3), u"   "_s);
    EXPECT_EQ(rt::String(2, u'*'), u"**"_s);
    EXPECT_EQ(rt::Replace(u"a-b-c"_s, u"-"_s, u"+"_s), u"a+b+c"_s);
    EXPECT_EQ(rt::Replace(u"abc"_s, QString(), u"x"_s), u"abc"_s);
}

} // namespace
