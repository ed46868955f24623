// The per-user background colour of the capture and display controls.
#include "ocumo/capture.h"
#include "ocumo/display.h"
#include "ocumo/settings.h"
#include "platform/video_library.h"
#include "support/case_name.h"
#include "test_host.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using OcumoShow::colourFromText;

struct ColourCase {
    const char* text;
    std::optional<std::uint32_t> colour;
};

class ColourText : public testing::TestWithParam<ColourCase> {};

TEST_P(ColourText, ReadsAsTheNumberItStartsWith) {
    EXPECT_EQ(colourFromText(QString::fromUtf8(GetParam().text)), GetParam().colour) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Table, ColourText,
                         testing::Values(ColourCase{"&H000000", 0u}, ColourCase{"&HFF", 255u}, ColourCase{"255", 255u},
                                         ColourCase{"&hff00", 0xFF00u}, ColourCase{"abc", 0u}, ColourCase{"", 0u},
                                         ColourCase{"12abc", 12u}, ColourCase{"&HFFx1", 255u}, ColourCase{"  42", 42u},
                                         ColourCase{"&H", 0u}, ColourCase{"-5", 0u},
                                         ColourCase{"&HFFFFFFFF", 0xFFFFFFFFu}, ColourCase{"4294967295", 0xFFFFFFFFu},
                                         ColourCase{"4294967296", std::nullopt},
                                         ColourCase{"&H100000000", std::nullopt}),
                         [](const testing::TestParamInfo<ColourCase>& info) {
                             return "case_" + std::to_string(info.index) + "_" + support::caseName(info.param.text);
                         });

// What a freshly created control reads from the settings file, for both kinds.
struct BackColorCase {
    const char* file; // null: no file at all
    std::uint32_t colour;
};

class ControlBackColor : public testing::TestWithParam<BackColorCase> {};

TEST_P(ControlBackColor, ComesFromThePreferencesWhenTheControlIsCreated) {
    const char* file = GetParam().file;
    ocumo_test::ScopedSettings settings(file ? QByteArray(file) : QByteArray());
    platform::VideoLibrary library(QStringLiteral(ORVANE_OCUMO_LIBRARY));
    ocumo_test::TestHost host;
    const auto capture = library.create<OcumoShow::ocumo>(host);
    const auto display = library.create<OcumoShow::vshow>(host);
    ASSERT_TRUE(capture && display);
    EXPECT_EQ(capture->backColor(), GetParam().colour);
    EXPECT_EQ(display->backColor(), GetParam().colour);
}

INSTANTIATE_TEST_SUITE_P(Table, ControlBackColor,
                         testing::Values(BackColorCase{nullptr, 0u},
                                         BackColorCase{"[preferences]\nbackcolor=&HFF\n", 255u},
                                         BackColorCase{"[Preferences]\nBackColor = 255\n", 255u},
                                         BackColorCase{"[preferences]\nbackcolor=abc\n", 0u},
                                         BackColorCase{"[other]\nbackcolor=&HFF\n[preferences]\nsize=3\n", 0u},
                                         BackColorCase{"[preferences]\nbackcolor=&H123456789\n", 0u},
                                         BackColorCase{"[preferences]\nbackcolor=&H00FF00\n", 0xFF00u}),
                         [](const testing::TestParamInfo<BackColorCase>& info) {
                             return info.param.file ? "case_" + std::to_string(info.index) + "_" +
                                                          support::caseName(info.param.file)
                                                    : std::string("no_file");
                         });

} // namespace
