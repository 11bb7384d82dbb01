/*
 * Loads tree descriptions, grows them into geometry and hands out pointers to that geometry for
 * drawing at the current level of detail. A tree is loaded first, then computed; after that, the
 * camera and position give a level of detail, CPU wind moves the vertices in place, and
 * GetGeometry fills a record. Camera, wind matrices, texture flip, billboard drop and the last
 * error are shared by all trees through one static record. Geometry sits behind a shared pointer:
 * instances use their source's, while clones share only the description and must be computed
 * themselves.
 */
#include "platform/speedtree/CSpeedTreeRT.h"

#include "platform/speedtree/TreeDescription.h"
#include "platform/speedtree/TreeGeometry.h"
#include "platform/win32/Paths.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace
{
constexpr float kPi = 3.14159265358979f;
// Shown layers get the low alpha-test value and hidden ones the high value, so a rising value
// fades a layer out.
constexpr float kAlphaShown = 84.0f;
constexpr float kAlphaHidden = 255.0f;
// Wind matrix indices are stored per vertex as uint8_t, so 256 is the most that they can address.
constexpr uint32_t kMaxWindMatrices = 256;
constexpr size_t kMaxDescriptionBytes = 1u << 20;

typedef std::array<float, 16> Matrix;
constexpr Matrix kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// What every tree shares.
struct Shared
{
    // Starts with one identity matrix and never becomes empty, because SetNumWindMatrices keeps at
    // least one.
    std::vector<Matrix> windMatrices{kIdentity};
    bool textureFlip = false;
    bool dropToBillboard = false;
    float time = 0.0f;
    float cameraPosition[3] = {0.0f, 0.0f, 0.0f};
    float cameraDirection[3] = {0.0f, -1.0f, 0.0f}; // from the trees towards the camera
    std::string error;
    uint32_t clones = 0;
};

// A function-local static is built on first use, so it is ready even if another static object
// calls in during start-up. Nothing here locks it, so callers on several threads must take turns.
Shared& Global()
{
    static Shared s_shared;
    return s_shared;
}

void SetError(std::string text)
{
    Global().error = std::move(text);
}

// A level of detail kept within 0 and 1; a level made of non-finite distances is the lowest.
float SafeLevel(float level)
{
    // The finite test comes first because std::clamp would pass a NaN through. Infinity also gives
    // 0, not 1.
    return std::isfinite(level) ? std::clamp(level, 0.0f, 1.0f) : 0.0f;
}

// Alpha-test value of a layer shown with visibility v (0 hidden .. 1 fully shown).
float AlphaOf(float visibility)
{
    // Linear between the two limits: visibility 0.5 gives 255 - 0.5 × 171 = 169.5.
    return kAlphaHidden - std::clamp(visibility, 0.0f, 1.0f) * (kAlphaHidden - kAlphaShown);
}

// Where the camera stands around a tree, in billboard images: 0 .. images (exclusive), image
// k facing the direction k × 360° / images. A camera over the tree looks along its direction.
float ImagePosition(const float tree[3], uint32_t images)
{
    const Shared& shared = Global();
    float x = shared.cameraPosition[0] - tree[0];
    float y = shared.cameraPosition[1] - tree[1];
    // Straight above or below the tree the offset has no usable heading, so the shared camera
    // direction replaces it. If that is vertical too, the angle falls back to 0.
    if (std::hypot(x, y) < 1e-6f)
    {
        x = shared.cameraDirection[0];
        y = shared.cameraDirection[1];
    }
    float angle = std::hypot(x, y) < 1e-6f ? 0.0f : std::atan2(y, x);
    if (!std::isfinite(angle))
        angle = 0.0f;
    // atan2 returns -pi to pi, and the negative half moves up by a full turn. With 8 images and
    // the camera on the tree's negative y side, -90° becomes 270° and the position is 6.
    if (angle < 0.0f)
        angle += 2.0f * kPi;
    // A tiny negative angle plus a full turn can round to exactly one turn, which would give
    // `images` itself. That case wraps to 0, so the result stays a valid image position.
    const float position = angle / (2.0f * kPi) * static_cast<float>(images);
    return position >= 0.0f && position < static_cast<float>(images) ? position : 0.0f;
}

// The way the camera looks: the opposite of the direction the game gives (towards it).
std::array<float, 3> ViewDirection()
{
    const float* towards = Global().cameraDirection;
    return {-towards[0], -towards[1], -towards[2]};
}

// A static object, so the material getters can return a reference to it when no description is
// loaded.
const CSpeedTreeRT::Material& DefaultMaterial()
{
    static const CSpeedTreeRT::Material s_material = speedtree::kDefaultMaterial;
    return s_material;
}

// Moves `rest` into `out` by each vertex's weighted wind matrix.
void Blow(const std::vector<float>& rest, const std::vector<uint8_t>& indices,
          const std::vector<float>& weights, std::vector<float>& out)
{
    // Reads only the rest positions and writes only `out`, so calling it every frame does not add
    // up earlier movement. `rest` and `out` need three floats per entry of `indices`, and
    // `weights` needs one.
    const std::vector<Matrix>& matrices = Global().windMatrices;
    const size_t count = indices.size();
    for (size_t v = 0; v < count; ++v)
    {
        const float* p = &rest[3 * v];
        float* q = &out[3 * v];
        const float w = weights[v];
        // An index can lie past the table when fewer matrices are set than the tree was grown for.
        // Such vertices stay at rest instead of reading outside it.
        if (indices[v] >= matrices.size() || w == 0.0f)
        {
            q[0] = p[0], q[1] = p[1], q[2] = p[2];
            continue;
        }
        const Matrix& m = matrices[indices[v]];
        for (int c = 0; c < 3; ++c)
        {
            // Row-vector product: the translation sits in elements 12 to 14. The weight then
            // blends from rest to the moved point, so a matrix that shifts x by 8 moves a vertex
            // of weight 0.25 by 2.
            const float moved = p[0] * m[c] + p[1] * m[4 + c] + p[2] * m[8 + c] + m[12 + c];
            q[c] = p[c] + w * (moved - p[c]);
        }
    }
}
} // namespace

