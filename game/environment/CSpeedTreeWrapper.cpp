/*
 * Turns a grown tree into engine geometry: strips for branches and fronds, quads for leaves and
 * two billboards, held under four nodes with one geometry and alpha property per level of detail.
 * Setup, MakeInstance and MakeClone run Build; after that Update chooses the visible levels each
 * time and, under software wind, rewrites vertex positions. Instances share the vertex data of
 * their base, and only the base writes it. Under hardware wind the vertices stay put and shaders
 * work from a wind matrix table and a leaf cluster table that all trees share.
 */
#include "game/environment/CSpeedTreeWrapper.h"

#include "engine/dx9/NiD3DShaderFactory.h"
#include "engine/main/Matrix33.h"
#include "engine/main/NiAlphaProperty.h"
#include "engine/main/NiBillboardNode.h"
#include "engine/main/NiColor.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiPoint2.h"
#include "engine/main/NiPoint3.h"
#include "engine/main/NiStencilProperty.h"
#include "engine/main/NiTriShape.h"
#include "engine/main/NiTriShapeDynamicData.h"
#include "engine/main/NiTriStrips.h"
#include "engine/main/NiTriStripsData.h"
#include "engine/main/ShaderFactory.h"
#include "game/graphics/CShaderSystemImpl.h"
#include "platform/win32/MessageBox.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// The mode fixes the number of texture sets and the positions written at build time, and Update
// reads it again, so it has to be set before the first tree is built and kept from then on.
ETreeWindMode g_TreeWindMode = TreeWindSoftware;

namespace
{
const CSpeedTreeWrapper::Script* g_script = nullptr;
std::vector<std::array<float, 16>> g_windMatrices;
// The tree whose leaf cluster table was uploaded last. It is only compared, never dereferenced.
const CSpeedTreeRT* g_lastLeafTree = nullptr;

constexpr std::array<float, 16> kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

void Warning(const char* text)
{
    platform::MessageBox(text, CSpeedTreeWrapper::kErrorCaption, platform::MB_OK);
}

// Each level gets a property of its own because Update writes a separate test reference into each.
// The 84 holds until the first such write. The blend factors are set, but blending itself stays
// off.
NiAlphaProperty* CreateTreeAlphaProperty()
{
    auto* alpha = new NiAlphaProperty;
    alpha->SetAlphaBlending(false);
    alpha->SetSrcBlendMode(NiAlphaProperty::ALPHA_SRCALPHA);
    alpha->SetDestBlendMode(NiAlphaProperty::ALPHA_INVSRCALPHA);
    alpha->SetAlphaTesting(true);
    alpha->SetTestMode(NiAlphaProperty::TEST_GREATER);
    alpha->SetTestRef(84);
    return alpha;
}

uint8_t AlphaRef(float value)
{
    // The negated test also sends NaN to 0. Larger values are cut and fractions dropped: 300 gives
    // 255 and 84.7 gives 84.
    if (!(value > 0.0f))
        return 0;
    return static_cast<uint8_t>(std::min(value, 255.0f));
}

NiShader* Shader(EShader kind)
{
    return SHADERSYSTEM().GetShader(kind);
}

// Binds a shader through the factory, which readies it and lays out the geometry's vertices
// for it; where the factory cannot (no renderer yet) the shader is only set.
void BindShader(NiGeometry* geometry, NiShader* shader)
{
    if (!shader || !ShaderFactory::AssignShader(geometry, shader))
        geometry->SetShader(shader);
}

// The branch or frond data of one level, laid out for the wind mode.
NiTriStripsData* MakeIndexedData(const CSpeedTreeRT::Indexed& source, bool nbt)
{
    const uint32_t count = source.vertexCount;
    const bool hardware = g_TreeWindMode == TreeWindHardware;
    // Software layout: set 0 diffuse, set 1 self-shadow. Hardware layout: set 0 diffuse, set 1
    // wind matrix index and weight, set 2 self-shadow. Sets lie one after another, so with 100
    // vertices the hardware self-shadow pair of vertex 5 is at 2 * 100 + 5 = 205.
    const uint16_t sets = hardware ? 3 : 2;
    // With a normal map the array holds three blocks of the vertex count each: normals, then
    // binormals, then tangents.
    const uint32_t vectors = nbt ? 3 : 1;
    auto* positions = new NiPoint3[count];
    auto* normals = new NiPoint3[count * vectors];
    auto* coords = new NiPoint2[count * sets];
    for (uint32_t v = 0; v < count; ++v)
    {
        const float* p = source.positions + v * 3;
        positions[v] = NiPoint3(p[0], p[1], p[2]);
        if (source.normals)
            normals[v] = NiPoint3(source.normals[v * 3], source.normals[v * 3 + 1],
                                  source.normals[v * 3 + 2]);
        if (nbt)
        {
            if (source.binormals)
                normals[count + v] = NiPoint3(source.binormals[v * 3], source.binormals[v * 3 + 1],
                                              source.binormals[v * 3 + 2]);
            if (source.tangents)
                normals[2 * count + v] = NiPoint3(
                    source.tangents[v * 3], source.tangents[v * 3 + 1], source.tangents[v * 3 + 2]);
        }
        if (source.diffuseCoords)
            coords[v] = NiPoint2(source.diffuseCoords[v * 2], source.diffuseCoords[v * 2 + 1]);
        const uint32_t shadowSet = hardware ? 2 : 1;
        // Read without a null check: BuildIndexed turns away a source that has no self-shadow
        // coordinates before it calls this.
        coords[shadowSet * count + v] =
            NiPoint2(source.selfShadowCoords[v * 2], source.selfShadowCoords[v * 2 + 1]);
        if (hardware)
            coords[count + v] =
                NiPoint2(source.windMatrixIndices ? float(source.windMatrixIndices[v]) : 0.0f,
                         source.windWeights ? source.windWeights[v] : 0.0f);
    }
    // Only the first strip is taken. A strip of n indices makes n - 2 triangles, so 10 indices
    // give 8; fewer than 2 count as none.
    const uint16_t length = source.stripLengths[0];
    auto* lengths = new uint16_t[1]{length};
    auto* list = new uint16_t[length];
    std::copy(source.strips[0], source.strips[0] + length, list);
    auto* data = new NiTriStripsData(
        static_cast<uint16_t>(count), positions, normals, nullptr, coords, sets, nbt ? 3 : 0,
        static_cast<uint16_t>(length >= 2 ? length - 2 : 0), 1, lengths, list);
    // Software wind rewrites the positions at each update, so the data is marked volatile; in the
    // other modes the vertices do not change after the build.
    data->SetConsistency(g_TreeWindMode == TreeWindSoftware ? NiGeometryData::CONSISTENCY_VOLATILE
                                                            : NiGeometryData::CONSISTENCY_STATIC);
    return data;
}

} // namespace

