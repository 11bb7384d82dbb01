#pragma once
// Helpers of the collision tests: near-comparisons of points, a seeded random source and the
// library set-up.
#include "engine/main/NiObject.h"
#include "engine/main/NiPoint3.h"
#include "engine/main/tests/FileTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

class NiNode;
class NiTriShape;
class NiTriStrips;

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

using filetest::LoadBytes;
using filetest::RoundTrip;
using filetest::ViewerLines;

// A triangle list mesh over the points (copied) and index triples.
NiTriShape* MakeTriShape(const std::vector<NiPoint3>& kPoints,
                         const std::vector<uint16_t>& kTriangles);
// One strip over the indices.
NiTriStrips* MakeTriStrip(const std::vector<NiPoint3>& kPoints,
                          const std::vector<uint16_t>& kStrip);
// The closed axis-aligned box mesh of half extent e around c (8 vertices, 12 triangles).
NiTriShape* MakeBoxMesh(const NiPoint3& kCenter, float fHalfExtent);
// A flat square grid in the plane z = fZ: n x n quads of size fCell, two triangles each,
// starting at (x0, y0).
NiTriShape* MakeGridMesh(uint32_t n, float fCell, float fX0, float fY0, float fZ);

// Little-endian bytes of a hand-made scene-graph file.
using FileBytes = filetest::Bytes;
} // namespace colltest
