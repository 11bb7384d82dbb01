/*
 * Builds small triangle meshes for tests: FlatGrid lays out the corners of a level grid and hands
 * them to Triangles, which turns a corner list into a shape.
 */
#include "game/environment/tests/SceneTestSupport.h"

#include "engine/main/NiPoint2.h"

#include <cstdint>

namespace scenetest
{
NiPointer<NiTriShape> Triangles(const std::vector<NiPoint3>& corners)
{
    // Counts and indices have 16 bits, so a list may hold at most 65535 corners.
    const auto count = static_cast<uint16_t>(corners.size());
    auto* positions = new NiPoint3[count];
    auto* uvs = new NiPoint2[count];
    auto* list = new uint16_t[count];
    for (uint16_t i = 0; i < count; ++i)
    {
        positions[i] = corners[i];
        list[i] = i;
    }
    return new NiTriShape(count, positions, nullptr, nullptr, uvs, 1, 0,
                          static_cast<uint16_t>(count / 3), list);
}

NiPointer<NiTriShape> FlatGrid(float x0, float y0, float x1, float y1, float z, float cell)
{
    std::vector<NiPoint3> corners;
    // The margin keeps float rounding from adding an extra row.
    for (float y = y0; y < y1 - 0.001f; y += cell)
        for (float x = x0; x < x1 - 0.001f; x += cell)
        {
            const NiPoint3 a(x, y, z), b(x + cell, y, z), c(x + cell, y + cell, z),
                d(x, y + cell, z);
            corners.insert(corners.end(), {a, b, c, a, c, d});
        }
    return Triangles(corners);
}

} // namespace scenetest
