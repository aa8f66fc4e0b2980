/*
 * Checks ge::Random from two sides: exact outputs for given seeds and states, and properties of
 * its draws such as bounds, evenness and the treatment of empty ranges. The generators start from
 * fixed seeds or set states, so even the statistical checks give the same result on each run.
 * StateYielding works the output step backwards, which lets a test force one chosen raw draw
 * instead of waiting for it.
 */
#include "gameengine/core/random.h"

#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <climits>
#include <cstdint>
#include <set>

#include "gameengine/core/errors.h"

namespace {

using ge::Random;

// A state whose next raw output is `r`: inverts the output scrambler
// rotl(s1 * 5, 7) * 9, so tests can reach the extreme draws directly.
Random::State StateYielding(uint32_t r) {
    // 0x38E38E39 * 9 is 2^33 + 1, which wraps to 1 in 32 bits, so this undoes the multiplication
    // by 9. In the same way 0xCCCCCCCD * 5 is 2^34 + 1.
    const uint32_t x = r * 0x38E38E39u;                   // * 9^-1 mod 2^32
    const uint32_t y = (x >> 7) | (x << 25);              // rotr 7
    // The output depends on the second word alone. The others just keep the state from being all
    // zero, which setState refuses.
    return Random::State{{1u, y * 0xCCCCCCCDu, 3u, 4u}};  // * 5^-1 mod 2^32
}

TEST(RandomTest, GeneratorMatchesReferenceVectors) {
    // The published xoshiro128** outputs from state {1, 2, 3, 4}.
    Random raw;
    raw.setState({{1, 2, 3, 4}});
    // By hand for the first: the second word 2 times 5 is 10, rotated left by 7 is 1280, times 9
    // is 11520. The step then turns that word into 2 ^ (3 ^ 1) = 0, hence the 0.
    for (uint32_t expected : {11520u, 0u, 5927040u, 70819200u})
        EXPECT_EQ(raw.NextUInt(), expected);

    // Seeding: splitmix64 of the seed, low word first (computed independently).
    struct Case {
        uint32_t seed;
        std::array<uint32_t, 4> state;
        std::array<uint32_t, 3> outputs;
    };
    const Case cases[] = {
        {0, {0x7b1dcdaf, 0xe220a839, 0xa1b965f4, 0x6e789e6a}, {0xdec9045d, 0x9a089d75, 0xab77d362}},
        {1, {0x89025cc1, 0x910a2dec, 0x658eec67, 0xbeeb8da1}, {0x650941ba, 0x54d30301, 0x25d2f321}},
        {12345,
         {0xa9d111a0, 0x22118258, 0xf713f8ed, 0x346edce5},
         {0x89f4befd, 0x94e95a78, 0x7a8293bc}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        Random r(c.seed);
        // The state is compared before any draw changes it, which separates an error in seeding
        // from one in stepping.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(r.state().s[i], c.state[i]);
        for (uint32_t expected : c.outputs)
            EXPECT_EQ(r.NextUInt(), expected);
    }
}

TEST(RandomTest, DerivedDrawsAreFixedForASeed) {
    // Pins the mapping from raw bits to values: saved replays depend on it.
    Random r(2024);
    // A braced list is evaluated left to right, so the order of the draws is fixed. The second
    // generator must make the same calls in the same order, since they all take from one stream.
    const int ranges[] = {r.Range(0, 100), r.Range(-50, 50), r.Range(INT_MIN, INT_MAX)};
    const int next[] = {r.Next(), r.Next(10), r.Next(-5, 5)};
    const float floats[] = {r.value(), r.Range(1.0f, 2.0f)};
    const double d = r.NextDouble();

    Random again(2024);
    EXPECT_EQ(again.Range(0, 100), ranges[0]);
    EXPECT_EQ(again.Range(-50, 50), ranges[1]);
    EXPECT_EQ(again.Range(INT_MIN, INT_MAX), ranges[2]);
    EXPECT_EQ(again.Next(), next[0]);
    EXPECT_EQ(again.Next(10), next[1]);
    EXPECT_EQ(again.Next(-5, 5), next[2]);
    EXPECT_EQ(again.value(), floats[0]);
    EXPECT_EQ(again.Range(1.0f, 2.0f), floats[1]);
    EXPECT_EQ(again.NextDouble(), d);

    // Golden values of this platform-independent sequence (computed
    // independently of this code).
    EXPECT_EQ(ranges[0], 12);
    EXPECT_EQ(ranges[1], -19);
    EXPECT_EQ(ranges[2], 1222880179);
    EXPECT_EQ(next[0], 67738105);
    EXPECT_EQ(next[1], 7);
    EXPECT_EQ(next[2], 2);
}

TEST(RandomTest, ReseedAndStateRestoreReplayTheSequence) {
    Random r(7);
    const uint32_t first = r.NextUInt();
    // Taken between the two draws, so restoring it must give the second one again.
    const Random::State mid = r.state();
    const uint32_t second = r.NextUInt();
    r.InitState(7);
    EXPECT_EQ(r.NextUInt(), first);
    r.setState(mid);
    EXPECT_EQ(r.NextUInt(), second);
    // From an all-zero state the generator would yield zeros for ever, as its steps only shift,
    // rotate and xor.
    EXPECT_THROW(r.setState(Random::State{{0, 0, 0, 0}}), ge::ArgumentException);
    EXPECT_NE(Random(7).NextUInt(), Random(8).NextUInt());
}

TEST(RandomTest, IntRangeStaysInBoundsIncludingExtremes) {
    struct Case {
        int min, max;
    };
    // The spans go from 1 up to 2^32 - 1, and the largest overflows if max - min is computed in
    // int. The upper bound is exclusive, so {0, 1} can only give 0.
    const Case cases[] = {{0, 1},
                          {-3, 3},
                          {INT_MIN, INT_MAX},
                          {INT_MIN, INT_MIN + 1},
                          {INT_MAX - 1, INT_MAX},
                          {INT_MIN, 0},
                          {-1, INT_MAX}};
    Random r(99);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.min << ".." << c.max);
        for (int i = 0; i < 2000; ++i) {
            const int v = r.Range(c.min, c.max);
            ASSERT_GE(v, c.min);
            ASSERT_LT(v, c.max);
        }
    }
    // The full range reaches both halves.
    bool negative = false, positive = false;
    for (int i = 0; i < 200; ++i) {
        const int v = r.Range(INT_MIN, INT_MAX);
        negative |= v < 0;
        positive |= v > 0;
    }
    EXPECT_TRUE(negative && positive);
}

