// The capture control: a camera's preview in the control and its frames passed
// through the rate gate and the same-frame check, compressed to JPEG and raised.
#include "ocumo/capture.h"
#include "ocumo/control_classes.h"
#include "ocumo/frame_sources.h"
#include "ocumo/jpeg_memory.h"
#include "ocumo/settings.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace OcumoShow {
namespace {

class CaptureControl;

// The capture module's state. Like every module of the library it has one copy
// per thread: all capture controls of a thread share the rate gate, the rate
// and the receiver of frames (the control created last). It starts afresh when
// the thread's last capture control goes.
struct CaptureModule {
    CaptureControl* CurrentCap = nullptr;
    double LastFrameTime = 0; // seconds on the host's monotonic clock
    short CaptureRate = 8;
    int liveControls = 0;
};
thread_local CaptureModule t_module;

constexpr int kPreviewMs = 66;
constexpr int kJpegQuality = 60;
constexpr int kTwipsPerPixel = 15;

// withTrailingZero without first filling the array with zeros that the copy
// overwrites at once (a frame's worth of memory on every frame).
ByteArray copyWithTrailingZero(const char* data, int n) {
    if (n < 0) return withTrailingZero(data, n);
    ByteArray a(n + 1, Qt::Uninitialized);
    if (n > 0) std::copy(data, data + n, a.data());
    a[n] = '\0';
    return a;
}

class CaptureControl final : public ocumo {
public:
    explicit CaptureControl(Host& host) : m_host(host), m_backColor(initialBackColor()) {
        ++t_module.liveControls;
        t_module.CaptureRate = 8;
        t_module.CurrentCap = this;
    }

    ~CaptureControl() override {
        closeDriver();
        if (t_module.CurrentCap == this) t_module.CurrentCap = nullptr;
        if (--t_module.liveControls == 0) t_module = CaptureModule{};
    }

    const char* progId() const override { return kProgId; }
    std::uint32_t backColor() const override { return m_backColor; }
    QImage picture() const override { return m_window ? m_preview : QImage(); }
    bool labelVisible() const override { return m_labelVisible; }
    QString labelCaption() const override { return QStringLiteral("摄像头未连接"); }

    void CallDlg() override {} // no device has a format dialog here

    short Init() override {
        // A second Init replaces the capture window; the old one lets its camera go.
        closeDriver();
        m_window = true;
        m_preview = QImage();
        sizeWindowToControl();
        return 0;
    }

    void Destroy() override {
        if (!m_window) return;
        closeDriver();
        m_window = false;
        m_preview = QImage();
        m_host.viewChanged();
    }

    short StartCapture() override {
        if (!m_window) return 1;
        if (!m_source) {
            std::unique_ptr<FrameSource> camera = m_host.openCamera(0);
            if (!camera) camera = openDefaultCamera(m_host, 0);
            m_source = std::make_unique<WireSizedSource>(std::move(camera));
        }
        if (!m_source->connect()) return 1;
        m_labelVisible = false;
        // 160 x 120 at 24 bits; a device that refuses keeps its own size, scaled
        // down to fit 160 x 120 when larger, which the format of every frame then gives.
        m_source->requestSize(WireSizedSource::kWireWidth, WireSizedSource::kWireHeight);
        // The capture parameters carry only the rate, which the gate already shares.
        m_previewScale = m_autoResize;
        m_source->startPreview(kPreviewMs);
        ReSize();
        m_source->Frame = [this](const std::uint8_t* bits, int bytesUsed) { onDriverFrame(bits, bytesUsed); };
        m_host.viewChanged();
        return 0;
    }

    void StopCapture() override {
        if (m_source) m_source->disconnect();
    }

    void ReSize() override {
        if (!m_window) return;
        if (!m_autoResize && driverConnected())
            setExtent(m_source->width() * double(kTwipsPerPixel), m_source->height() * double(kTwipsPerPixel));
        sizeWindowToControl();
        m_host.viewChanged();
    }

    void zoom(float beishu) override {
        if (!m_window || !driverConnected()) return;
        m_windowWidth = static_cast<int>(std::nearbyint(beishu * m_source->width()));
        m_windowHeight = static_cast<int>(std::nearbyint(beishu * m_source->height()));
        setExtent(double(beishu) * m_source->width() * kTwipsPerPixel,
                  double(beishu) * m_source->height() * kTwipsPerPixel);
        m_host.viewChanged();
    }

