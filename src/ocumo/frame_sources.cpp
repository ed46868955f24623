#include "ocumo/frame_sources.h"

#include "ocumo/dib_section.h"
#include "ocumo/v4l2_camera.h"

#include <QImage>

#include <algorithm>
#include <cstdlib>

namespace OcumoShow {

std::unique_ptr<FrameSource> openDefaultCamera(Host& host, int index) {
    const QString chosen = qEnvironmentVariable(kCameraVariable);
    if (chosen == QLatin1String(kTestPatternName)) return std::make_unique<TestPattern>(host);
    return std::make_unique<V4l2Camera>(chosen.isEmpty() ? QStringLiteral("/dev/video%1").arg(index) : chosen);
}

WireSizedSource::WireSizedSource(std::unique_ptr<FrameSource> camera) : m_camera(std::move(camera)) {
    m_camera->Frame = [this](const std::uint8_t* bits, int bytesUsed) { onFrame(bits, bytesUsed); };
}

QSize WireSizedSource::fitted(int width, int height) {
    if (width <= kWireWidth && height <= kWireHeight) return {width, height};
    return QSize(width, height).scaled(kWireWidth, kWireHeight, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

int WireSizedSource::width() const { return fitted(m_camera->width(), m_camera->height()).width(); }

int WireSizedSource::height() const { return fitted(m_camera->width(), m_camera->height()).height(); }

void WireSizedSource::onFrame(const std::uint8_t* bits, int bytesUsed) {
    if (!Frame) return;
    const int w = m_camera->width(), h = m_camera->height();
    const QSize size = fitted(w, h);
    if (size == QSize(w, h)) {
        Frame(bits, bytesUsed);
        return;
    }
    // The camera's rows (24-bit, each padded to 4 bytes) scaled as they are stored.
    const int stride = cDIBSection::bytesPerScanLine(w);
    std::vector<std::uint8_t> whole;
    if (bytesUsed < stride * h) {
        // A short frame: what is missing stays black.
        whole.assign(static_cast<std::size_t>(stride) * h, 0);
        std::copy(bits, bits + std::max(bytesUsed, 0), whole.begin());
        bits = whole.data();
    }
    const QImage camera(bits, w, h, stride, QImage::Format_BGR888);
    const QImage scaled =
        camera.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_BGR888);
    const int outStride = cDIBSection::bytesPerScanLine(size.width());
    m_bits.assign(static_cast<std::size_t>(outStride) * size.height(), 0);
    for (int y = 0; y < size.height(); ++y)
        std::copy_n(scaled.constScanLine(y), 3 * size.width(), m_bits.data() + static_cast<std::size_t>(y) * outStride);
    Frame(m_bits.data(), static_cast<int>(m_bits.size()));
}

TestPattern::TestPattern(Host& host) : m_timer(host.createTimer()) {
    m_timer->Timer = [this] { tick(); };
}

bool TestPattern::connect() {
    m_connected = true;
    return true;
}

void TestPattern::disconnect() {
    stopPreview();
    m_connected = false;
}

void TestPattern::requestSize(int width, int height) {
    if (width < 1 || height < 1 || width > 1024 || height > 1024) return;
    m_width = width;
    m_height = height;
}

void TestPattern::startPreview(int milliseconds) {
    if (m_connected) m_timer->setInterval(milliseconds);
}

void TestPattern::stopPreview() { m_timer->setInterval(0); }

void TestPattern::tick() {
    draw(m_bits, m_width, m_height, m_frameNumber++);
    if (Frame) Frame(m_bits.data(), static_cast<int>(m_bits.size()));
}

void TestPattern::draw(std::vector<std::uint8_t>& bits, int width, int height, int n) {
    static constexpr std::uint8_t kBars[8][3] = {{235, 235, 235}, {16, 235, 235}, {235, 235, 16}, {16, 235, 16},
                                                 {235, 16, 235},  {16, 16, 235},  {235, 16, 16},  {16, 16, 16}};
    const int stride = cDIBSection::bytesPerScanLine(width);
    bits.assign(static_cast<std::size_t>(stride) * height, 0);
    // A square bouncing between the walls, a band scrolling down.
    const int side = std::max(4, std::min(width, height) / 4);
    const int travelX = std::max(1, width - side), travelY = std::max(1, height - side);
    const int sx = std::abs((n * 3) % (2 * travelX) - travelX), sy = std::abs((n * 2) % (2 * travelY) - travelY);
    const int bandTop = (n * 2) % height, bandHeight = std::max(2, height / 10);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = bits.data() + static_cast<std::size_t>(height - 1 - y) * stride; // bottom-up
        const bool inBand = (y - bandTop + height) % height < bandHeight;
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* bar = kBars[x * 8 / width];
            std::uint8_t* px = row + 3 * x;
            const bool inSquare = x >= sx && x < sx + side && y >= sy && y < sy + side;
            for (int c = 0; c < 3; ++c) px[c] = inSquare ? 255 - bar[c] : inBand ? bar[c] / 2 : bar[c];
        }
    }
}

} // namespace OcumoShow
