/*
 * Produces every number from one 128-bit state, which NextUInt steps and the other draws build on.
 * Bounded integers and value() go through Below, which may redraw, so one call can use up more
 * than one raw output. A change to how many draws a method takes shifts all later numbers of a
 * given seed.
 */
#include "gameengine/core/random.h"

#include <random>

#include "gameengine/core/errors.h"

namespace ge {
namespace {

// k must be 1 to 31: with 0 the right shift would be by 32, which is undefined for a 32-bit value.
uint32_t Rotl(uint32_t x, int k) {
    return (x << k) | (x >> (32 - k));
}

uint64_t SplitMix64(uint64_t& x) {
    uint64_t z = (x += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

}  // namespace

Random::Random() {
    std::random_device device;
    InitState(device());
}

void Random::InitState(uint32_t seed) {
    // splitmix64 spreads a small seed over the whole state and never yields
    // the all-zero state xoshiro cannot leave.
    uint64_t x = seed;
    // Each call moves x on, so a and b differ. The order in which their halves fill the state is
    // part of what a seed means.
    const uint64_t a = SplitMix64(x);
    const uint64_t b = SplitMix64(x);
    state_.s[0] = static_cast<uint32_t>(a);
    state_.s[1] = static_cast<uint32_t>(a >> 32);
    state_.s[2] = static_cast<uint32_t>(b);
    state_.s[3] = static_cast<uint32_t>(b >> 32);
}

void Random::setState(const State& state) {
    if ((state.s[0] | state.s[1] | state.s[2] | state.s[3]) == 0) {
        throw ArgumentException("A random state cannot be all zero. (Parameter 'state')");
    }
    state_ = state;
}

uint32_t Random::NextUInt() {
    uint32_t* s = state_.s;
    // The output is taken from s[1] before the lines below change it.
    const uint32_t result = Rotl(s[1] * 5, 7) * 9;
    const uint32_t t = s[1] << 9;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = Rotl(s[3], 11);
    return result;
}

uint32_t Random::Below(uint32_t bound) {
    // Lemire's multiply-shift, rejecting the low products that would make
    // some results one draw more likely than others.
    uint64_t m = uint64_t{NextUInt()} * bound;
    uint32_t low = static_cast<uint32_t>(m);
    if (low < bound) {
        // 0u - bound wraps to 2^32 - bound, so this is 2^32 mod bound. For bound 6 it is 4: low
        // products 0 to 3 are redrawn. It is below bound, so the test above can skip the division.
        const uint32_t threshold = (0u - bound) % bound;
        while (low < threshold) {
            m = uint64_t{NextUInt()} * bound;
            low = static_cast<uint32_t>(m);
        }
    }
    return static_cast<uint32_t>(m >> 32);
}

int Random::Range(int minInclusive, int maxExclusive) {
    // An empty range returns without a draw, so the sequence does not move.
    if (maxExclusive <= minInclusive)
        return minInclusive;
    // Taken in 64 bits: INT_MIN to INT_MAX spans 2^32 - 1, too much for int but not for uint32_t.
    const uint32_t span = static_cast<uint32_t>(int64_t{maxExclusive} - minInclusive);
    return static_cast<int>(int64_t{minInclusive} + Below(span));
}

float Random::value() {
    constexpr uint32_t kSteps = 1u << 24;
    // Below gives 0 to 2^24 inclusive, all exact in a float.
    return static_cast<float>(Below(kSteps + 1)) / static_cast<float>(kSteps);
}

float Random::Range(float minInclusive, float maxInclusive) {
    const float t = value();
    if (t == 0.0f)
        return minInclusive;
    if (t == 1.0f)
        return maxInclusive;
    // In double, so the span of extreme floats cannot overflow; the clamp
    // keeps the last rounding inside the range.
    const double lo = minInclusive;
    const double hi = maxInclusive;
    const float r = static_cast<float>(lo + (hi - lo) * static_cast<double>(t));
    // Sorted for the clamp, since Range(5, 2) is allowed.
    const float low = minInclusive < maxInclusive ? minInclusive : maxInclusive;
    const float high = minInclusive < maxInclusive ? maxInclusive : minInclusive;
    return r < low ? low : (r > high ? high : r);
}

int Random::Next() {
    // 31 bits, redrawing INT_MAX so the top stays excluded.
    while (true) {
        const uint32_t r = NextUInt() >> 1;
        if (r != 0x7FFFFFFFu)
            return static_cast<int>(r);
    }
}

int Random::Next(int maxValue) {
    if (maxValue < 0) {
        throw ArgumentException(
            "'maxValue' must be greater than or equal to zero. (Parameter 'maxValue')");
    }
    return maxValue == 0 ? 0 : static_cast<int>(Below(static_cast<uint32_t>(maxValue)));
}

int Random::Next(int minValue, int maxValue) {
    if (minValue > maxValue) {
        throw ArgumentException(
            "'minValue' cannot be greater than maxValue. (Parameter 'minValue')");
    }
    return Range(minValue, maxValue);
}

double Random::NextDouble() {
    const uint32_t a = NextUInt() >> 5;  // 27 bits
    const uint32_t b = NextUInt() >> 6;  // 26 bits
    // a * 2^26 + b is a 53-bit integer; over 2^53 its largest result is 1 - 2^-53.
    return (a * 67108864.0 + b) * (1.0 / 9007199254740992.0);
}

}  // namespace ge
