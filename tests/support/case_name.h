// Names for the cases of parameterised tests, so that test lists and reports show
// what a case is instead of its index or a dump of its bytes.
#pragma once

#include <string>
#include <string_view>

namespace support {

// Letters and digits kept; every other run of characters becomes one "_".
inline std::string caseName(std::string_view text) {
    std::string name;
    for (const char c : text) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (plain)
            name += c;
        else if (!name.empty() && name.back() != '_')
            name += '_';
    }
    while (!name.empty() && name.back() == '_') name.pop_back();
    return name.empty() ? std::string("empty") : name;
}

} // namespace support
