// The capture control with the moving test pattern on virtual time.
#include "ocumo/capture.h"
#include "ocumo/frame_sources.h"
#include "ocumo/jpeg_memory.h"
#include "platform/video_library.h"
#include "test_host.h"

#include <gtest/gtest.h>

namespace {

using OcumoShow::ByteArray;
using OcumoShow::upperBound;

// A camera that is there but will not connect (another program holds it), or
// one that counts its connections while giving the pattern.
class RecordingCamera final : public OcumoShow::FrameSource {
public:
    RecordingCamera(OcumoShow::Host& host, bool busy, int& connects)
        : m_pattern(host), m_busy(busy), m_connects(connects) {
        m_pattern.Frame = [this](const std::uint8_t* bits, int n) {
            if (Frame) Frame(bits, n);
        };
    }
    bool connect() override {
        ++m_connects;
        return !m_busy && m_pattern.connect();
    }
    void disconnect() override { m_pattern.disconnect(); }
    bool connected() const override { return m_pattern.connected(); }
    void requestSize(int w, int h) override { m_pattern.requestSize(w, h); }
    int width() const override { return m_pattern.width(); }
    int height() const override { return m_pattern.height(); }
    void startPreview(int ms) override { m_pattern.startPreview(ms); }
    void stopPreview() override { m_pattern.stopPreview(); }

private:
    OcumoShow::TestPattern m_pattern;
    bool m_busy;
    int& m_connects;
};

class CaptureControl : public testing::Test {
protected:
    void SetUp() override {
        host.camera = [this] { return std::make_unique<RecordingCamera>(host, busy, connects); };
        capture = library.create<OcumoShow::ocumo>(host);
        ASSERT_TRUE(capture);
        capture->Frame = [this](ByteArray& data) { frames.push_back({host.now, data}); };
    }

    struct Raised {
        std::int64_t at;
        ByteArray data;
    };