// The script is kept by pointer and not owned: it must outlive its use here, and null takes it out
// again.
void CSpeedTreeWrapper::SetScript(const Script* script)
{
    g_script = script;
}

CSpeedTreeWrapper::CSpeedTreeWrapper(int) : m_pTree(std::make_unique<CSpeedTreeRT>())
{
    m_pTree->SetWindStrength(0.3f, -1.0f, -1.0f);
    // Four matrices, the same number that UploadWindMatrices sends to the shaders.
    m_pTree->SetLocalMatrices(0, 4);
}

CSpeedTreeWrapper::~CSpeedTreeWrapper()
{
    // A later tree could be created at the same address and would then be taken for the one
    // already uploaded, so its leaf clusters would be left out.
    if (g_lastLeafTree == m_pTree.get())
        g_lastLeafTree = nullptr;
}

bool CSpeedTreeWrapper::LoadTree(const std::string& path)
{
    if (!m_pTree || !m_pTree->LoadTree(path))
    {
        Warning(CSpeedTreeRT::GetCurrentError());
        return false;
    }
    // The path is stored only after a successful load; a failure keeps the earlier one.
    m_Path = path;
    return true;
}

std::string CSpeedTreeWrapper::GetBranchTextureFileName() const
{
    return m_pTree ? m_pTree->GetTextures().branch : std::string();
}

void CSpeedTreeWrapper::FetchGeometry(CSpeedTreeRT::Geometry& geometry, uint32_t kinds,
                                      int32_t branchLod, int32_t frondLod, int32_t leafLod) const
{
    // The tree fills the geometry first, so the script sees the result and can replace parts of
    // it. It is told the level of the kind asked for; -1 means the current level of detail rather
    // than a fixed one.
    m_pTree->GetGeometry(geometry, kinds, branchLod, frondLod, leafLod);
    if (g_script && g_script->geometry)
        g_script->geometry(geometry, kinds,
                           kinds == CSpeedTreeRT::GEOMETRY_BRANCHES ? branchLod
                           : kinds == CSpeedTreeRT::GEOMETRY_FRONDS ? frondLod
                                                                    : leafLod);
}

// Grows the tree and builds its geometry. The lighting and wind methods, size and rocking groups
// are set before Compute, which grows the tree from them. On failure it returns before Build, so
// the wrapper has no nodes yet.
bool CSpeedTreeWrapper::Setup(unsigned seed, float size, float sizeVariance)
{
    if (!m_pTree)
        return false;
    m_pTree->SetBranchLightingMethod(CSpeedTreeRT::LIGHT_DYNAMIC);
    m_pTree->SetLeafLightingMethod(CSpeedTreeRT::LIGHT_DYNAMIC);
    m_pTree->SetFrondLightingMethod(CSpeedTreeRT::LIGHT_DYNAMIC);
    const CSpeedTreeRT::EWindMethod wind = g_TreeWindMode == TreeWindNone ? CSpeedTreeRT::WIND_NONE
                                           : g_TreeWindMode == TreeWindHardware
                                               ? CSpeedTreeRT::WIND_GPU
                                               : CSpeedTreeRT::WIND_CPU;
    m_pTree->SetBranchWindMethod(wind);
    m_pTree->SetLeafWindMethod(wind);
    m_pTree->SetFrondWindMethod(wind);
    // A negative size or variance leaves the size that came with the tree.
    if (size >= 0.0f && sizeVariance >= 0.0f)
        m_pTree->SetTreeSize(size, sizeVariance);
    m_pTree->SetNumLeafRockingGroups(1);
    const bool computed =
        g_script && g_script->compute ? g_script->compute() : m_pTree->Compute(nullptr, seed, true);
    if (!computed)
        return false;
    m_pTree->GetBoundingBox(m_afBoundingBox);
    m_pTree->SetLeafRockingState(true);
    Build(nullptr);
    // Elements 2 and 5 of the box are its lowest and highest z. A tree 10 units high gets the
    // limits 50 and 180, so taller trees keep their detail for longer.
    const float height = m_afBoundingBox[5] - m_afBoundingBox[2];
    m_pTree->SetLodLimits(5.0f * height, 18.0f * height);
    return true;
}

