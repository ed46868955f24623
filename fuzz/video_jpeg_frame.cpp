// Arbitrary bytes as a received frame into the display control's JPEG path:
// header, dimension cap, decode into the picture, plain and stretched. The
// picture decoded straight into its rows must be the one a DIB gives.
#include "ocumo/display.h"
#include "ocumo/jpeg_memory.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" OcumoShow::Control* OcumoShow_CreateControl(const char* progId, int interfaceVersion, OcumoShow::Host* host);

namespace {

class QuietHost final : public OcumoShow::Host {
public:
    std::int64_t milliseconds() override { return 0; }
    std::unique_ptr<OcumoShow::HostTimer> createTimer() override { return nullptr; }
    void messageBox(const QString&, int) override {}
    void notice(const QString&) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QuietHost host;
    std::unique_ptr<OcumoShow::vshow> display(static_cast<OcumoShow::vshow*>(
        OcumoShow_CreateControl(OcumoShow::vshow::kProgId, OcumoShow::kInterfaceVersion, &host)));
    display->setUserJPG(true);
    display->setExtent(116 * 15, 95 * 15);
    // The frame as it arrives: the bytes and the trailing zero.
    const OcumoShow::ByteArray frame =
        OcumoShow::withTrailingZero(reinterpret_cast<const char*>(data), static_cast<int>(size));
    display->Frame(frame);
    display->setAutoResize(true);
    display->Frame(frame);

    OcumoShow::cDIBSection dib;
    OcumoShow::LoadJPGFromPtr(dib, data, static_cast<long>(size), {});
    if (OcumoShow::LoadJPGPicture(data, static_cast<long>(size), {}) != dib.GetPicture()) std::abort();
    return 0;
}
