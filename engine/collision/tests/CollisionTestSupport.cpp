/*
 * Builds the meshes that the collision tests run against and starts the libraries they need. The
 * box and grid makers generate points and index triples and pass them to MakeTriShape, which, like
 * MakeTriStrip, copies the vectors into new[] arrays for the geometry constructor. Vertex and
 * triangle counts are cast to 16 bits, so callers must keep them below 65536.
 */
#include "engine/collision/tests/CollisionTestSupport.h"

#include "engine/collision/CollisionLibrary.h"
#include "engine/main/NiMainLibrary.h"
#include "engine/main/NiTriShape.h"
#include "engine/main/NiTriStrips.h"
#include "engine/main/NifStream.h"

#include <cstring>

namespace colltest
{
void EnsureCollisionLibrary()
{
    NiMainInitialize();
    CollisionLibraryInit();
}

namespace
{
NiPoint3* CopyPoints(const std::vector<NiPoint3>& kPoints)
{
    NiPoint3* pk = new NiPoint3[kPoints.size()];
    for (size_t i = 0; i < kPoints.size(); ++i)
        pk[i] = kPoints[i];
    return pk;
}
} // namespace

NiTriShape* MakeTriShape(const std::vector<NiPoint3>& kPoints,
                         const std::vector<uint16_t>& kTriangles)
{
    uint16_t* pusList = new uint16_t[kTriangles.size() ? kTriangles.size() : 1];
    for (size_t i = 0; i < kTriangles.size(); ++i)
        pusList[i] = kTriangles[i];
    // A trailing incomplete triple is not counted: 7 indices give 2 triangles.
    return new NiTriShape(static_cast<uint16_t>(kPoints.size()), CopyPoints(kPoints), nullptr,
                          nullptr, nullptr, 0, 0, static_cast<uint16_t>(kTriangles.size() / 3),
                          pusList);
}

NiTriStrips* MakeTriStrip(const std::vector<NiPoint3>& kPoints, const std::vector<uint16_t>& kStrip)
{
    uint16_t* pusLengths = new uint16_t[1]{static_cast<uint16_t>(kStrip.size())};
    uint16_t* pusList = new uint16_t[kStrip.size()];
    for (size_t i = 0; i < kStrip.size(); ++i)
        pusList[i] = kStrip[i];
    // Each index after the first two adds a triangle, so 5 indices give 3; the size check keeps
    // the unsigned subtraction from wrapping.
    const uint16_t usTriangles = static_cast<uint16_t>(kStrip.size() >= 3 ? kStrip.size() - 2 : 0);
    return new NiTriStrips(static_cast<uint16_t>(kPoints.size()), CopyPoints(kPoints), nullptr,
                           nullptr, nullptr, 0, 0, usTriangles, 1, pusLengths, pusList);
}

NiTriShape* MakeBoxMesh(const NiPoint3& kCenter, float e)
{
    std::vector<NiPoint3> kPoints;
    for (int i = 0; i < 8; ++i)
    {
        // Bits 0, 1 and 2 of i choose the signs of x, y and z: corner 5 (binary 101) is (+e, -e,
        // +e).
        kPoints.push_back(kCenter + NiPoint3((i & 1) ? e : -e, (i & 2) ? e : -e, (i & 4) ? e : -e));
    }
    // Two triangles per face in the order -z, +z, -y, +y, -x, +x, wound counter-clockwise seen
    // from outside.
    const std::vector<uint16_t> kTriangles = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                              2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    return MakeTriShape(kPoints, kTriangles);
}

NiTriShape* MakeGridMesh(uint32_t n, float fCell, float fX0, float fY0, float fZ)
{
    std::vector<NiPoint3> kPoints;
    for (uint32_t y = 0; y <= n; ++y)
        for (uint32_t x = 0; x <= n; ++x)
            kPoints.emplace_back(fX0 + fCell * x, fY0 + fCell * y, fZ);
    std::vector<uint16_t> kTriangles;
    for (uint32_t y = 0; y < n; ++y)
    {
        for (uint32_t x = 0; x < n; ++x)
        {
            // Rows hold n + 1 points: with n = 2, cell (1, 1) gives a = 4, b = 5, c = 7, d = 8.
            // Both triangles share the diagonal a-d.
            const uint16_t a = static_cast<uint16_t>(y * (n + 1) + x);
            const uint16_t b = static_cast<uint16_t>(a + 1);
            const uint16_t c = static_cast<uint16_t>(a + n + 1);
            const uint16_t d = static_cast<uint16_t>(c + 1);
            kTriangles.insert(kTriangles.end(), {a, b, d, a, d, c});
        }
    }
    return MakeTriShape(kPoints, kTriangles);
}
} // namespace colltest
