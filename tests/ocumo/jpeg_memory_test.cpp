// The DIB rules and in-memory JPEG on TurboJPEG.
#include "ocumo/dib_section.h"
#include "ocumo/frame_sources.h"
#include "ocumo/jpeg_memory.h"

#include <turbojpeg.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

using OcumoShow::cDIBSection;

TEST(DibSection, RowsArePaddedToFourBytes) {
    const std::pair<int, int> cases[] = {{1, 4}, {2, 8}, {3, 12}, {4, 12}, {5, 16}, {160, 480}};
    for (auto [width, bytes] : cases) EXPECT_EQ(cDIBSection::bytesPerScanLine(width), bytes) << width;
    cDIBSection dib;
    ASSERT_TRUE(dib.Create(160, 120));
    EXPECT_EQ(dib.sizeBytes(), 57600u);
}

TEST(DibSection, RefusesSizesOutsideItsLimits) {
    cDIBSection dib;
    for (auto [w, h] : {std::pair{0, 1}, {1, 0}, {-3, 4}, {cDIBSection::kMaxSide + 1, 1}}) {
        EXPECT_FALSE(dib.Create(w, h)) << w << "x" << h;
        EXPECT_EQ(dib.DIBSectionBitsPtr(), nullptr);
    }
}

// A picture whose top half is red and bottom half blue, in any orientation.
QImage redOverBlue(int width, int height) {
    QImage picture(width, height, QImage::Format_RGB888);
    picture.fill(Qt::blue);
    for (int y = 0; y < height / 2; ++y)
        for (int x = 0; x < width; ++x) picture.setPixelColor(x, y, Qt::red);
    return picture;
}

bool near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
           std::abs(a.blue() - b.blue()) < 40;
}

// Encodes `dib` as the capture control does: a quarter of the picture's bytes, less two.
std::vector<std::uint8_t> encode(const cDIBSection& dib, long& length) {
    const long quarter = static_cast<long>(dib.BytesPerScanLine()) * dib.Height() / 4;
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(quarter + 1));
    length = quarter - 1;
    EXPECT_TRUE(OcumoShow::SaveJPGToPtr(dib, buffer.data(), length, 60));
    buffer.resize(static_cast<std::size_t>(length));
    return buffer;
}

TEST(InMemoryJpeg, RoundTripsUprightAtTheCaptureSizeAndInPortrait) {
    for (auto [width, height] : {std::pair{160, 120}, {120, 160}, {320, 240}, {161, 121}}) {
        cDIBSection source;
        source.CreateFromPicture(redOverBlue(width, height));
        ASSERT_EQ(source.Width(), width);
        long length = 0;
        const std::vector<std::uint8_t> jpeg = encode(source, length);
        if (width == 160) { EXPECT_LT(length, 14399 / 2) << "far below the buffer"; }
        cDIBSection decoded;
        std::vector<QString> messages;
        ASSERT_TRUE(
            OcumoShow::LoadJPGFromPtr(decoded, jpeg.data(), length, [&](const QString& m) { messages.push_back(m); }));
        EXPECT_TRUE(messages.empty());
        const QImage picture = decoded.GetPicture();
        ASSERT_EQ(picture.size(), QSize(width, height));
        EXPECT_TRUE(near(picture.pixelColor(width / 2, 0), Qt::red)) << "the first row is the top row";
        EXPECT_TRUE(near(picture.pixelColor(width / 2, height - 1), Qt::blue));
        EXPECT_EQ(OcumoShow::LoadJPGPicture(jpeg.data(), length, {}), picture) << "decoded straight into the picture";
    }
}

TEST(InMemoryJpeg, AGreyPictureDecodesIntoTheColourDib) {
    std::vector<std::uint8_t> grey(64 * 48, 200);
    tjhandle codec = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    ASSERT_EQ(tjCompress2(codec, grey.data(), 64, 64, 48, TJPF_GRAY, &jpeg, &size, TJSAMP_GRAY, 80, 0), 0);
    cDIBSection dib;
    EXPECT_TRUE(OcumoShow::LoadJPGFromPtr(dib, jpeg, static_cast<long>(size), {}));
    tjFree(jpeg);
    tjDestroy(codec);
    const QImage picture = dib.GetPicture();
    ASSERT_EQ(picture.size(), QSize(64, 48));
    EXPECT_TRUE(near(picture.pixelColor(10, 10), QColor(200, 200, 200)));
}

// Frames that are not good JPEG files: which message the decoder gives.
struct BadFrame {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool readFailure; // "Failed to read JPG" (header unreadable or too large)
};

std::vector<std::uint8_t> goodFrame() {
    cDIBSection dib;
    dib.CreateFromPicture(redOverBlue(160, 120));
    long length = 0;
    return encode(dib, length);
}

// A good frame whose header claims width x height.
std::vector<std::uint8_t> claiming(int width, int height) {
    std::vector<std::uint8_t> bytes = goodFrame();
    for (std::size_t i = 0; i + 8 < bytes.size(); ++i) {
        if (bytes[i] == 0xFF && (bytes[i + 1] == 0xC0 || bytes[i + 1] == 0xC2)) {
            bytes[i + 5] = static_cast<std::uint8_t>(height >> 8);
            bytes[i + 6] = static_cast<std::uint8_t>(height);
            bytes[i + 7] = static_cast<std::uint8_t>(width >> 8);
            bytes[i + 8] = static_cast<std::uint8_t>(width);
            break;
        }
    }
    return bytes;
}

