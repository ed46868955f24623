// The program: the Qt application, the platform services and the Client built on them.
#include "client/client.h"
#include "platform/qt_platform.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("orvane"));

    platform::QtPlatform platform;
    Client client(platform.services());

    // The event loop runs while the client shows a window; it ends with the last one.
    for (const QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible()) return QApplication::exec();
    }
    return 0;
}