// Makes a tree that shares this one's vertex data but has its own geometries, alpha properties and
// nodes, and so its own visible level and position. The result is never null: when the library
// refuses, the wrapper comes back without a tree and without nodes.
std::unique_ptr<CSpeedTreeWrapper> CSpeedTreeWrapper::MakeInstance() const
{
    auto instance = std::make_unique<CSpeedTreeWrapper>(0);
    instance->m_pTree = m_pTree ? m_pTree->MakeInstance() : nullptr;
    if (!instance->m_pTree)
    {
        if (m_pTree)
            Warning(CSpeedTreeRT::GetCurrentError());
        return instance;
    }
    // Update reads this flag to leave the shared positions and billboard coordinates to the base.
    instance->m_bInstance = true;
    instance->m_Path = m_Path;
    instance->m_bShowLeaves = m_bShowLeaves;
    instance->m_bShowBranches = m_bShowBranches;
    instance->m_bShowFronds = m_bShowFronds;
    instance->m_BranchNormalMap = m_BranchNormalMap;
    instance->m_pTree->GetBoundingBox(instance->m_afBoundingBox);
    instance->Build(this);
    return instance;
}

// Unlike MakeInstance, this grows a separate tree and builds vertex data of its own, so the clone
// animates independently. The tree is cloned at the origin, grown with the fixed seed 1 and moved
// at the end.
std::unique_ptr<CSpeedTreeWrapper> CSpeedTreeWrapper::MakeClone(float x, float y, float z) const
{
    auto clone = std::make_unique<CSpeedTreeWrapper>(0);
    clone->m_pTree = m_pTree ? m_pTree->Clone(0.0f, 0.0f, 0.0f, 0) : nullptr;
    if (!clone->m_pTree)
    {
        if (m_pTree)
            Warning(CSpeedTreeRT::GetCurrentError());
        return clone;
    }
    clone->m_Path = m_Path;
    clone->m_bShowLeaves = m_bShowLeaves;
    clone->m_bShowBranches = m_bShowBranches;
    clone->m_bShowFronds = m_bShowFronds;
    clone->m_BranchNormalMap = m_BranchNormalMap;
    clone->m_pTree->SetNumLeafRockingGroups(1);
    // A clone that cannot grow is no tree: its caller drops it.
    if (!clone->m_pTree->Compute(nullptr, 1, true))
    {
        clone->m_pTree.reset();
        return clone;
    }
    clone->m_pTree->GetBoundingBox(clone->m_afBoundingBox);
    clone->Build(nullptr);
    // This has to follow Build, since it moves the nodes that Build creates.
    clone->SetPosition(x, y, z);
    return clone;
}

// A null base means that vertex data is made from this tree; otherwise the base's data is shared.
// The scene graph comes last because it hangs the finished geometries under the nodes.
void CSpeedTreeWrapper::Build(const CSpeedTreeWrapper* base)
{
    BuildIndexed(base, false);
    BuildLeaves(base);
    BuildBillboards(base);
    BuildIndexed(base, true);
    BuildSceneGraph();
}

// Builds the branch or frond levels. The index in both lists is the level number, which Update
// compares with the library's current level.
void CSpeedTreeWrapper::BuildIndexed(const CSpeedTreeWrapper* base, bool fronds)
{
    std::vector<NiPointer<NiTriStripsData>>& data = fronds ? m_FrondData : m_BranchData;
    std::vector<Lod>& lods = fronds ? m_Fronds : m_Branches;
    data.clear();
    lods.clear();
    if (base)
        data = fronds ? base->m_FrondData : base->m_BranchData;
    else
    {
        const uint32_t count =
            fronds ? m_pTree->GetNumFrondLodLevels() : m_pTree->GetNumBranchLodLevels();
        const uint32_t kind =
            fronds ? CSpeedTreeRT::GEOMETRY_FRONDS : CSpeedTreeRT::GEOMETRY_BRANCHES;
        data.resize(count);
        for (uint32_t lod = 0; lod < count; ++lod)
        {
            CSpeedTreeRT::Geometry geometry;
            FetchGeometry(geometry, kind, fronds ? -1 : int32_t(lod), fronds ? int32_t(lod) : -1,
                          -1);
            const CSpeedTreeRT::Indexed& source = fronds ? geometry.fronds : geometry.branches;
            // An unusable level keeps a null slot instead of being removed, so the levels after it
            // keep their numbers. The vertex limit comes from the 16-bit strip indices.
            if (source.stripCount == 0 || !source.stripLengths || !source.strips ||
                source.stripLengths[0] == 0 || !source.positions || source.vertexCount == 0 ||
                source.vertexCount > 0xFFFF)
                continue;
            if (!source.selfShadowCoords)
            {
                // One level without self-shadow coordinates drops the whole kind: the lists stay
                // empty and the node gets no children.
                Warning(kNoSelfShadow);
                data.clear();
                return;
            }
            data[lod] = MakeIndexedData(source, !fronds && m_BranchNormalMap);
        }
    }
    // Geometry and alpha property are made anew even over shared data, so an instance can show
    // another level than its base.
    lods.resize(data.size());
    for (size_t lod = 0; lod < data.size(); ++lod)
        if (data[lod])
        {
            lods[lod].geometry = new NiTriStrips(data[lod]);
            lods[lod].alpha = CreateTreeAlphaProperty();
            lods[lod].geometry->AddProperty(lods[lod].alpha);
        }
}

