#include "platform/qt_screen.h"

#include <QGuiApplication>
#include <QScreen>

namespace platform {

namespace {

QSize primarySize() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->size() : QSize(0, 0);
}

} // namespace

int QtScreen::widthPixels() const { return primarySize().width(); }

int QtScreen::heightPixels() const { return primarySize().height(); }

} // namespace platform
