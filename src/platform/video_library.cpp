#include "platform/video_library.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <dlfcn.h>

namespace platform {

VideoLibrary::VideoLibrary(const QString& path) : m_path(path) {
    if (!QDir::isAbsolutePath(path)) {
        m_error = QStringLiteral("not an absolute path");
        return;
    }
    // The handle is kept open for the process's life (see the destructor's note).
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // The loader's reason, without the path that it puts in front.
        m_error = QString::fromLocal8Bit(dlerror());
        if (m_error.startsWith(path + QStringLiteral(": "))) m_error.remove(0, path.size() + 2);
        return;
    }
    void* symbol = dlsym(handle, OcumoShow::kFactorySymbol);
    if (!symbol) {
        m_error = QStringLiteral("no %1").arg(QLatin1String(OcumoShow::kFactorySymbol));
        return;
    }
    m_factory = reinterpret_cast<OcumoShow::CreateControlFunction>(symbol);
}

QString VideoLibrary::error() const {
    if (m_refused) return QStringLiteral("it makes no controls for this program (another version)");
    return m_error;
}

QString VideoLibrary::besideProgram() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/libocumo.so");
}

} // namespace platform