// Writes four vertices per leaf. Corner offsets take four floats each, of which three are used:
// corner 1 of leaf 2 reads from float 2 * 16 + 4 = 36 and goes to vertex 9. Outside software wind
// all four vertices lie on the leaf's centre.
void CSpeedTreeWrapper::WriteLeafPositions(uint32_t lod, const CSpeedTreeRT::Leaves& leaves) const
{
    NiTriShapeDynamicData* data = m_LeafData[lod];
    // A leaf count other than the one at build time would run past the arrays, so such a fetch
    // changes nothing.
    if (!data || !leaves.centres || data->GetVertexCount() != leaves.leafCount * 4)
        return;
    NiPoint3* positions = data->GetVertices();
    const bool corners = g_TreeWindMode == TreeWindSoftware && leaves.cornerOffsets;
    for (uint32_t leaf = 0; leaf < leaves.leafCount; ++leaf)
        for (uint32_t c = 0; c < 4; ++c)
        {
            const float* centre = leaves.centres + leaf * 3;
            const float* offset = corners ? leaves.cornerOffsets + leaf * 16 + c * 4 : nullptr;
            positions[leaf * 4 + c] = NiPoint3(centre[0] + (offset ? offset[0] : 0.0f),
                                               centre[1] + (offset ? offset[1] : 0.0f),
                                               centre[2] + (offset ? offset[2] : 0.0f));
        }
    // The corners move with the camera and the wind: the bound follows them, or the leaves
    // would be culled by the bound the data had when it was made.
    data->ComputeBound(data->GetVertexCount());
}

void CSpeedTreeWrapper::BuildLeaves(const CSpeedTreeWrapper* base)
{
    m_LeafData.clear();
    m_Leaves.clear();
    if (base)
        m_LeafData = base->m_LeafData;
    else
    {
        const uint32_t count = m_pTree->GetNumLeafLodLevels();
        const bool hardware = g_TreeWindMode == TreeWindHardware;
        // Set 0 holds the texture coordinates. Hardware wind adds set 1 with the matrix index and
        // weight, and set 2 with the corner's cluster index and the level's size adjustment.
        const uint16_t sets = hardware ? 3 : 1;
        const float* adjustments = m_pTree->GetLeafLodSizeAdjustments();
        m_LeafData.resize(count);
        for (uint32_t lod = 0; lod < count; ++lod)
        {
            CSpeedTreeRT::Geometry geometry;
            FetchGeometry(geometry, CSpeedTreeRT::GEOMETRY_LEAVES, -1, -1, int32_t(lod));
            const CSpeedTreeRT::Leaves& leaves = geometry.leaves[0];
            const uint32_t n = leaves.leafCount;
            // Four vertices per leaf must fit 16-bit indices, so 16383 leaves are the most a level
            // can have. A level that fails here keeps a null slot and the numbering holds.
            if (n == 0 || n * 4 > 0xFFFF || !leaves.centres)
                continue;
            const uint32_t vertices = n * 4;
            auto* positions = new NiPoint3[vertices];
            auto* normals = new NiPoint3[vertices];
            auto* coords = new NiPoint2[vertices * sets];
            auto* list = new uint16_t[n * 6];
            for (uint32_t leaf = 0; leaf < n; ++leaf)
            {
                for (uint32_t c = 0; c < 4; ++c)
                {
                    const uint32_t v = leaf * 4 + c;
                    // The source has one normal per leaf, which all four corners repeat.
                    if (leaves.normals)
                        normals[v] =
                            NiPoint3(leaves.normals[leaf * 3], leaves.normals[leaf * 3 + 1],
                                     leaves.normals[leaf * 3 + 2]);
                    if (leaves.texCoords)
                        coords[v] = NiPoint2(leaves.texCoords[leaf * 8 + c * 2],
                                             leaves.texCoords[leaf * 8 + c * 2 + 1]);
                    if (hardware)
                    {
                        coords[vertices + v] = NiPoint2(
                            leaves.windMatrixIndices ? float(leaves.windMatrixIndices[leaf]) : 0.0f,
                            leaves.windWeights ? leaves.windWeights[leaf] : 0.0f);
                        // Four entries per cluster: corner 2 of cluster 5 has the index 5 * 4 + 2
                        // = 22. All corners share one centre in this mode, so this number is what
                        // tells them apart.
                        coords[2 * vertices + v] = NiPoint2(
                            float((leaves.clusterIndices ? leaves.clusterIndices[leaf] : 0) * 4 +
                                  c),
                            adjustments ? adjustments[lod] : 1.0f);
                    }
                }
                const uint16_t first = static_cast<uint16_t>(leaf * 4);
                // Two triangles that share the edge between corners 1 and 3; leaf 2 gets the
                // indices 8, 9, 11 and 11, 9, 10.
                const uint16_t quad[6] = {0, 1, 3, 3, 1, 2};
                for (int k = 0; k < 6; ++k)
                    list[leaf * 6 + k] = static_cast<uint16_t>(first + quad[k]);
            }
            m_LeafData[lod] = new NiTriShapeDynamicData(
                static_cast<uint16_t>(vertices), positions, normals, nullptr, coords, sets, 0,
                static_cast<uint16_t>(n * 2), list, static_cast<uint16_t>(vertices),
                static_cast<uint16_t>(n * 2));
            m_LeafData[lod]->SetConsistency(NiGeometryData::CONSISTENCY_VOLATILE);
            // The position array is filled only here, by the same routine that Update uses for the
            // moving leaves.
            WriteLeafPositions(lod, leaves);
        }
    }
    m_Leaves.resize(m_LeafData.size());
    for (size_t lod = 0; lod < m_LeafData.size(); ++lod)
        if (m_LeafData[lod])
        {
            m_Leaves[lod].geometry = new NiTriShape(m_LeafData[lod]);
            m_Leaves[lod].alpha = CreateTreeAlphaProperty();
            m_Leaves[lod].geometry->AddProperty(m_Leaves[lod].alpha);
        }
}

