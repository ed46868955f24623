// One video frame through the library's controls beside raw TurboJPEG on the
// same frame: capture (test pattern) to JPEG bytes, and JPEG bytes to the
// displayed picture, at 160 x 120 and 320 x 240.
#include "ocumo/capture.h"
#include "ocumo/display.h"
#include "ocumo/frame_sources.h"

#include <turbojpeg.h>

#include <benchmark/benchmark.h>

#include <vector>

extern "C" OcumoShow::Control* OcumoShow_CreateControl(const char* progId, int interfaceVersion, OcumoShow::Host* host);

namespace {

// A camera that keeps its own size and hands over the frame it is told to.
class BenchCamera final : public OcumoShow::FrameSource {
public:
    BenchCamera(int width, int height) : m_width(width), m_height(height) {}
    bool connect() override { return m_connected = true; }
    void disconnect() override { m_connected = false; }
    bool connected() const override { return m_connected; }
    void requestSize(int, int) override {}
    int width() const override { return m_width; }
    int height() const override { return m_height; }
    void startPreview(int) override {}
    void stopPreview() override {}
    void deliver(const std::vector<std::uint8_t>& bits) { Frame(bits.data(), static_cast<int>(bits.size())); }

private:
    int m_width, m_height;
    bool m_connected = false;
};

// Time moves a second per call, so the rate gate lets every frame through.
class BenchHost final : public OcumoShow::Host {
public:
    std::int64_t milliseconds() override { return m_now += 1000; }
    std::unique_ptr<OcumoShow::HostTimer> createTimer() override { return nullptr; }
    void messageBox(const QString&, int) override {}
    void notice(const QString&) override {}
    std::unique_ptr<OcumoShow::FrameSource> openCamera(int) override { return std::move(camera); }
    std::unique_ptr<BenchCamera> camera;

private:
    std::int64_t m_now = 0;
};

template <typename T> std::unique_ptr<T> make(BenchHost& host) {
    return std::unique_ptr<T>(
        static_cast<T*>(OcumoShow_CreateControl(T::kProgId, OcumoShow::kInterfaceVersion, &host)));
}

std::vector<std::uint8_t> patternFrame(int width, int height) {
    std::vector<std::uint8_t> bits;
    OcumoShow::TestPattern::draw(bits, width, height, 7);
    return bits;
}

int strideOf(int width) { return (3 * width + 3) & ~3; }

void CaptureToJpeg_Controls(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    BenchHost host;
    host.camera = std::make_unique<BenchCamera>(width, height);
    BenchCamera* camera = host.camera.get();
    const auto capture = make<OcumoShow::ocumo>(host);
    capture->setExtent(width * 15, height * 15);
    capture->Init();
    capture->setUseJPG(true);
    capture->StartCapture();
    std::size_t bytes = 0;
    capture->Frame = [&](OcumoShow::ByteArray& data) { bytes = static_cast<std::size_t>(data.size()); };
    const std::vector<std::uint8_t> frame = patternFrame(width, height);
    for (auto _ : state) camera->deliver(frame);
    state.counters["jpeg_bytes"] = static_cast<double>(bytes);
}

void CaptureToJpeg_RawTurboJpeg(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    const std::vector<std::uint8_t> frame = patternFrame(width, height);
    tjhandle codec = tjInitCompress();
    std::vector<unsigned char> out(tjBufSize(width, height, TJSAMP_420));
    for (auto _ : state) {
        unsigned char* buffer = out.data();
        unsigned long size = out.size();
        tjCompress2(codec, frame.data(), width, strideOf(width), height, TJPF_BGR, &buffer, &size, TJSAMP_420, 60,
                    TJFLAG_BOTTOMUP | TJFLAG_NOREALLOC);
        benchmark::DoNotOptimize(size);
    }
    tjDestroy(codec);
}

// The frame the capture control raises for `width` x `height`.
OcumoShow::ByteArray capturedJpeg(int width, int height) {
    BenchHost host;
    host.camera = std::make_unique<BenchCamera>(width, height);
    BenchCamera* camera = host.camera.get();
    const auto capture = make<OcumoShow::ocumo>(host);
    capture->Init();
    capture->setUseJPG(true);
    capture->StartCapture();
    OcumoShow::ByteArray jpeg;
    capture->Frame = [&](OcumoShow::ByteArray& data) { jpeg = data; };
    camera->deliver(patternFrame(width, height));
    return jpeg;
}

void JpegToPicture_Controls(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    const OcumoShow::ByteArray jpeg = capturedJpeg(width, height);
    BenchHost host;
    const auto display = make<OcumoShow::vshow>(host);
    display->setUserJPG(true);
    for (auto _ : state) {
        display->Frame(jpeg);
        benchmark::DoNotOptimize(display->picture().constBits());
    }
}

void JpegToPicture_RawTurboJpeg(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    const OcumoShow::ByteArray jpeg = capturedJpeg(width, height);
    tjhandle codec = tjInitDecompress();
    std::vector<unsigned char> out(static_cast<std::size_t>(strideOf(width)) * height);
    const auto* bytes = reinterpret_cast<const unsigned char*>(jpeg.constData());
    for (auto _ : state) {
        tjDecompress2(codec, bytes, static_cast<unsigned long>(jpeg.size() - 1), out.data(), width, strideOf(width),
                      height, TJPF_BGR, TJFLAG_BOTTOMUP);
        benchmark::DoNotOptimize(out.data());
    }
    tjDestroy(codec);
}

void sizes(benchmark::internal::Benchmark* b) { b->Args({160, 120})->Args({320, 240}); }

BENCHMARK(CaptureToJpeg_Controls)->Apply(sizes);
BENCHMARK(CaptureToJpeg_RawTurboJpeg)->Apply(sizes);
BENCHMARK(JpegToPicture_Controls)->Apply(sizes);
BENCHMARK(JpegToPicture_RawTurboJpeg)->Apply(sizes);

} // namespace
