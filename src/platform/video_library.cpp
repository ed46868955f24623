#include "platform/video_library.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <dlfcn.h>

namespace platform {

VideoLibrary::VideoLibrary(const QString& path) {
    if (!QDir::isAbsolutePath(path)) {
        m_error = QStringLiteral("%1: not an absolute path").arg(path);
        return;
    }
    // The handle is kept open for the process's life (see the destructor's note).
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        m_error = QString::fromLocal8Bit(dlerror());
        return;
    }
    void* symbol = dlsym(handle, OcumoShow::kFactorySymbol);
    if (!symbol) {
        m_error = QStringLiteral("%1: no %2").arg(path, QLatin1String(OcumoShow::kFactorySymbol));
        return;
    }
    m_factory = reinterpret_cast<OcumoShow::CreateControlFunction>(symbol);
}

QString VideoLibrary::besideProgram() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/libocumo.so");
}

} // namespace platform