void CSpeedTreeWrapper::BuildBillboards(const CSpeedTreeWrapper* base)
{
    for (int k = 0; k < 2; ++k)
    {
        m_BillboardData[k] = nullptr;
        m_Billboards[k] = Lod();
    }
    if (base)
    {
        m_BillboardData[0] = base->m_BillboardData[0];
        m_BillboardData[1] = base->m_BillboardData[1];
    }
    else
    {
        const float origin[3] = {0.0f, 0.0f, 0.0f};
        const float down[3] = {0.0f, -1.0f, 0.0f};
        // A fixed camera looking along negative y and the lowest level of detail make the library
        // hand out its billboards in a known orientation. The camera belongs to the library and
        // not to this tree, so the frame's camera must be set again before the next Update.
        CSpeedTreeRT::SetCamera(origin, down);
        m_pTree->SetLodLevel(0.0f);
        CSpeedTreeRT::Geometry geometry;
        FetchGeometry(geometry, CSpeedTreeRT::GEOMETRY_BILLBOARDS, -1, -1, -1);
        // Both boards are collected first and stored together: if either is missing, neither is
        // kept.
        NiPointer<NiTriShapeDynamicData> made[2];
        for (int k = 0; k < 2; ++k)
        {
            const CSpeedTreeRT::Billboard& board = geometry.billboards[k];
            if (!board.corners || !board.texCoords)
            {
                Warning(kNoBillboards);
                return;
            }
            auto* positions = new NiPoint3[4];
            auto* coords = new NiPoint2[4];
            auto* colors = new NiColorA[4];
            for (int i = 0; i < 4; ++i)
            {
                // The upright board's x and z become x and y in a flat plane, so a corner (3, -1,
                // 8) is stored as (3, 8, 0). The turn of the billboard node in BuildSceneGraph
                // stands it up again.
                positions[i] = NiPoint3(board.corners[i * 3], board.corners[i * 3 + 2], 0.0f);
                coords[i] = NiPoint2(board.texCoords[i * 2], board.texCoords[i * 2 + 1]);
                colors[i] = NiColorA(1.0f, 1.0f, 1.0f, 1.0f);
            }
            auto* list = new uint16_t[6]{0, 1, 2, 0, 2, 3};
            made[k] = new NiTriShapeDynamicData(4, positions, nullptr, colors, coords, 1, 0, 2,
                                                list, 4, 2);
            made[k]->SetConsistency(NiGeometryData::CONSISTENCY_VOLATILE);
        }
        m_BillboardData[0] = made[0];
        m_BillboardData[1] = made[1];
    }
    for (int k = 0; k < 2; ++k)
        if (m_BillboardData[k])
        {
            m_Billboards[k].geometry = new NiTriShape(m_BillboardData[k]);
            m_Billboards[k].alpha = CreateTreeAlphaProperty();
            m_Billboards[k].geometry->AddProperty(m_Billboards[k].alpha);
        }
}

// Creates the four nodes and sets the state that holds until the first Update: level 0 of each
// shown kind is visible and the billboards are hidden.
void CSpeedTreeWrapper::BuildSceneGraph()
{
    const bool hardware = g_TreeWindMode == TreeWindHardware;
    auto fill = [hardware](NiNode& node, std::vector<Lod>& lods, bool shown, NiShader* shader)
    {
        for (size_t lod = 0; lod < lods.size(); ++lod)
        {
            NiGeometry* geometry = lods[lod].geometry;
            // A null level is placed as well, so a child's index in the node equals its level
            // number.
            node.SetAt(static_cast<uint32_t>(lod), geometry);
            if (!geometry)
                continue;
            geometry->SetAppCulled(!(lod == 0 && shown));
            if (hardware)
                BindShader(geometry, shader);
        }
    };
    m_spBranchNode = new NiNode;
    fill(*m_spBranchNode, m_Branches, m_bShowBranches,
         hardware ? Shader(m_BranchNormalMap ? SHADER_BRANCHNBT : SHADER_BRANCH) : nullptr);
    m_spFrondNode = new NiNode;
    auto* stencil = new NiStencilProperty;
    // Fronds are thin surfaces seen from both sides, so back faces are drawn too; set on the node,
    // this holds for all levels.
    stencil->SetDrawMode(NiStencilProperty::DRAW_BOTH);
    m_spFrondNode->AddProperty(stencil);
    fill(*m_spFrondNode, m_Fronds, m_bShowFronds, hardware ? Shader(SHADER_FROND) : nullptr);
    m_spLeafNode = new NiNode;
    fill(*m_spLeafNode, m_Leaves, m_bShowLeaves, hardware ? Shader(SHADER_LEAF) : nullptr);
    m_spBillboardNode = new NiBillboardNode;
    m_spBillboardNode->SetMode(NiBillboardNode::ROTATE_ABOUT_UP);
    m_spBillboardNode->SetAppCulled(true);
    Matrix33 turn;
    // Turns the boards, stored in the xy plane, a quarter about x so that their y axis points up
    // the world's z.
    turn.MakeRotation(-std::numbers::pi_v<float> / 2.0f, 1.0f, 0.0f, 0.0f);
    m_spBillboardNode->SetRotate(turn);
    for (int k = 0; k < 2; ++k)
        if (m_Billboards[k].geometry)
            m_spBillboardNode->AttachChild(m_Billboards[k].geometry);
}

