// A frame format as it crosses the interface: a 40-byte BITMAPINFOHEADER and
// one 4-byte colour entry, little-endian.
#pragma once

#include "ocumo/ocumo_show.h"

#include <array>
#include <climits>
#include <cstdint>

namespace OcumoShow {

class BitmapInfo {
public:
    static constexpr int kSize = 44;
    static constexpr std::uint32_t kRgb = 0; // BI_RGB

    std::int32_t biSize() const { return get32(0); }
    std::int32_t biWidth() const { return get32(4); }
    std::int32_t biHeight() const { return get32(8); }
    int biPlanes() const { return get16(12); }
    int biBitCount() const { return get16(14); }
    std::uint32_t biCompression() const { return static_cast<std::uint32_t>(get32(16)); }
    std::int32_t biSizeImage() const { return get32(20); }
    // The number of rows, whichever way they are stored.
    std::int32_t rows() const {
        const std::int32_t h = biHeight();
        return h >= 0 ? h : h == INT32_MIN ? 0 : -h;
    }

    void setBiSize(std::int32_t v) { put32(0, v); }
    void setBiWidth(std::int32_t v) { put32(4, v); }
    void setBiHeight(std::int32_t v) { put32(8, v); }
    void setBiPlanes(int v) { put16(12, v); }
    void setBiBitCount(int v) { put16(14, v); }
    void setBiCompression(std::uint32_t v) { put32(16, static_cast<std::int32_t>(v)); }
    void setBiSizeImage(std::int32_t v) { put32(20, v); }

    // The header of an upright 24-bit picture stored bottom-up.
    static BitmapInfo rgb24(int width, int height, int bytesPerRow) {
        BitmapInfo info;
        info.setBiSize(40);
        info.setBiWidth(width);
        info.setBiHeight(height);
        info.setBiPlanes(1);
        info.setBiBitCount(24);
        info.setBiCompression(kRgb);
        info.setBiSizeImage(bytesPerRow * height);
        return info;
    }

    // Copies the first `count` bytes of `source` (at most 44) over these.
    void copyFrom(const char* source, int count) {
        for (int i = 0; i < count && i < kSize; ++i) m_bytes[i] = static_cast<std::uint8_t>(source[i]);
    }
    // The 44 bytes and one zero.
    ByteArray toArray() const { return withTrailingZero(reinterpret_cast<const char*>(m_bytes.data()), kSize); }
    bool operator==(const BitmapInfo&) const = default;

private:
    std::int32_t get32(int at) const {
        return static_cast<std::int32_t>(m_bytes[at] | m_bytes[at + 1] << 8 | m_bytes[at + 2] << 16 |
                                         static_cast<std::uint32_t>(m_bytes[at + 3]) << 24);
    }
    int get16(int at) const { return m_bytes[at] | m_bytes[at + 1] << 8; }
    void put32(int at, std::int32_t v) {
        for (int i = 0; i < 4; ++i)
            m_bytes[at + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i));
    }
    void put16(int at, int v) {
        m_bytes[at] = static_cast<std::uint8_t>(v);
        m_bytes[at + 1] = static_cast<std::uint8_t>(v >> 8);
    }

    std::array<std::uint8_t, kSize> m_bytes{};
};

} // namespace OcumoShow
