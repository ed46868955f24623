#include "platform/qt_platform.h"

namespace platform {

QtPlatform::QtPlatform() {
    terminator.atEnd([this] {
        gameSocket.Close();
        singleInstance.release();
    });
}

Services QtPlatform::services() {
    Services s;
    s.clock = &clock;
    s.pacer = &pacer;
    s.random = &random;
    s.dialogs = &dialogs;
    s.terminator = &terminator;
    s.screen = &screen;
    s.singleInstance = &singleInstance;
    s.launcher = &launcher;
    s.programFolder = &programFolder;
    s.gameSocket = &gameSocket;
    return s;
}

} // namespace platform