// Moves the library's tree and the nodes together: the library uses its position for the level of
// detail, the nodes place the geometry. Nodes that are not built yet are skipped.
void CSpeedTreeWrapper::SetPosition(float x, float y, float z)
{
    if (m_pTree)
    {
        const float position[3] = {x, y, z};
        m_pTree->SetTreePosition(position);
    }
    NiNode* billboards = m_spBillboardNode;
    for (NiAVObject* node : {static_cast<NiAVObject*>(static_cast<NiNode*>(m_spBranchNode)),
                             static_cast<NiAVObject*>(static_cast<NiNode*>(m_spFrondNode)),
                             static_cast<NiAVObject*>(static_cast<NiNode*>(m_spLeafNode)),
                             static_cast<NiAVObject*>(billboards)})
        if (node)
            node->SetTranslate(NiPoint3(x, y, z));
}

void CSpeedTreeWrapper::GetCenter(float center[3]) const
{
    // The box is relative to the tree's position: a tree at x = 100 with a box from -2 to 6 has
    // its centre at 102. Without a tree the position counts as zero.
    const float* position = m_pTree ? m_pTree->GetTreePosition() : nullptr;
    for (int k = 0; k < 3; ++k)
        center[k] =
            (position ? position[k] : 0.0f) + 0.5f * (m_afBoundingBox[k] + m_afBoundingBox[k + 3]);
}

void CSpeedTreeWrapper::GetExtents(float extents[3]) const
{
    // These are full edge lengths, not halves: a box from -2 to 6 gives 8.
    for (int k = 0; k < 3; ++k)
        extents[k] = m_afBoundingBox[k + 3] - m_afBoundingBox[k];
}

void CSpeedTreeWrapper::DeleteTransientData()
{
    // An instance leaves this to its base, because both rest on the same library geometry.
    if (!m_pTree || m_bInstance)
        return;
    m_pTree->DeleteTransientData();
    m_pTree->DeleteBranchGeometry();
}

NiNode* CSpeedTreeWrapper::GetBranchGeometry() const
{
    return m_spBranchNode;
}

NiNode* CSpeedTreeWrapper::GetFrondGeometry() const
{
    return m_spFrondNode;
}

NiNode* CSpeedTreeWrapper::GetLeafGeometry() const
{
    return m_spLeafNode;
}

NiBillboardNode* CSpeedTreeWrapper::GetBillboardNode() const
{
    return m_spBillboardNode;
}

NiAVObject* CSpeedTreeWrapper::GetBillboardGeometry() const
{
    return m_spBillboardNode;
}

// The two billboards count as levels 0 and 1. The pointer leads into the wrapper's own lists and
// is good until the next Build; a level that was skipped is found, but its geometry is null.
const CSpeedTreeWrapper::Lod* CSpeedTreeWrapper::FindLod(EPart part, uint32_t lod) const
{
    if (part == PART_BILLBOARDS)
        return lod < 2 ? &m_Billboards[lod] : nullptr;
    const std::vector<Lod>& lods = part == PART_BRANCHES ? m_Branches
                                   : part == PART_FRONDS ? m_Fronds
                                                         : m_Leaves;
    return lod < lods.size() ? &lods[lod] : nullptr;
}

NiGeometry* CSpeedTreeWrapper::GetLod(EPart part, uint32_t lod) const
{
    const Lod* found = FindLod(part, lod);
    return found ? static_cast<NiGeometry*>(found->geometry) : nullptr;
}

NiAlphaProperty* CSpeedTreeWrapper::GetAlpha(EPart part, uint32_t lod) const
{
    const Lod* found = FindLod(part, lod);
    return found ? static_cast<NiAlphaProperty*>(found->alpha) : nullptr;
}

uint32_t CSpeedTreeWrapper::GetLeafCount(uint32_t level) const
{
    if (!m_pTree || level >= m_pTree->GetNumLeafLodLevels())
        return 0;
    CSpeedTreeRT::Geometry geometry;
    m_pTree->GetGeometry(geometry, CSpeedTreeRT::GEOMETRY_LEAVES, -1, -1,
                         static_cast<int32_t>(level));
    return geometry.leaves[0].leafCount;
}

// With a set, the data is only collected, each object once, and flagging is left to the caller;
// without one it is flagged at once.
void CSpeedTreeWrapper::Changed(NiGeometryData* data, GeometrySet* changed) const
{
    if (!data)
        return;
    if (changed)
        changed->insert(data);
    else
        data->FlagAsChanged(0x01);
}

