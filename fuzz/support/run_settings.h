// What every harness's run starts with; see run_settings.cpp.
#pragma once

#include <vector>

namespace fuzzing {

// Flags of one harness's own, put in front of the command line after the shared
// ones. A harness that needs some defines this; the others get none.
std::vector<const char*> harnessFlags();

// ASan options of one harness's own, put after the shared ones (so they win over
// them); none unless the harness defines this. It is read while ASan starts, before
// any constructor has run: it returns a literal and touches nothing else.
const char* harnessAsanOptions();

} // namespace fuzzing
