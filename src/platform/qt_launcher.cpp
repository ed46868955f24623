#include "platform/qt_launcher.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

namespace platform {

bool QtLauncher::openUrl(const QString& url) {
    // An absolute local path (a folder to show) is taken as a file URL.
    const QUrl target = url.startsWith(u'/') ? QUrl::fromLocalFile(url) : QUrl(url, QUrl::StrictMode);
    if (!target.isValid() || target.isRelative()) return false;
    return QDesktopServices::openUrl(target);
}

bool QtLauncher::startProgram(const QString& program, const QStringList& arguments) {
    if (program.isEmpty()) return false;
    return QProcess::startDetached(program, arguments);
}

} // namespace platform
