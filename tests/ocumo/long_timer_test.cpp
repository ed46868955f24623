// The long-interval timer on virtual time: the divisor table, the events it
// gives, what disabling keeps and what a refused interval leaves.
#include "ocumo/long_timer.h"

#include "support/runtime_errors.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace {

struct DivisorCase {
    rt::Long interval;
    rt::Integer divisor;
    int inner;
};

class LongTimerDivisor : public ::testing::TestWithParam<DivisorCase> {};

TEST_P(LongTimerDivisor, SplitsTheIntervalIntoInnerTicks) {
    ocumo::VirtualTimerDriver driver;
    ocumo::LongTimer timer(driver);
    timer.setInterval(GetParam().interval);
    EXPECT_EQ(timer.divisor(), GetParam().divisor);
    EXPECT_EQ(timer.innerInterval(), GetParam().inner);
    EXPECT_EQ(timer.Interval(), GetParam().interval);
}

INSTANTIATE_TEST_SUITE_P(Table, LongTimerDivisor,
                         ::testing::Values(DivisorCase{0, 1, 0}, DivisorCase{200, 1, 200}, DivisorCase{30000, 1, 30000},
                                           DivisorCase{65535, 1, 65535}, DivisorCase{65536, 2, 32768},
                                           DivisorCase{65536 * 2 + 2, 3, (65536 * 2 + 2) / 3},
                                           DivisorCase{32767 * 65536 - 1, 32767, (32767 * 65536 - 1) / 32767}),
                         [](const auto& info) { return "ms" + std::to_string(info.param.interval); });

class LongTimerEvents : public ::testing::Test {
protected:
    LongTimerEvents() {
        timer.Timer = [this] { ++events; };
    }

    ocumo::VirtualTimerDriver driver;
    ocumo::LongTimer timer{driver};
    int events = 0;
};

TEST_F(LongTimerEvents, ShortIntervalGivesOneEventPerInterval) {
    timer.setInterval(200);
    timer.setEnabled(-1);
    driver.advance(199);
    EXPECT_EQ(events, 0);
    driver.advance(1);
    EXPECT_EQ(events, 1);
    driver.advance(800);
    EXPECT_EQ(events, 5);
}

TEST_F(LongTimerEvents, LongIntervalCountsItsDivisorOfInnerTicks) {
    const rt::Long interval = 65536 * 2 + 2; // divisor 3, inner 43691 ms
    timer.setInterval(interval);
    timer.setEnabled(-1);
    driver.advance(3 * 43691 - 1);
    EXPECT_EQ(events, 0);
    driver.advance(1); // slightly before the interval: 3 x 43691 = 131073
    EXPECT_EQ(events, 1);
    driver.advance(3 * 43691);
    EXPECT_EQ(events, 2);
}

TEST_F(LongTimerEvents, WritingOnlyTheIntervalStartsTheEvents) {
    timer.setInterval(200);
    EXPECT_EQ(timer.Enabled(), 0);
    driver.advance(400);
    EXPECT_EQ(events, 2);
}

TEST_F(LongTimerEvents, DisablingKeepsTheTickCountAndIntervalRestartsIt) {
    timer.setInterval(65536); // two inner ticks of 32768 ms
    timer.setEnabled(-1);
    driver.advance(32768);
    timer.setEnabled(0);
    driver.advance(100000);
    EXPECT_EQ(events, 0);
    timer.setEnabled(-1);
    driver.advance(32768); // one inner tick is enough now
    EXPECT_EQ(events, 1);

    driver.advance(32768);
    timer.setInterval(65536); // counting starts from 0
    driver.advance(32768);
    EXPECT_EQ(events, 1);
    driver.advance(32768);
    EXPECT_EQ(events, 2);
}

TEST_F(LongTimerEvents, IntervalZeroStopsTheEventsAndEnabledStays) {
    timer.setInterval(200);
    timer.setEnabled(-1);
    timer.setInterval(0);
    driver.advance(10000);
    EXPECT_EQ(events, 0);
    EXPECT_EQ(timer.Enabled(), -1);
    EXPECT_EQ(timer.Interval(), 0);
}

struct RefusedCase {
    rt::Long interval;
    int error;
};

class LongTimerRefused : public LongTimerEvents, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(LongTimerRefused, KeepsThePreviousIntervalButResetsTheCount) {
    timer.setInterval(65536);
    timer.setEnabled(-1);
    driver.advance(32768); // one of two inner ticks counted
    EXPECT_EQ(fakes::errorOf([&] { timer.setInterval(GetParam().interval); }), GetParam().error);
    EXPECT_EQ(timer.Interval(), 65536);
    EXPECT_EQ(timer.divisor(), 2);
    driver.advance(32768);
    EXPECT_EQ(events, 0);
    driver.advance(32768);
    EXPECT_EQ(events, 1);
}

// Negative intervals, those whose divisor would come out 0 among them, and
// intervals whose divisor does not fit 16 bits.
INSTANTIATE_TEST_SUITE_P(Table, LongTimerRefused,
                         ::testing::Values(RefusedCase{-1, 380}, RefusedCase{-65535, 380}, RefusedCase{-65536, 380},
                                           RefusedCase{-100000, 380}, RefusedCase{-131071, 380},
                                           RefusedCase{-131072, 380}, RefusedCase{INT32_MIN, 380},
                                           RefusedCase{32767 * 65536, rt::kOverflow},
                                           RefusedCase{INT32_MAX, rt::kOverflow}),
                         [](const auto& info) {
                             const rt::Long v = info.param.interval;
                             return (v < 0 ? "minus" : "ms") + std::to_string(v < 0 ? -(v + 1) + 1LL : v);
                         });

TEST(LongTimerSystem, TicksOnQtTimers) {
    ocumo::LongTimer timer(ocumo::systemTimerDriver());
    int events = 0;
    timer.Timer = [&] { ++events; };
    timer.setInterval(10);
    timer.setEnabled(-1);
    QElapsedTimer real;
    real.start();
    while (events < 3 && real.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_GE(events, 3);
    EXPECT_GE(real.elapsed(), 25);
}

} // namespace