// ---- Settings shared by every tree ----

void CSpeedTreeRT::SetNumWindMatrices(uint32_t count)
{
    // A count of 0 becomes 1 and anything above 256 becomes 256. Matrices that remain keep their
    // values, and added ones are identity, so they cause no movement until set.
    Global().windMatrices.resize(std::clamp<uint32_t>(count, 1, kMaxWindMatrices), kIdentity);
}

uint32_t CSpeedTreeRT::GetNumWindMatrices()
{
    return static_cast<uint32_t>(Global().windMatrices.size());
}

void CSpeedTreeRT::SetWindMatrix(uint32_t index, const float matrix[16])
{
    std::vector<Matrix>& matrices = Global().windMatrices;
    // A null matrix or an index outside the table is ignored without setting an error.
    if (matrix && index < matrices.size())
        std::copy(matrix, matrix + 16, matrices[index].begin());
}

void CSpeedTreeRT::SetTextureFlip(bool flip)
{
    // Compute reads this for the grown coordinates, but billboard coordinates read it on each
    // GetGeometry call. A change after Compute therefore reaches the billboards at once and the
    // rest only after another Compute.
    Global().textureFlip = flip;
}

void CSpeedTreeRT::SetDropToBillboard(bool drop)
{
    Global().dropToBillboard = drop;
}

void CSpeedTreeRT::SetTime(float seconds)
{
    Global().time = seconds;
}

float CSpeedTreeRT::GetTime()
{
    return Global().time;
}

void CSpeedTreeRT::SetCamera(const float position[3], const float direction[3])
{
    Shared& shared = Global();
    std::copy(position, position + 3, shared.cameraPosition);
    std::copy(direction, direction + 3, shared.cameraDirection);
}

const char* CSpeedTreeRT::GetCurrentError()
{
    // The pointer refers to the shared string and is good only until the next failure replaces the
    // text. Success does not clear it, so read it only after a call has reported failure.
    return Global().error.c_str();
}

// ---- One tree ----

CSpeedTreeRT::CSpeedTreeRT() = default;

CSpeedTreeRT::~CSpeedTreeRT() = default;

bool CSpeedTreeRT::LoadTree(const std::string& path)
{
    FILE* file = platform::OpenFile(path, "rb");
    if (!file)
    {
        SetError("Cannot open the tree file '" + path + "'");
        return false;
    }
    std::string text;
    char buffer[4096];
    size_t read = 0;
    // Stops soon after the limit is passed instead of reading a huge file whole. The text is then
    // at most one buffer over the limit, which is enough for LoadTreeFromMemory to refuse it.
    while ((read = std::fread(buffer, 1, sizeof(buffer), file)) > 0 &&
           text.size() <= kMaxDescriptionBytes)
        text.append(buffer, read);
    // The error flag must be read before fclose, which ends the life of the stream.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
    {
        SetError("Cannot read the tree file '" + path + "'");
        return false;
    }
    return LoadTreeFromMemory(text.data(), text.size(), path);
}

