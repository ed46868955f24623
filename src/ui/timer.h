// Timers and the hosts that drive them. A timer with Enabled set and an
// Interval above 0 raises its Timer event every Interval milliseconds, but never
// more often than the system's timer tick allows (kTimerResolutionMs); setting
// Interval, or enabling a disabled timer, starts the count afresh.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace ui {

class Form;
class TimerHost;

// The shortest period a timer fires at: the system the client was written for
// ticks about every 15.6 ms, so an Interval of 1 (the bubble fade) behaves as one
// tick. Whole milliseconds here, rounded up.
inline constexpr int kTimerResolutionMs = 16;

class Timer {
public:
    // A timer of a form: driven by the form's timer host and stopped when the form unloads.
    Timer(Form& form, QString name, int interval = 0);
    // A timer on its own host (may be null: it then never fires by itself).
    explicit Timer(TimerHost* host, QString name = QString(), int interval = 0);
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    const QString& Name() const { return m_name; }
    int Interval() const { return m_interval; }
    // The period the hosts count: Interval, but at least one timer tick.
    int effectiveInterval() const { return m_interval < kTimerResolutionMs ? kTimerResolutionMs : m_interval; }
    void setInterval(int milliseconds);
    bool Enabled() const { return m_enabled; }
    void setEnabled(bool on);
    // Whether the host counts towards the next event.
    bool isRunning() const { return m_running; }

    // The Timer event (e.g. TimerBong_Timer).
    std::function<void()> Timer_;

    // Called by the host when the interval has passed.
    void fire();

private:
    friend class Form;
    void update();
    void stop();

    Form* m_form = nullptr;
    TimerHost* m_host = nullptr;
    QString m_name;
    int m_interval = 0;
    bool m_enabled = false;
    bool m_running = false;
};

// Counts the intervals of running timers and calls Timer::fire when one passes.
class TimerHost {
public:
    virtual ~TimerHost() = default;
    // (Re)starts counting `timer`'s interval from now.
    virtual void arm(Timer& timer) = 0;
    // Stops counting; no more events.
    virtual void disarm(Timer& timer) = 0;
    // The timer goes away (it was disarmed first): the host drops what it kept for it.
    virtual void release(Timer&) {}
};

// Virtual time for tests: advance() moves time forward and fires every due
// timer in order of due time (ties in the order they were armed). A callback
// sees each step of time so that a fake clock moves along.
class VirtualTimerHost : public TimerHost {
public:
    explicit VirtualTimerHost(std::function<void(std::int64_t elapsedMs)> onAdvance = {})
        : m_onAdvance(std::move(onAdvance)) {}

    void arm(Timer& timer) override;
    void disarm(Timer& timer) override;

    // Moves time forward by `ms`, firing due timers; fires at most `maxEvents`
    // (then stops at the time of the last event). Returns the number of events fired.
    int advance(std::int64_t ms, int maxEvents = 100000);
    // Virtual milliseconds since the host was made.
    std::int64_t now() const { return m_now; }
    // When `timer` is next due; -1 when it is not counting.
    std::int64_t dueTime(const Timer& timer) const;

private:
    struct Entry {
        Timer* timer;
        std::int64_t due;
        std::uint64_t sequence; // arm order, for events due at the same time
    };
    void moveTo(std::int64_t time);

    std::function<void(std::int64_t)> m_onAdvance;
    std::vector<Entry> m_entries;
    std::int64_t m_now = 0;
    std::uint64_t m_sequence = 0;
};

} // namespace ui
