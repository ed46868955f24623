#include "platform/qt_clock.h"

namespace platform {

QtClock::QtClock() { m_timer.start(); }

std::int64_t QtClock::milliseconds() const { return m_timer.elapsed(); }

} // namespace platform

QDateTime platform::QtClock::localDateTime() const { return QDateTime::currentDateTime(); }
