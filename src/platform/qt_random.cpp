#include "platform/qt_random.h"

namespace platform {

QtRandom::QtRandom() : m_generator(std::random_device{}()) {}

QtRandom::QtRandom(std::uint32_t seed) : m_generator(seed) {}

double QtRandom::next() {
    // A 32-bit draw divided by 2^32 is exact in a double and always below 1.
    return static_cast<double>(m_generator()) / 4294967296.0;
}

} // namespace platform
