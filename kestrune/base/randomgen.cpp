// The minimal standard generator and its seed source.
#include "kestrune/base/randomgen.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {
MRandomSeedSource& ProcessSeedSource()
{
    static MRandomSeedSource source;
    return source;
}
} // namespace

// Constructed at load from the seed source's first value, 29377.
MRandomLCG gRandGen;
unsigned int gRandGenSeed = MRandomSeedSource::kInitialState;

int MRandomSeedSource::next()
{
    m_state = m_state * 22695477u + 1u;
    m_state = (m_state >> 16) & 0x7FFFu;
    return static_cast<int>(m_state);
}

MRandomGenerator::~MRandomGenerator() = default;

float MRandomGenerator::randF()
{
    // A negative seed (one set from 2^31 or above) makes raw values of 2^31 and more:
    // their low 31 bits keep the value below 1. Raw values just under 2^31 round to 1.0
    // as a float, so the result is held to the largest float below 1.
    const std::uint32_t raw = randI() & 0x7FFFFFFFu;
    return std::min(static_cast<float>(raw) * (1.0f / 2147483648.0f), std::nextafter(1.0f, 0.0f));
}

void MRandomGenerator::setSeed()
{
    setSeed(nextSourceSeed());
}

int MRandomGenerator::randI(int lo, int hi)
{
    if (hi < lo) return lo;
    const std::uint32_t span = static_cast<std::uint32_t>(hi) - static_cast<std::uint32_t>(lo) + 1u;
    const std::uint32_t raw = randI();
    // A span of 0 is the whole 32-bit range: every raw value is already in it.
    const std::uint32_t offset = span == 0 ? raw : raw % span;
    return static_cast<int>(static_cast<std::uint32_t>(lo) + offset);
}

float MRandomGenerator::randF(float lo, float hi)
{
    return lo + randF() * (hi - lo);
}

int MRandomGenerator::nextSourceSeed()
{
    return ProcessSeedSource().next();
}

MRandomLCG::MRandomLCG()
{
    m_iSeed = nextSourceSeed();
}

MRandomLCG::MRandomLCG(int seed)
{
    m_iSeed = seed;
}

void MRandomLCG::setSeed(int seed)
{
    m_iSeed = seed;
}

unsigned int MRandomLCG::randI()
{
    // 64-bit arithmetic: a negative seed times 16807 does not fit in 32 bits.
    const std::int64_t s = m_iSeed;
    std::int64_t next;
    if (s <= msQuotient) {
        next = (s * 16807) % 2147483647;
    } else {
        const std::int64_t t = (s % msQuotient) * 16807 - (s / msQuotient) * msRemainder;
        next = t > 0 ? t : t + 2147483647;
    }
    m_iSeed = static_cast<int>(next);
    return static_cast<unsigned int>(m_iSeed);
}

void MRandomLCG::setGlobalRandSeed(unsigned int seed)
{
    gRandGenSeed = seed;
    gRandGen.setSeed(static_cast<int>(seed));
}
