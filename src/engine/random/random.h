#pragma once
#include <cstdint>

namespace tidewind::engine {

// xoshiro128** seeded through splitmix64: a fixed algorithm, so one seed gives
// the same sequence on every run, compiler and machine.
class RandomGenerator {
public:
    explicit RandomGenerator(uint64_t seed = 0) { Seed(seed); }
    void Seed(uint64_t seed);
    uint32_t NextUInt();
    // Uniform in [minInclusive, maxExclusive); minInclusive when the range is empty.
    int Range(int minInclusive, int maxExclusive);
    // Uniform in [minInclusive, maxInclusive], both ends reachable.
    float Range(float minInclusive, float maxInclusive);
    // Uniform in [0, 1], both ends reachable.
    float Value();

private:
    uint32_t _s[4]{};
};

// The application's one shared random source. Everything that shuffles or picks
// draws from here; only `--seed N` (and the lava-quest screen) seed it.
class Random {
public:
    static void InitState(uint64_t seed) { Shared().Seed(seed); }
    static int Range(int minInclusive, int maxExclusive) {
        return Shared().Range(minInclusive, maxExclusive);
    }
    static float Range(float minInclusive, float maxInclusive) {
        return Shared().Range(minInclusive, maxInclusive);
    }
    // So that Range(0.1, 0.5) means the float range rather than failing to choose.
    static float Range(double minInclusive, double maxInclusive) {
        return Shared().Range(static_cast<float>(minInclusive), static_cast<float>(maxInclusive));
    }
    static float value() { return Shared().Value(); }
    static RandomGenerator& Shared();

    // The seed the source starts with until someone seeds it.
    static constexpr uint64_t DefaultSeed = 0x7469646577696e64ull;
};

}  // namespace tidewind::engine
