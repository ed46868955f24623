// The monotonic clock of the program.
#pragma once

#include "platform/platform.h"

#include <QElapsedTimer>

namespace platform {

class QtClock : public Clock {
public:
    QtClock();
    // Milliseconds since this clock was made; never goes back, does not restart at midnight.
    std::int64_t milliseconds() const override;
    QDateTime localDateTime() const override;

private:
    QElapsedTimer m_timer;
};

} // namespace platform