TEST(InMemoryJpeg, BadFramesGiveTheirMessageOnceAndFalse) {
    const std::vector<std::uint8_t> good = goodFrame();
    const std::vector<BadFrame> cases = {
        {"garbage", std::vector<std::uint8_t>(300, 0x41), true},
        {"header only", std::vector<std::uint8_t>(good.begin(), good.begin() + 4), true},
        {"wider than the cap", claiming(OcumoShow::kMaxJpegSide + 1, 120), true},
        {"taller than the cap", claiming(160, 65535), true},
        {"cut short after the header", std::vector<std::uint8_t>(good.begin(), good.begin() + good.size() / 2), false},
    };
    for (const BadFrame& c : cases) {
        std::vector<QString> messages;
        cDIBSection dib;
        EXPECT_FALSE(OcumoShow::LoadJPGFromPtr(dib, c.bytes.data(), static_cast<long>(c.bytes.size()),
                                               [&](const QString& m) { messages.push_back(m); }))
            << c.name;
        // The picture decoded straight into its rows: the same picture, the same message.
        std::vector<QString> pictureMessages;
        EXPECT_EQ(OcumoShow::LoadJPGPicture(c.bytes.data(), static_cast<long>(c.bytes.size()),
                                            [&](const QString& m) { pictureMessages.push_back(m); }),
                  dib.GetPicture())
            << c.name;
        EXPECT_EQ(pictureMessages, messages) << c.name;
        if (c.readFailure) {
            EXPECT_EQ(messages, std::vector<QString>{QStringLiteral("Failed to read JPG")}) << c.name;
            EXPECT_EQ(dib.DIBSectionBitsPtr(), nullptr) << c.name << ": nothing allocated";
        } else {
            EXPECT_TRUE(messages.empty()) << c.name;
            EXPECT_EQ(dib.GetPicture().size(), QSize(160, 120)) << c.name << ": what was decoded stays";
        }
    }
}

TEST(InMemoryJpeg, ABufferTooSmallFailsAndKeepsTheCapacity) {
    cDIBSection dib;
    dib.CreateFromPicture(redOverBlue(160, 120));
    std::vector<std::uint8_t> buffer(100);
    long length = 100;
    EXPECT_FALSE(OcumoShow::SaveJPGToPtr(dib, buffer.data(), length, 60));
    EXPECT_EQ(length, 100);
    cDIBSection empty;
    EXPECT_FALSE(OcumoShow::SaveJPGToPtr(empty, buffer.data(), length, 60));
}

TEST(DibSection, StretchesAndDrawsRawFramesOfEitherRowOrder) {
    std::vector<std::uint8_t> bits;
    OcumoShow::TestPattern::draw(bits, 160, 120, 0);
    const auto format = OcumoShow::BitmapInfo::rgb24(160, 120, 480);
    const QImage upright = cDIBSection::pictureOfRaw(format, bits.data(), bits.size());
    ASSERT_EQ(upright.size(), QSize(160, 120));
    // The same rows stored top-down, described by a negative height.
    std::vector<std::uint8_t> flipped(bits.size());
    for (int y = 0; y < 120; ++y) std::copy_n(bits.begin() + y * 480, 480, flipped.begin() + (119 - y) * 480);
    auto topDown = format;
    topDown.setBiHeight(-120);
    EXPECT_EQ(cDIBSection::pictureOfRaw(topDown, flipped.data(), flipped.size()), upright);
    // Missing bytes stay black; an unknown format draws nothing.
    const QImage shortFrame = cDIBSection::pictureOfRaw(format, bits.data(), 480 * 60);
    EXPECT_EQ(shortFrame.pixelColor(5, 5), QColor(Qt::black));
    EXPECT_EQ(shortFrame.pixelColor(5, 100), upright.pixelColor(5, 100));
    auto compressed = format;
    compressed.setBiCompression(1);
    EXPECT_EQ(cDIBSection::pictureOfRaw(compressed, bits.data(), bits.size()).pixelColor(80, 60), QColor(Qt::black));
    cDIBSection dib;
    dib.CreateFromPicture(upright);
    EXPECT_EQ(dib.GetStretchPicture(320, 200).size(), QSize(320, 200));
}

// A camera's preview is drawn frame after frame into the same picture: nothing
// of an earlier frame stays, and a copy someone else holds is left alone.
TEST(DibSection, RawFramesDrawnIntoAPictureInUse) {
    std::vector<std::uint8_t> first, second;
    OcumoShow::TestPattern::draw(first, 160, 120, 0);
    OcumoShow::TestPattern::draw(second, 160, 120, 9);
    const auto format = OcumoShow::BitmapInfo::rgb24(160, 120, 480);
    QImage preview;
    cDIBSection::pictureOfRaw(format, first.data(), first.size(), preview);
    const QImage held = preview;
    const QImage firstPicture = preview.copy();
    cDIBSection::pictureOfRaw(format, second.data(), 480 * 60, preview); // the top half missing
    EXPECT_EQ(held, firstPicture) << "the held copy is not drawn over";
    EXPECT_EQ(preview, cDIBSection::pictureOfRaw(format, second.data(), 480 * 60));
    EXPECT_EQ(preview.pixelColor(5, 5), QColor(Qt::black)) << "nothing of the earlier frame";
    cDIBSection::pictureOfRaw(format, second.data(), second.size(), preview);
    EXPECT_EQ(preview, cDIBSection::pictureOfRaw(format, second.data(), second.size()));
    auto none = format;
    none.setBiWidth(0);
    cDIBSection::pictureOfRaw(none, second.data(), second.size(), preview);
    EXPECT_TRUE(preview.isNull());
}

} // namespace
