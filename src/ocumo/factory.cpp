// The library's one entry point: controls are made by name, for a host built
// against the same interface version. A wrong version, an unknown name (the
// inner LongTimer too) or no host gives null. A new control adds one maker to
// control_classes.h and one row to the table below.
#include "ocumo/capture.h"
#include "ocumo/control_classes.h"
#include "ocumo/display.h"
#include "ocumo/p2p_socket.h"

#include <cstring>

namespace OcumoShow {
namespace {

struct ControlClass {
    const char* progId;
    Control* (*create)(Host& host);
};

constexpr ControlClass kControlClasses[] = {
    {ocumo::kProgId, &createCaptureControl},
    {vshow::kProgId, &createDisplayControl},
    {P2PSocket::kProgId, &createTransportControl},
};

} // namespace
} // namespace OcumoShow

extern "C" __attribute__((visibility("default"))) OcumoShow::Control*
OcumoShow_CreateControl(const char* progId, int interfaceVersion, OcumoShow::Host* host) {
    if (!progId || !host || interfaceVersion != OcumoShow::kInterfaceVersion) return nullptr;
    for (const OcumoShow::ControlClass& c : OcumoShow::kControlClasses) {
        if (std::strcmp(c.progId, progId) != 0) continue;
        try {
            return c.create(*host);
        } catch (...) { return nullptr; }
    }
    return nullptr;
}