// Brings the geometry in line with the camera and wind. The level of detail is computed first and
// the wind second, since the fetches below return active layers, alpha values and moved vertices
// from those two results.
void CSpeedTreeWrapper::Update(GeometrySet* changed)
{
    if (!m_pTree)
        return;
    const bool software = g_TreeWindMode == TreeWindSoftware;
    m_pTree->ComputeLodLevel();
    if (software)
        m_pTree->ComputeWindEffects(true, true, true);

    // Leaves.
    if (!m_Leaves.empty())
    {
        if (!m_bShowLeaves)
        {
            for (Lod& lod : m_Leaves)
                if (lod.geometry)
                    lod.geometry->SetAppCulled(true);
        }
        else
        {
            CSpeedTreeRT::Geometry geometry;
            // Asking for level -1 returns the layers in use now. Two can be active while one leaf
            // level fades into another, so two geometries may be visible at once, each with its
            // own alpha reference.
            FetchGeometry(geometry, CSpeedTreeRT::GEOMETRY_LEAVES, -1, -1, -1);
            for (size_t lod = 0; lod < m_Leaves.size(); ++lod)
            {
                if (!m_Leaves[lod].geometry)
                    continue;
                bool shown = false;
                for (const CSpeedTreeRT::Leaves& layer : geometry.leaves)
                    if (layer.active && layer.lod == int32_t(lod))
                    {
                        shown = true;
                        m_Leaves[lod].alpha->SetTestRef(AlphaRef(layer.alphaTest));
                    }
                m_Leaves[lod].geometry->SetAppCulled(!shown);
            }
            // The base rewrites every level and not just the visible one, because instances
            // sharing this data may be showing any of them.
            if (software && !m_bInstance)
                for (uint32_t lod = 0; lod < m_LeafData.size(); ++lod)
                {
                    if (!m_LeafData[lod])
                        continue;
                    CSpeedTreeRT::Geometry level;
                    FetchGeometry(level, CSpeedTreeRT::GEOMETRY_LEAVES, -1, -1, int32_t(lod));
                    WriteLeafPositions(lod, level.leaves[0]);
                    Changed(m_LeafData[lod], changed);
                }
        }
    }

    // Branches and fronds: the discrete level for the current level of detail.
    auto indexed = [&](std::vector<Lod>& lods, std::vector<NiPointer<NiTriStripsData>>& data,
                       bool shownKind, bool fronds)
    {
        if (lods.empty())
            return;
        CSpeedTreeRT::Geometry geometry;
        const uint32_t kind =
            fronds ? CSpeedTreeRT::GEOMETRY_FRONDS : CSpeedTreeRT::GEOMETRY_BRANCHES;
        FetchGeometry(geometry, kind, -1, -1, -1);
        const CSpeedTreeRT::Indexed& current = fronds ? geometry.fronds : geometry.branches;
        const int32_t discrete = fronds
                                     ? m_pTree->GetDiscreteFrondLodLevel(m_pTree->GetLodLevel())
                                     : m_pTree->GetDiscreteBranchLodLevel(m_pTree->GetLodLevel());
        for (size_t lod = 0; lod < lods.size(); ++lod)
        {
            if (!lods[lod].geometry)
                continue;
            // Exactly one level can match, and a negative discrete level matches none, which hides
            // the whole kind.
            const bool shown = shownKind && int32_t(lod) == discrete;
            lods[lod].geometry->SetAppCulled(!shown);
            if (int32_t(lod) == discrete)
                lods[lod].alpha->SetTestRef(AlphaRef(current.alphaTest));
        }
        // As with the leaves, positions change only under software wind, and only the base writes
        // them.
        if (!software || m_bInstance)
            return;
        for (size_t lod = 0; lod < data.size(); ++lod)
        {
            if (!data[lod])
                continue;
            CSpeedTreeRT::Geometry level;
            FetchGeometry(level, kind, fronds ? -1 : int32_t(lod), fronds ? int32_t(lod) : -1, -1);
            const CSpeedTreeRT::Indexed& source = fronds ? level.fronds : level.branches;
            // The arrays keep the size they were built with, so a fetch with another vertex count
            // is passed over and the old positions stay.
            if (!source.positions || source.vertexCount != data[lod]->GetVertexCount())
                continue;
            NiPoint3* positions = data[lod]->GetVertices();
            for (uint32_t v = 0; v < source.vertexCount; ++v)
                positions[v] = NiPoint3(source.positions[v * 3], source.positions[v * 3 + 1],
                                        source.positions[v * 3 + 2]);
            Changed(data[lod], changed);
        }
    };
    indexed(m_Branches, m_BranchData, m_bShowBranches, false);
    indexed(m_Fronds, m_FrondData, m_bShowFronds, true);

    // Billboards.
    if (m_Billboards[0].geometry || m_Billboards[1].geometry)
    {
        CSpeedTreeRT::Geometry geometry;
        FetchGeometry(geometry, CSpeedTreeRT::GEOMETRY_BILLBOARDS, -1, -1, -1);
        bool any = false;
        for (int k = 0; k < 2; ++k)
        {
            const CSpeedTreeRT::Billboard& board = geometry.billboards[k];
            if (!m_Billboards[k].geometry)
                continue;
            const bool shown = m_bShowBillboards && board.active;
            any = any || board.active;
            m_Billboards[k].geometry->SetAppCulled(!shown);
            m_Billboards[k].alpha->SetTestRef(AlphaRef(board.alphaTest));
            // Coordinates are rewritten only for a board in use, and an instance leaves the shared
            // data alone.
            if (!m_bInstance && board.active && board.texCoords && m_BillboardData[k])
            {
                NiPoint2* coords = m_BillboardData[k]->GetTextures();
                for (int i = 0; i < 4; ++i)
                    coords[i] = NiPoint2(board.texCoords[i * 2], board.texCoords[i * 2 + 1]);
                Changed(m_BillboardData[k], changed);
            }
        }
        // With no active board the node itself is hidden, which takes both boards out of culling
        // and drawing in one step.
        m_spBillboardNode->SetAppCulled(!(m_bShowBillboards && any));
    }
}