// Range accepts inverted bounds and returns the first one, while Next throws for them and for a
// negative limit. Equal bounds give min in both.
TEST(RandomTest, EmptyOrInvertedIntRangesGiveMin) {
    Random r(1);
    EXPECT_EQ(r.Range(5, 5), 5);
    EXPECT_EQ(r.Range(5, 3), 5);
    EXPECT_EQ(r.Range(INT_MAX, INT_MIN), INT_MAX);
    EXPECT_EQ(r.Next(0), 0);
    EXPECT_EQ(r.Next(4, 4), 4);
    EXPECT_THROW(r.Next(-1), ge::ArgumentException);
    EXPECT_THROW(r.Next(3, 2), ge::ArgumentException);
}

TEST(RandomTest, SmallRangeReachesEveryValueEvenly) {
    Random r(5);
    int counts[7] = {};
    constexpr int kDraws = 70000;
    for (int i = 0; i < kDraws; ++i)
        ++counts[r.Range(-3, 4) + 3];
    // Each value is expected 10000 times; one drawn 10100 times adds 100 * 100 / 10000 = 1 to the
    // sum.
    double chi2 = 0;
    for (int c : counts)
        chi2 += (c - kDraws / 7.0) * (c - kDraws / 7.0) / (kDraws / 7.0);
    EXPECT_LT(chi2, 30.0);  // 6 degrees of freedom; p < 1e-4 beyond this
}

