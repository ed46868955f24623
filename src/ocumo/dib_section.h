// cDIBSection: a 24-bit picture held as DIB rows (blue-green-red, bottom-up,
// each row padded to a multiple of 4 bytes), the form in which frames are
// compressed and decompressed. Pictures handed in and out are QImages.
#pragma once

#include "ocumo/bitmap_info.h"

#include <QImage>

#include <cstdint>
#include <vector>

namespace OcumoShow {

class cDIBSection {
public:
    // The largest side a DIB may have; larger pictures are refused before any allocation.
    static constexpr int kMaxSide = 4096;

    cDIBSection() = default;
    ~cDIBSection() { ClearUp(); }
    cDIBSection(const cDIBSection&) = delete;
    cDIBSection& operator=(const cDIBSection&) = delete;

    // Rows of 3 x width bytes rounded up to a multiple of 4.
    static std::int32_t bytesPerScanLine(std::int32_t width) { return (3 * width + 3) & ~3; }

    // A black picture of width x height; false (and nothing held) when either
    // side is outside 1..kMaxSide or the memory cannot be had.
    bool Create(std::int32_t width, std::int32_t height);
    // A copy of `picture` at its own size.
    void CreateFromPicture(const QImage& picture);
    // Copies width x height pixels of `source` from (left, top) to (0, 0);
    // a negative width or height stands for the DIB's own.
    void LoadPictureBlt(const QImage& source, int left, int top, int width, int height);
    // The whole DIB as an upright picture at its own size; null when empty.
    QImage GetPicture() const;
    // The whole DIB stretched to width x height.
    QImage GetStretchPicture(std::int32_t width, std::int32_t height) const;

    std::int32_t BytesPerScanLine() const { return bytesPerScanLine(m_width); }
    std::int32_t Width() const { return m_width; }
    std::int32_t Height() const { return m_height; }
    std::uint8_t* DIBSectionBitsPtr() { return m_bits.empty() ? nullptr : m_bits.data(); }
    const std::uint8_t* DIBSectionBitsPtr() const { return m_bits.empty() ? nullptr : m_bits.data(); }
    std::size_t sizeBytes() const { return m_bits.size(); }
    // Releases the picture.
    void ClearUp();

    // Draws raw frame bits described by `format` at (0, 0), unscaled: 24- or
    // 32-bit uncompressed rows, bottom-up (or top-down for a negative height).
    // Bytes the frame does not have leave their pixels black; other formats draw nothing.
    void drawRaw(const BitmapInfo& format, const std::uint8_t* bits, std::size_t size);

    // Raw frame bits as an upright picture at the format's size, drawn as
    // drawRaw draws them; null when the format has no size (or one beyond kMaxSide).
    static QImage pictureOfRaw(const BitmapInfo& format, const std::uint8_t* bits, std::size_t size);
    // The same into `picture`, whose memory is used again when it already has
    // that size and no one else shares it (a camera's preview, frame after frame).
    static void pictureOfRaw(const BitmapInfo& format, const std::uint8_t* bits, std::size_t size, QImage& picture);
    // An upright picture stretched to width x height; black where there is none.
    static QImage stretched(const QImage& upright, std::int32_t width, std::int32_t height);

private:
    std::vector<std::uint8_t> m_bits;
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
};

} // namespace OcumoShow