// Binds either the normal or the picking shaders; other wind modes bind none. It touches the
// current branch level, all frond levels and the active leaf layers, so it relies on the level of
// detail that Update computed last.
void CSpeedTreeWrapper::SetShaders(bool normal)
{
    if (g_TreeWindMode != TreeWindHardware || !m_pTree)
        return;
    const int32_t branch = m_pTree->GetDiscreteBranchLodLevel(m_pTree->GetLodLevel());
    if (NiGeometry* geometry = branch >= 0 ? GetLod(PART_BRANCHES, uint32_t(branch)) : nullptr)
        BindShader(geometry,
                   Shader(m_BranchNormalMap ? (normal ? SHADER_BRANCHNBT : SHADER_BRANCHNBTPICK)
                                            : (normal ? SHADER_BRANCH : SHADER_BRANCHPICK)));
    for (Lod& lod : m_Fronds)
        if (lod.geometry)
            BindShader(lod.geometry, Shader(normal ? SHADER_FROND : SHADER_FRONDPICK));
    CSpeedTreeRT::Geometry geometry;
    FetchGeometry(geometry, CSpeedTreeRT::GEOMETRY_LEAVES, -1, -1, -1);
    for (const CSpeedTreeRT::Leaves& layer : geometry.leaves)
        if (layer.active && layer.lod >= 0)
            if (NiGeometry* leaves = GetLod(PART_LEAVES, uint32_t(layer.lod)))
                BindShader(leaves, Shader(normal ? SHADER_LEAF : SHADER_LEAFPICK));
}

// Sends the leaf corner table that the third texture set indexes. Instances use their base's
// table, so trees of one base drawn in a row cause a single upload.
void CSpeedTreeWrapper::UploadLeafClusters() const
{
    if (g_TreeWindMode != TreeWindHardware || !m_pTree)
        return;
    const CSpeedTreeRT* base = m_pTree->InstanceOf() ? m_pTree->InstanceOf() : m_pTree.get();
    if (base == g_lastLeafTree)
        return;
    g_lastLeafTree = base;
    uint32_t count = 0;
    const float* table = m_pTree->GetLeafBillboardTable(count);
    // The count is in floats while the constant's size is in bytes: 48 floats are sent as 192
    // bytes.
    if (table && count)
        NiD3DShaderFactory::UpdateGlobalShaderConstant("g_avLeafClusters", count * 4, table);
}

void CSpeedTreeWrapper::UploadWindMatrices()
{
    if (g_TreeWindMode != TreeWindHardware)
        return;
    // Forgetting the last tree makes the next UploadLeafClusters send its table again, even for
    // the same tree.
    g_lastLeafTree = nullptr;
    float matrices[64];
    for (size_t k = 0; k < 4; ++k)
    {
        // The shaders always get four matrices, 64 floats; entries not set yet are sent as
        // identity, which leaves vertices where they are.
        const std::array<float, 16>& m = k < g_windMatrices.size() ? g_windMatrices[k] : kIdentity;
        std::copy(m.begin(), m.end(), matrices + k * 16);
    }
    NiD3DShaderFactory::UpdateGlobalShaderConstant("g_amWindMatrices", sizeof(matrices), matrices);
}

// Stores one matrix for the next upload. The table grows as needed, with the index limit as its
// bound; entries past the fourth are kept but not uploaded.
void CSpeedTreeWrapper::SetWindMatrix(uint32_t index, const float matrix[16])
{
    if (g_TreeWindMode != TreeWindHardware || !matrix || index >= 4096)
        return;
    // Copied before the table can grow: a source pointer into the table itself would be left
    // dangling by the resize.
    std::array<float, 16> m;
    std::copy(matrix, matrix + 16, m.begin());
    // Growth fills any gap with the same matrix: setting index 3 in an empty table sets 0 to 3
    // alike.
    if (index >= g_windMatrices.size())
        g_windMatrices.resize(index + 1, m);
    g_windMatrices[index] = m;
}

const std::vector<std::array<float, 16>>& CSpeedTreeWrapper::GetWindMatrixTable()
{
    return g_windMatrices;
}

void CSpeedTreeWrapper::ResetSharedWind()
{
    g_windMatrices.clear();
    g_lastLeafTree = nullptr;
}

// Turning picking on binds the picking variants. The counter rises with every call, also when the
// state stays the same, and outside hardware wind the flag and counter are all that changes.
void CSpeedTreeWrapper::UsePickingShaders(bool on)
{
    m_Picking = on;
    ++m_PickingSwitches;
    SetShaders(!on);
}

// Appends to the list without clearing it, and includes hidden levels; branches are not part of
// it.
void CSpeedTreeWrapper::GetWindGeometries(std::vector<NiGeometry*>& geometries) const
{
    for (const std::vector<Lod>* lods : {&m_Fronds, &m_Leaves})
        for (const Lod& lod : *lods)
            if (lod.geometry)
                geometries.push_back(lod.geometry);
}
