// Reproducible pseudo-random numbers: the minimal standard multiplicative
// generator (16807, 2^31 - 1, Schrage's method), seeded from a 15-bit linear
// congruential source, and the process-wide instance gRandGen.
#pragma once

#include "kestrune/kestrune_global.h"

#include <cstdint>

class KESTRUNE_EXPORT MRandomGenerator {
public:
    MRandomGenerator() = default;
    MRandomGenerator(const MRandomGenerator&) = default;
    MRandomGenerator& operator=(const MRandomGenerator&) = default;
    virtual ~MRandomGenerator();

    virtual void setSeed(int seed) = 0;
    // Next raw value.
    virtual unsigned int randI() = 0;
    // randI() * 2^-31: from 0 up to, not including, 1.
    virtual float randF();

    int getSeed() const { return m_iSeed; }
    // Reseeds from the process-wide seed source.
    void setSeed();
    // lo + randI() mod (hi - lo + 1), in unsigned 32-bit arithmetic; lo when hi < lo.
    int randI(int lo, int hi);
    // lo + randF() * (hi - lo).
    float randF(float lo, float hi);

    // The process-wide seed source: each call steps a 15-bit linear congruential state
    // (initially 1376312589) and returns it, 0 to 32767.
    static int nextSourceSeed();

protected:
    int m_iSeed = 0;
};

class KESTRUNE_EXPORT MRandomLCG : public MRandomGenerator {
public:
    static constexpr int msQuotient = 127773;  // (2^31 - 1) div 16807
    static constexpr int msRemainder = 2836;   // (2^31 - 1) mod 16807

    MRandomLCG();
    explicit MRandomLCG(int seed);
    MRandomLCG(const MRandomLCG&) = default;
    MRandomLCG& operator=(const MRandomLCG&) = default;

    using MRandomGenerator::randF;
    using MRandomGenerator::randI;
    using MRandomGenerator::setSeed;
    void setSeed(int seed) override;
    unsigned int randI() override;

    // Stores the seed in gRandGenSeed and reseeds gRandGen with it.
    static void setGlobalRandSeed(unsigned int seed);
};

// The seed source as a value, for callers that want their own reproducible stream.
class KESTRUNE_EXPORT MRandomSeedSource {
public:
    static constexpr std::uint32_t kInitialState = 1376312589u;
    int next();
    std::uint32_t state() const { return m_state; }

private:
    std::uint32_t m_state = kInitialState;
};

KESTRUNE_EXPORT extern MRandomLCG gRandGen;
KESTRUNE_EXPORT extern unsigned int gRandGenSeed;
