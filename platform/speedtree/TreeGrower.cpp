// Growing a tree from its description: the skeleton (trunk and branch levels as polylines),
// then per level of detail the branch tubes, the frond ribbons and the leaves.
#include "platform/speedtree/TreeGeometry.h"

#include "platform/win32/Random.h"

#include <algorithm>
#include <cmath>

namespace speedtree
{
namespace
{
// Grows a whole tree from a description and a seed, and later turns its leaves to a view. GrowTree
// lets AddBranch build the skeleton recursively; the tube, ribbon and leaf builders then read that
// skeleton and append flat vertex and wind arrays for their levels of detail. The optional
// transform, the box and the self-shadow coordinates follow in that order, as each uses the result
// of the one before. The main random stream is shared, so the number and order of draws decide
// which tree a seed gives. FaceLeaves runs after growing and fills the leaf corners, which are
// zero until then.
constexpr float kPi = 3.14159265358979f;
constexpr float kDegrees = kPi / 180.0f;

struct V3
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Cross(V3 a, V3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// A vector no longer than 1e-12, or one holding NaN, gives the fallback unchanged, so the fallback
// should itself be a unit vector.
V3 Normalize(V3 a, V3 fallback = {0.0f, 0.0f, 1.0f})
{
    const float length = std::sqrt(Dot(a, a));
    return length > 1e-12f ? a * (1.0f / length) : fallback;
}
// A unit vector perpendicular to a unit direction.
V3 Perpendicular(V3 d)
{
    // A direction close to the z axis would give a cross product near zero, so from |z| = 0.9 on
    // the x axis serves instead. For the upright trunk, (0, 0, 1), the result is (0, 1, 0). The
    // answer jumps where the reference switches, so it is no steady frame along a bending branch.
    const V3 reference = std::fabs(d.z) < 0.9f ? V3{0.0f, 0.0f, 1.0f} : V3{1.0f, 0.0f, 0.0f};
    return Normalize(Cross(d, reference), {1.0f, 0.0f, 0.0f});
}
// Turns direction d by `angle` (radians) towards `side` (unit, perpendicular to d).
V3 Turn(V3 d, V3 side, float angle)
{
    // With unit, perpendicular inputs the sum already has length 1 and normalising only removes
    // rounding error. An angle of 0 gives d, 90 degrees gives side, and a negative angle bends
    // away from side.
    return Normalize(d * std::cos(angle) + side * std::sin(angle), d);
}

void Push(std::vector<float>& v, V3 p)
{
    v.push_back(p.x);
    v.push_back(p.y);
    v.push_back(p.z);
}
V3 At(const std::vector<float>& v, size_t i) { return {v[3 * i], v[3 * i + 1], v[3 * i + 2]}; }

class Generator
{
public:
    explicit Generator(uint32_t seed) : m_Random(seed) {}
    // Uniform in [0, 1].
    float Unit() { return static_cast<float>(m_Random.Next()) / 32767.0f; }
    // Uniform in [-1, 1].
    float Signed() { return 2.0f * Unit() - 1.0f; }
    // For n = 0 no number is drawn. A caller that must keep the stream in step passes at least 1,
    // as BuildFrondLod does.
    uint32_t Below(uint32_t n) { return n ? static_cast<uint32_t>(m_Random.Next()) % n : 0; }

private:
    platform::CrtRandom m_Random;
};

// A point along a branch at share t of its length, with its direction, radius and weight.
struct Sample
{
    V3 point, direction;
    float radius = 0.0f, weight = 0.0f;
};

// Interpolates between the two rings around t; the direction is that of the whole segment and so
// changes in steps. The branch needs at least two rings. With 4 segments and t = 0.6 the position
// is 2.4, giving i = 2 and f = 0.4.
Sample SampleBranch(const SkeletonBranch& b, float t)
{
    const size_t segments = b.radii.size() - 1;
    const float position = std::clamp(t, 0.0f, 1.0f) * static_cast<float>(segments);
    // At t = 1 the position equals the segment count; the minimum keeps i on the last segment with
    // f = 1, so that i + 1 is still a valid ring.
    const size_t i = std::min(segments - 1, static_cast<size_t>(position));
    const float f = position - static_cast<float>(i);
    const V3 a = At(b.points, i), c = At(b.points, i + 1);
    Sample s;
    s.point = a + (c - a) * f;
    s.direction = Normalize(c - a);
    s.radius = b.radii[i] + (b.radii[i + 1] - b.radii[i]) * f;
    s.weight = b.weights[i] + (b.weights[i + 1] - b.weights[i]) * f;
    return s;
}

// The largest wind weight a branch of a level reaches at its tip: the trunk sways little,
// the outermost branches fully.
float TipWeight(uint32_t level, uint32_t levels)
{
    // With one level the formula below would divide by zero. With three levels it gives 0.25,
    // 0.625 and 1.
    if (levels <= 1)
        return 0.25f;
    return 0.25f + 0.75f * static_cast<float>(level) / static_cast<float>(levels - 1);
}

// Adds one branch and then, depth first, its children, so a parent stands before its descendants
// in the skeleton. Points, radii and weights get one entry per ring, segments + 1 in all; segments
// must not be 0, as it divides. The recursion ends at the last level of the description.
void AddBranch(const TreeDescription& d, Generator& random, V3 base, V3 direction, float length,
               float radius, float baseWeight, uint32_t level, uint32_t group,
               std::vector<SkeletonBranch>& skeleton)
{
    const BranchLevel& shape = d.levels[level];
    SkeletonBranch branch;
    branch.level = level;
    branch.group = group;
    branch.length = length;
    const uint32_t segments = shape.segments;
    // The tip is never lighter than the base, so the weight does not fall along a branch that
    // starts at a heavily weighted place on its parent.
    const float tip = std::max(baseWeight, TipWeight(level, static_cast<uint32_t>(d.levels.size())));
    V3 point = base;
    V3 heading = direction;
    for (uint32_t i = 0; i <= segments; ++i)
    {
        const float t = static_cast<float>(i) / static_cast<float>(segments);
        Push(branch.points, point);
        branch.radii.push_back(radius * (1.0f - d.trunkTaper * t));
        // The square keeps the lower part stiff: between 0 at the base and 0.25 at the tip, the
        // middle of the branch has only 0.0625.
        branch.weights.push_back(baseWeight + (tip - baseWeight) * t * t);
        point = point + heading * (length / static_cast<float>(segments));
        const V3 side = Perpendicular(heading);
        // Two numbers are drawn per ring, also after the last point, where the new heading is no
        // longer used. Leaving out that last pair would change what a seed gives from here on.
        const float around = random.Unit() * 2.0f * kPi;
        // This is the direction the heading bends towards, not an axis to rotate about: a unit
        // vector at a random angle in the plane across the heading.
        const V3 turnAxis = Normalize(side * std::cos(around) + Cross(heading, side) * std::sin(around));
        heading = Turn(heading, turnAxis, d.gnarl * kDegrees * random.Signed());
    }
    // The recursion below pushes to the same vector and may move its elements, so the parent is
    // reached by index and its samples are held by value.
    const size_t index = skeleton.size();
    skeleton.push_back(std::move(branch));
    if (level + 1 >= d.levels.size())
        return;
    const BranchLevel& child = d.levels[level + 1];
    for (uint32_t j = 0; j < child.count; ++j)
    {
        // Each child has its own equal slice of the stretch from start to the tip and a random
        // place inside it. With start 0.2, 4 children, j = 1 and a draw of 0.5, t is 0.2 + 0.8 *
        // 1.5 / 4 = 0.5.
        const float t = child.start + (1.0f - child.start) *
                                          (static_cast<float>(j) + random.Unit()) /
                                          static_cast<float>(child.count);
        const Sample at = SampleBranch(skeleton[index], t);
        // Successive children stand 137.5 degrees apart around the parent (0, 137.5, 275, then
        // 52.5), with up to half a radian of jitter either way.
        const float azimuth = static_cast<float>(j) * 137.5f * kDegrees + random.Signed() * 0.5f;
        const V3 a = Perpendicular(at.direction);
        const V3 b = Cross(at.direction, a);
        const V3 side = Normalize(a * std::cos(azimuth) + b * std::sin(azimuth), a);
        const V3 heading = Turn(at.direction, side, child.angle * kDegrees);
        // Children shorten towards the parent's tip, to half at t = 1. For a parent of 10, a child
        // length of 0.5, t = 0.5 and a middle draw this is 10 * 0.5 * 0.75 * 1 = 3.75.
        const float childLength = skeleton[index].length * child.length * (1.0f - 0.5f * t) *
                                  (0.8f + 0.4f * random.Unit());
        // Each child of the trunk opens a wind group that its whole subtree inherits, so a limb
        // and all that grows on it use one matrix. The trunk shares group 0 with the first limb.
        const uint32_t childGroup = level == 0 ? j : group;
        // The child starts with the parent's weight at the joint; a different weight would let it
        // drift off the parent even where both use the same matrix.
        AddBranch(d, random, at.point, heading, childLength, at.radius * child.radius, at.weight,
                  level + 1, childGroup, skeleton);
    }
}

// Appends a run to a strip, joined by degenerate triangles so that the run keeps its winding.
void AppendRun(std::vector<uint16_t>& strip, const std::vector<uint16_t>& run)
{
    if (run.empty())
        return;
    if (!strip.empty())
    {
        strip.push_back(strip.back());
        strip.push_back(run.front());
        // Triangles at odd places in a strip are wound the other way, so a run must begin at an
        // even index. A strip of 5 becomes 7 with the two joining indices and needs one more; a
        // strip of 6 becomes 8 and does not.
        if (strip.size() % 2 == 1)
            strip.push_back(run.front());
    }
    strip.insert(strip.end(), run.begin(), run.end());
}

// Spreads the groups over the tree's matrices: with localStart 0 and localCount 4, group 5 takes
// matrix 1. A count of 0 is treated as 1 to keep the modulo defined, and the result stops at 255,
// the most a byte holds.
uint8_t WindIndex(const GrowSettings& s, uint32_t group)
{
    const uint32_t count = std::max<uint32_t>(1, s.localCount);
    return static_cast<uint8_t>(std::min<uint32_t>(255, s.localStart + group % count));
}

float FlipV(const GrowSettings& s, float v) { return s.flipTextures ? 1.0f - v : v; }

// Wraps each branch in a tube: rings of vertices along the polyline, then one strip run per gap
// between two rings. It draws no random numbers, so the number of branch levels of detail does not
// affect fronds or leaves.
void BuildBranchLod(const TreeDescription& d, const TreeGeometry& g, const GrowSettings& s,
                    uint32_t lod, IndexedLod& out)
{
    // A tree that is only a trunk keeps it at every level of detail; the levels > 1 test below
    // also stops levels - 2 from wrapping round.
    const auto levels = static_cast<uint32_t>(d.levels.size());
    // The outermost level goes from the third level of detail on.
    const uint32_t deepest = lod >= 2 && levels > 1 ? levels - 2 : levels - 1;
    std::vector<uint16_t> run;
    for (const SkeletonBranch& branch : g.skeleton)
    {
        if (branch.level > deepest)
            continue;
        const BranchLevel& shape = d.levels[branch.level];
        // Sides halve with each level, but a tube needs at least three: 8 sides become 4, then 3.
        const uint32_t sides = std::max<uint32_t>(3, shape.sides >> lod);
        const uint32_t full = static_cast<uint32_t>(branch.radii.size()) - 1;
        // Divides by 2 to the power lod, rounding up: 5 segments become 3 at level 1 and 2 at
        // level 2.
        const uint32_t segments = std::max<uint32_t>(1, (full + (1u << lod) - 1) >> lod);
        const uint32_t first = out.VertexCount();
        // One unit of v is one circumference at the base, the same measure as u around the tube,
        // so the texture keeps its proportions there. With a radius of 0.5, a point 6.28 along the
        // branch has v = 2. The lower limit keeps a radius of 0 from dividing by zero.
        const float circumference = 2.0f * kPi * std::max(branch.radii[0], 1e-4f);
        V3 previousA;
        float along = 0.0f;
        V3 previousPoint;
        for (uint32_t i = 0; i <= segments; ++i)
        {
            // Picks the nearest ring of the full skeleton for each kept ring, with base and tip
            // always among them: 5 segments reduced to 3 use rings 0, 2, 3 and 5.
            const uint32_t k = std::min(full, (i * full + segments / 2) / segments);
            const V3 point = At(branch.points, k);
            const V3 next = At(branch.points, std::min(full, k + 1));
            const V3 before = At(branch.points, k == 0 ? 0 : k - 1);
            const V3 tangent = Normalize(k < full ? next - point : point - before);
            // The frame is carried from ring to ring: the previous a loses its part along the new
            // tangent. A fresh perpendicular at each ring could turn suddenly and twist the tube
            // between two rings.
            V3 a = i == 0 ? Perpendicular(tangent)
                          : Normalize(previousA - tangent * Dot(previousA, tangent),
                                      Perpendicular(tangent));
            const V3 b = Cross(tangent, a);
            previousA = a;
            if (i > 0)
                along += std::sqrt(Dot(point - previousPoint, point - previousPoint));
            previousPoint = point;
            // The first and last vertex of a ring share a place but have u = 0 and u = 1, so the
            // texture closes at the seam instead of running backwards across the last side.
            for (uint32_t side = 0; side <= sides; ++side)
            {
                const float angle = 2.0f * kPi * static_cast<float>(side) / static_cast<float>(sides);
                const V3 normal = a * std::cos(angle) + b * std::sin(angle);
                Push(out.rest, point + normal * branch.radii[k]);
                Push(out.normals, normal);
                Push(out.tangents, a * -std::sin(angle) + b * std::cos(angle));
                Push(out.binormals, tangent);
                out.diffuse.push_back(static_cast<float>(side) / static_cast<float>(sides));
                out.diffuse.push_back(FlipV(s, along / circumference));
                out.windIndices.push_back(WindIndex(s, branch.group));
                out.windWeights.push_back(branch.weights[k]);
            }
        }
        const uint32_t ring = sides + 1;
        for (uint32_t i = 0; i < segments; ++i)
        {
            run.clear();
            for (uint32_t side = 0; side <= sides; ++side)
            {
                // The upper ring comes first so that the triangles face outwards,
                // counter-clockwise from outside in right-handed axes. With 4 sides and first = 0,
                // the first band starts 5, 0, 6, 1.
                run.push_back(static_cast<uint16_t>(first + (i + 1) * ring + side));
                run.push_back(static_cast<uint16_t>(first + i * ring + side));
            }
            AppendRun(out.strip, run);
        }
    }
}

// Lays each frond as a ribbon with two vertices per step. The caller must pass a generator in the
// same state for every level, since a frond's place comes from its draws.
void BuildFrondLod(const TreeDescription& d, const TreeGeometry& g, const GrowSettings& s,
                   uint32_t lod, Generator& random, IndexedLod& out)
{
    uint32_t frondNumber = 0;
    std::vector<uint16_t> run;
    for (const FrondSet& set : d.fronds)
        for (const SkeletonBranch& branch : g.skeleton)
        {
            if (branch.level != set.level)
                continue;
            for (uint32_t j = 0; j < set.count; ++j, ++frondNumber)
            {
                // Every level of detail draws the same random numbers, so that a frond kept
                // at a lower level lies where it lay at level 0.
                const float t = 0.2f + 0.8f * (static_cast<float>(j) + random.Unit()) /
                                           static_cast<float>(set.count);
                const float azimuth = random.Unit() * 2.0f * kPi;
                const float tilt = (50.0f + 20.0f * random.Signed()) * kDegrees;
                const float length = set.length * (0.8f + 0.4f * random.Unit());
                // Passing at least 1 makes Below draw a number even without frond textures.
                const uint32_t texture = random.Below(
                    static_cast<uint32_t>(std::max<size_t>(1, d.frondTextures.size())));
                // The skip has to stay after the five draws above. Level 1 keeps fronds 0, 2, 4
                // and level 2 keeps 0, 3, 6; the numbering runs on across branches and sets.
                if (frondNumber % (lod + 1) != 0)
                    continue;
                const Sample at = SampleBranch(branch, t);
                const V3 a = Perpendicular(at.direction);
                const V3 b = Cross(at.direction, a);
                const V3 side0 = Normalize(a * std::cos(azimuth) + b * std::sin(azimuth), a);
                V3 heading = Turn(at.direction, side0, tilt);
                // This line across the ribbon is horizontal. For a vertical heading the cross
                // product vanishes and the branch's perpendicular steps in.
                const V3 across = Normalize(Cross(heading, {0.0f, 0.0f, 1.0f}), a);
                const Rect rect = s.composite && texture < d.frondTextures.size()
                                      ? d.frondTextures[texture].rect
                                      : Rect{};
                const uint32_t segments = std::max<uint32_t>(1, (set.segments + (1u << lod) - 1) >> lod);
                const uint32_t first = out.VertexCount();
                V3 point = at.point;
                run.clear();
                for (uint32_t i = 0; i <= segments; ++i)
                {
                    const float f = static_cast<float>(i) / static_cast<float>(segments);
                    const V3 normal = Normalize(Cross(across, heading), {0.0f, 0.0f, 1.0f});
                    // The base moves with the branch and the tip takes the full weight of 1,
                    // whatever the branch's own weight.
                    const float weight = std::min(1.0f, at.weight + (1.0f - at.weight) * f);
                    for (int edge = 0; edge < 2; ++edge)
                    {
                        const float u = static_cast<float>(edge);
                        Push(out.rest, point + across * ((u - 0.5f) * set.width));
                        Push(out.normals, normal);
                        Push(out.tangents, across);
                        Push(out.binormals, heading);
                        out.diffuse.push_back(rect.u0 + (rect.u1 - rect.u0) * u);
                        out.diffuse.push_back(FlipV(s, rect.v1 + (rect.v0 - rect.v1) * f));
                        out.windIndices.push_back(WindIndex(s, branch.group));
                        out.windWeights.push_back(weight);
                        run.push_back(static_cast<uint16_t>(first + 2 * i + edge));
                    }
                    // The point moves before the heading drops, so the first segment keeps the
                    // original tilt. The drop of 0.6 is split over the segments, so a ribbon with
                    // fewer segments bends by about as much in total.
                    point = point + heading * (length / static_cast<float>(segments));
                    // Fronds droop towards their tips.
                    heading = Normalize(heading + V3{0.0f, 0.0f, -0.6f / static_cast<float>(segments)},
                                        heading);
                }
                AppendRun(out.strip, run);
            }
        }
}

// Fills the table of leaf shapes, then places all leaves in one list from which every level takes
// its share. Unlike the fronds, the leaves draw from the main stream.
void BuildLeaves(const TreeDescription& d, TreeGeometry& g, const GrowSettings& s,
                 Generator& random)
{
    const auto sets = static_cast<uint32_t>(d.leaves.size());
    const uint32_t clusters = std::max(d.leafClusters, 1u);
    // The leaf shapes: a size from the leaf set the cluster serves and a small turn.
    for (uint32_t c = 0; c < clusters; ++c)
    {
        // Cluster c serves set c % sets, which the choice of a leaf's cluster further down relies
        // on. Without leaf sets the table still gets its clusters, all of size 0.
        const LeafSet* set = sets ? &d.leaves[c % sets] : nullptr;
        const float size = set ? set->size * (1.0f + set->variance * random.Signed()) : 0.0f;
        const float turn = 15.0f * kDegrees * random.Signed();
        const float h = 0.5f * size;
        // Corners run from lower left round to upper left, the order in which the texture
        // coordinates below are written.
        const float corners[4][2] = {{-h, -h}, {h, -h}, {h, h}, {-h, h}};
        for (const auto& corner : corners)
        {
            g.leafTable.push_back(corner[0] * std::cos(turn) - corner[1] * std::sin(turn));
            g.leafTable.push_back(corner[0] * std::sin(turn) + corner[1] * std::cos(turn));
            g.leafTable.push_back(0.0f);
            g.leafTable.push_back(0.0f);
        }
    }
    // All leaves at level 0; lower levels keep a share of them.
    LeafLod all;
    for (uint32_t k = 0; k < sets; ++k)
    {
        const LeafSet& set = d.leaves[k];
        for (const SkeletonBranch& branch : g.skeleton)
        {
            if (branch.level != set.level)
                continue;
            for (uint32_t j = 0; j < set.count; ++j)
            {
                const float t = 0.3f + 0.7f * (static_cast<float>(j) + random.Unit()) /
                                           static_cast<float>(set.count);
                const Sample at = SampleBranch(branch, t);
                const V3 a = Perpendicular(at.direction);
                const V3 b = Cross(at.direction, a);
                const float azimuth = random.Unit() * 2.0f * kPi;
                const V3 out = Normalize(a * std::cos(azimuth) + b * std::sin(azimuth), a);
                Push(all.restCentres,
                     at.point + out * (at.radius + 0.5f * set.size * random.Unit()));
                Push(all.normals, Normalize(out + V3{0.3f * random.Signed(), 0.3f * random.Signed(),
                                                     0.5f},
                                            out));
                uint32_t cluster = k % clusters;
                // Set k may use clusters k, k + sets, k + 2 * sets and so on, whose sizes came
                // from it. With 8 clusters and 3 sets, set 0 has (8 - 0 + 2) / 3 = 3 choices, 0, 3
                // and 6, and set 2 has two, 2 and 5.
                if (sets < clusters)
                {
                    const uint32_t choices = (clusters - k + sets - 1) / sets;
                    cluster = k + sets * random.Below(choices);
                }
                all.clusters.push_back(static_cast<uint8_t>(cluster));
                const uint32_t texture = cluster % static_cast<uint32_t>(
                                                       std::max<size_t>(1, d.leafTextures.size()));
                const Rect rect = s.composite && texture < d.leafTextures.size()
                                      ? d.leafTextures[texture].rect
                                      : Rect{};
                const float coords[8] = {rect.u0, rect.v1, rect.u1, rect.v1,
                                         rect.u1, rect.v0, rect.u0, rect.v0};
                for (int c = 0; c < 8; ++c)
                    all.texCoords.push_back(c % 2 ? FlipV(s, coords[c]) : coords[c]);
                all.windIndices.push_back(WindIndex(s, branch.group));
                all.windWeights.push_back(std::min(1.0f, at.weight + 0.1f));
            }
        }
    }
    g.leaves.assign(d.leafLods, LeafLod());
    g.sizeAdjustments.assign(d.leafLods, 1.0f);
    for (uint32_t lod = 0; lod < d.leafLods; ++lod)
    {
        const float share = std::pow(d.leafReduction, static_cast<float>(lod));
        // The kept leaves grow so that the total leaf area stays about the same: a share of 0.25
        // doubles the size, which is four times the area.
        g.sizeAdjustments[lod] = 1.0f / std::sqrt(share);
        LeafLod& leaves = g.leaves[lod];
        for (uint32_t i = 0; i < all.LeafCount(); ++i)
        {
            // Leaf i stays when floor(n * share) rises at it, which spreads the kept leaves evenly
            // over the list. A share of 0.25 keeps leaves 3, 7, 11 and so on.
            const auto kept = [share](uint32_t n)
            { return static_cast<uint32_t>(std::floor(static_cast<float>(n) * share)); };
            if (lod > 0 && kept(i + 1) == kept(i))
                continue;
            leaves.restCentres.insert(leaves.restCentres.end(), &all.restCentres[3 * i],
                                      &all.restCentres[3 * i] + 3);
            leaves.normals.insert(leaves.normals.end(), &all.normals[3 * i], &all.normals[3 * i] + 3);
            leaves.texCoords.insert(leaves.texCoords.end(), &all.texCoords[8 * i],
                                    &all.texCoords[8 * i] + 8);
            leaves.clusters.push_back(all.clusters[i]);
            leaves.windIndices.push_back(all.windIndices[i]);
            leaves.windWeights.push_back(all.windWeights[i]);
        }
        // Four floats for each of four corners. FaceLeaves writes into this storage and does not
        // resize it.
        leaves.corners.assign(16 * leaves.LeafCount(), 0.0f);
    }
}

// Multiplies row vectors by a 4x4 matrix with its translation in elements 12 to 14. With points
// false the translation is left out and the result is made unit length again; a vector the matrix
// flattens to zero keeps its old value.
void TransformPoints(std::vector<float>& v, const float* m, bool points)
{
    for (size_t i = 0; i + 2 < v.size(); i += 3)
    {
        const float x = v[i], y = v[i + 1], z = v[i + 2];
        float r[3];
        for (int c = 0; c < 3; ++c)
            r[c] = x * m[c] + y * m[4 + c] + z * m[8 + c] + (points ? m[12 + c] : 0.0f);
        if (!points)
        {
            const V3 n = Normalize({r[0], r[1], r[2]}, {x, y, z});
            r[0] = n.x, r[1] = n.y, r[2] = n.z;
        }
        v[i] = r[0], v[i + 1] = r[1], v[i + 2] = r[2];
    }
}

void Grow(float box[6], const std::vector<float>& v, float margin)
{
    for (size_t i = 0; i + 2 < v.size(); i += 3)
        for (int c = 0; c < 3; ++c)
        {
            box[c] = std::min(box[c], v[i + c] - margin);
            box[3 + c] = std::max(box[3 + c], v[i + c] + margin);
        }
}
} // namespace

// Skeleton, frond seed and leaves draw from one stream, so their order is part of the result. The
// description needs at least one branch level. Whatever g held before is discarded, including the
// storage its strip pointers referred to.
void GrowTree(const TreeDescription& d, const GrowSettings& s, TreeGeometry& g)
{
    g = TreeGeometry();
    Generator random(s.seed);
    // A negative size or variance in the settings leaves the description's value in force; 0 is a
    // real setting.
    const float size = s.size >= 0.0f ? s.size : d.size;
    const float variance = s.variance >= 0.0f ? s.variance : d.sizeVariance;
    // The random part reaches variance either way, so size 8 with variance 2 gives heights from 6
    // to 10. The trunk's radius below is a share of this height.
    const float height = std::max(0.01f, size + variance * random.Signed());
    AddBranch(d, random, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, height,
              d.levels[0].radius * height, 0.0f, 0, 0, g.skeleton);

    g.branches.resize(d.branchLods);
    for (uint32_t lod = 0; lod < d.branchLods; ++lod)
        BuildBranchLod(d, g, s, lod, g.branches[lod]);
    g.fronds.resize(d.frondLods);
    // One number from the main stream seeds every frond level, so all levels see the same draws,
    // and the leaves do not depend on how many fronds there are.
    const uint32_t frondSeed = static_cast<uint32_t>(random.Below(32768)) + 1;
    for (uint32_t lod = 0; lod < d.frondLods; ++lod)
    {
        Generator fronds(frondSeed);
        BuildFrondLod(d, g, s, lod, fronds, g.fronds[lod]);
    }
    BuildLeaves(d, g, s, random);

    for (auto* kinds : {&g.branches, &g.fronds})
        for (IndexedLod& lod : *kinds)
        {
            // The transform comes after lengths and texture coordinates were worked out in the
            // tree's own size, and before the box, which must hold the transformed vertices.
            if (s.transform)
            {
                TransformPoints(lod.rest, s.transform, true);
                TransformPoints(lod.normals, s.transform, false);
                TransformPoints(lod.binormals, s.transform, false);
                TransformPoints(lod.tangents, s.transform, false);
            }
            lod.positions = lod.rest;
            lod.stripLength = static_cast<uint16_t>(lod.strip.size());
            // Points into the strip's own storage, so the strip must not grow or be replaced
            // afterwards without setting this again.
            lod.stripPointer = lod.strip.data();
        }
    for (LeafLod& leaves : g.leaves)
    {
        if (s.transform)
        {
            TransformPoints(leaves.restCentres, s.transform, true);
            TransformPoints(leaves.normals, s.transform, false);
        }
        leaves.centres = leaves.restCentres;
    }

    // The box holds every vertex of every level; leaves with their largest corner.
    float box[6] = {1e30f, 1e30f, 1e30f, -1e30f, -1e30f, -1e30f};
    for (auto* kinds : {&g.branches, &g.fronds})
        for (const IndexedLod& lod : *kinds)
            Grow(box, lod.rest, 0.0f);
    float corner = 0.0f;
    // Finds the largest distance from a leaf's centre to a corner. Scaled by the level's size
    // adjustment, it is a margin that holds a leaf turned to any side.
    for (size_t i = 0; i + 1 < g.leafTable.size(); i += 4)
        corner = std::max(corner, std::hypot(g.leafTable[i], g.leafTable[i + 1]));
    for (size_t lod = 0; lod < g.leaves.size(); ++lod)
        Grow(box, g.leaves[lod].restCentres, corner * g.sizeAdjustments[lod]);
    // Without a single vertex the box is still inside out and collapses to the origin. Grow
    // changes all three axes together, so testing x is enough.
    if (box[0] > box[3])
        std::fill(box, box + 6, 0.0f);
    std::copy(box, box + 6, g.box);

    // Self-shadow coordinates: the tree seen from above, over its box.
    const float spanX = std::max(box[3] - box[0], 1e-6f);
    const float spanY = std::max(box[4] - box[1], 1e-6f);
    for (auto* kinds : {&g.branches, &g.fronds})
        for (IndexedLod& lod : *kinds)
            for (size_t i = 0; i + 2 < lod.rest.size(); i += 3)
            {
                lod.selfShadow.push_back((lod.rest[i] - box[0]) / spanX);
                lod.selfShadow.push_back(FlipV(s, (lod.rest[i + 1] - box[1]) / spanY));
            }
}

// Writes the corner offsets of one level's leaves, relative to their centres, in the plane across
// the given direction. Angles are in degrees with one entry per leaf; null leaves them unturned. A
// level past the last is ignored.
void FaceLeaves(TreeGeometry& g, const float direction[3], uint32_t lod, const float* angles)
{
    if (lod >= g.leaves.size())
        return;
    LeafLod& leaves = g.leaves[lod];
    // A zero direction takes the view (0, -1, 0), for which right is (-1, 0, 0) and up is (0, 0,
    // 1). A view along z has no horizontal right of its own and takes the x axis.
    const V3 view = Normalize({direction[0], direction[1], direction[2]}, {0.0f, -1.0f, 0.0f});
    const V3 right = Normalize(Cross(view, {0.0f, 0.0f, 1.0f}), {1.0f, 0.0f, 0.0f});
    const V3 up = Cross(right, view);
    const float scale = lod < g.sizeAdjustments.size() ? g.sizeAdjustments[lod] : 1.0f;
    const auto clusters = static_cast<uint32_t>(g.leafTable.size() / 16);
    for (uint32_t i = 0; i < leaves.LeafCount(); ++i)
    {
        const uint32_t cluster = clusters ? leaves.clusters[i] % clusters : 0;
        const float angle = angles ? angles[i] * kDegrees : 0.0f;
        const float c = std::cos(angle), sn = std::sin(angle);
        for (uint32_t k = 0; k < 4; ++k)
        {
            const float* table = clusters ? &g.leafTable[16 * cluster + 4 * k] : nullptr;
            const float x = table ? table[0] * scale : 0.0f;
            const float y = table ? table[1] * scale : 0.0f;
            const V3 offset = right * (x * c - y * sn) + up * (x * sn + y * c);
            float* out = &leaves.corners[16 * i + 4 * k];
            out[0] = offset.x;
            out[1] = offset.y;
            out[2] = offset.z;
            out[3] = 0.0f;
        }
    }
}
} // namespace speedtree