bool CSpeedTreeRT::LoadTreeFromMemory(const char* text, size_t size, const std::string& name)
{
    if (size > kMaxDescriptionBytes)
    {
        SetError(name + ": the tree file is larger than 1 MB");
        return false;
    }
    // Parsing fills a fresh description, so a failed load leaves the tree's present description
    // and geometry as they were.
    auto description = std::make_shared<speedtree::TreeDescription>();
    std::string error;
    // Null text is parsed as empty text, whatever size was passed with it.
    if (!speedtree::ParseTreeDescription(std::string_view(text ? text : "", text ? size : 0), name,
                                         *description, error))
    {
        SetError(error);
        return false;
    }
    return Loaded(std::move(description));
}

bool CSpeedTreeRT::Loaded(std::shared_ptr<const speedtree::TreeDescription> description)
{
    // Dropping the geometry means that Compute must run again before anything can be drawn.
    // Clearing the instance link turns a reloaded instance into a tree of its own that can be
    // computed. Instances made earlier from this tree still hold the old geometry.
    m_Description = std::move(description);
    m_Geometry.reset();
    m_InstanceOf = nullptr;
    m_Textures = Textures();
    m_Textures.branch = m_Description->branchTexture;
    for (const speedtree::NamedTexture& texture : m_Description->leafTextures)
        m_Textures.leaves.push_back(texture.file);
    for (const speedtree::NamedTexture& texture : m_Description->frondTextures)
        m_Textures.fronds.push_back(texture.file);
    m_Textures.compositeLeaf = m_Description->compositeTexture;
    m_Textures.selfShadow = m_Description->shadowTexture;
    return true;
}

void CSpeedTreeRT::CopySettingsTo(CSpeedTreeRT& tree) const
{
    // Every new per-tree setting must be added here, or clones and instances will fall back to its
    // default. The variation, geometry, instance link and leaf angles are left out on purpose: the
    // callers set the first three as needed, and angles must be given to each tree.
    tree.m_Description = m_Description;
    tree.m_Textures = m_Textures;
    tree.m_Size = m_Size;
    tree.m_SizeVariance = m_SizeVariance;
    tree.m_BranchLighting = m_BranchLighting;
    tree.m_LeafLighting = m_LeafLighting;
    tree.m_FrondLighting = m_FrondLighting;
    tree.m_BranchWind = m_BranchWind;
    tree.m_LeafWind = m_LeafWind;
    tree.m_FrondWind = m_FrondWind;
    tree.m_RockingGroups = m_RockingGroups;
    tree.m_LeafRocking = m_LeafRocking;
    tree.m_LodNear = m_LodNear;
    tree.m_LodFar = m_LodFar;
    tree.m_LodLevel = m_LodLevel;
    tree.m_WindStrength = m_WindStrength;
    tree.m_OldWindStrength = m_OldWindStrength;
    tree.m_WindTimeOffset = m_WindTimeOffset;
    tree.m_LocalStart = m_LocalStart;
    tree.m_LocalCount = m_LocalCount;
    std::copy(m_Position, m_Position + 3, tree.m_Position);
}

std::unique_ptr<CSpeedTreeRT> CSpeedTreeRT::Clone(float x, float y, float z, uint32_t seed) const
{
    if (!m_Description)
    {
        SetError("Clone: the tree has no description loaded");
        return nullptr;
    }
    auto clone = std::make_unique<CSpeedTreeRT>();
    CopySettingsTo(*clone);
    // The explicit seed and the shared counter feed the same field, so a clone made with seed 1
    // and the first automatic clone get the same variation. The source's own variation is not
    // inherited.
    clone->m_Variation = seed ? seed : ++Global().clones;
    const float position[3] = {x, y, z};
    // Must follow CopySettingsTo, which would otherwise overwrite the new place with the source's
    // position.
    clone->SetTreePosition(position);
    return clone;
}