    std::int32_t Width() const override { return roundTwips(extentWidth()); }
    void setWidth(std::int32_t twips) override {
        setExtent(twips, extentHeight());
        m_host.viewChanged();
    }
    std::int32_t Height() const override { return roundTwips(extentHeight()); }
    void setHeight(std::int32_t twips) override {
        setExtent(extentWidth(), twips);
        m_host.viewChanged();
    }

    short rate() const override { return t_module.CaptureRate; }
    void setRate(short framesPerSecond) override { t_module.CaptureRate = framesPerSecond; }

    bool AutoResize() const override { return m_autoResize; }
    void setAutoResize(bool on) override {
        if (on == m_autoResize) return;
        m_autoResize = on;
        StopCapture();
        StartCapture();
    }

    std::int32_t ZoomFactor() const override { return m_zoomFactor; }
    void setZoomFactor(std::int32_t factor) override {
        if (factor < std::numeric_limits<short>::min() || factor > std::numeric_limits<short>::max())
            throw CallFailed(6);
        m_zoomFactor = static_cast<short>(factor);
    }

    bool useJPG() const override { return m_useJPG; }
    void setUseJPG(bool on) override { m_useJPG = on; }
    bool useCheckSame() const override { return m_useCheckSame; }
    void setUseCheckSame(bool on) override { m_useCheckSame = on; }

    std::optional<ByteArray> BitmapFormat() const override {
        if (!m_window) return std::nullopt;
        return m_lastFormat.toArray();
    }

    void CallFrame(ByteArray& VideoData) override {
        if (m_useCheckSame && isSameFrame(VideoData)) return;
        if (!m_useJPG) {
            if (Frame) Frame(VideoData);
            return;
        }
        std::optional<ByteArray> jpeg = compress(VideoData);
        // A frame the encoder could not compress is not raised.
        if (jpeg && Frame) Frame(*jpeg);
    }

    void CallNewFrame(ByteArray& VideoData, ByteArray& VideoBMIData) override {
        m_lastFormat.copyFrom(VideoBMIData.constData(), upperBound(VideoBMIData));
        CallFrame(VideoData);
    }

private:
    bool driverConnected() const { return m_source && m_source->connected(); }

    void closeDriver() {
        if (m_source) m_source->disconnect();
        m_source.reset();
    }

    void sizeWindowToControl() {
        m_windowWidth = roundTwips(extentWidth()) / kTwipsPerPixel;
        m_windowHeight = roundTwips(extentHeight()) / kTwipsPerPixel;
    }

    static std::int32_t roundTwips(double twips) { return static_cast<std::int32_t>(std::nearbyint(twips)); }

    // Every preview frame of the device: it is shown in the capture window, and
    // the frames the rate gate lets through go to the thread's current control.
    void onDriverFrame(const std::uint8_t* bits, int bytesUsed) {
        const int width = m_source->width(), height = m_source->height();
        const BitmapInfo format = BitmapInfo::rgb24(width, height, cDIBSection::bytesPerScanLine(width));
        showPreview(format, bits, bytesUsed);
        if (SkipFrameByRate()) return;
        ByteArray frame = copyWithTrailingZero(reinterpret_cast<const char*>(bits), bytesUsed);
        ByteArray formatArray = format.toArray();
        // Whatever a frame's handling meets stays with that frame.
        try {
            if (t_module.CurrentCap) t_module.CurrentCap->CallNewFrame(frame, formatArray);
        } catch (...) {}
    }

    void showPreview(const BitmapInfo& format, const std::uint8_t* bits, int bytesUsed) {
        const auto size = static_cast<std::size_t>(std::max(bytesUsed, 0));
        const bool scaled = m_previewScale && m_windowWidth > 0 && m_windowHeight > 0;
        if (!scaled && format.biWidth() <= m_windowWidth && format.rows() <= m_windowHeight) {
            // The whole frame fits the window: drawn straight into the preview.
            cDIBSection::pictureOfRaw(format, bits, size, m_preview);
        } else {
            const QImage picture = cDIBSection::pictureOfRaw(format, bits, size);
            m_preview = scaled ? picture.scaled(m_windowWidth, m_windowHeight)
                               : picture.copy(0, 0, std::min(picture.width(), m_windowWidth),
                                              std::min(picture.height(), m_windowHeight));
        }
        m_host.viewChanged();
    }

