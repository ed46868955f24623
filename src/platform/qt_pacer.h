// Pausing on the UI thread: a blocking sleep, and one turn of the event loop.
#pragma once

#include "platform/platform.h"

namespace platform {

class QtPacer : public Pacer {
public:
    // Blocks the thread; no event runs meanwhile.
    void sleep(int milliseconds) override;
    // Runs the window, timer and socket events that are pending now, then returns.
    void processEvents() override;
};

} // namespace platform
