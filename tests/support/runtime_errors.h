// Which run-time error a piece of code raises.
#pragma once

#include "runtime/runtime.h"

#include <functional>

namespace fakes {

// Runs f and returns the number of the run-time error it raised, 0 when it raised none.
inline int errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const rt::RuntimeError& e) { return e.number(); }
    return 0;
}

} // namespace fakes