std::unique_ptr<CSpeedTreeRT> CSpeedTreeRT::MakeInstance() const
{
    if (!m_Geometry)
    {
        SetError("MakeInstance: the tree is not computed");
        return nullptr;
    }
    auto instance = std::make_unique<CSpeedTreeRT>();
    CopySettingsTo(*instance);
    instance->m_Variation = m_Variation;
    instance->m_Geometry = m_Geometry;
    // An instance of an instance points to the first tree, so links never form a chain. The link
    // is a plain pointer that does not keep that tree alive, unlike the geometry, which is shared.
    instance->m_InstanceOf = m_InstanceOf ? m_InstanceOf : this;
    return instance;
}

void CSpeedTreeRT::SetTreeSize(float size, float variance)
{
    // Takes effect at the next Compute; geometry already grown keeps its size.
    m_Size = size;
    m_SizeVariance = variance;
}

bool CSpeedTreeRT::Compute(const float* transform, uint32_t seed, bool composite)
{
    if (!m_Description)
    {
        SetError("Compute: the tree has no description loaded");
        return false;
    }
    // Growing here would split the instance from the tree whose vertices it is meant to show.
    if (m_InstanceOf)
    {
        SetError("Compute: an instance shares the geometry of its tree");
        return false;
    }
    // The variation is multiplied by an odd constant, so different variations always give
    // different 32-bit products and hence different seeds for the same input. A variation of 0
    // leaves the caller's seed unchanged.
    speedtree::GrowSettings settings;
    // Clones vary the seed, so that a clone computed with its source's seed still differs.
    settings.seed = seed ^ (m_Variation * 2654435761u);
    settings.size = m_Size;
    // The variance is held to at most the size, so that size minus variance cannot go below zero:
    // size 10 with variance 15 uses 10. A negative size passes -1 for the variance as well.
    settings.variance = m_Size >= 0.0f ? std::min(std::max(m_SizeVariance, 0.0f), m_Size) : -1.0f;
    settings.flipTextures = Global().textureFlip;
    settings.composite = composite;
    settings.transform = transform;
    settings.localStart = m_LocalStart;
    settings.localCount = m_LocalCount;
    auto geometry = std::make_shared<speedtree::TreeGeometry>();
    speedtree::GrowTree(*m_Description, settings, *geometry);
    // Turns each leaf level towards the camera once, without rocking, so the corners are usable
    // before any wind call. Unless leaf wind is on the CPU, they keep this facing until the next
    // Compute.
    for (uint32_t lod = 0; lod < geometry->leaves.size(); ++lod)
        speedtree::FaceLeaves(*geometry, ViewDirection().data(), lod, nullptr);
    // Swapped in only when complete. Instances made before keep the previous geometry alive and go
    // on showing it.
    m_Geometry = std::move(geometry);
    return true;
}

void CSpeedTreeRT::GetBoundingBox(float box[6]) const
{
    // A tree that is not computed reports a box of zeros.
    if (m_Geometry)
        std::copy(m_Geometry->box, m_Geometry->box + 6, box);
    else
        std::fill(box, box + 6, 0.0f);
}

void CSpeedTreeRT::SetLodLimits(float nearDistance, float farDistance)
{
    m_LodNear = nearDistance;
    m_LodFar = farDistance;
}

void CSpeedTreeRT::GetLodLimits(float& nearDistance, float& farDistance) const
{
    nearDistance = m_LodNear;
    farDistance = m_LodFar;
}

void CSpeedTreeRT::SetWindStrength(float strength, float oldStrength, float timeOffset)
{
    // Each value is tested by itself, so one can be changed while the others are kept. A NaN fails
    // the comparison and is ignored too.
    if (strength >= 0.0f)
        m_WindStrength = strength;
    if (oldStrength >= 0.0f)
        m_OldWindStrength = oldStrength;
    if (timeOffset >= 0.0f)
        m_WindTimeOffset = timeOffset;
}

void CSpeedTreeRT::SetLocalMatrices(uint32_t start, uint32_t count)
{
    m_LocalStart = start;
    // The count is used as a divisor when matrix groups are spread over the range, so 0 becomes 1.
    // Read only by Compute, so set it before growing.
    m_LocalCount = count ? count : 1;
}

void CSpeedTreeRT::SetTreePosition(const float position[3])
{
    std::copy(position, position + 3, m_Position);
}

