#include "runtime/runtime.h"

#include <gtest/gtest.h>

TEST(Runtime, CIntRoundsHalfToEven) {
    EXPECT_EQ(rt::CInt(2.5), 2);
    EXPECT_EQ(rt::CInt(3.5), 4);
}
