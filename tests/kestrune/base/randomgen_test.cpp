// The random generator's documented sequences, and the arithmetic edges.
#include "kestrune/base/randomgen.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(RandomGen, ParkMillerSequences)
{
    MRandomLCG g(29377);
    for (unsigned expected : {493739239u, 398577865u, 896682062u, 1642665035u, 221477413u}) EXPECT_EQ(g.randI(), expected);

    MRandomLCG r(29377);
    for (int expected : {9, 5, 2, 5, 3}) EXPECT_EQ(r.randI(0, 9), expected);

    MRandomLCG one(1);
    for (unsigned expected : {16807u, 282475249u, 1622650073u}) EXPECT_EQ(one.randI(), expected);

    MRandomLCG zero(0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(zero.randI(), 0u);
}

TEST(RandomGen, SeedSourceAndGlobalGenerator)
{
    MRandomSeedSource source;
    EXPECT_EQ(source.next(), 29377);
    // The next value continues from 29377, not from the 32-bit state before it.
    EXPECT_EQ(source.state(), 29377u);
    EXPECT_EQ(source.next(), 15336);

    // Each test runs in a fresh process: gRandGen took the source's first value at load.
    EXPECT_EQ(gRandGen.getSeed(), 29377);
    EXPECT_EQ(gRandGenSeed, 1376312589u);
    MRandomLCG next;
    EXPECT_EQ(next.getSeed(), 15336);

    MRandomLCG::setGlobalRandSeed(1);
    EXPECT_EQ(gRandGenSeed, 1u);
    EXPECT_EQ(gRandGen.randI(), 16807u);
}

TEST(RandomGen, RangesAndReals)
{
    MRandomLCG g(1);
    EXPECT_FLOAT_EQ(g.randF(), 16807.0f / 2147483648.0f);
    MRandomLCG h(1);
    EXPECT_FLOAT_EQ(h.randF(10.0f, 20.0f), 10.0f + 10.0f * (16807.0f / 2147483648.0f));

    MRandomLCG k(5);
    EXPECT_EQ(k.randI(7, 3), 7);  // hi < lo
    const int seedBefore = k.getSeed();
    EXPECT_EQ(k.randI(4, 4), 4);
    EXPECT_NE(k.getSeed(), seedBefore);  // a draw still happens

    // The whole 32-bit range: no division by zero, the raw value passes through.
    MRandomLCG full(1);
    EXPECT_EQ(full.randI(INT_MIN, INT_MAX), static_cast<int>(static_cast<unsigned>(INT_MIN) + 16807u));
}

TEST(RandomGen, RealsStayBelowOne)
{
    // Raw values from 2^31 - 64 round to 2^31 as floats.
    MRandomLCG g(739806647);
    const unsigned raw = MRandomLCG(739806647).randI();
    ASSERT_GE(raw, 2147483648u - 64u);
    const float f = g.randF();
    EXPECT_LT(f, 1.0f);
    EXPECT_GT(f, 0.99f);

    // Seeds of 2^31 and above are negative seeds: every value stays in [0, 1) all the same.
    const unsigned savedSeed = gRandGenSeed;
    const int savedState = gRandGen.getSeed();
    for (unsigned seed : {2147483648u, 2147483649u, 3000000000u, 4294967295u}) {
        MRandomLCG::setGlobalRandSeed(seed);
        for (int i = 0; i < 1000; ++i) {
            const float v = gRandGen.randF();
            ASSERT_GE(v, 0.0f) << seed << " draw " << i;
            ASSERT_LT(v, 1.0f) << seed << " draw " << i;
        }
    }
    gRandGenSeed = savedSeed;
    gRandGen.setSeed(savedState);
}

TEST(RandomGen, NegativeSeedsStayDefined)
{
    // Under the sanitizers a 32-bit product would be reported as overflow.
    MRandomLCG g(INT_MIN + 1);
    const unsigned first = g.randI();
    EXPECT_EQ(static_cast<int>(first), static_cast<int>((static_cast<long long>(INT_MIN + 1) * 16807) % 2147483647));
    for (int i = 0; i < 1000; ++i) g.randI();
    MRandomLCG big(INT_MAX);
    EXPECT_GT(static_cast<int>(big.randI()), 0);
}

} // namespace
