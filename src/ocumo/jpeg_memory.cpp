#include "ocumo/jpeg_memory.h"

#include <turbojpeg.h>

#include <algorithm>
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
    unsigned char* out = address;
    unsigned long size = static_cast<unsigned long>(length);
    const int flags = TJFLAG_BOTTOMUP | TJFLAG_NOREALLOC;
    if (tjCompress2(codec.get(), dib.DIBSectionBitsPtr(), dib.Width(), dib.BytesPerScanLine(), dib.Height(), TJPF_BGR,
                    &out, &size, TJSAMP_420, std::clamp(quality, 1, 100), flags) != 0)
        return false;
    length = static_cast<long>(size);
    return true;
}

} // namespace OcumoShow
