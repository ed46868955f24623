// Ending the program from anywhere in it.
#pragma once

#include "platform/platform.h"

#include <functional>
#include <vector>

namespace platform {

class QtTerminator : public Terminator {
public:
    // Work to do just before the process exits (releasing the instance lock, ...),
    // run in the order added.
    void atEnd(std::function<void()> work);
    // Runs the work added with atEnd(), flushes the standard streams and exits the
    // process with exitCode at once: no destructor and no event runs after it.
    [[noreturn]] void end(int exitCode = 0) override;
    // Writes "orvane: " and why as one line on standard error, then end(1).
    [[noreturn]] void fail(const QString& why) override;
    // Writes "orvane: " and why as one line on standard error.
    void announce(const QString& why) override;

private:
    std::vector<std::function<void()>> m_atEnd;
};

} // namespace platform
