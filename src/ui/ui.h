// The control toolkit in one include: forms, controls, control arrays, timers, window effects.
#pragma once

#include "ui/control.h"
#include "ui/control_array.h"
#include "ui/controls.h"
#include "ui/form.h"
#include "ui/picture.h"
#include "ui/timer.h"
#include "ui/toolkit.h"
#include "ui/window_effects.h"
