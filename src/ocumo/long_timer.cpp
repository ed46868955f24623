#include "ocumo/long_timer.h"

#include <QTimer>

#include <algorithm>

namespace ocumo {

namespace {

// The error a window timer raises for an interval it cannot take.
constexpr int kInvalidPropertyValue = 380;
constexpr rt::Long kInnerLimit = 65536;

class QtTickTimer : public IntervalTickTimer {
public:
    QtTickTimer() {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (onTick) onTick();
        });
    }

private:
    void apply(int milliseconds) override {
        // A QTimer of interval 0 would fire on every pass of the event loop.
        if (milliseconds > 0)
            m_timer.start(milliseconds);
        else
            m_timer.stop();
    }

    QTimer m_timer;
};

class QtTimerDriver : public TimerDriver {
public:
    std::unique_ptr<TickTimer> createTimer() override { return std::make_unique<QtTickTimer>(); }
};

} // namespace

TimerDriver& systemTimerDriver() {
    static QtTimerDriver driver;
    return driver;
}

// --- Virtual time ---

class VirtualTimerDriver::VirtualTimer : public TickTimer {
public:
    explicit VirtualTimer(VirtualTimerDriver& driver) : m_driver(&driver) { driver.m_timers.push_back(this); }
    ~VirtualTimer() override {
        if (m_driver) m_driver->remove(*this);
    }
    void setInterval(int milliseconds) override {
        interval = milliseconds;
        if (m_driver) m_driver->rearm(*this);
    }
    void setEnabled(bool on) override {
        enabled = on;
        if (m_driver) m_driver->rearm(*this);
    }
    bool running() const { return enabled && interval > 0; }

    VirtualTimerDriver* m_driver;
    int interval = 0;
    bool enabled = false;
    std::int64_t due = 0;
    std::uint64_t sequence = 0;
};

VirtualTimerDriver::VirtualTimerDriver() = default;

VirtualTimerDriver::~VirtualTimerDriver() {
    for (VirtualTimer* t : m_timers) t->m_driver = nullptr;
}

std::unique_ptr<TickTimer> VirtualTimerDriver::createTimer() { return std::make_unique<VirtualTimer>(*this); }

void VirtualTimerDriver::rearm(VirtualTimer& timer) {
    timer.due = m_now + timer.interval;
    timer.sequence = ++m_sequence;
}

void VirtualTimerDriver::remove(VirtualTimer& timer) { std::erase(m_timers, &timer); }

int VirtualTimerDriver::advance(std::int64_t ms) {
    const std::int64_t end = m_now + ms;
    int ticks = 0;
    for (;;) {
        VirtualTimer* next = nullptr;
        for (VirtualTimer* t : m_timers) {
            if (!t->running() || t->due > end) continue;
            if (!next || t->due < next->due || (t->due == next->due && t->sequence < next->sequence)) next = t;
        }
        if (!next) break;
        m_now = next->due;
        rearm(*next);
        ++ticks;
        // The handler may destroy or rearm any timer, this one included.
        const std::function<void()> tick = next->onTick;
        if (tick) tick();
    }
    m_now = end;
    return ticks;
}

// --- LongTimer ---

LongTimer::LongTimer(TimerDriver& driver) : m_inner(driver.createTimer()) {
    m_inner->onTick = [this] { innerTick(); };
    // The inner timer is enabled from the start with interval 0, so it waits for
    // the first Interval.
    m_inner->setEnabled(true);
}

void LongTimer::setInterval(rt::Long milliseconds) {
    m_tickCount = 0;
    // A negative interval is refused before its divisor is worked out: from
    // -131071 to -65536 that divisor would be 0.
    if (milliseconds < 0) rt::raise(kInvalidPropertyValue);
    const rt::Long divisor = milliseconds / kInnerLimit + 1;
    if (divisor > 32767) rt::raise(rt::kOverflow);
    const rt::Long inner = milliseconds / divisor;
    if (inner >= kInnerLimit) rt::raise(kInvalidPropertyValue);
    m_divisor = static_cast<rt::Integer>(divisor);
    m_innerInterval = inner;
    m_inner->setInterval(inner);
    m_interval = milliseconds;
}

void LongTimer::setEnabled(rt::Integer on) {
    m_inner->setEnabled(on != 0);
    m_enabled = on;
}

void LongTimer::innerTick() {
    m_tickCount = static_cast<rt::Integer>(m_tickCount + 1);
    if (m_tickCount >= m_divisor) {
        m_tickCount = 0;
        if (Timer) Timer();
    }
}

} // namespace ocumo
