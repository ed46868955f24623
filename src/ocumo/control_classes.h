// The library's creatable control classes, one maker each; factory.cpp lists
// them by name.
#pragma once

#include "ocumo/ocumo_show.h"

namespace OcumoShow {

Control* createCaptureControl(Host& host);
Control* createDisplayControl(Host& host);
Control* createTransportControl(Host& host);

} // namespace OcumoShow
