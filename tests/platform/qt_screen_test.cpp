// The primary screen's size.
#include "platform/qt_screen.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

TEST(QtScreenTest, ReportsThePrimaryScreenInPixels) {
    const QScreen* primary = QGuiApplication::primaryScreen();
    ASSERT_NE(primary, nullptr);
    platform::QtScreen screen;
    EXPECT_GT(screen.widthPixels(), 0);
    EXPECT_EQ(screen.widthPixels(), primary->size().width());
    EXPECT_EQ(screen.heightPixels(), primary->size().height());
}
