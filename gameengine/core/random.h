#pragma once
// Seedable pseudo-random numbers that are the same on every platform and
// standard library: a fixed seed gives a fixed sequence (xoshiro128**,
// seeded through splitmix64). Not for cryptography.
//
// Two sets of calls are offered: the engine's (Range, value, InitState) and
// the integer and double draws the game code uses (Next, NextDouble).
// Integer draws are unbiased (rejection), also for the full INT_MIN..INT_MAX
// range.
//
// One instance is not thread-safe; give each thread its own.

#include <cstdint>

namespace ge {

class Random {
public:
    struct State {
        uint32_t s[4];
        friend bool operator==(const State&, const State&) = default;
    };

    // Seeded from the OS entropy source.
    Random();
    explicit Random(uint32_t seed) { InitState(seed); }

    // Restarts the sequence of `seed`.
    void InitState(uint32_t seed);
    // Saves and restores the position in the sequence. An all-zero state
    // cannot come from a seed and throws ArgumentException.
    State state() const { return state_; }
    void setState(const State& state);

    // [minInclusive, maxExclusive); minInclusive when maxExclusive <= minInclusive.
    int Range(int minInclusive, int maxExclusive);
    // [min, max] with both ends reachable (also when max < min).
    float Range(float minInclusive, float maxInclusive);
    // [0, 1], both ends reachable, in steps of 2^-24.
    float value();

    // [0, INT_MAX).
    int Next();
    // [0, maxValue); 0 when maxValue is 0. A negative maxValue throws ArgumentException.
    int Next(int maxValue);
    // [minValue, maxValue); minValue when equal. minValue > maxValue throws ArgumentException.
    int Next(int minValue, int maxValue);
    // [0, 1) with 53 random bits.
    double NextDouble();
    // The raw 32-bit output.
    uint32_t NextUInt();

private:
    // [0, bound) for bound >= 1.
    uint32_t Below(uint32_t bound);

    State state_;
};

}  // namespace ge