void CSpeedTreeRT::SetWindStrengthAndLeafAngles(float strength, const float* rockAngles,
                                                const float* rustleAngles, uint32_t count)
{
    // The old strength must be saved before the new one replaces it.
    m_OldWindStrength = m_WindStrength;
    m_WindStrength = strength;
    // Both lists get the same length, and a null array leaves its list at zero, so a caller can
    // supply only one kind of angle.
    m_RockAngles.assign(count, 0.0f);
    m_RustleAngles.assign(count, 0.0f);
    if (rockAngles)
        std::copy(rockAngles, rockAngles + count, m_RockAngles.begin());
    if (rustleAngles)
        std::copy(rustleAngles, rustleAngles + count, m_RustleAngles.begin());
}

// ---- Levels of detail ----

void CSpeedTreeRT::ComputeLodLevel()
{
    // The level is stored, not followed: after the camera, the position or the limits change, it
    // stays stale until this or SetLodLevel is called.
    const Shared& shared = Global();
    const float dx = shared.cameraPosition[0] - m_Position[0];
    const float dy = shared.cameraPosition[1] - m_Position[1];
    const float dz = shared.cameraPosition[2] - m_Position[2];
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    // The near test comes first, so limits that are equal or reversed give a hard switch at the
    // near distance and never reach the division. With limits 100 and 1000, a distance of 325
    // gives 675 / 900 = 0.75.
    if (distance <= m_LodNear)
        m_LodLevel = 1.0f;
    else if (distance >= m_LodFar || m_LodFar <= m_LodNear)
        m_LodLevel = 0.0f;
    else
        m_LodLevel = SafeLevel((m_LodFar - distance) / (m_LodFar - m_LodNear));
    m_LodLevel = SafeLevel(m_LodLevel);
}

void CSpeedTreeRT::SetLodLevel(float level)
{
    m_LodLevel = SafeLevel(level);
}

namespace
{
int32_t DiscreteLevel(float level, uint32_t count)
{
    level = SafeLevel(level);
    // -1 means that nothing is drawn: either there are no levels or the billboards have taken over
    // completely.
    if (count == 0 || (Global().dropToBillboard && level <= 0.0f))
        return -1;
    // Splits the range into equal steps, finest first: with 4 levels, 0.6 gives 1.6 and so level
    // 1. Level 0 gives 4, which the minimum brings back to 3, the coarsest.
    const float steps = (1.0f - level) * static_cast<float>(count);
    return static_cast<int32_t>(std::min(count - 1, static_cast<uint32_t>(steps)));
}
} // namespace

int32_t CSpeedTreeRT::GetDiscreteBranchLodLevel(float level) const
{
    return DiscreteLevel(level, GetNumBranchLodLevels());
}

int32_t CSpeedTreeRT::GetDiscreteFrondLodLevel(float level) const
{
    return DiscreteLevel(level, GetNumFrondLodLevels());
}

void CSpeedTreeRT::LeafLayers(int32_t lods[2], float visibility[2]) const
{
    // Unused layers keep level -1 and visibility 0, which GetGeometry turns into inactive layers.
    lods[0] = lods[1] = -1;
    visibility[0] = visibility[1] = 0.0f;
    const uint32_t count = GetNumLeafLodLevels();
    const bool drop = Global().dropToBillboard;
    if (count == 0 || (drop && m_LodLevel <= 0.0f))
        return;
    const float band = m_Description ? m_Description->fadeBand : 0.0f;
    // The whole part picks the leaf level and the remainder tells how far its step has run. The
    // next level fades in only during the last `band` of the step.
    const float steps = (1.0f - m_LodLevel) * static_cast<float>(count);
    const uint32_t level = std::min(count - 1, static_cast<uint32_t>(steps));
    const float within = steps - static_cast<float>(level);
    lods[0] = static_cast<int32_t>(level);
    visibility[0] = 1.0f;
    if (band <= 0.0f || within <= 1.0f - band)
        return;
    // With 4 levels, a band of 0.25 and level of detail 0.525, steps is 1.9 and the remainder 0.9.
    // So t is 0.15 / 0.25 = 0.6: leaf level 1 shows at 0.4 and level 2 at 0.6. Without billboards
    // to follow, the last level stays fully shown.
    const float t = std::min(1.0f, (within - (1.0f - band)) / band);
    if (level + 1 < count)
    {
        visibility[0] = 1.0f - t;
        lods[1] = static_cast<int32_t>(level + 1);
        visibility[1] = t;
    }
    else if (drop)
        visibility[0] = 1.0f - t; // the billboards take over
}

