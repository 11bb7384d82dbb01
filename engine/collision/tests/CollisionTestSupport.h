#pragma once
// Helpers of the collision tests: near-comparisons of points, a seeded random source and the
// library set-up.
#include "engine/main/NiPoint3.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace colltest
{
inline ::testing::AssertionResult PointNear(const NiPoint3& kA, const NiPoint3& kB, float fTol)
{
    const NiPoint3 kD = kA - kB;
    if (NiAbs(kD.x) <= fTol && NiAbs(kD.y) <= fTol && NiAbs(kD.z) <= fTol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << kA.x << ", " << kA.y << ", " << kA.z << ") vs (" << kB.x << ", " << kB.y
           << ", " << kB.z << "), tolerance " << fTol;
}

#define EXPECT_POINT_NEAR(a, b, tol) EXPECT_TRUE(colltest::PointNear((a), (b), (tol)))

class Random
{
public:
    explicit Random(uint32_t uiSeed) : m_kEngine(uiSeed) {}
    float Uniform(float fLow, float fHigh)
    {
        return std::uniform_real_distribution<float>(fLow, fHigh)(m_kEngine);
    }
    NiPoint3 Point(float fScale)
    {
        return NiPoint3(Uniform(-fScale, fScale), Uniform(-fScale, fScale),
                        Uniform(-fScale, fScale));
    }

private:
    std::mt19937 m_kEngine;
};

// Initialises the core library (class registry) and the collision library once.
void EnsureCollisionLibrary();
} // namespace colltest
