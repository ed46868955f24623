#include "ui/qt/qt_timer_host.h"

#include "ui/qt/guard.h"

#include <QTimer>

namespace ui::qt {

QtTimerHost::QtTimerHost() = default;

QtTimerHost::~QtTimerHost() = default;

void QtTimerHost::arm(Timer& timer) {
    QTimer*& qtimer = m_timers[&timer];
    if (!qtimer) {
        qtimer = new QTimer(&m_owner);
        qtimer->setTimerType(Qt::PreciseTimer);
        Timer* target = &timer;
        QObject::connect(qtimer, &QTimer::timeout, qtimer,
                         [this, target] { runGuarded([target] { target->fire(); }, onUnhandledError); });
    }
    qtimer->start(timer.effectiveInterval());
}

void QtTimerHost::disarm(Timer& timer) {
    auto it = m_timers.find(&timer);
    if (it != m_timers.end()) it->second->stop();
}

void QtTimerHost::release(Timer& timer) {
    auto it = m_timers.find(&timer);
    if (it == m_timers.end()) return;
    // The timer may be destroyed from inside its own timeout signal.
    it->second->stop();
    it->second->deleteLater();
    m_timers.erase(it);
}

} // namespace ui::qt
