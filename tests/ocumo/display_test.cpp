// The display control with frames of the capture control, raw DIB bits and garbage.
#include "ocumo/dib_section.h"
#include "ocumo/display.h"
#include "ocumo/frame_sources.h"
#include "ocumo/jpeg_memory.h"
#include "platform/video_library.h"
#include "test_host.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

using OcumoShow::ByteArray;

// A frame as the capture control raises it: a JPEG of the test pattern and one zero.
ByteArray patternJpeg(int frameNumber = 0) {
    std::vector<std::uint8_t> bits;
    OcumoShow::TestPattern::draw(bits, 160, 120, frameNumber);
    OcumoShow::cDIBSection dib;
    dib.Create(160, 120);
    std::copy(bits.begin(), bits.end(), dib.DIBSectionBitsPtr());
    std::vector<std::uint8_t> buffer(14400);
    long length = 14399;
    EXPECT_TRUE(OcumoShow::SaveJPGToPtr(dib, buffer.data(), length, 60));
    return OcumoShow::withTrailingZero(reinterpret_cast<const char*>(buffer.data()), static_cast<int>(length));
}

class DisplayControl : public testing::Test {
protected:
    void SetUp() override {
        display = library.create<OcumoShow::vshow>(host);
        ASSERT_TRUE(display);
        display->setExtent(3000, 2400); // 200 x 160 pixels
    }
    ocumo_test::ScopedSettings settings;
    platform::VideoLibrary library{QStringLiteral(ORVANE_OCUMO_LIBRARY)};
    ocumo_test::TestHost host;
    std::unique_ptr<OcumoShow::vshow> display;
};

TEST_F(DisplayControl, ShowsAJpegFrameAtItsSizeOrStretched) {
    EXPECT_TRUE(display->labelVisible());
    display->setUserJPG(true);
    display->Frame(patternJpeg());
    EXPECT_FALSE(display->labelVisible());
    EXPECT_EQ(display->picture().size(), QSize(160, 120));
    display->setAutoResize(true);
    display->Frame(patternJpeg(1));
    EXPECT_EQ(display->picture().size(), QSize(200, 160));
    EXPECT_TRUE(host.notices.empty());
}

TEST_F(DisplayControl, AnUndecodableFrameGivesANoticeAndAnEmptyPicture) {
    display->setUserJPG(true);
    display->Frame(patternJpeg());
    for (int i = 0; i < 2; ++i) display->Frame(ByteArray("not a picture at all", 21));
    EXPECT_EQ(host.notices,
              (std::vector<QString>{QStringLiteral("Failed to read JPG"), QStringLiteral("Failed to read JPG")}));
    EXPECT_TRUE(host.boxes.empty()) << "remote data never raises a modal box";
    EXPECT_TRUE(display->picture().isNull());
}

TEST_F(DisplayControl, TheFirstFrameHidesTheLabelEvenWhenItFails) {
    display->setUserJPG(true);
    display->Frame(ByteArray("\xff\xd8", 3));
    EXPECT_FALSE(display->labelVisible());
    display->Clear();
    EXPECT_FALSE(display->labelVisible()) << "the label never comes back";
}

TEST_F(DisplayControl, AFrameWithoutElementsFailsWithError9AndKeepsThePicture) {
    display->setUserJPG(true);
    display->Frame(patternJpeg());
    const QImage before = display->picture();
    try {
        display->Frame(ByteArray());
        ADD_FAILURE() << "no error";
    } catch (const OcumoShow::CallFailed& failed) { EXPECT_EQ(failed.number(), 9); }
    EXPECT_EQ(display->picture(), before);
}

TEST_F(DisplayControl, RawFramesFollowTheFormatGiven) {
    std::vector<std::uint8_t> bits;
    OcumoShow::TestPattern::draw(bits, 160, 120, 3);
    const ByteArray raw =
        OcumoShow::withTrailingZero(reinterpret_cast<const char*>(bits.data()), static_cast<int>(bits.size()));
    display->Frame(raw);
    EXPECT_TRUE(display->picture().isNull()) << "no format yet";

    const ByteArray format = OcumoShow::BitmapInfo::rgb24(160, 120, 480).toArray(); // 45 elements
    display->StartDecompress(format);
    display->setAutoResize(true); // raw frames are never stretched
    display->Frame(raw);
    EXPECT_EQ(display->picture().size(), QSize(160, 120));

    // A shorter array changes only its own bytes: the width's low byte to 80.
    display->StartDecompress(OcumoShow::withTrailingZero("\x28\0\0\0\x50", 5));
    display->Frame(raw);
    EXPECT_EQ(display->picture().size(), QSize(80, 120));
}

TEST_F(DisplayControl, ClearThenFrameAndSaveImageWritesNothing) {
    display->setUserJPG(true);
    display->Frame(patternJpeg());
    display->Clear();
    EXPECT_TRUE(display->picture().isNull());
    display->Frame(patternJpeg(2));
    EXPECT_FALSE(display->picture().isNull());
    const QString file = QDir::tempPath() + QStringLiteral("/ocumo-save-image-test.bmp");
    display->SaveImage(file);
    EXPECT_FALSE(QFile::exists(file));
}

} // namespace
