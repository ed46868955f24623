// The video control library (libocumo.so), loaded from one fixed path: the
// program's own folder in the program, the build's copy in the tests; never
// looked up through the current directory or the library search path. Controls
// are made by name through the library's one factory, which refuses a library
// built against other interface headers.
#pragma once

#include "ocumo/ocumo_show.h"

#include <QString>

#include <memory>

namespace platform {

class VideoLibrary {
public:
    // Loads the library at `path` (an absolute path) and finds its factory.
    explicit VideoLibrary(const QString& path);
    // The library stays loaded for the rest of the process: its controls' code
    // must outlive every control.
    ~VideoLibrary() = default;
    VideoLibrary(const VideoLibrary&) = delete;
    VideoLibrary& operator=(const VideoLibrary&) = delete;

    // libocumo.so in the folder of the running program.
    static QString besideProgram();

    // The file looked for.
    const QString& path() const { return m_path; }
    bool loaded() const { return m_factory != nullptr; }
    // Why the library could not be loaded, or why it made no control; empty
    // while neither happened.
    QString error() const;
    OcumoShow::CreateControlFunction factory() const { return m_factory; }

    // The control named T::kProgId on `host`; null when the library is not
    // loaded or refuses the name or the interface version.
    template <typename T> std::unique_ptr<T> create(OcumoShow::Host& host) const {
        std::unique_ptr<T> control = OcumoShow::create<T>(m_factory, host);
        if (m_factory && !control) m_refused = true;
        return control;
    }

private:
    QString m_path;
    OcumoShow::CreateControlFunction m_factory = nullptr;
    QString m_error;
    // The loaded library refused a control: built for another interface version.
    mutable bool m_refused = false;
};

} // namespace platform
