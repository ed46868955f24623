// Real input turned into the codes the event handlers receive: Windows
// virtual-key codes, button codes (1 left, 2 right, 4 middle) and shift
// codes (1 shift, 2 ctrl, 4 alt).
#pragma once

#include <Qt>

namespace ui::qt {

// The virtual-key code of a Qt key; 0 for keys without one.
int virtualKeyCode(int qtKey);
int shiftCode(Qt::KeyboardModifiers modifiers);
int buttonCode(Qt::MouseButton button);
int buttonsCode(Qt::MouseButtons buttons);

} // namespace ui::qt
