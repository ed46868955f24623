// The monotonic clock and the two ways of pausing.
#include "platform/qt_clock.h"
#include "platform/qt_pacer.h"

#include <QMetaObject>
#include <QObject>
#include <QTimer>

#include <gtest/gtest.h>

using platform::QtClock;
using platform::QtPacer;

namespace {

TEST(QtClockTest, NeverGoesBackAndFollowsRealTime) {
    QtClock clock;
    QtPacer pacer;
    std::int64_t last = clock.milliseconds();
    for (int i = 0; i < 20000; ++i) {
        const std::int64_t now = clock.milliseconds();
        ASSERT_GE(now, last);
        last = now;
    }
    const std::int64_t before = clock.milliseconds();
    const double beforeSeconds = clock.seconds();
    pacer.sleep(60);
    const std::int64_t slept = clock.milliseconds() - before;
    EXPECT_GE(slept, 60);
    EXPECT_LT(slept, 2000);
    EXPECT_NEAR(clock.seconds() - beforeSeconds, slept / 1000.0, 0.05);
}

TEST(QtClockTest, WallClockIsTheLocalDateAndTime) {
    QtClock clock;
    const QDateTime before = QDateTime::currentDateTime();
    const QDateTime now = clock.localDateTime();
    EXPECT_EQ(now.timeSpec(), Qt::LocalTime);
    EXPECT_LE(before.msecsTo(now), 1000);
    EXPECT_GE(before.msecsTo(now), 0);
}

TEST(QtPacerTest, SleepBlocksEventsAndProcessEventsRunsThem) {
    QtClock clock;
    QtPacer pacer;
    QObject context;
    int ran = 0;
    QMetaObject::invokeMethod(
        &context, [&] { ++ran; }, Qt::QueuedConnection);
    QTimer::singleShot(0, &context, [&] { ++ran; });

    const std::int64_t before = clock.milliseconds();
    pacer.sleep(40);
    EXPECT_GE(clock.milliseconds() - before, 40);
    EXPECT_EQ(ran, 0) << "a sleep runs no event";

    // The zero timer may need a second turn; both run within a few.
    for (int turn = 0; turn < 100 && ran < 2; ++turn) pacer.processEvents();
    EXPECT_EQ(ran, 2);

    pacer.sleep(0);
    pacer.sleep(-5); // nothing to wait for
    EXPECT_LT(clock.milliseconds() - before, 2000);
}

} // namespace
