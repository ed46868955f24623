#include "runtime/gbk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

QByteArray hex(const char* digits) { return QByteArray::fromHex(digits); }

std::vector<std::uint8_t> bytes(const QByteArray& b) { return {b.begin(), b.end()}; }

struct Text {
    const char16_t* text;
    const char* gbkHex;
};

class GbkRoundTrip : public testing::TestWithParam<Text> {};

TEST_P(GbkRoundTrip, EncodesToKnownBytesAndDecodesBack) {
    const QString text = QString::fromUtf16(GetParam().text);
    const QByteArray expected = hex(GetParam().gbkHex);
    EXPECT_EQ(gbk::encode(text).toHex(), expected.toHex());
    EXPECT_EQ(gbk::decode(expected), text);
    EXPECT_EQ(gbk::displayWidth(text), expected.size());
}

INSTANTIATE_TEST_SUITE_P(Texts, GbkRoundTrip,
                         testing::Values(Text{u"", ""}, Text{u"abc 123", "61626320313233"},
                                         Text{u"麻将牌桌", "c2e9bdabc5c6d7c0"}, Text{u"發", "b06c"},
                                         Text{u"abc玩家1", "616263cde6bcd231"}, Text{u"条万筒", "ccf5cdf2cdb2"},
                                         Text{u"é", "a8a6"}, Text{u"\u3000", "a1a1"}),
                         [](const testing::TestParamInfo<Text>& info) {
                             return "gbk_" + std::string(info.param.gbkHex);
                         });

TEST(Gbk, UncodableCharactersBecomeOneQuestionMarkEach) {
    // An emoji (a surrogate pair), a Hangul syllable and the euro sign have no two-byte code.
    EXPECT_EQ(gbk::encode(u"a😀b각€"_s), "a?b??");
    EXPECT_EQ(gbk::ansiCode(u'€'), '?');
    EXPECT_TRUE(gbk::isSingleByte(u'각'));
}

struct DecodeCase {
    const char* name;
    const char* fieldHex;
    const char16_t* text;
};

void expectDecodes(QString (*decoder)(std::span<const std::uint8_t>), std::initializer_list<DecodeCase> cases) {
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decoder(bytes(hex(c.fieldHex))), QString::fromUtf16(c.text));
    }
}

TEST(Gbk, DecodeFollowsTheFieldRules) {
    expectDecodes(gbk::decode, {
                                   {"stops at the first NUL", "41420043", u"AB"},
                                   {"empty when it starts with NUL", "00414243", u""},
                                   {"a NUL as trail byte belongs to its pair", "b000414200", u"?AB"},
                                   {"uses the whole field without NUL", "c2e9bdab41", u"麻将A"},
                                   {"a lead byte in the last position stays inside", "4142c2", u"AB?"},
                                   {"a lone lead byte", "c2", u"?"},
                                   {"0x80 leads a pair", "804141", u"?A"},
                                   {"0xFF leads a pair", "ff4141", u"?A"},
                                   {"a trail below 0x40 is not a code", "b0214141", u"?AA"},
                                   {"trail bytes in the ASCII range", "b041b061", u"癆癮"},
                               });
}

TEST(Gbk, DecodePairsTakesTwoBytesAtATime) {
    expectDecodes(gbk::decodePairs,
                  {
                      {"eight characters fill sixteen bytes", "c2e9bdabc5c6d7c0c2e9bdabc5c6d7c0", u"麻将牌桌麻将牌桌"},
                      {"ends at a pair starting with NUL", "c2e9bdab0041c5c6", u"麻将"},
                      {"a NUL trail does not end the field", "c200bdab", u"?将"},
                      {"a single-byte pair reads as two characters", "4142c2e9", u"AB麻"},
                      {"a single-byte lead with a NUL trail", "4100c2e9", u"A麻"},
                      {"a single-byte lead never takes a following lead", "41c2bdab", u"A?将"},
                      {"an odd last byte is not a pair", "c2e941", u"麻"},
                      {"empty field", "", u""},
                  });
}

TEST(Gbk, AnsiCodesAndDisplayWidths) {
    EXPECT_EQ(gbk::ansiCode(u'A'), 0x41);
    EXPECT_EQ(gbk::ansiCode(u'麻'), 0xC2E9);
    EXPECT_EQ(gbk::ansiCode(u'發'), 0xB06C);
    EXPECT_TRUE(gbk::isSingleByte(u'~'));
    EXPECT_FALSE(gbk::isSingleByte(u'玩'));
    EXPECT_EQ(gbk::displayWidth(u"[高手]玩家abc"_s), 2 + 4 + 4 + 3);
}

} // namespace
