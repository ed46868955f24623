// The program: the Qt application, the platform services and the Client built on
// them. The main window's load handler is the start-up; then the event loop runs
// until the program ends through the terminator.
#include "client/client.h"
#include "platform/qt/qt_platform.h"

#include <QApplication>
#include <QStringList>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("orvane"));

    platform::QtPlatform platform;
    Client client(platform.services());

    // The lobby hands over one line; a line split into words is joined again.
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    client.shell.Command = shell::Shell::commandLineFromArguments(arguments);

    client.MainForm.Load();
    const int exitCode = QApplication::exec();
    platform.terminator.end(exitCode);
}
