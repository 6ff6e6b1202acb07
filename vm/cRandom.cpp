#include "vm/cRandom.h"

namespace nbx {

float cRandom::Next() {
    std::uint64_t z = (mlState += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // 24 bits fill a single's mantissa exactly, so the result is k / 2^24 < 1.
    return static_cast<float>(z >> 40) * (1.0f / 16777216.0f);
}

}  // namespace nbx
