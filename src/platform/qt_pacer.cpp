#include "platform/qt_pacer.h"

#include <QCoreApplication>
#include <QThread>

namespace platform {

void QtPacer::sleep(int milliseconds) {
    if (milliseconds > 0) QThread::msleep(static_cast<unsigned long>(milliseconds));
}

void QtPacer::processEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

} // namespace platform
