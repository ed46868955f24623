// Timers on virtual time: due order, disabled timers, re-arming in the handler,
// interval changes, the bound on events, and the fake clock moving along.
#include "support/fakes.h"
#include "ui/timer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class VirtualTimers : public ::testing::Test {
protected:
    fakes::FakePlatform platform;
    ui::VirtualTimerHost& host = platform.timers;
    std::vector<std::pair<std::string, std::int64_t>> log;

    void record(ui::Timer& t, const std::string& name) {
        t.Timer_ = [this, name] { log.emplace_back(name, host.now()); };
    }
};

TEST_F(VirtualTimers, FireInOrderOfDueTimeAndMoveTheClock) {
    ui::Timer fast(&host, "fast", 50);
    ui::Timer slow(&host, "slow", 120);
    ui::Timer tie(&host, "tie", 100);
    record(fast, "fast");
    record(slow, "slow");
    record(tie, "tie");
    fast.setEnabled(true);
    slow.setEnabled(true);
    tie.setEnabled(true);
    const auto start = platform.clock.now;

    EXPECT_EQ(host.advance(250), 9);
    using E = std::pair<std::string, std::int64_t>;
    // At 100 both fast (armed first) and tie are due: arm order decides.
    EXPECT_EQ(log, (std::vector<E>{{"fast", 50},
                                   {"fast", 100},
                                   {"tie", 100},
                                   {"slow", 120},
                                   {"fast", 150},
                                   {"fast", 200},
                                   {"tie", 200},
                                   {"slow", 240},
                                   {"fast", 250}}));
    EXPECT_EQ(host.now(), 250);
    EXPECT_EQ(platform.clock.now - start, 250);
}

TEST_F(VirtualTimers, DisabledOrZeroIntervalTimersNeverFire) {
    ui::Timer off(&host, "off", 20);
    ui::Timer zero(&host, "zero", 0);
    record(off, "off");
    record(zero, "zero");
    zero.setEnabled(true);
    EXPECT_EQ(host.advance(1000), 0);
    off.setEnabled(true);
    host.advance(45);
    off.setEnabled(false);
    host.advance(1000);
    EXPECT_EQ(log.size(), 2u);
    EXPECT_FALSE(zero.isRunning());
}

TEST_F(VirtualTimers, HandlerThatDisablesAndReenablesItselfRestartsTheCount) {
    // As the scheduler does: off on entry, some work, on again on exit.
    ui::Timer bong(&host, "bong", 50);
    int passes = 0;
    bong.Timer_ = [&] {
        bong.setEnabled(false);
        ++passes;
        platform.clock.advance(30); // the work takes time on the clock, not on the host
        bong.setEnabled(true);
    };
    bong.setEnabled(true);
    host.advance(200);
    EXPECT_EQ(passes, 4);
    EXPECT_EQ(host.dueTime(bong), 250);
}

TEST_F(VirtualTimers, IntervalChangeStartsTheCountAfresh) {
    ui::Timer shuffle(&host, "shuffle", 1000);
    record(shuffle, "shuffle");
    shuffle.setEnabled(true);
    host.advance(900);
    shuffle.setInterval(300); // at 900: next at 1200, not 1000
    host.advance(700);
    using E = std::pair<std::string, std::int64_t>;
    EXPECT_EQ(log, (std::vector<E>{{"shuffle", 1200}, {"shuffle", 1500}}));
    for (int bad : {-1, 65536}) {
        try {
            shuffle.setInterval(bad);
            ADD_FAILURE() << bad << " accepted";
        } catch (const rt::RuntimeError& e) { EXPECT_EQ(e.number(), ui::kInvalidPropertyValue); }
    }
    EXPECT_EQ(shuffle.Interval(), 300);
}

TEST_F(VirtualTimers, AdvanceIsBounded) {
    ui::Timer fade(&host, "fade", 1);
    int n = 0;
    fade.Timer_ = [&] { ++n; };
    fade.setEnabled(true);
    EXPECT_EQ(host.advance(10'000, 100), 100);
    EXPECT_EQ(host.now(), 100 * ui::kTimerResolutionMs); // stopped at the last event
    EXPECT_EQ(n, 100);
}

TEST_F(VirtualTimers, HandlerThatThrowsKeepsItsNextEventOneIntervalLater) {
    ui::Timer faulty(&host, "faulty", 100);
    faulty.Timer_ = [] { rt::raise(rt::kSubscriptOutOfRange); };
    faulty.setEnabled(true);
    EXPECT_THROW(host.advance(150), rt::RuntimeError);
    EXPECT_EQ(host.now(), 100);
    EXPECT_EQ(host.dueTime(faulty), 200);
}

TEST_F(VirtualTimers, TimerDestroyedOrStoppedInsideAnotherHandlerNeverFires) {
    auto victim = std::make_unique<ui::Timer>(&host, "victim", 100);
    ui::Timer killer(&host, "killer", 100);
    int victimFired = 0;
    victim->Timer_ = [&] { ++victimFired; };
    killer.Timer_ = [&] { victim.reset(); };
    killer.setEnabled(true);
    victim->setEnabled(true);
    host.advance(500);
    EXPECT_EQ(victimFired, 0);
}

TEST_F(VirtualTimers, NoTimerFiresFasterThanTheSystemTick) {
    ui::Timer fade(&host, "tmrFadeIn", 1);
    ui::Timer tick(&host, "tick", ui::kTimerResolutionMs);
    ui::Timer slower(&host, "slower", 50);
    int fades = 0, ticks = 0, slowers = 0;
    fade.Timer_ = [&] { ++fades; };
    tick.Timer_ = [&] { ++ticks; };
    slower.Timer_ = [&] { ++slowers; };
    for (ui::Timer* t : {&fade, &tick, &slower}) t->setEnabled(true);
    host.advance(1000);
    EXPECT_EQ(fade.Interval(), 1); // reads back as written
    EXPECT_EQ(fades, 1000 / ui::kTimerResolutionMs);
    EXPECT_EQ(ticks, fades);
    EXPECT_EQ(slowers, 20);
}

TEST(FormTimers, StopWhenTheFormUnloads) {
    fakes::FakePlatform platform;
    ui::Form form(ui::Toolkit::from(platform.services()), "frm");
    ui::Timer keepAlive(form, "TimerKeepAlive", 5000);
    int fired = 0;
    keepAlive.Timer_ = [&] { ++fired; };
    form.Load();
    keepAlive.setEnabled(true);
    platform.timers.advance(10'000);
    EXPECT_EQ(fired, 2);
    form.Unload();
    platform.timers.advance(10'000);
    EXPECT_EQ(fired, 2);
    EXPECT_FALSE(keepAlive.Enabled());
}

} // namespace
