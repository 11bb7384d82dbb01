/*
 * Gives the math tests two grades of comparison: ExpectSameBits goes through EXPECT_SAME_BITS and
 * accepts no rounding difference, while ExpectNear allows an absolute tolerance on each component
 * or matrix element.
 */
#pragma once
// Helpers shared by the math tests: bit patterns of floats and near-comparisons of vectors.
#include "engine/main/Matrix33.h"
#include "engine/main/NiPoint3.h"
#include "engine/main/Quaternion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>

inline uint32_t Bits(float fValue)
{
    // Copying the bytes is the defined way to read a float as an integer; a pointer cast would
    // break the aliasing rules.
    uint32_t uiBits;
    std::memcpy(&uiBits, &fValue, sizeof(uiBits));
    return uiBits;
}

inline float FromBits(uint32_t uiBits)
{
    float fValue;
    std::memcpy(&fValue, &uiBits, sizeof(fValue));
    return fValue;
}

// Heap texts of the viewer formatters, freed with delete[].
using ViewerText = std::unique_ptr<char[]>;

// Unlike ==, this tells 0 from -0. The arguments are evaluated again for the failure message, so
// they must have no side effects.
#define EXPECT_SAME_BITS(a, b) EXPECT_EQ(Bits(a), Bits(b)) << (a) << " vs " << (b)

inline void ExpectNear(const NiPoint3& kA, const NiPoint3& kB, float fTol)
{
    EXPECT_NEAR(kA.x, kB.x, fTol);
    EXPECT_NEAR(kA.y, kB.y, fTol);
    EXPECT_NEAR(kA.z, kB.z, fTol);
}

inline void ExpectNear(const Matrix33& kA, const Matrix33& kB, float fTol)
{
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            EXPECT_NEAR(kA.m[i][j], kB.m[i][j], fTol) << "element " << i << "," << j;
}

inline void ExpectSameBits(const NiPoint3& kA, const NiPoint3& kB)
{
    EXPECT_SAME_BITS(kA.x, kB.x);
    EXPECT_SAME_BITS(kA.y, kB.y);
    EXPECT_SAME_BITS(kA.z, kB.z);
}

inline void ExpectSameBits(const Quaternion& kA, const Quaternion& kB)
{
    EXPECT_SAME_BITS(kA.w, kB.w);
    EXPECT_SAME_BITS(kA.x, kB.x);
    EXPECT_SAME_BITS(kA.y, kB.y);
    EXPECT_SAME_BITS(kA.z, kB.z);
}
