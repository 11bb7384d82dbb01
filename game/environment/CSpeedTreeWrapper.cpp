#include "game/environment/CSpeedTreeWrapper.h"

#include "engine/main/NiColor.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiPoint2.h"
#include "engine/main/NiPoint3.h"
#include "engine/main/NiTriShape.h"
#include "engine/main/NiTriShapeDynamicData.h"
#include "platform/win32/MessageBox.h"

#include <algorithm>

namespace
{
const CSpeedTreeWrapper::Script* g_script = nullptr;

// A mesh of `cards` upright quads (4 vertices, 2 triangles each) with texture coordinates;
// the dynamic form draws a prefix of it.
NiPointer<NiTriShape> CardMesh(uint32_t cards, bool dynamic)
{
    cards = std::clamp<uint32_t>(cards, 1, 4096);
    const auto vertices = static_cast<uint16_t>(cards * 4);
    const auto triangles = static_cast<uint16_t>(cards * 2);
    auto* positions = new NiPoint3[vertices];
    auto* uvs = new NiPoint2[vertices];
    auto* list = new uint16_t[triangles * 3];
    for (uint32_t c = 0; c < cards; ++c)
    {
        const float x = static_cast<float>(c);
        const uint32_t v = c * 4;
        positions[v + 0] = NiPoint3(x, 0.0f, 0.0f);
        positions[v + 1] = NiPoint3(x + 1.0f, 0.0f, 0.0f);
        positions[v + 2] = NiPoint3(x, 0.0f, 1.0f);
        positions[v + 3] = NiPoint3(x + 1.0f, 0.0f, 1.0f);
        uvs[v + 0] = NiPoint2(0.0f, 1.0f);
        uvs[v + 1] = NiPoint2(1.0f, 1.0f);
        uvs[v + 2] = NiPoint2(0.0f, 0.0f);
        uvs[v + 3] = NiPoint2(1.0f, 0.0f);
        const uint16_t quad[6] = {0, 1, 2, 2, 1, 3};
        for (int i = 0; i < 6; ++i)
            list[c * 6 + i] = static_cast<uint16_t>(v + quad[i]);
    }
    NiTriShapeData* data =
        dynamic ? new NiTriShapeDynamicData(vertices, positions, nullptr, nullptr, uvs, 1, 0,
                                            triangles, list, vertices, triangles)
                : new NiTriShapeData(vertices, positions, nullptr, nullptr, uvs, 1, 0, triangles,
                                     list);
    return new NiTriShape(data);
}

NiPointer<NiNode> LevelNode(uint32_t levels,
                            const std::function<NiPointer<NiTriShape>(uint32_t)>& make)
{
    NiPointer<NiNode> node = new NiNode;
    for (uint32_t level = 0; level < levels; ++level)
        node->AttachChild(make(level));
    return node;
}

// A node of shapes that share the model data of the source node's shapes.
NiPointer<NiNode> SharedLevelNode(const NiNode* source)
{
    NiPointer<NiNode> node = new NiNode;
    for (uint32_t i = 0; source && i < source->GetChildCount(); ++i)
    {
        auto* shape = NiDynamicCast(NiTriShape, source->GetChildAt(i));
        if (shape)
            node->AttachChild(new NiTriShape(static_cast<NiTriShapeData*>(shape->GetModelData())));
    }
    return node;
}
} // namespace

void CSpeedTreeWrapper::SetScript(const Script* script)
{
    g_script = script;
}

CSpeedTreeWrapper::CSpeedTreeWrapper(int) {}

CSpeedTreeWrapper::~CSpeedTreeWrapper() = default;

bool CSpeedTreeWrapper::LoadTree(const std::string& path)
{
    auto tree = std::make_unique<CSpeedTreeRT>();
    if (!tree->LoadTree(path))
    {
        platform::MessageBox(CSpeedTreeRT::GetCurrentError(), "SpeedTreeRT Error",
                             platform::MB_OK);
        return false;
    }
    m_Path = path;
    m_Tree = std::move(tree);
    return true;
}

std::string CSpeedTreeWrapper::GetBranchTextureFileName() const
{
    return m_Tree ? m_Tree->GetTextures().branch : std::string();
}