TEST(RandomTest, LargeSpansAreUnbiased) {
    // A span of 3 * 2^30 is where shortcuts fail worst: r % span makes the
    // lowest third twice as likely, an unrejected multiply-shift doubles the
    // values that are multiples of three. Unbiased, both are 1/3.
    Random r(11);
    // 3221225472 does not fit in int, so it is kept in 64 bits. INT_MIN plus the span is 2^30,
    // which does fit as the upper bound.
    constexpr int64_t kSpan = int64_t{3} << 30;
    constexpr int kDraws = 30000;
    int lowThird = 0, multipleOfThree = 0;
    for (int i = 0; i < kDraws; ++i) {
        const int64_t v = int64_t{r.Range(INT_MIN, static_cast<int>(INT_MIN + kSpan))} - INT_MIN;
        lowThird += v < kSpan / 3;
        multipleOfThree += v % 3 == 0;
    }
    // Either bias would move its share to 1/2. The standard deviation over 30000 draws is about
    // 0.0027, so 0.02 leaves ample room for chance.
    EXPECT_NEAR(lowThird / double(kDraws), 1.0 / 3, 0.02);
    EXPECT_NEAR(multipleOfThree / double(kDraws), 1.0 / 3, 0.02);
}

TEST(RandomTest, NextNeverReturnsIntMax) {
    Random r;
    // Only 0xFFFFFFFE and 0xFFFFFFFF shift down to INT_MAX, too rare for random draws to meet, so
    // the state forces one.
    r.setState(StateYielding(0xFFFFFFFFu));  // would be INT_MAX after >> 1
    EXPECT_NE(r.Next(), INT_MAX);
    Random s(3);
    for (int i = 0; i < 5000; ++i) {
        const int v = s.Next();
        ASSERT_GE(v, 0);
        ASSERT_LT(v, INT_MAX);
        const int w = s.Next(3);
        ASSERT_GE(w, 0);
        ASSERT_LT(w, 3);
    }
}

TEST(RandomTest, ValueAndFloatRangeReachBothEnds) {
    struct Case {
        uint32_t raw;
        float value;
        bool atMax;
    };
    // 255 has just its low eight bits set and must still give exactly 0, so those bits may not
    // count towards the value.
    const Case cases[] = {{0xFFFFFFFFu, 1.0f, true}, {255u, 0.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        Random r;
        r.setState(StateYielding(c.raw));
        EXPECT_EQ(r.value(), c.value);
        // A draw moves the state on, so it is set again before each one.
        r.setState(StateYielding(c.raw));
        EXPECT_EQ(r.Range(-2.5f, 7.25f), c.atMax ? 7.25f : -2.5f);
        r.setState(StateYielding(c.raw));
        // With swapped bounds the draw runs from the first argument to the second, so the highest
        // raw value gives -2.5.
        EXPECT_EQ(r.Range(7.25f, -2.5f), c.atMax ? -2.5f : 7.25f);
    }
}

TEST(RandomTest, FloatDrawsStayInRange) {
    Random r(8);
    for (int i = 0; i < 5000; ++i) {
        const float v = r.value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        const float f = r.Range(0.1f, 0.2f);
        ASSERT_GE(f, 0.1f);
        ASSERT_LE(f, 0.2f);
        // The width of this range overflows float to infinity, so a plain min + v * (max - min) in
        // float would leave the bounds.
        const float big = r.Range(-FLT_MAX, FLT_MAX);
        ASSERT_GE(big, -FLT_MAX);
        ASSERT_LE(big, FLT_MAX);
        const double d = r.NextDouble();
        ASSERT_GE(d, 0.0);
        // Unlike value(), which may return 1, NextDouble stays below it.
        ASSERT_LT(d, 1.0);
    }
    EXPECT_EQ(r.Range(3.0f, 3.0f), 3.0f);
    std::set<double> distinct;
    for (int i = 0; i < 100; ++i)
        distinct.insert(r.NextDouble());
    EXPECT_EQ(distinct.size(), 100u);
}

}  // namespace