float CSpeedTreeRT::BillboardVisibility() const
{
    if (!Global().dropToBillboard || !m_Geometry)
        return 0.0f;
    if (m_LodLevel <= 0.0f)
        return 1.0f;
    const float band = m_Description ? m_Description->fadeBand : 0.0f;
    // Without leaf levels the whole range counts as one step, so the billboards still fade in near
    // its end.
    const float count = static_cast<float>(std::max<uint16_t>(1, GetNumLeafLodLevels()));
    // Measured from the start of the last leaf step, so it is negative before that. This mirrors
    // the last fade in LeafLayers: 4 levels, a band of 0.25 and level 0.05 give 0.8, so billboards
    // show at 0.2 while the leaves show at 0.8. Change both together.
    const float within = (1.0f - m_LodLevel) * count - (count - 1.0f);
    if (band <= 0.0f || within <= 1.0f - band)
        return 0.0f;
    return std::min(1.0f, (within - (1.0f - band)) / band);
}

void CSpeedTreeRT::UpdateBillboards() const
{
    // Needs computed geometry and at least one billboard image. It rewrites arrays inside this
    // tree, so billboard pointers from an earlier GetGeometry call show the new values.
    const float* box = m_Geometry->box;
    // The largest reach in x or y on either side, so the quad is centred on the trunk axis and has
    // one width for all images.
    const float half =
        std::max({std::fabs(box[0]), std::fabs(box[3]), std::fabs(box[1]), std::fabs(box[4])});
    const float corners[12] = {-half, 0.0f, box[2], half,  0.0f, box[2],
                               half,  0.0f, box[5], -half, 0.0f, box[5]};
    std::copy(corners, corners + 12, m_BillboardCorners);

    // The images around the tree: the two nearest the direction of the camera.
    const Shared& shared = Global();
    const uint32_t images = m_Description->billboardImages;
    const uint32_t first = static_cast<uint32_t>(ImagePosition(m_Position, images)) % images;
    const speedtree::Rect& rect = m_Description->billboardRect;
    for (uint32_t k = 0; k < 2; ++k)
    {
        // The second image wraps round: at position 7.4 of 8, the images are 7 and 0.
        const uint32_t image = (first + k) % images;
        const float width = (rect.u1 - rect.u0) / static_cast<float>(images);
        const float u0 = rect.u0 + width * static_cast<float>(image);
        const float u1 = u0 + width;
        float v0 = rect.v0, v1 = rect.v1;
        if (shared.textureFlip)
            v0 = 1.0f - v0, v1 = 1.0f - v1;
        // Same corner order as the positions above, bottom left first; v1 belongs to the bottom
        // edge.
        const float coords[8] = {u0, v1, u1, v1, u1, v0, u0, v0};
        std::copy(coords, coords + 8, m_BillboardCoords[k]);
    }
}

// ---- Wind ----

void CSpeedTreeRT::ComputeWindEffects(bool branches, bool leaves, bool fronds)
{
    // An instance's vertices are its tree's: they move with that tree.
    if (!m_Geometry || m_InstanceOf)
        return;
    // Vertices are overwritten in place, so records already filled, and instances sharing this
    // geometry, see the movement without a new GetGeometry call.
    speedtree::TreeGeometry& g = *m_Geometry;
    if (branches && m_BranchWind == WIND_CPU)
        for (speedtree::IndexedLod& lod : g.branches)
            Blow(lod.rest, lod.windIndices, lod.windWeights, lod.positions);
    if (fronds && m_FrondWind == WIND_CPU)
        for (speedtree::IndexedLod& lod : g.fronds)
            Blow(lod.rest, lod.windIndices, lod.windWeights, lod.positions);
    if (leaves && m_LeafWind == WIND_CPU)
    {
        // The shorter list limits the lookup, and an empty one turns rocking off, which also
        // avoids dividing by zero below.
        const auto angles =
            static_cast<uint32_t>(std::min(m_RockAngles.size(), m_RustleAngles.size()));
        std::vector<float> turns;
        for (uint32_t lod = 0; lod < g.leaves.size(); ++lod)
        {
            // Centres move first; FaceLeaves then rebuilds the corners for the current view, even
            // when rocking is off.
            speedtree::LeafLod& layer = g.leaves[lod];
            Blow(layer.restCentres, layer.windIndices, layer.windWeights, layer.centres);
            const bool rock = m_LeafRocking && angles > 0;
            if (rock)
            {
                turns.resize(layer.LeafCount());
                for (uint32_t i = 0; i < layer.LeafCount(); ++i)
                {
                    // Leaves of one cluster are spread over the rocking groups so that they do not
                    // all turn alike. Cluster 3, leaf 5, 4 groups and 4 angles give (3 + 1) % 4 =
                    // entry 0.
                    const uint32_t entry = (layer.clusters[i] + i % m_RockingGroups) % angles;
                    turns[i] = m_RockAngles[entry] + m_RustleAngles[entry];
                }
            }
            speedtree::FaceLeaves(g, ViewDirection().data(), lod, rock ? turns.data() : nullptr);
        }
    }
}

