// Timers of the running program: one precise QTimer per toolkit timer that ran,
// kept while the timer stands (the scheduler stops and starts its timer every pass).
#pragma once

#include "ui/timer.h"

#include <QObject>
#include <QString>

#include <functional>
#include <map>

class QTimer;

namespace ui::qt {

class QtTimerHost : public TimerHost {
public:
    QtTimerHost();
    ~QtTimerHost() override;
    void arm(Timer& timer) override;
    void disarm(Timer& timer) override;
    void release(Timer& timer) override;

    // Receives a run-time error that a Timer handler let escape; the event loop goes on.
    std::function<void(const QString& message)> onUnhandledError;

private:
    QObject m_owner; // parent of every QTimer, so none outlives the host
    std::map<Timer*, QTimer*> m_timers;
};

} // namespace ui::qt
