// What the Qt sound device accepts as a WAV file, and its volume scale.
#include "platform/qt/qt_audio.h"

#include <QByteArray>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>

namespace {

QByteArray le16(quint16 v) {
    QByteArray b(2, 0);
    qToLittleEndian(v, b.data());
    return b;
}
QByteArray le32(quint32 v) {
    QByteArray b(4, 0);
    qToLittleEndian(v, b.data());
    return b;
}

QByteArray chunk(const char* id, const QByteArray& body) {
    QByteArray c = QByteArray(id, 4) + le32(static_cast<quint32>(body.size())) + body;
    if (body.size() & 1) c.append('\0');
    return c;
}

QByteArray fmtBody(quint16 format, quint16 channels, quint32 rate, quint16 bits) {
    const quint16 align = static_cast<quint16>(channels * bits / 8);
    return le16(format) + le16(channels) + le32(rate) + le32(rate * align) + le16(align) + le16(bits);
}

QByteArray wav(const QByteArray& chunks) {
    return "RIFF" + le32(static_cast<quint32>(4 + chunks.size())) + "WAVE" + chunks;
}

QByteArray pcm(quint16 format, quint16 channels, quint32 rate, quint16 bits) {
    return wav(chunk("fmt ", fmtBody(format, channels, rate, bits)) + chunk("data", QByteArray(16, '\x10')));
}

struct WavCase {
    const char* name;
    QByteArray bytes;
    bool playable;
};

void PrintTo(const WavCase& c, std::ostream* os) { *os << c.name; }

class PlayableWav : public ::testing::TestWithParam<WavCase> {};

TEST_P(PlayableWav, IsJudgedFromTheHeader) {
    EXPECT_EQ(platform::isPlayableWav(GetParam().bytes), GetParam().playable);
}

const QByteArray kExtensibleFloat = [] {
    // cbSize 22, valid bits, channel mask, then the sub-format whose first two bytes are the format.
    QByteArray body = fmtBody(0xFFFE, 2, 48000, 32) + le16(22) + le16(32) + le32(3) + le16(3) + QByteArray(14, 'x');
    return wav(chunk("fmt ", body) + chunk("data", QByteArray(8, 0)));
}();

INSTANTIATE_TEST_SUITE_P(
    Headers, PlayableWav,
    ::testing::Values(
        WavCase{"Mono8Bit", pcm(1, 1, 11025, 8), true}, WavCase{"Stereo16Bit", pcm(1, 2, 44100, 16), true},
        WavCase{"Float32", pcm(3, 1, 48000, 32), true}, WavCase{"ExtensibleFloat", kExtensibleFloat, true},
        WavCase{"ListChunkBeforeTheFormatOddLength",
                wav(chunk("LIST", QByteArray(5, 'i')) + chunk("fmt ", fmtBody(1, 1, 16000, 16)) +
                    chunk("data", QByteArray(4, 0))),
                true},
        WavCase{"TwentyFourBit", pcm(1, 1, 44100, 24), false}, WavCase{"Adpcm", pcm(2, 1, 22050, 4), false},
        WavCase{"ThreeChannels", pcm(1, 3, 22050, 16), false}, WavCase{"RateZero", pcm(1, 1, 0, 16), false},
        WavCase{"NoDataChunk", wav(chunk("fmt ", fmtBody(1, 1, 16000, 16))), false},
        WavCase{"DataBeforeFormat", wav(chunk("data", QByteArray(4, 0)) + chunk("fmt ", fmtBody(1, 1, 16000, 16))),
                false},
        WavCase{"ShortFormatChunk", wav(chunk("fmt ", QByteArray(10, 1)) + chunk("data", QByteArray(4, 0))), false},
        WavCase{"FormatChunkPastTheEnd", pcm(1, 1, 16000, 16).replace(16, 4, le32(0xFFFFFFF0)), false},
        WavCase{"NotRiff", pcm(1, 1, 16000, 16).replace(0, 4, "RIFX"), false},
        WavCase{"NotWave", pcm(1, 1, 16000, 16).replace(8, 4, "AVI "), false}, WavCase{"Empty", QByteArray(), false},
        WavCase{"TextFile", QByteArray("this is not a sound file at all"), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LinearVolume, AttenuationsInHundredthsOfADecibelBecomeAmplitudes) {
    EXPECT_DOUBLE_EQ(platform::linearVolume(0), 1.0);
    EXPECT_DOUBLE_EQ(platform::linearVolume(250), 1.0);
    EXPECT_NEAR(platform::linearVolume(-800), 0.3981, 1e-4);
    EXPECT_NEAR(platform::linearVolume(-2000), 0.1, 1e-12);
    EXPECT_NEAR(platform::linearVolume(-3000), 0.03162, 1e-5);
    EXPECT_DOUBLE_EQ(platform::linearVolume(-10000), 0.0);
    EXPECT_DOUBLE_EQ(platform::linearVolume(-20000), 0.0);
}

} // namespace
