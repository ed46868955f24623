// Text from outside as a log line shows it: one line, nothing a terminal would act on.
#include "table_engine/log_text.h"

#include <gtest/gtest.h>

namespace {

TEST(LogText, ControlCharactersAreShownEscapedAndNothingElseChanges) {
    const struct {
        const char16_t* text;
        const char16_t* shown;
    } cases[] = {
        {u"Al说道: 你好", u"Al说道: 你好"},
        {u"a\r\nseated mallory at table 1", u"a\\r\\nseated mallory at table 1"},
        {u"tab\there", u"tab\\there"},
        {u"\x1b[2Jcleared", u"\\x{001b}[2Jcleared"},
        {u"right\u202Eto left", u"right\\x{202e}to left"},
        {u"line\u2028separator", u"line\\x{2028}separator"},
        {u"a\\nb", u"a\\\\nb"}, // a backslash of the text's own stays readable as such
    };
    for (const auto& c : cases)
        EXPECT_EQ(tablehost::escapedForLog(QString::fromUtf16(c.text)), QString::fromUtf16(c.shown))
            << QString::fromUtf16(c.text).toStdString();
}

} // namespace
