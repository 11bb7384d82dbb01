#pragma once
// The tree description: a small text file (".spt") that says what a tree is made of. One line
// per key, blanks between the values, "#" starts a comment; a value in double quotes may hold
// blanks. Keys (any letter case):
//
//   size <height> <variance>                     height of the tree; each grown tree differs
//                                                by up to variance from it
//   trunk <segments> <sides> <radius> <taper> <gnarl>
//                                                radius as a fraction of the height, taper the
//                                                share of it lost at the top, gnarl the largest
//                                                turn in degrees between two segments
//   branches <count> <segments> <sides> <length> <radius> <angle> <start>
//                                                one line per branch level: count per parent,
//                                                length and radius as fractions of the parent's,
//                                                angle in degrees from the parent, start the
//                                                share of the parent that stays bare
//   fronds <level> <count> <segments> <length> <width>
//                                                count fronds on every branch of a level (0 is
//                                                the trunk); length and width in tree units
//   leaves <level> <count> <size> <variance>     leaves on every branch of a level
//   leafclusters <count>                         leaf shapes in the leaf billboard table
//   lods <branch> <frond> <leaf>                 levels of detail of each kind
//   leafreduction <share>                        share of the leaves kept per leaf level
//   fadeband <share>                             share of a leaf level spent cross-fading
//   billboards <images> [<u0> <v0> <u1> <v1>]    images around the tree, and their strip in
//                                                the composite map
//   branchtexture <file>                         the bark
//   leaftexture <file> [<u0> <v0> <u1> <v1>]     one line per leaf texture, with its place in
//                                                the composite map
//   frondtexture <file> [<u0> <v0> <u1> <v1>]    the same for fronds
//   compositetexture <file>, shadowtexture <file>
//   branchmaterial, leafmaterial, frondmaterial  13 values each: diffuse, ambient, specular and
//                                                emissive colours, shininess
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace speedtree
{
// The largest index a 16-bit strip or leaf list can hold, plus one.
constexpr uint32_t kMaxVertices = 65535;
constexpr uint32_t kMaxBranchLevels = 3;
constexpr uint32_t kMaxLods = 8;
constexpr uint32_t kMaxLeafClusters = 64;
constexpr uint32_t kMaxBillboardImages = 64;

// White diffuse, grey ambient, no specular or emissive colour, shininess 5.
constexpr std::array<float, 13> kDefaultMaterial{1.0f, 1.0f, 1.0f, 0.5f, 0.5f, 0.5f, 0.0f,
                                                 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 5.0f};

struct Rect
{
    float u0 = 0.0f, v0 = 0.0f, u1 = 1.0f, v1 = 1.0f;
};

struct NamedTexture
{
    std::string file;
    Rect rect; // place in the composite map
};

struct BranchLevel
{
    uint32_t count = 0;
    uint32_t segments = 1;
    uint32_t sides = 3;
    float length = 0.5f;
    float radius = 0.5f;
    float angle = 45.0f;
    float start = 0.3f;
};

struct FrondSet
{
    uint32_t level = 0;
    uint32_t count = 0;
    uint32_t segments = 1;
    float length = 1.0f;
    float width = 0.5f;
    int32_t line = 0;
};

struct LeafSet
{
    uint32_t level = 0;
    uint32_t count = 0;
    float size = 0.5f;
    float variance = 0.0f;
    int32_t line = 0;
};

struct TreeDescription
{
    float size = 10.0f;
    float sizeVariance = 0.0f;
    // The trunk is level 0 of `levels`; its count is 1.
    std::vector<BranchLevel> levels{BranchLevel{1, 8, 8, 1.0f, 0.03f, 0.0f, 0.0f}};
    float trunkTaper = 0.7f;
    float gnarl = 4.0f;
    std::vector<FrondSet> fronds;
    std::vector<LeafSet> leaves;
    uint32_t leafClusters = 8;
    uint32_t branchLods = 3;
    uint32_t frondLods = 3;
    uint32_t leafLods = 2;
    float leafReduction = 0.5f;
    float fadeBand = 0.25f;
    uint32_t billboardImages = 1;
    Rect billboardRect;
    std::string branchTexture;
    std::vector<NamedTexture> leafTextures;
    std::vector<NamedTexture> frondTextures;
    std::string compositeTexture;
    std::string shadowTexture;
    std::array<float, 13> branchMaterial = kDefaultMaterial;
    std::array<float, 13> leafMaterial = kDefaultMaterial;
    std::array<float, 13> frondMaterial = kDefaultMaterial;
};

// Reads a description. On failure returns false with `error` naming the source and the line.
bool ParseTreeDescription(std::string_view text, const std::string& source,
                          TreeDescription& description, std::string& error);

// The most vertices and strip indices any level of detail of the description can need
// (level 0, before the random lengths shorten anything).
struct SizeBound
{
    uint64_t branchVertices = 0, branchIndices = 0;
    uint64_t frondVertices = 0, frondIndices = 0;
    uint64_t leafVertices = 0;
};
SizeBound BoundTreeSize(const TreeDescription& description);
} // namespace speedtree
