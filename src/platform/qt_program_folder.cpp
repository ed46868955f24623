#include "platform/qt_program_folder.h"

#include <QCoreApplication>
#include <QDir>

namespace platform {

QtProgramFolder::QtProgramFolder() {
    const QString home = qEnvironmentVariable("ORVANE_HOME");
    m_path = home.isEmpty() ? QCoreApplication::applicationDirPath() : QDir(home).absolutePath();
}

} // namespace platform
