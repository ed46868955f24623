// The program's one random generator, seeded once.
#pragma once

#include "platform/platform.h"

#include <cstdint>
#include <random>

namespace platform {

class QtRandom : public Random {
public:
    // Seeded from the system's entropy source.
    QtRandom();
    // Seeded with a fixed value, for a repeatable sequence.
    explicit QtRandom(std::uint32_t seed);
    // A value in [0, 1); 1 itself never comes out.
    double next() override;

private:
    std::mt19937 m_generator;
};

} // namespace platform
