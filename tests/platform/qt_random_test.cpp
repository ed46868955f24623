// The program's random generator.
#include "platform/qt_random.h"

#include <gtest/gtest.h>

#include <vector>

using platform::QtRandom;

namespace {

TEST(QtRandomTest, ValuesLieInTheHalfOpenUnitIntervalAndSpreadEvenly) {
    QtRandom random;
    constexpr int kDraws = 20000;
    int buckets[10] = {};
    for (int i = 0; i < kDraws; ++i) {
        const double v = random.next();
        ASSERT_GE(v, 0.0);
        ASSERT_LT(v, 1.0);
        ++buckets[static_cast<int>(v * 10)];
    }
    for (int count : buckets) EXPECT_NEAR(count, kDraws / 10, kDraws / 50);
}

TEST(QtRandomTest, SeedDecidesTheSequence) {
    auto draw = [](QtRandom& r) {
        std::vector<double> out;
        for (int i = 0; i < 8; ++i) out.push_back(r.next());
        return out;
    };
    QtRandom a(42), b(42), c(43);
    const auto first = draw(a);
    EXPECT_EQ(first, draw(b));
    EXPECT_NE(first, draw(c));
    EXPECT_NE(first, draw(a)) << "the generator moves on";

    QtRandom seeded1, seeded2;
    EXPECT_NE(draw(seeded1), draw(seeded2)) << "each program run gets its own sequence";
}

} // namespace
