// Opening web pages and folders, starting programs. Nothing goes through a shell.
#pragma once

#include "platform/platform.h"

namespace platform {

class QtLauncher : public Launcher {
public:
    // Opens a URL ("http://...", "file:///...") or an absolute local path with the
    // desktop's handler; false for any other text or when no handler takes it.
    bool openUrl(const QString& url) override;
    // Starts the program detached with the arguments exactly as given: no shell
    // sees them, so blanks, quotes, "$" and ";" reach the program unchanged.
    bool startProgram(const QString& program, const QStringList& arguments) override;
};

} // namespace platform
