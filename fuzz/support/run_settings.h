// What every harness's run starts with; see run_settings.cpp.
#pragma once

#include <vector>

namespace fuzzing {

// Flags of one harness's own, put in front of the command line after the shared
// ones. A harness that needs some defines this; the others get none.
std::vector<const char*> harnessFlags();

} // namespace fuzzing
