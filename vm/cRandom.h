#pragma once
// The machine's own random source: a small 64-bit generator (splitmix64) whose top
// 24 bits make a single in [0, 1), so every value is exact and 1 is never reached.

#include <cstdint>

#include "vm/RandomSource.h"

namespace nbx {

class cRandom : public RandomSource {
public:
    explicit cRandom(std::uint64_t lSeed = 0) noexcept : mlState(lSeed) {}
    void Seed(std::uint64_t lSeed) override { mlState = lSeed; }
    float Next() override;

private:
    std::uint64_t mlState;
};

}  // namespace nbx