    ocumo_test::ScopedSettings settings;
    platform::VideoLibrary library{QStringLiteral(ORVANE_OCUMO_LIBRARY)};
    ocumo_test::TestHost host;
    bool busy = false;
    int connects = 0;
    std::unique_ptr<OcumoShow::ocumo> capture;
    std::vector<Raised> frames;
};

TEST_F(CaptureControl, StartsOnlyWithAWindowAndTakesTheVideoSize) {
    EXPECT_FALSE(capture->BitmapFormat().has_value());
    EXPECT_EQ(capture->StartCapture(), 1);
    EXPECT_EQ(connects, 0);
    EXPECT_EQ(capture->Init(), 0);
    EXPECT_EQ(capture->BitmapFormat(), ByteArray(45, '\0'));
    EXPECT_TRUE(capture->labelVisible());
    EXPECT_EQ(capture->StartCapture(), 0);
    EXPECT_FALSE(capture->labelVisible());
    EXPECT_EQ(capture->Width(), 160 * 15);
    EXPECT_EQ(capture->Height(), 120 * 15);

    host.advance(70);
    ASSERT_EQ(frames.size(), 1u);
    const ByteArray format = *capture->BitmapFormat();
    OcumoShow::BitmapInfo info;
    info.copyFrom(format.constData(), 44);
    EXPECT_EQ(upperBound(format), 44);
    EXPECT_EQ(info, OcumoShow::BitmapInfo::rgb24(160, 120, 480));
    EXPECT_EQ(capture->picture().size(), QSize(160, 120)) << "the preview shows in the window";

    capture->zoom(2);
    EXPECT_EQ(capture->Width(), 320 * 15);
    capture->Destroy();
    EXPECT_FALSE(capture->BitmapFormat().has_value());
    EXPECT_TRUE(capture->picture().isNull());
}

TEST_F(CaptureControl, ACameraInUseOrMissingGivesOneAndKeepsTheLabel) {
    busy = true;
    capture->Init();
    EXPECT_EQ(capture->StartCapture(), 1);
    EXPECT_TRUE(capture->labelVisible());
    host.advance(1000);
    EXPECT_TRUE(frames.empty());

    // No camera at all: the library's own choice, a device that does not exist.
    qputenv(OcumoShow::kCameraVariable, "/nonexistent/video9");
    host.camera = nullptr;
    const auto other = library.create<OcumoShow::ocumo>(host);
    other->Init();
    EXPECT_EQ(other->StartCapture(), 1);
    EXPECT_TRUE(other->labelVisible());
    qunsetenv(OcumoShow::kCameraVariable);
}

TEST_F(CaptureControl, TheRateGateLetsThroughRateFramesASecond) {
    struct Case {
        short rate;
        std::size_t frames; // in 10 s of preview every 66 ms
    };
    for (const Case c : {Case{2, 20}, Case{8, 76}, Case{0, 0}}) {
        frames.clear();
        capture->setRate(c.rate);
        capture->Init();
        ASSERT_EQ(capture->StartCapture(), 0);
        host.advance(1000); // the gate starts from a frame let through
        frames.clear();
        host.advance(10000);
        capture->StopCapture();
        EXPECT_NEAR(static_cast<double>(frames.size()), static_cast<double>(c.frames), 2) << "rate " << c.rate;
        for (std::size_t i = 1; i < frames.size(); ++i)
            EXPECT_GE(frames[i].at - frames[i - 1].at, 1000 / c.rate) << "rate " << c.rate;
    }
    EXPECT_EQ(capture->rate(), 0);
}

TEST_F(CaptureControl, AClockThatWentBackLetsTheNextFrameThrough) {
    capture->setRate(1);
    capture->Init();
    capture->StartCapture();
    host.advance(70);
    ASSERT_EQ(frames.size(), 1u);
    host.now -= 60'000;
    host.advance(70);
    EXPECT_EQ(frames.size(), 2u);
}

TEST_F(CaptureControl, JpegFramesCarryTheFileAndOneZero) {
    capture->setUseJPG(true);
    capture->Init();
    capture->StartCapture();
    host.advance(70);
    ASSERT_EQ(frames.size(), 1u);
    const ByteArray& jpeg = frames[0].data;
    EXPECT_EQ(jpeg.back(), '\0');
    EXPECT_LT(upperBound(jpeg), 14399);
    OcumoShow::cDIBSection dib;
    ASSERT_TRUE(
        OcumoShow::LoadJPGFromPtr(dib, reinterpret_cast<const std::uint8_t*>(jpeg.constData()), upperBound(jpeg), {}));
    EXPECT_EQ(dib.GetPicture().size(), QSize(160, 120));
}

TEST_F(CaptureControl, TheSameFrameCheckCountsBytesThatMovedMoreThanFifty) {
    capture->setUseCheckSame(true);
    ByteArray format = OcumoShow::BitmapInfo::rgb24(160, 120, 480).toArray();
    ByteArray reference(57601, '\x80');
    capture->CallNewFrame(reference, format);
    ASSERT_EQ(frames.size(), 1u) << "the first frame is always new";

    // `count` bytes from `from` on, every seventh, moved by `by` (down for a negative `by`).
    const auto changed = [](int count, int by, int from = 0) {
        ByteArray frame(57601, '\x80');
        for (int i = 0; i < count; ++i) frame[from + i * 7] = static_cast<char>(0x80 + by);
        return frame;
    };
    struct Case {
        int count, by, from;
        bool raised;
    };
    for (const Case c : {Case{100, 51, 0, false}, Case{101, 50, 0, false}, Case{101, -50, 0, false},
                         Case{100, -51, 57600 - 700, false}, Case{101, -51, 57600 - 707, true}}) {
        const std::size_t before = frames.size();
        ByteArray frame = changed(c.count, c.by, c.from);
        capture->CallFrame(frame);
        EXPECT_EQ(frames.size() - before, c.raised ? 1u : 0u) << c.count << " bytes by " << c.by << " from " << c.from;
    }
    // The frame let through became the reference: the same bytes again are the same frame.
    ByteArray again = changed(101, -51, 57600 - 707);
    capture->CallFrame(again);
    EXPECT_EQ(frames.size(), 2u);
}

// Whatever a frame's layout, the JPEG raised is the one of the frame drawn into
// a DIB at the last format's size and encoded at quality 60 into a quarter of
// the picture's bytes.
TEST_F(CaptureControl, JpegFramesAreTheEncodingOfTheFrameDrawnIntoADib) {
    struct Case {
        const char* name;
        int width, height, bitCount;
        bool topDown;
        int cutBytes;     // bytes missing from the end of the frame
        char paddingByte; // what the frame holds in its rows' padding
    };
    const Case cases[] = {
        {"whole 24-bit frame", 160, 120, 24, false, 0, 0},
        {"rows stored top-down", 160, 120, 24, true, 0, 0},
        {"padding that is not zero", 161, 121, 24, false, 0, '\x7f'},
        {"a frame cut short", 160, 120, 24, false, 480 * 50, 0},
        {"32-bit pixels", 160, 120, 32, false, 0, 0},
    };
    capture->setUseJPG(true);
    for (const Case& c : cases) {
        const int stride = (c.width * c.bitCount + 31) / 32 * 4;
        std::vector<std::uint8_t> pattern;
        OcumoShow::TestPattern::draw(pattern, c.width, c.height, 5);
        const int patternStride = OcumoShow::cDIBSection::bytesPerScanLine(c.width);
        std::vector<char> bits(static_cast<std::size_t>(stride) * c.height, c.paddingByte);
        for (int row = 0; row < c.height; ++row) {
            const int from = (c.topDown ? c.height - 1 - row : row) * patternStride;
            for (int x = 0; x < c.width; ++x)
                for (int k = 0; k < 3; ++k)
                    bits[row * stride + x * c.bitCount / 8 + k] = static_cast<char>(pattern[from + 3 * x + k]);
        }
        bits.resize(bits.size() - c.cutBytes);
        OcumoShow::BitmapInfo info = OcumoShow::BitmapInfo::rgb24(c.width, c.height, stride);
        info.setBiBitCount(c.bitCount);
        if (c.topDown) info.setBiHeight(-c.height);

        OcumoShow::cDIBSection dib;
        ASSERT_TRUE(dib.Create(c.width, c.height));
        dib.drawRaw(info, reinterpret_cast<const std::uint8_t*>(bits.data()), bits.size());
        const long quarter = static_cast<long>(dib.BytesPerScanLine()) * c.height / 4;
        std::vector<std::uint8_t> buffer(static_cast<std::size_t>(quarter + 1));
        long length = quarter - 1;
        ASSERT_TRUE(OcumoShow::SaveJPGToPtr(dib, buffer.data(), length, 60)) << c.name;
        const ByteArray expected =
            OcumoShow::withTrailingZero(reinterpret_cast<const char*>(buffer.data()), static_cast<int>(length));

        frames.clear();
        ByteArray frame = OcumoShow::withTrailingZero(bits.data(), static_cast<int>(bits.size()));
        ByteArray format = info.toArray();
        capture->CallNewFrame(frame, format);
        ASSERT_EQ(frames.size(), 1u) << c.name;
        EXPECT_EQ(frames[0].data, expected) << c.name;
    }
}

TEST_F(CaptureControl, PropertiesAsTheyAreWritten) {
    capture->Init();
    capture->StartCapture();
    EXPECT_EQ(connects, 1);
    capture->setAutoResize(false);
    EXPECT_EQ(connects, 1) << "the same value does nothing";
    capture->setAutoResize(true);
    EXPECT_EQ(connects, 2) << "a change restarts capture";
    capture->setZoomFactor(32767);
    EXPECT_EQ(capture->ZoomFactor(), 32767);
    try {
        capture->setZoomFactor(32768);
        ADD_FAILURE() << "no overflow";
    } catch (const OcumoShow::CallFailed& failed) { EXPECT_EQ(failed.number(), 6); }
    EXPECT_EQ(capture->ZoomFactor(), 32767);
    capture->setWidth(3000);
    EXPECT_EQ(capture->Width(), 3000);
    ByteArray empty;
    capture->setUseJPG(true);
    EXPECT_THROW(capture->CallFrame(empty), OcumoShow::CallFailed);
}

} // namespace
