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
    } catch (const std::bad_alloc&) {
        return false;
    }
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
    const int stride = BytesPerScanLine();
    for (int y = 0; y < m_height; ++y)
        std::memcpy(picture.scanLine(y), m_bits.data() + static_cast<std::size_t>(m_height - 1 - y) * stride,
                    static_cast<std::size_t>(3 * m_width));
    return picture;
}

QImage cDIBSection::GetStretchPicture(std::int32_t width, std::int32_t height) const {
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return QImage();
    QImage picture(width, height, QImage::Format_BGR888);
    picture.fill(Qt::black);
    if (!m_bits.empty()) {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(QRect(0, 0, width, height), GetPicture());
    }
    return picture;
}

void cDIBSection::drawRaw(const BitmapInfo& format, const std::uint8_t* bits, std::size_t size) {
    const int bitCount = format.biBitCount();
    if (m_bits.empty() || !bits || format.biCompression() != BitmapInfo::kRgb || (bitCount != 24 && bitCount != 32))
        return;
    const std::int64_t width = format.biWidth();
    const std::int64_t height = format.rows();
    if (width < 1 || height < 1) return;
    const std::int64_t bytesPerPixel = bitCount / 8;
    const std::int64_t sourceStride = (width * bitCount + 31) / 32 * 4;
    const bool topDown = format.biHeight() < 0;
    const int stride = BytesPerScanLine();
    const std::int64_t rows = std::min<std::int64_t>(height, m_height);
    const std::int64_t columns = std::min<std::int64_t>(width, m_width);
    // Source row r (in its storage order) lands on picture row y from the top.
    for (std::int64_t y = 0; y < rows; ++y) {
        const std::int64_t sourceRow = topDown ? y : height - 1 - y;
        const std::int64_t start = sourceRow * sourceStride;
        if (start >= static_cast<std::int64_t>(size)) continue;
        const std::int64_t available = std::min<std::int64_t>(columns, (static_cast<std::int64_t>(size) - start) / bytesPerPixel);
        const std::uint8_t* from = bits + start;
        std::uint8_t* to = m_bits.data() + static_cast<std::size_t>(m_height - 1 - y) * stride;
        if (bytesPerPixel == 3) {
            std::memcpy(to, from, static_cast<std::size_t>(3 * available));
        } else {
            for (std::int64_t x = 0; x < available; ++x) std::memcpy(to + 3 * x, from + 4 * x, 3);
        }
    }
}

QImage cDIBSection::pictureOfRaw(const BitmapInfo& format, const std::uint8_t* bits, std::size_t size) {
    cDIBSection dib;
    if (!dib.Create(format.biWidth(), format.rows())) return QImage();
    dib.drawRaw(format, bits, size);
    return dib.GetPicture();
}

} // namespace OcumoShow
