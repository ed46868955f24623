#include "platform/props_library.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

#include <cstdint>
#include <utility>

namespace platform {

QString PropsLibrary::pathIn(const QString& programFolder) {
    return programFolder + QStringLiteral("/plugin/tools/libpluvet.so");
}

void PropsLibrary::fail(Outcome outcome, const QString& why) {
    m_outcome = outcome;
    m_error = why;
}

PropsLibrary::PropsLibrary(const QString& path) { load(path); }

void PropsLibrary::load(const QString& path) {
    if (!QDir::isAbsolutePath(path)) return fail(Outcome::Absent, path + QStringLiteral(": not an absolute path"));
    if (!QFileInfo(path).isFile()) return fail(Outcome::Absent, path + QStringLiteral(": no such file"));
    // The handle stays open for the process's life: the object's code must
    // outlive the object, which the client keeps until it ends.
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return fail(Outcome::LoadFailed, QString::fromLocal8Bit(dlerror()));
    void* symbol = dlsym(handle, PLUVET_FACTORY_SYMBOL);
    if (!symbol) return fail(Outcome::NoFactory, path + QStringLiteral(": no ") + QLatin1String(PLUVET_FACTORY_SYMBOL));
    const auto factory = reinterpret_cast<PluvetFactory>(symbol);
    PluvetObject* object = factory(PLUVET_INTERFACE_VERSION);
    if (!object || !object->functions) return fail(Outcome::NoObject, path + QStringLiteral(": no object"));
    if (const std::uint32_t version = object->functions->version; version != PLUVET_INTERFACE_VERSION) {
        if (object->functions->Release) object->functions->Release(object);
        return fail(Outcome::WrongVersion,
                    path + QStringLiteral(": interface version %1, not %2").arg(version).arg(PLUVET_INTERFACE_VERSION));
    }
    m_outcome = Outcome::Loaded;
    m_object = object;
}

PluvetObject* PropsLibrary::takeObject() { return std::exchange(m_object, nullptr); }

} // namespace platform