bool CSpeedTreeWrapper::Compute(unsigned seed, float size, float sizeVariance)
{
    if (!m_Tree)
        return false;
    if (size >= 0.0f && sizeVariance >= 0.0f)
        m_Tree->SetTreeSize(size, sizeVariance);
    const bool computed = g_script && g_script->compute ? g_script->compute()
                                                        : m_Tree->Compute(nullptr, seed, true);
    if (computed)
        BuildGeometry(nullptr);
    return computed;
}

std::unique_ptr<CSpeedTreeWrapper> CSpeedTreeWrapper::MakeInstance(bool copy) const
{
    auto instance = std::make_unique<CSpeedTreeWrapper>(0);
    if (!m_Tree || !m_Branches)
        return instance;
    instance->m_Path = m_Path;
    instance->m_BranchNormalMap = m_BranchNormalMap;
    if (copy)
    {
        // A tree of its own, grown from a new seed, with geometry of its own.
        std::unique_ptr<CSpeedTreeRT> clone = m_Tree->Clone(0.0f, 0.0f, 0.0f);
        if (!clone || !clone->Compute(nullptr, 1, true))
            return instance;
        instance->m_Tree = std::move(clone);
        instance->BuildGeometry(nullptr);
    }
    else
    {
        instance->m_Tree = m_Tree->MakeInstance();
        if (instance->m_Tree)
            instance->BuildGeometry(this);
    }
    return instance;
}

uint32_t CSpeedTreeWrapper::GetLeafCount(uint32_t level) const
{
    if (!m_Tree || level >= m_Tree->GetNumLeafLodLevels())
        return 0;
    CSpeedTreeRT::Geometry geometry;
    m_Tree->GetGeometry(geometry, CSpeedTreeRT::GEOMETRY_LEAVES, -1, -1,
                        static_cast<int32_t>(level));
    return geometry.leaves[0].leafCount;
}

void CSpeedTreeWrapper::BuildGeometry(const CSpeedTreeWrapper* shared)
{
    if (shared)
    {
        m_Branches = SharedLevelNode(shared->m_Branches);
        m_Fronds = SharedLevelNode(shared->m_Fronds);
        // Leaf cards are drawn in part (a prefix per decay), so every tree keeps its own
        // active counts over the shared positions.
        m_Leaves = LevelNode(m_Tree->GetNumLeafLodLevels(), [this](uint32_t level) {
            return CardMesh(GetLeafCount(level), true);
        });
        m_Billboard = static_cast<NiTriShape*>(CardMesh(1, false));
        return;
    }
    m_Branches = LevelNode(m_Tree->GetNumBranchLodLevels(),
                           [](uint32_t) { return CardMesh(1, false); });
    m_Fronds = LevelNode(m_Tree->GetNumFrondLodLevels(),
                         [](uint32_t) { return CardMesh(2, false); });
    m_Leaves = LevelNode(m_Tree->GetNumLeafLodLevels(), [this](uint32_t level) {
        return CardMesh(GetLeafCount(level), true);
    });
    m_Billboard = static_cast<NiTriShape*>(CardMesh(1, false));
}

NiNode* CSpeedTreeWrapper::GetBranchGeometry() const
{
    return m_Branches;
}

NiNode* CSpeedTreeWrapper::GetFrondGeometry() const
{
    return m_Fronds;
}

NiNode* CSpeedTreeWrapper::GetLeafGeometry() const
{
    return m_Leaves;
}

NiGeometry* CSpeedTreeWrapper::GetBillboardGeometry() const
{
    return m_Billboard;
}

void CSpeedTreeWrapper::UsePickingShaders(bool on)
{
    m_Picking = on;
    ++m_PickingSwitches;
}

void CSpeedTreeWrapper::GetWindGeometries(std::vector<NiGeometry*>& geometries) const
{
    for (NiNode* node : {static_cast<NiNode*>(m_Fronds), static_cast<NiNode*>(m_Leaves)})
        for (uint32_t i = 0; node && i < node->GetChildCount(); ++i)
            if (auto* geometry = NiDynamicCast(NiGeometry, node->GetChildAt(i)))
                geometries.push_back(geometry);
}
