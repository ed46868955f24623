// The size of the primary screen.
#pragma once

#include "platform/platform.h"

namespace platform {

class QtScreen : public Screen {
public:
    // In device-independent pixels; 0 when the system has no screen.
    int widthPixels() const override;
    int heightPixels() const override;
};

} // namespace platform
