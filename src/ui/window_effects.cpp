#include "ui/window_effects.h"

namespace ui {

void MakeDialogTranslucent(Form& form) { form.setAlpha(kDialogAlpha); }

bool SetWindowAlpha(Form& form, int alpha) {
    if (alpha < 0 || alpha > 255) return false;
    form.setAlpha(alpha);
    return true;
}

void SetTopMost(Form& form, int onTop) {
    form.setTopMost(onTop == -1);
    if (onTop == -1) form.ZOrder(0);
}

} // namespace ui
