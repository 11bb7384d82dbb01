// libFuzzer target: tree descriptions over any bytes; what loads is grown and read back whole.
#include "platform/speedtree/CSpeedTreeRT.h"

#include <cstddef>
#include <cstdint>

// Grows and reads back whatever the parser accepts. Refused bytes are a normal outcome and return
// 0, but a description that loads must also compute, so a failing Compute traps and is reported as
// a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CSpeedTreeRT tree;
    if (!tree.LoadTreeFromMemory(reinterpret_cast<const char*>(data), size, "fuzz.spt"))
        return 0;
    if (!tree.Compute(nullptr, 1, true))
        __builtin_trap();
    tree.SetLeafWindMethod(CSpeedTreeRT::WIND_CPU);
    tree.SetBranchWindMethod(CSpeedTreeRT::WIND_CPU);
    tree.SetLeafRockingState(true);
    const float angles[3] = {5, 10, 15};
    tree.SetWindStrengthAndLeafAngles(0.5f, angles, angles, 3);
    tree.ComputeWindEffects(true, true, true);
    CSpeedTreeRT::Geometry g;
    // The parser takes at most 8 branch levels, so 0 to 7 reaches the last level of the largest
    // tree and runs past the end of smaller ones.
    for (int32_t lod = 0; lod < 8; ++lod)
    {
        tree.GetGeometry(g, CSpeedTreeRT::GEOMETRY_ALL, lod, lod, lod);
        // Every strip index must address a vertex.
        for (const CSpeedTreeRT::Indexed* kind : {&g.branches, &g.fronds})
            for (uint32_t s = 0; s < kind->stripCount; ++s)
                for (uint16_t i = 0; i < kind->stripLengths[s]; ++i)
                    if (kind->strips[s][i] >= kind->vertexCount)
                        __builtin_trap();
    }
    tree.SetLodLevel(0.5f);
    tree.GetGeometry(g);
    return 0;
}
