#include "ocumo/jpeg_memory.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace OcumoShow {

namespace {

struct CodecDeleter {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using Codec = std::unique_ptr<void, CodecDeleter>;

// The code reported when the codec cannot be started.
constexpr int kInitFailedCode = -1;

// The largest encoder scratch buffer kept between calls (enough for 1920 x 1080).
constexpr unsigned long kKeptScratchBytes = 8u << 20;

// Starts a decoder and reads the header: false (with the message) when the
// codec cannot start, or the header cannot be read or gives sides outside
// 1..kMaxJpegSide, so nothing is allocated for a picture that is refused.
bool readHeader(Codec& codec, const std::uint8_t* address, long length, int& width, int& height,
                const MessageSink& message) {
    codec.reset(tjInitDecompress());
    if (!codec) {
        if (message) message(QStringLiteral("Failed to initialise the IJL library: %1").arg(kInitFailedCode));
        return false;
    }
    int subsampling = 0, colourSpace = 0;
    const bool headerRead = address && length > 0 &&
                            tjDecompressHeader3(codec.get(), address, static_cast<unsigned long>(length), &width,
                                                &height, &subsampling, &colourSpace) == 0;
    if (!headerRead || width < 1 || height < 1 || width > kMaxJpegSide || height > kMaxJpegSide) {
        if (message) message(QStringLiteral("Failed to read JPG"));
        return false;
    }
    return true;
}

// Blue-green-red rows, padded to `pitch` bytes; a grey picture is widened to
// the three channels by the codec.
bool decodeRows(Codec& codec, const std::uint8_t* address, long length, std::uint8_t* rows, int width, int pitch,
                int height, bool bottomUp) {
    const int flags = (bottomUp ? TJFLAG_BOTTOMUP : 0) | TJFLAG_LIMITSCANS;
    return tjDecompress2(codec.get(), address, static_cast<unsigned long>(length), rows, width, pitch, height, TJPF_BGR,
                         flags) == 0;
}

} // namespace

bool LoadJPGFromPtr(cDIBSection& dib, const std::uint8_t* address, long length, const MessageSink& message) {
    Codec codec;
    int width = 0, height = 0;
    if (!readHeader(codec, address, length, width, height, message)) return false;
    if (!dib.Create(width, height)) return false;
    return decodeRows(codec, address, length, dib.DIBSectionBitsPtr(), width, dib.BytesPerScanLine(), height, true);
}

QImage LoadJPGPicture(const std::uint8_t* address, long length, const MessageSink& message) {
    Codec codec;
    int width = 0, height = 0;
    if (!readHeader(codec, address, length, width, height, message)) return QImage();
    QImage picture(width, height, QImage::Format_BGR888);
    if (picture.isNull()) return picture;
    // Black first, as in a fresh DIB, so bad data after a good header leaves
    // what was decoded and black elsewhere.
    picture.fill(0);
    decodeRows(codec, address, length, picture.bits(), width, static_cast<int>(picture.bytesPerLine()), height, false);
    return picture;
}

bool SaveJPGToPtr(const cDIBSection& dib, std::uint8_t* address, long& length, int quality) {
    return SaveJPGRowsToPtr(dib.DIBSectionBitsPtr(), dib.Width(), dib.Height(), dib.BytesPerScanLine(), true, address,
                            length, quality);
}

bool SaveJPGRowsToPtr(const std::uint8_t* rows, int width, int height, int pitch, bool bottomUp, std::uint8_t* address,
                      long& length, int quality) {
    if (!rows || !address || length <= 0 || width < 1 || height < 1) return false;
    const Codec codec(tjInitCompress());
    if (!codec) return false;
    // The codec's no-reallocation mode takes its buffer to be of the worst-case
    // size, larger than a caller's; it writes into a buffer of that size, kept
    // for the thread up to camera sizes, and the JPEG is copied out when it fits.
    const unsigned long worstCase = tjBufSize(width, height, TJSAMP_420);
    if (worstCase == static_cast<unsigned long>(-1)) return false;
    thread_local std::vector<unsigned char> t_kept;
    std::vector<unsigned char> once;
    std::vector<unsigned char>& scratch = worstCase <= kKeptScratchBytes ? t_kept : once;
    if (scratch.size() < worstCase) scratch.resize(worstCase);
    unsigned char* out = scratch.data();
    unsigned long size = worstCase;
    const int flags = (bottomUp ? TJFLAG_BOTTOMUP : 0) | TJFLAG_NOREALLOC;
    const bool encoded = tjCompress2(codec.get(), rows, width, pitch, height, TJPF_BGR, &out, &size, TJSAMP_420,
                                     std::clamp(quality, 1, 100), flags) == 0;
    const bool fits = encoded && size <= static_cast<unsigned long>(length);
    if (fits) {
        std::memcpy(address, out, size);
        length = static_cast<long>(size);
    }
    return fits;
}

} // namespace OcumoShow
