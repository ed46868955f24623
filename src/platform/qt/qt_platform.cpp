#include "platform/qt/qt_platform.h"

namespace platform {

QtPlatform::QtPlatform() {
    installQtTranslation(qtTranslation);
    terminator.atEnd([this] {
        gameSocket.Close();
        singleInstance.release();
    });
}

Services QtPlatform::services() { return servicesOf(*this); }

} // namespace platform
