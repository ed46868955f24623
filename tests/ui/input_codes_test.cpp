// Real input codes turned into the codes the handlers receive.
#include "ui/qt/input_codes.h"

#include <gtest/gtest.h>

namespace {

TEST(InputCodes, QtKeysBecomeVirtualKeyCodes) {
    const struct {
        int qtKey;
        int code;
    } cases[] = {
        {Qt::Key_Return, 13}, {Qt::Key_Enter, 13},    {Qt::Key_Escape, 27},  {Qt::Key_F1, 112},   {Qt::Key_F12, 123},
        {Qt::Key_A, 65},      {Qt::Key_C, 67},        {Qt::Key_Z, 90},       {Qt::Key_0, 48},     {Qt::Key_9, 57},
        {Qt::Key_Space, 32},  {Qt::Key_Backspace, 8}, {Qt::Key_Tab, 9},      {Qt::Key_Left, 37},  {Qt::Key_Down, 40},
        {Qt::Key_Delete, 46}, {Qt::Key_Alt, 18},      {Qt::Key_Control, 17}, {Qt::Key_Shift, 16}, {Qt::Key_unknown, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(ui::qt::virtualKeyCode(c.qtKey), c.code) << std::hex << c.qtKey;
}

TEST(InputCodes, ButtonsAndShiftStates) {
    EXPECT_EQ(ui::qt::buttonCode(Qt::LeftButton), 1);
    EXPECT_EQ(ui::qt::buttonCode(Qt::RightButton), 2);
    EXPECT_EQ(ui::qt::buttonCode(Qt::MiddleButton), 4);
    EXPECT_EQ(ui::qt::buttonCode(Qt::BackButton), 0);
    EXPECT_EQ(ui::qt::buttonsCode(Qt::LeftButton | Qt::MiddleButton), 5);
    EXPECT_EQ(ui::qt::buttonsCode(Qt::NoButton), 0);
    EXPECT_EQ(ui::qt::shiftCode(Qt::ShiftModifier), 1);
    EXPECT_EQ(ui::qt::shiftCode(Qt::ControlModifier | Qt::AltModifier), 6);
    EXPECT_EQ(ui::qt::shiftCode(Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::KeypadModifier), 7);
}

} // namespace
