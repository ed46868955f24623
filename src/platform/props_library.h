// The props plug-in library, loaded from one fixed path under the installed
// folder (<installed folder>/plugin/tools/libpluvet.so): never through the current
// directory or the library search path, and nothing is registered or started.
// Its one factory makes the plug-in object after a version check.
#pragma once

#include "platform/pluvet.h"

#include <QString>

namespace platform {

class PropsLibrary {
public:
    enum class Outcome { Loaded, Absent, LoadFailed, NoFactory, WrongVersion, NoObject };

    // The plug-in's path in `programFolder` (the installed folder).
    static QString pathIn(const QString& programFolder);

    // Loads the library at `path` (an absolute path) and makes its object.
    explicit PropsLibrary(const QString& path);

    Outcome outcome() const { return m_outcome; }
    // Why there is no object; empty when there is one.
    const QString& error() const { return m_error; }
    // The object, handed over once (the caller releases it through its table);
    // null unless the outcome is Loaded.
    PluvetObject* takeObject();

private:
    void load(const QString& path);
    void fail(Outcome outcome, const QString& why);

    Outcome m_outcome = Outcome::Absent;
    QString m_error;
    PluvetObject* m_object = nullptr;
};

} // namespace platform
