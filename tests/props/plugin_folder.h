// A variant of the tests' props plug-in installed in a program folder, where the
// client's loader looks for it, and the plug-in's test handles once it is loaded.
#pragma once

#include "platform/props_library.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace props_test {

// Copies the library at `library` to <folder>/plugin/tools/libpluvet.so.
inline void installPlugin(const QString& folder, const char* library) {
    const QString target = platform::PropsLibrary::pathIn(folder);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(target).path()));
    QFile::remove(target);
    ASSERT_TRUE(QFile::copy(QString::fromUtf8(library), target));
}

// The test handles of the plug-in installed in `folder`; null members while it
// is not loaded.
struct PluginHandles {
    explicit PluginHandles(const QString& folder) {
        const QByteArray path = QFile::encodeName(platform::PropsLibrary::pathIn(folder));
        handle = dlopen(path.constData(), RTLD_NOW | RTLD_NOLOAD);
        if (!handle) return;
        calls = reinterpret_cast<const char* (*)()>(dlsym(handle, "testplugin_calls"));
        clearCalls = reinterpret_cast<void (*)()>(dlsym(handle, "testplugin_clear_calls"));
        push = reinterpret_cast<void (*)(int16_t, const char*, const uint8_t*, size_t, const int32_t*, size_t)>(
            dlsym(handle, "testplugin_push"));
        fail = reinterpret_cast<void (*)(const char*)>(dlsym(handle, "testplugin_fail"));
        remove = reinterpret_cast<void (*)(const char*)>(dlsym(handle, "testplugin_remove"));
        refuseUsers = reinterpret_cast<void (*)(int)>(dlsym(handle, "testplugin_refuse_users"));
        setSeat =
            reinterpret_cast<void (*)(int, double, const char*, const char*)>(dlsym(handle, "testplugin_set_seat"));
    }
    ~PluginHandles() {
        if (handle) dlclose(handle);
    }
    PluginHandles(const PluginHandles&) = delete;
    PluginHandles& operator=(const PluginHandles&) = delete;

    bool loaded() const { return handle != nullptr; }
    // The plug-in's calls so far, one a line.
    QStringList callLines() const {
        return calls ? QString::fromUtf8(calls()).split(u'\n', Qt::SkipEmptyParts) : QStringList();
    }

    void* handle = nullptr;
    const char* (*calls)() = nullptr;
    void (*clearCalls)() = nullptr;
    void (*push)(int16_t, const char*, const uint8_t*, size_t, const int32_t*, size_t) = nullptr;
    // From now on the named member answers a failure status, or is missing.
    void (*fail)(const char*) = nullptr;
    void (*remove)(const char*) = nullptr;
    void (*refuseUsers)(int) = nullptr;
    // The settlement of a display position: coin change, name text, item texts.
    void (*setSeat)(int, double, const char*, const char*) = nullptr;
};

} // namespace props_test
