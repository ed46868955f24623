// The settings every harness runs with, put in front of the command line's own: a
// flag or an ASan option given by hand still wins (the later of two flags counts,
// and ASAN_OPTIONS overrides the defaults below).
#include "run_settings.h"

#include <cstddef>

namespace fuzzing {

__attribute__((weak)) std::vector<const char*> harnessFlags() { return {}; }
__attribute__((weak)) const char* harnessAsanOptions() { return ""; }

} // namespace fuzzing

extern "C" {

// libFuzzer keeps as "rare" every feature seen fewer than this many times (255 by
// default) and searches that list for each feature an input touches. The Client
// harnesses touch thousands of features an input and the list grew to thousands,
// so the search took a third of the run; at 16 it stays near its floor of a hundred
// features, and the runs find as many features in the same number of inputs.
int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static std::vector<char*> args;
    args.assign(*argv, *argv + 1); // the program's name
    args.push_back(const_cast<char*>("-entropic_feature_frequency_threshold=16"));
    for (const char* flag : fuzzing::harnessFlags()) args.push_back(const_cast<char*>(flag));
    args.insert(args.end(), *argv + 1, *argv + *argc);
    *argc = static_cast<int>(args.size());
    args.push_back(nullptr);
    *argv = args.data();
    return 0;
}

// Freed memory waits in ASan's quarantine before it is used again, so that a use
// after the free is caught. An input allocates well under a megabyte (a round
// history about 50 KB, a snapshot series that ends the program and builds the
// Client again about 200 KB), so 32 MB still holds what hundreds of inputs freed.
// The default 256 MB made every short run spend its first seconds faulting in
// fresh pages. A harness's own options follow (fuzzing::harnessAsanOptions).
const char* __asan_default_options() {
    // Joined by hand: ASan calls this before the C++ library has started.
    static char options[256];
    const char* own = fuzzing::harnessAsanOptions();
    const char* parts[] = {"quarantine_size_mb=32", *own ? ":" : "", own};
    std::size_t at = 0;
    for (const char* part : parts)
        for (; *part && at + 1 < sizeof options; ++part) options[at++] = *part;
    options[at] = '\0';
    return options;
}

} // extern "C"