// ---- Geometry and tables ----

uint16_t CSpeedTreeRT::GetNumBranchLodLevels() const
{
    // Before Compute this is the number that the description asks for, afterwards the number
    // actually grown, and 0 with nothing loaded.
    return m_Geometry ? static_cast<uint16_t>(m_Geometry->branches.size())
                      : static_cast<uint16_t>(m_Description ? m_Description->branchLods : 0);
}

uint16_t CSpeedTreeRT::GetNumFrondLodLevels() const
{
    return m_Geometry ? static_cast<uint16_t>(m_Geometry->fronds.size())
                      : static_cast<uint16_t>(m_Description ? m_Description->frondLods : 0);
}

uint16_t CSpeedTreeRT::GetNumLeafLodLevels() const
{
    return m_Geometry ? static_cast<uint16_t>(m_Geometry->leaves.size())
                      : static_cast<uint16_t>(m_Description ? m_Description->leafLods : 0);
}

const float* CSpeedTreeRT::GetLeafBillboardTable(uint32_t& count) const
{
    if (!m_Geometry || m_Geometry->leafTable.empty())
    {
        count = 0;
        return nullptr;
    }
    count = static_cast<uint32_t>(m_Geometry->leafTable.size());
    return m_Geometry->leafTable.data();
}

const float* CSpeedTreeRT::GetLeafLodSizeAdjustments() const
{
    return m_Geometry && !m_Geometry->sizeAdjustments.empty() ? m_Geometry->sizeAdjustments.data()
                                                              : nullptr;
}

const CSpeedTreeRT::Material& CSpeedTreeRT::GetBranchMaterial() const
{
    // The reference points into the shared description, so do not keep it after the tree is
    // reloaded or destroyed.
    return m_Description ? m_Description->branchMaterial : DefaultMaterial();
}

const CSpeedTreeRT::Material& CSpeedTreeRT::GetFrondMaterial() const
{
    return m_Description ? m_Description->frondMaterial : DefaultMaterial();
}

const CSpeedTreeRT::Material& CSpeedTreeRT::GetLeafMaterial() const
{
    return m_Description ? m_Description->leafMaterial : DefaultMaterial();
}

void CSpeedTreeRT::DeleteTransientData()
{
    // Assigning a new vector gives the memory back, which clear() would not promise. An instance
    // leaves shared data alone, but once its source drops the skeleton, it is gone for both.
    if (m_Geometry && !m_InstanceOf)
        m_Geometry->skeleton = std::vector<speedtree::SkeletonBranch>();
}

bool CSpeedTreeRT::HasTransientData() const
{
    return m_Geometry && !m_Geometry->skeleton.empty();
}

void CSpeedTreeRT::DeleteBranchGeometry()
{
    // The levels are cleared but stay in the list, so the number of branch levels does not change.
    if (m_Geometry && !m_InstanceOf)
        for (speedtree::IndexedLod& lod : m_Geometry->branches)
            lod.Clear();
}

