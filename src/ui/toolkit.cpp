#include "ui/toolkit.h"

#include "platform/platform.h"

namespace ui {

Toolkit Toolkit::from(const platform::Services& services) {
    return Toolkit{services.timers, services.views, services.modalLoop};
}

QColor toQColor(rt::Long colour) {
    const auto bits = static_cast<std::uint32_t>(colour);
    if (bits & 0x80000000u) {
        // The system colours the client's windows use; others fall back to the button face.
        switch (bits & 0xFFu) {
        case 0x05: return QColor(255, 255, 255); // window background
        case 0x08: return QColor(0, 0, 0);       // window text
        case 0x12: return QColor(0, 0, 0);       // button text
        case 0x0E: return QColor(255, 255, 255); // highlight text
        case 0x0D: return QColor(0, 120, 215);   // highlight
        default: return QColor(240, 240, 240);   // button face
        }
    }
    return QColor(bits & 0xFF, (bits >> 8) & 0xFF, (bits >> 16) & 0xFF);
}

rt::Long fromQColor(const QColor& colour) { return rgb(colour.red(), colour.green(), colour.blue()); }

} // namespace ui
