#include "ui/timer.h"

#include "ui/form.h"

#include <algorithm>

namespace ui {

Timer::Timer(Form& form, QString name, int interval)
    : m_form(&form), m_host(form.toolkit().timers), m_name(std::move(name)) {
    setInterval(interval);
    form.m_timers.push_back(this);
}

Timer::Timer(TimerHost* host, QString name, int interval) : m_host(host), m_name(std::move(name)) {
    setInterval(interval);
}

Timer::~Timer() {
    stop();
    if (m_host) m_host->release(*this);
    if (m_form) std::erase(m_form->m_timers, this);
}

void Timer::setInterval(int milliseconds) {
    if (milliseconds < 0 || milliseconds > 65535) rt::raise(kInvalidPropertyValue);
    m_interval = milliseconds;
    // A new interval starts the count afresh.
    stop();
    update();
}

void Timer::setEnabled(bool on) {
    if (on == m_enabled) return;
    m_enabled = on;
    update();
}

void Timer::update() {
    const bool shouldRun = m_enabled && m_interval > 0 && m_host;
    if (shouldRun && !m_running) {
        m_running = true;
        m_host->arm(*this);
    } else if (!shouldRun) {
        stop();
    }
}

void Timer::stop() {
    if (!m_running) return;
    m_running = false;
    if (m_host) m_host->disarm(*this);
}

void Timer::fire() {
    if (Timer_) Timer_();
}

// --- VirtualTimerHost -------------------------------------------------------------

void VirtualTimerHost::arm(Timer& timer) {
    disarm(timer);
    m_entries.push_back({&timer, m_now + timer.effectiveInterval(), m_sequence++});
}

void VirtualTimerHost::disarm(Timer& timer) {
    std::erase_if(m_entries, [&](const Entry& e) { return e.timer == &timer; });
}

std::int64_t VirtualTimerHost::dueTime(const Timer& timer) const {
    for (const Entry& e : m_entries)
        if (e.timer == &timer) return e.due;
    return -1;
}

void VirtualTimerHost::moveTo(std::int64_t time) {
    const std::int64_t elapsed = time - m_now;
    m_now = time;
    if (elapsed > 0 && m_onAdvance) m_onAdvance(elapsed);
}

int VirtualTimerHost::advance(std::int64_t ms, int maxEvents) {
    const std::int64_t target = m_now + std::max<std::int64_t>(ms, 0);
    int fired = 0;
    while (fired < maxEvents) {
        auto next = std::min_element(m_entries.begin(), m_entries.end(), [](const Entry& a, const Entry& b) {
            return a.due != b.due ? a.due < b.due : a.sequence < b.sequence;
        });
        if (next == m_entries.end() || next->due > target) break;
        Timer* timer = next->timer;
        const std::int64_t due = next->due;
        // The next interval counts from this event, unless the handler stops or
        // restarts the timer; set first so that a handler that throws leaves no stale event.
        next->due = due + timer->effectiveInterval();
        moveTo(due);
        ++fired;
        timer->fire();
    }
    if (fired < maxEvents) moveTo(target);
    return fired;
}

} // namespace ui