namespace
{
void FillIndexed(const std::vector<speedtree::IndexedLod>& lods, int32_t lod, float alpha,
                 CSpeedTreeRT::Indexed& out)
{
    // Starting from an empty record means that a level out of range ends with level -1 and null
    // arrays instead of an earlier call's pointers.
    out = CSpeedTreeRT::Indexed();
    out.alphaTest = alpha;
    if (lod < 0 || static_cast<size_t>(lod) >= lods.size())
        return;
    const speedtree::IndexedLod& data = lods[static_cast<size_t>(lod)];
    out.lod = lod;
    out.vertexCount = data.VertexCount();
    if (out.vertexCount == 0)
        return;
    out.positions = data.positions.data();
    out.normals = data.normals.data();
    out.binormals = data.binormals.data();
    out.tangents = data.tangents.data();
    out.diffuseCoords = data.diffuse.data();
    out.selfShadowCoords = data.selfShadow.data();
    out.windMatrixIndices = data.windIndices.data();
    out.windWeights = data.windWeights.data();
    // Each level has one strip, so the length and pointer arrays are simply the addresses of two
    // single members of that level.
    if (data.stripLength > 0)
    {
        out.stripCount = 1;
        out.stripLengths = &data.stripLength;
        out.strips = &data.stripPointer;
    }
}

// Fills only the count and arrays; level, active flag and alpha belong to the caller.
void FillLeaves(const speedtree::LeafLod& data, CSpeedTreeRT::Leaves& out)
{
    out.leafCount = data.LeafCount();
    if (out.leafCount == 0)
        return;
    out.centres = data.centres.data();
    out.normals = data.normals.data();
    out.cornerOffsets = data.corners.data();
    out.texCoords = data.texCoords.data();
    out.clusterIndices = data.clusters.data();
    out.windMatrixIndices = data.windIndices.data();
    out.windWeights = data.windWeights.data();
}
} // namespace

void CSpeedTreeRT::GetGeometry(Geometry& geometry, uint32_t kinds, int32_t branchLod,
                               int32_t frondLod, int32_t leafLod) const
{
    // Kinds that were not asked for, and all kinds of a tree not yet computed, come back empty.
    geometry = Geometry();
    if (!m_Geometry)
        return;
    const speedtree::TreeGeometry& g = *m_Geometry;
    // Branches and fronds fade out while the billboards fade in.
    const float billboards = BillboardVisibility();
    // A billboard visibility of 0.2 leaves branches and fronds at 0.8, an alpha test of 118.2.
    const float solid = AlphaOf(1.0f - billboards);
    if (kinds & GEOMETRY_BRANCHES)
        FillIndexed(g.branches, branchLod < 0 ? GetDiscreteBranchLodLevel(m_LodLevel) : branchLod,
                    solid, geometry.branches);
    if (kinds & GEOMETRY_FRONDS)
        FillIndexed(g.fronds, frondLod < 0 ? GetDiscreteFrondLodLevel(m_LodLevel) : frondLod, solid,
                    geometry.fronds);
    if (kinds & GEOMETRY_LEAVES)
    {
        int32_t lods[2];
        float visibility[2];
        LeafLayers(lods, visibility);
        if (leafLod >= 0)
        {
            // The level asked for, shown as the current state shows it.
            Leaves& layer = geometry.leaves[0];
            layer.lod = leafLod;
            // A level that is not on show now stays inactive with alpha 255, though its arrays are
            // still filled for the caller.
            for (int k = 0; k < 2; ++k)
                if (lods[k] == leafLod && visibility[k] > 0.0f)
                {
                    layer.active = true;
                    layer.alphaTest = AlphaOf(visibility[k]);
                }
            if (static_cast<size_t>(leafLod) < g.leaves.size())
                FillLeaves(g.leaves[static_cast<size_t>(leafLod)], layer);
        }
        else
            for (int k = 0; k < 2; ++k)
            {
                Leaves& layer = geometry.leaves[k];
                layer.lod = lods[k];
                layer.active = lods[k] >= 0 && visibility[k] > 0.0f;
                layer.alphaTest = AlphaOf(visibility[k]);
                if (lods[k] >= 0)
                    FillLeaves(g.leaves[static_cast<size_t>(lods[k])], layer);
            }
    }
    if (kinds & GEOMETRY_BILLBOARDS)
    {
        UpdateBillboards();
        // Between two images the second fades in as the camera goes round.
        float share = 0.0f;
        if (m_Description->billboardImages > 1)
        {
            const float position = ImagePosition(m_Position, m_Description->billboardImages);
            share = position - std::floor(position);
        }
        // The two images share the billboard visibility: at 0.5 and position 7.4 they get 0.3 and
        // 0.2. With a single image the share is 0, so the second board is inactive.
        const float visibility[2] = {billboards * (1.0f - share), billboards * share};
        for (int k = 0; k < 2; ++k)
        {
            Billboard& board = geometry.billboards[k];
            board.active = visibility[k] > 0.0f;
            board.alphaTest = AlphaOf(visibility[k]);
            board.corners = m_BillboardCorners;
            board.texCoords = m_BillboardCoords[k];
        }
    }
}
