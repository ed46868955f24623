#include "ocumo/jpeg_memory.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace OcumoShow {

namespace {

struct CodecDeleter {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using Codec = std::unique_ptr<void, CodecDeleter>;

// The code reported when the codec cannot be started.
constexpr int kInitFailedCode = -1;

} // namespace

bool LoadJPGFromPtr(cDIBSection& dib, const std::uint8_t* address, long length, const MessageSink& message) {
    const Codec codec(tjInitDecompress());
    if (!codec) {
        if (message) message(QStringLiteral("Failed to initialise the IJL library: %1").arg(kInitFailedCode));
        return false;
    }
    int width = 0, height = 0, subsampling = 0, colourSpace = 0;
    const bool headerRead = address && length > 0 &&
                            tjDecompressHeader3(codec.get(), address, static_cast<unsigned long>(length), &width,
                                                &height, &subsampling, &colourSpace) == 0;
    if (!headerRead || width < 1 || height < 1 || width > kMaxJpegSide || height > kMaxJpegSide) {
        if (message) message(QStringLiteral("Failed to read JPG"));
        return false;
    }
    if (!dib.Create(width, height)) return false;
    // Rows bottom-up in blue-green-red order, padded as the DIB pads them; a grey
    // picture is widened to the three channels by the codec.
    const int flags = TJFLAG_BOTTOMUP | TJFLAG_LIMITSCANS;
    return tjDecompress2(codec.get(), address, static_cast<unsigned long>(length), dib.DIBSectionBitsPtr(), width,
                         dib.BytesPerScanLine(), height, TJPF_BGR, flags) == 0;
}

bool SaveJPGToPtr(const cDIBSection& dib, std::uint8_t* address, long& length, int quality) {
    const Codec codec(tjInitCompress());
    if (!codec || !address || length <= 0 || !dib.DIBSectionBitsPtr()) return false;
    // The codec writes into a buffer of its own, which is copied when it fits: the
    // codec's no-reallocation mode takes any caller's buffer to be of its worst-case size.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    const bool encoded = tjCompress2(codec.get(), dib.DIBSectionBitsPtr(), dib.Width(), dib.BytesPerScanLine(),
                                     dib.Height(), TJPF_BGR, &out, &size, TJSAMP_420, std::clamp(quality, 1, 100),
                                     TJFLAG_BOTTOMUP) == 0;
    const bool fits = encoded && size <= static_cast<unsigned long>(length);
    if (fits) {
        std::memcpy(address, out, size);
        length = static_cast<long>(size);
    }
    tjFree(out);
    return fits;
}

} // namespace OcumoShow
