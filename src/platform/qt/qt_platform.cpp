#include "platform/qt/qt_platform.h"

namespace platform {

QtPlatform::QtPlatform() {
    terminator.atEnd([this] {
        gameSocket.Close();
        singleInstance.release();
    });
}

Services QtPlatform::services() { return servicesOf(*this); }

} // namespace platform
