#pragma once
// Where rnd draws its numbers. The machine seeds its source when a run is prepared:
// from the clock by default, or from a fixed seed the caller chose. Tests can also
// hand the machine a source of their own.

#include <cstdint>

namespace nbx {

class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual void Seed(std::uint64_t lSeed) = 0;
    // The next number, a single from 0 up to but not including 1.
    virtual float Next() = 0;
};

}  // namespace nbx
