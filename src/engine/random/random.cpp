/*
 * Expands a 64-bit seed into four 32-bit state words and derives integer and float draws from
 * them. Both Range overloads and Value go through NextUInt, so they advance one sequence, and an
 * extra draw anywhere shifts what later callers get. Random::Shared holds the generator behind the
 * static Random methods.
 */
#include "engine/random/random.h"

namespace tidewind::engine {
namespace {
uint64_t SplitMix64(uint64_t& x) {
    uint64_t z = (x += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}
// k must stay within 1 to 31, since shifting a 32-bit value by 32 is undefined.
uint32_t Rotl(uint32_t x, int k) {
    return (x << k) | (x >> (32 - k));
}
}  // namespace

void RandomGenerator::Seed(uint64_t seed) {
    uint64_t x = seed;
    uint64_t a = SplitMix64(x), b = SplitMix64(x);
    _s[0] = static_cast<uint32_t>(a);
    _s[1] = static_cast<uint32_t>(a >> 32);
    _s[2] = static_cast<uint32_t>(b);
    _s[3] = static_cast<uint32_t>(b >> 32);
    // splitmix64 never yields an all-zero pair from distinct states, but guard anyway.
    if ((_s[0] | _s[1] | _s[2] | _s[3]) == 0) _s[0] = 1;
}

uint32_t RandomGenerator::NextUInt() {
    uint32_t result = Rotl(_s[1] * 5, 7) * 9;
    uint32_t t = _s[1] << 9;
    _s[2] ^= _s[0];
    _s[3] ^= _s[1];
    _s[1] ^= _s[2];
    _s[0] ^= _s[3];
    _s[2] ^= t;
    _s[3] = Rotl(_s[3], 11);
    return result;
}

int RandomGenerator::Range(int minInclusive, int maxExclusive) {
    // Returns without drawing, so an empty range leaves the sequence where it was.
    if (maxExclusive <= minInclusive) return minInclusive;
    // Widened before subtracting: INT_MIN to INT_MAX spans 4294967295, which overflows int but
    // fits uint32_t.
    uint32_t span = static_cast<uint32_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    // Multiply-and-reject: unbiased, and the same draws on every platform.
    uint64_t m = static_cast<uint64_t>(NextUInt()) * span;
    uint32_t low = static_cast<uint32_t>(m);
    if (low < span) {
        // Equals 2^32 mod span. For a span of 3 it is 1, so only low == 0 is drawn again and each
        // result keeps 1431655765 of the possible draws.
        uint32_t threshold = (0u - span) % span;
        while (low < threshold) {
            m = static_cast<uint64_t>(NextUInt()) * span;
            low = static_cast<uint32_t>(m);
        }
    }
    return static_cast<int>(minInclusive + static_cast<int64_t>(m >> 32));
}

float RandomGenerator::Value() {
    // 24 bits over 2^24 - 1 steps, so 0 and 1 are both drawn.
    return static_cast<float>(NextUInt() >> 8) / 16777215.0f;
}

float RandomGenerator::Range(float minInclusive, float maxInclusive) {
    float u = Value();
    if (u >= 1.0f) return maxInclusive;  // min + (max - min) can round past max
    return minInclusive + (maxInclusive - minInclusive) * u;
}

RandomGenerator& Random::Shared() {
    static RandomGenerator shared(DefaultSeed);
    return shared;
}

}  // namespace tidewind::engine
