#include "ocumo/dib_section.h"

#include <QPainter>

#include <algorithm>
#include <cstring>
#include <new>

namespace OcumoShow {

bool cDIBSection::Create(std::int32_t width, std::int32_t height) {
    ClearUp();
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return false;
    try {
        m_bits.assign(static_cast<std::size_t>(bytesPerScanLine(width)) * static_cast<std::size_t>(height), 0);
    } catch (const std::bad_alloc&) { return false; }
    m_width = width;
    m_height = height;
    return true;
}

void cDIBSection::ClearUp() {
    std::vector<std::uint8_t>().swap(m_bits);
    m_width = 0;
    m_height = 0;
}

void cDIBSection::CreateFromPicture(const QImage& picture) {
    if (Create(picture.width(), picture.height())) LoadPictureBlt(picture, 0, 0, -1, -1);
}

void cDIBSection::LoadPictureBlt(const QImage& source, int left, int top, int width, int height) {
    if (m_bits.empty()) return;
    if (width < 0) width = m_width;
    if (height < 0) height = m_height;
    const QImage rgb = source.convertToFormat(QImage::Format_BGR888);
    const int stride = BytesPerScanLine();
    for (int y = 0; y < std::min(height, m_height); ++y) {
        const int sy = top + y;
        if (sy < 0 || sy >= rgb.height()) continue;
        const int x0 = std::max(0, -left);
        const int x1 = std::min({width, m_width, rgb.width() - left});
        if (x1 <= x0) continue;
        std::uint8_t* row = m_bits.data() + static_cast<std::size_t>(m_height - 1 - y) * stride;
        std::memcpy(row + 3 * x0, rgb.constScanLine(sy) + 3 * (left + x0), static_cast<std::size_t>(3 * (x1 - x0)));
    }
}

QImage cDIBSection::GetPicture() const {
    if (m_bits.empty()) return QImage();
    QImage picture(m_width, m_height, QImage::Format_BGR888);
    if (picture.isNull()) return picture;
    const std::size_t stride = static_cast<std::size_t>(BytesPerScanLine());
    const std::size_t pictureStride = static_cast<std::size_t>(picture.bytesPerLine());
    std::uint8_t* to = picture.bits();
    for (int y = 0; y < m_height; ++y)
        std::memcpy(to + y * pictureStride, m_bits.data() + static_cast<std::size_t>(m_height - 1 - y) * stride,
                    static_cast<std::size_t>(3 * m_width));
    return picture;
}

QImage cDIBSection::GetStretchPicture(std::int32_t width, std::int32_t height) const {
    return stretched(GetPicture(), width, height);
}

QImage cDIBSection::stretched(const QImage& upright, std::int32_t width, std::int32_t height) {
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return QImage();
    QImage picture(width, height, QImage::Format_BGR888);
    picture.fill(Qt::black);
    if (!upright.isNull()) {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(QRect(0, 0, width, height), upright);
    }
    return picture;
}

namespace {

// Where the bytes of a raw frame's rows lie: 24- or 32-bit uncompressed rows,
// bottom-up (or top-down for a negative height). Anything else draws nothing.
struct RawRows {
    RawRows(const BitmapInfo& format, const std::uint8_t* bits, std::size_t size)
        : bits(bits), size(static_cast<std::int64_t>(size)), width(format.biWidth()), height(format.rows()),
          bytesPerPixel(format.biBitCount() / 8), topDown(format.biHeight() < 0) {
        const int bitCount = format.biBitCount();
        drawable = bits && format.biCompression() == BitmapInfo::kRgb && (bitCount == 24 || bitCount == 32) &&
                   width >= 1 && height >= 1;
        stride = (width * bitCount + 31) / 32 * 4;
    }

    // Copies up to `columns` pixels of picture row y (from the top) to `to` as
    // blue-green-red; returns how many the frame has bytes for.
    std::int64_t copyRow(std::int64_t y, std::int64_t columns, std::uint8_t* to) const {
        if (!drawable) return 0;
        const std::int64_t sourceRow = topDown ? y : height - 1 - y;
        const std::int64_t start = sourceRow * stride;
        if (start >= size) return 0;
        const std::int64_t available = std::min<std::int64_t>(columns, (size - start) / bytesPerPixel);
        const std::uint8_t* from = bits + start;
        if (bytesPerPixel == 3) {
            std::memcpy(to, from, static_cast<std::size_t>(3 * available));
        } else {
            for (std::int64_t x = 0; x < available; ++x) std::memcpy(to + 3 * x, from + 4 * x, 3);
        }
        return available;
    }

    const std::uint8_t* bits;
    std::int64_t size;
    std::int64_t width;
    std::int64_t height;
    std::int64_t bytesPerPixel;
    std::int64_t stride = 0;
    bool topDown;
    bool drawable = false;
};

} // namespace

void cDIBSection::drawRaw(const BitmapInfo& format, const std::uint8_t* bits, std::size_t size) {
    const RawRows raw(format, bits, size);
    if (m_bits.empty() || !raw.drawable) return;
    const int stride = BytesPerScanLine();
    const std::int64_t rows = std::min<std::int64_t>(raw.height, m_height);
    const std::int64_t columns = std::min<std::int64_t>(raw.width, m_width);
    for (std::int64_t y = 0; y < rows; ++y)
        raw.copyRow(y, columns, m_bits.data() + static_cast<std::size_t>(m_height - 1 - y) * stride);
}

QImage cDIBSection::pictureOfRaw(const BitmapInfo& format, const std::uint8_t* bits, std::size_t size) {
    QImage picture;
    pictureOfRaw(format, bits, size, picture);
    return picture;
}

// Straight into the picture's rows, with no DIB between: what the frame has no
// bytes for is black, as in a fresh DIB.
void cDIBSection::pictureOfRaw(const BitmapInfo& format, const std::uint8_t* bits, std::size_t size, QImage& picture) {
    const std::int32_t width = format.biWidth(), height = format.rows();
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
        picture = QImage();
        return;
    }
    if (picture.width() != width || picture.height() != height || picture.format() != QImage::Format_BGR888 ||
        !picture.isDetached())
        picture = QImage(width, height, QImage::Format_BGR888);
    if (picture.isNull()) return;
    const RawRows raw(format, bits, size);
    const std::size_t pictureStride = static_cast<std::size_t>(picture.bytesPerLine());
    const std::size_t rowBytes = static_cast<std::size_t>(3 * width);
    std::uint8_t* rows = picture.bits();
    for (std::int32_t y = 0; y < height; ++y) {
        std::uint8_t* to = rows + y * pictureStride;
        const std::size_t drawn = static_cast<std::size_t>(3 * raw.copyRow(y, width, to));
        std::memset(to + drawn, 0, rowBytes - drawn);
    }
}

} // namespace OcumoShow