    // The rate gate: a frame passes once 1/CaptureRate seconds have gone since
    // the last one let through (never with a rate of 0), or when the clock went back.
    bool SkipFrameByRate() {
        const double t = static_cast<double>(m_host.milliseconds()) / 1000.0;
        if ((t - t_module.LastFrameTime) * t_module.CaptureRate >= 1 || t < t_module.LastFrameTime) {
            t_module.LastFrameTime = t;
            return false;
        }
        return true;
    }

    // The same-frame check: more than 100 bytes that differ from the reference
    // frame by more than 50 make a new picture, which becomes the reference.
    bool isSameFrame(const ByteArray& a) {
        const int u = upperBound(a);
        bool different = true;
        int limit = 0;
        if (m_referenceBound > 0) {
            // Never past the reference's own bytes, whichever frame set its bound.
            limit = std::min({u, m_referenceBound, upperBound(m_reference)});
            // Counted a block at a time, stopping after the block in which the
            // count passed 100: the count only grows, so the answer is the same.
            constexpr int kBlock = 512;
            int count = 0;
            const auto* p = reinterpret_cast<const std::uint8_t*>(a.constData());
            const auto* r = reinterpret_cast<const std::uint8_t*>(m_reference.constData());
            for (int start = 0; start < limit && count <= 100; start += kBlock) {
                const int end = std::min(limit, start + kBlock);
                for (int i = start; i < end; ++i) count += (p[i] + 50 < r[i]) | (p[i] > r[i] + 50);
            }
            different = count > 100;
        }
        if (!different) return true;
        m_referenceBound = u;
        if (limit == 0) limit = u;
        m_reference = copyWithTrailingZero(a.constData(), std::max(limit, 0));
        return false;
    }

    // The raw frame drawn at the last format's size and encoded into a buffer of
    // a quarter of the picture's bytes.
    std::optional<ByteArray> compress(const ByteArray& frame) const {
        if (frame.isEmpty()) throw CallFailed(9);
        const std::int32_t width = m_lastFormat.biWidth(), height = m_lastFormat.rows();
        if (width < 1 || height < 1 || width > cDIBSection::kMaxSide || height > cDIBSection::kMaxSide)
            return std::nullopt; // no DIB of that size
        const auto* bits = reinterpret_cast<const std::uint8_t*>(frame.constData());
        const auto size = static_cast<std::size_t>(upperBound(frame));
        const std::int32_t stride = cDIBSection::bytesPerScanLine(width);
        const long quarter = static_cast<long>(stride) * height / 4;
        const std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[static_cast<std::size_t>(quarter + 1)]);
        long length = quarter - 1;
        bool saved = false;
        if (m_lastFormat.biCompression() == BitmapInfo::kRgb && m_lastFormat.biBitCount() == 24 &&
            size >= static_cast<std::size_t>(stride) * static_cast<std::size_t>(height)) {
            // A whole frame of 24-bit rows is already what the DIB would hold
            // (drawing it in would copy the rows unchanged): encoded from the frame.
            saved = SaveJPGRowsToPtr(bits, width, height, stride, m_lastFormat.biHeight() > 0, buffer.get(), length,
                                     kJpegQuality);
        } else {
            cDIBSection dib;
            if (!dib.Create(width, height)) return std::nullopt;
            dib.drawRaw(m_lastFormat, bits, size);
            saved = SaveJPGToPtr(dib, buffer.get(), length, kJpegQuality);
        }
        if (!saved) return std::nullopt;
        return copyWithTrailingZero(reinterpret_cast<const char*>(buffer.get()), static_cast<int>(length));
    }

    Host& m_host;
    std::uint32_t m_backColor;
    bool m_window = false;
    int m_windowWidth = 0;
    int m_windowHeight = 0;
    std::unique_ptr<FrameSource> m_source;
    bool m_previewScale = false;
    QImage m_preview;
    short m_zoomFactor = 1;
    bool m_autoResize = false;
    bool m_useJPG = false;
    bool m_useCheckSame = false;
    bool m_labelVisible = true;
    BitmapInfo m_lastFormat;
    ByteArray m_reference;
    int m_referenceBound = 0;
};

} // namespace

Control* createCaptureControl(Host& host) { return new CaptureControl(host); }

} // namespace OcumoShow
