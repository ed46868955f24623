// The library's long-interval timer and the timer seam under it. A LongTimer
// raises Timer at its Interval in milliseconds, also beyond the 65535 ms that one
// inner tick may last: it counts `divisor` inner ticks per event.
#pragma once

#include "runtime/runtime.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace ocumo {

// One inner timer: ticks every interval milliseconds (0 to 65535) while enabled;
// an interval of 0 does not tick. Writing the interval or enabling it starts the
// count of the next tick afresh.
class TickTimer {
public:
    virtual ~TickTimer() = default;
    virtual void setInterval(int milliseconds) = 0;
    virtual void setEnabled(bool on) = 0;

    std::function<void()> onTick;
};

// Makes inner timers. The library's controls take their timers from one of these,
// so a test can run them on virtual time.
class TimerDriver {
public:
    virtual ~TimerDriver() = default;
    virtual std::unique_ptr<TickTimer> createTimer() = 0;
};

// Qt's precise timers on the monotonic clock, ticking through the event loop of
// the thread that uses them.
TimerDriver& systemTimerDriver();

// Virtual time: advance() moves time forward and ticks every due timer in order
// of due time (ties in the order they were started).
class VirtualTimerDriver : public TimerDriver {
public:
    VirtualTimerDriver();
    ~VirtualTimerDriver() override;
    std::unique_ptr<TickTimer> createTimer() override;

    // Moves time forward by `ms`, ticking due timers. Returns the number of ticks.
    int advance(std::int64_t ms);
    std::int64_t now() const { return m_now; }

private:
    class VirtualTimer;
    friend class VirtualTimer;
    void rearm(VirtualTimer& timer);
    void remove(VirtualTimer& timer);

    std::vector<VirtualTimer*> m_timers;
    std::int64_t m_now = 0;
    std::uint64_t m_sequence = 0;
};

class LongTimer {
public:
    explicit LongTimer(TimerDriver& driver);
    LongTimer(const LongTimer&) = delete;
    LongTimer& operator=(const LongTimer&) = delete;

    // Milliseconds, 0 up to (not including) 32767 x 65536; anything else fails with
    // a run-time error and leaves the timer as it was, except its tick count.
    rt::Long Interval() const { return m_interval; }
    void setInterval(rt::Long milliseconds);
    // -1 true, 0 false: enables the inner timer; the tick count is kept.
    rt::Integer Enabled() const { return m_enabled; }
    void setEnabled(rt::Integer on);

    // Inner ticks per Timer event, and the inner interval (for tests and notes).
    rt::Integer divisor() const { return m_divisor; }
    int innerInterval() const { return m_innerInterval; }

    // The Timer event.
    std::function<void()> Timer;

private:
    void innerTick();

    std::unique_ptr<TickTimer> m_inner;
    rt::Long m_interval = 0;
    rt::Integer m_enabled = 0;
    rt::Integer m_divisor = 0;
    rt::Integer m_tickCount = 0;
    int m_innerInterval = 0;
};

} // namespace ocumo
