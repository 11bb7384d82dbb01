// sptinfo FILE.spt [SEED]: grows the tree a description file describes (seed 1 unless given)
// and prints its levels of detail with their vertex counts, and its bounding box.
#include "platform/speedtree/CSpeedTreeRT.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
// Works for both kinds because branches and fronds share the Indexed layout; the fronds flag picks
// the geometry bit, the level argument's position and the result member, which have to agree.
void PrintIndexed(const CSpeedTreeRT& tree, const char* name, uint16_t levels, bool fronds)
{
    std::printf("%s: %u levels of detail\n", name, static_cast<unsigned>(levels));
    for (int32_t lod = 0; lod < levels; ++lod)
    {
        CSpeedTreeRT::Geometry g;
        // Levels are passed in the order branch, frond, leaf, with -1 in the places before the
        // kind that is requested.
        if (fronds)
            tree.GetGeometry(g, CSpeedTreeRT::GEOMETRY_FRONDS, -1, lod);
        else
            tree.GetGeometry(g, CSpeedTreeRT::GEOMETRY_BRANCHES, lod);
        const CSpeedTreeRT::Indexed& kind = fronds ? g.fronds : g.branches;
        // Only the first strip's length is reported, and a level with no strips prints 0 without
        // reading stripLengths.
        const unsigned strip = kind.stripCount ? kind.stripLengths[0] : 0;
        std::printf("  %d: %u vertices, strip of %u indices\n", lod, kind.vertexCount, strip);
    }
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3)
    {
        std::fprintf(stderr, "usage: sptinfo FILE.spt [SEED]\n");
        return 2;
    }
    uint32_t seed = 1;
    if (argc == 3)
    {
        const char* text = argv[2];
        // Parsing must use up the whole argument: "12x" stops at the x and is rejected, as are an
        // empty string, "-1" and 4294967296, which overflows 32 bits.
        const auto [end, error] = std::from_chars(text, text + std::strlen(text), seed);
        if (error != std::errc() || *end != '\0')
        {
            std::fprintf(stderr, "sptinfo: the seed '%s' is not a whole number\n", text);
            return 2;
        }
    }
    CSpeedTreeRT tree;
    // Compute runs only if loading succeeded, and a failure of either exits with 1, while bad
    // arguments exit with 2.
    if (!tree.LoadTree(argv[1]) || !tree.Compute(nullptr, seed, true))
    {
        std::fprintf(stderr, "sptinfo: %s\n", CSpeedTreeRT::GetCurrentError());
        return 1;
    }
    std::printf("%s, seed %u\n", argv[1], seed);
    float box[6];
    tree.GetBoundingBox(box);
    // The box holds the minimum corner, then the maximum, with z up, so height is box[5] - box[2].
    std::printf("bounds: (%g, %g, %g) to (%g, %g, %g), height %g\n", box[0], box[1], box[2],
                box[3], box[4], box[5], box[5] - box[2]);
    PrintIndexed(tree, "branches", tree.GetNumBranchLodLevels(), false);
    PrintIndexed(tree, "fronds", tree.GetNumFrondLodLevels(), true);
    const uint16_t leafLevels = tree.GetNumLeafLodLevels();
    std::printf("leaves: %u levels of detail\n", static_cast<unsigned>(leafLevels));
    const float* sizes = tree.GetLeafLodSizeAdjustments();
    for (int32_t lod = 0; lod < leafLevels; ++lod)
    {
        CSpeedTreeRT::Geometry g;
        tree.GetGeometry(g, CSpeedTreeRT::GEOMETRY_LEAVES, -1, -1, lod);
        // Each leaf counts as four vertices, so 50 leaves print 200; without a size table the
        // factor is 1.
        std::printf("  %d: %u leaves, %u vertices, size x%g\n", lod, g.leaves[0].leafCount,
                    4 * g.leaves[0].leafCount, sizes ? sizes[lod] : 1.0f);
    }
    uint32_t table = 0;
    tree.GetLeafBillboardTable(table);
    // Sixteen table entries make one cluster, so 48 prints 3.
    std::printf("leaf clusters: %u\n", table / 16);
    return 0;
}
