// Tree graphic objects: the tree instance's branch, frond, leaf and billboard geometry under
// texture and material nodes, placed in the world and fed with the game's wind every frame.
#include "game/graphics/GraphicObject.h"

#include "platform/speedtree/CSpeedTreeRT.h"
#include "game/environment/CSpeedTreeWrapper.h"
#include "game/environment/PlantSystemImpl.h"
#include "game/graphics/GraphicDataImpl.h"
#include "game/graphics/GraphicUtil.h"

#include "engine/main/NiColor.h"
#include "engine/main/NiGeometry.h"
#include "engine/main/NiGeometryData.h"
#include "engine/main/NiMaterialProperty.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiTexture.h"
#include "engine/main/NiTexturingProperty.h"
#include "engine/main/NiVertexColorProperty.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace
{
// The texture's name in the table: the file title, lower case; empty when there is none.
std::string TableName(const std::string& fileName)
{
    std::string title;
    if (!FileTitle(fileName, title))
        return std::string();
    // The lambda takes unsigned char because tolower is undefined for negative values, which a
    // plain char can hold for non-ASCII letters.
    std::transform(title.begin(), title.end(), title.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return title;
}

// Unpacks thirteen floats: 0-2 diffuse, 3-5 ambient, 6-8 specular, 9-11 emittance, 12 shininess.
// The new property is returned without a counted reference, so the caller has to attach it to an
// owner, as MaterialNode does with AddProperty.
NiMaterialProperty* MakeMaterial(const CSpeedTreeRT::Material& m)
{
    auto* material = new NiMaterialProperty;
    material->SetDiffuseColor(NiColor(m[0], m[1], m[2]));
    material->SetAmbientColor(NiColor(m[3], m[4], m[5]));
    material->SetSpecularColor(NiColor(m[6], m[7], m[8]));
    material->SetEmittance(NiColor(m[9], m[10], m[11]));
    material->SetShininess(m[12]);
    return material;
}

NiPointer<NiNode> MaterialNode(const CSpeedTreeRT::Material& m)
{
    NiPointer<NiNode> node = new NiNode;
    node->AddProperty(MakeMaterial(m));
    // Vertex colours are ignored, so the colour comes from the material's emittance, ambient and
    // diffuse under the scene lights.
    auto* colors = new NiVertexColorProperty;
    colors->SetSourceMode(NiVertexColorProperty::SOURCE_IGNORE);
    colors->SetLightingMode(NiVertexColorProperty::LIGHTING_E_A_D);
    node->AddProperty(colors);
    return node;
}

void SetShaderMap(NiTexturingProperty& texturing, uint32_t index, NiTexture* texture)
{
    auto* map = new NiTexturingProperty::ShaderMap;
    map->SetTexture(texture);
    map->m_uiID = index;
    texturing.SetShaderMap(index, map);
}
} // namespace

// False means only that a required name came out empty. A texture the table can't supply still
// gives true with a node, just without that map, so a tree can be built untextured.
bool GraphicObject::BuildTextureNode(const std::string& base, const std::string* second,
                                     NiPointer<NiNode>& node)
{
    const std::string baseName = TableName(base);
    const std::string secondName = second ? TableName(*second) : std::string();
    if (baseName.empty() || (second && secondName.empty()))
        return false;
    node = new NiNode;
    auto* texturing = new NiTexturingProperty;
    texturing->SetApplyMode(NiTexturingProperty::APPLY_MODULATE);
    node->AddProperty(texturing);
    GraphicDataImpl& table = GRAPHICDATA();
    NiTexture* baseTexture = table.GetTexture(baseName, m_Group);
    if (!baseTexture)
        return true;
    // Each name is recorded only after GetTexture succeeded, one entry per call, so
    // ReleaseTreeTextures gives back exactly what was taken. BuildTree uses the composite leaf
    // texture for both leaves and fronds, so that name is listed twice and released twice.
    m_TreeTextures.push_back(baseName);
    texturing->SetMap(NiTexturingProperty::BASE_INDEX,
                      new NiTexturingProperty::Map(baseTexture,
                                                   NiTexturingProperty::WRAP_S_WRAP_T,
                                                   NiTexturingProperty::FILTER_TRILERP, 0));
    if (second)
        if (NiTexture* texture = table.GetTexture(secondName, m_Group))
        {
            m_TreeTextures.push_back(secondName);
            SetShaderMap(*texturing, 0, texture);
        }
    // The normal map is optional and found by suffix: a base named "oak" looks for "oak_n". Shader
    // slot 0 belongs to the second texture and slot 1 to the normal map, even when slot 0 stays
    // empty.
    if (table.Exists(baseName + "_n", m_Group))
        if (NiTexture* normal = table.GetTexture(baseName + "_n", m_Group))
        {
            m_TreeTextures.push_back(baseName + "_n");
            SetShaderMap(*texturing, 1, normal);
        }
    return true;
}

// Textures are taken before m_Root is assigned, so a false return leaves m_Root as it was, while
// m_TreeInstance and m_TreeTextures may already be filled.
bool GraphicObject::BuildTree(GraphicDataEntry* entry)
{
    CSpeedTreeWrapper* tree = entry ? entry->GetTree() : nullptr;
    if (!tree)
        return false;
    m_TreeInstance = tree->MakeInstance(m_Copy);
    CSpeedTreeRT* speedTree = m_TreeInstance->GetSpeedTree();
    if (!speedTree)
        return false;
    const CSpeedTreeRT::Textures& textures = speedTree->GetTextures();
    NiPointer<NiNode> branchTexture;
    NiPointer<NiNode> leafTexture;
    NiPointer<NiNode> frondTexture;
    if (!BuildTextureNode(textures.branch, &textures.selfShadow, branchTexture) ||
        !BuildTextureNode(textures.compositeLeaf, nullptr, leafTexture) ||
        !BuildTextureNode(textures.compositeLeaf, &textures.selfShadow, frondTexture))
        return false;

    NiPointer<NiNode> branchMaterial = MaterialNode(speedTree->GetBranchMaterial());
    NiPointer<NiNode> leafMaterial = MaterialNode(speedTree->GetLeafMaterial());
    NiPointer<NiNode> frondMaterial = MaterialNode(speedTree->GetFrondMaterial());

    // Properties are inherited downwards, so the layout is root, texture node, material node,
    // geometry: each part picks up its own texture and material from the nodes above it.
    m_Root = new NiNode;
    m_Root->AttachChild(branchTexture);
    m_Root->AttachChild(leafTexture);
    m_Root->AttachChild(frondTexture);
    branchTexture->AttachChild(branchMaterial);
    branchMaterial->AttachChild(m_TreeInstance->GetBranchGeometry());
    leafTexture->AttachChild(leafMaterial);
    leafMaterial->AttachChild(m_TreeInstance->GetLeafGeometry());
    // The billboard is optional. It hangs beside the leaf material node, not below it, so it
    // shares the leaf texture but uses its own white material.
    if (NiAVObject* billboard = m_TreeInstance->GetBillboardGeometry())
    {
        auto* white = new NiMaterialProperty;
        white->SetAmbientColor(NiColor(1, 1, 1));
        white->SetDiffuseColor(NiColor(1, 1, 1));
        white->SetSpecularColor(NiColor(1, 1, 1));
        white->SetEmittance(NiColor(1, 1, 1));
        white->SetShininess(10.0f);
        billboard->AddProperty(white);
        leafTexture->AttachChild(billboard);
    }
    frondTexture->AttachChild(frondMaterial);
    frondMaterial->AttachChild(m_TreeInstance->GetFrondGeometry());

    speedTree->SetLodLimits(m_NearDistance, m_FarDistance);
    // Counts the vertices of the first child only; a missing node, a child that isn't geometry or
    // one without model data counts as 0.
    auto firstVertexCount = [](NiNode* node) -> uint32_t {
        NiGeometry* first = node ? NiDynamicCast(NiGeometry, node->GetChildAt(0)) : nullptr;
        return first && first->GetModelData() ? first->GetModelData()->GetVertexCount() : 0;
    };
    m_LeafVertexCount = firstVertexCount(m_TreeInstance->GetLeafGeometry());
    m_FrondVertexCount = firstVertexCount(m_TreeInstance->GetFrondGeometry());

    // Raised so the first UpdateTree places the geometry and feeds the wind even if nothing was
    // changed after the build.
    m_TransformDirty = true;
    m_PropertiesDirty = true;
    m_EffectsDirty = true;
    m_WindDirty = true;
    m_Root->UpdateWorldBound();
    return true;
}

// Order matters: distances, position and wind go to the library tree before the instance's Update
// works from them, and the scene graph is refreshed last. m_TransformDirty is read in several
// steps, so it is cleared only near the end.
void GraphicObject::UpdateTree()
{
    CSpeedTreeRT* speedTree = m_TreeInstance ? m_TreeInstance->GetSpeedTree() : nullptr;
    if (!speedTree)
        return;
    if (m_LodDirty)
    {
        // The cull distance caps both limits, and near never exceeds far. With near 50, far 200
        // and cull 120 the limits are 50 and 120; with cull 30 both become 30.
        const float far = std::min(m_FarDistance, m_CullDistance);
        speedTree->SetLodLimits(std::min(m_NearDistance, far), far);
        m_LodDirty = false;
    }
    if (m_TransformDirty)
    {
        // A tree never turns about its vertical axis.
        m_RotationX.MakeXRotation(m_Rotation.x);
        m_RotationY.MakeYRotation(m_Rotation.y);
        m_RotationMatrix = m_RotationY * m_RotationX;
        const float position[3] = {m_Position.x, m_Position.y, m_Position.z};
        speedTree->SetTreePosition(position);
        // The sign is dropped for the geometry only: an m_Scale of -1.5 draws at 1.5 and the
        // member keeps its value.
        const float scale = std::fabs(m_Scale);
        for (NiAVObject* geometry :
             {static_cast<NiAVObject*>(m_TreeInstance->GetBranchGeometry()),
              static_cast<NiAVObject*>(m_TreeInstance->GetFrondGeometry()),
              static_cast<NiAVObject*>(m_TreeInstance->GetLeafGeometry())})
        {
            if (!geometry)
                continue;
            geometry->SetTranslate(m_Position);
            geometry->SetRotate(m_RotationMatrix);
            geometry->SetScale(scale);
        }
        // The billboard takes position and scale, but the tree's rotation is not applied to it.
        if (NiAVObject* billboard = m_TreeInstance->GetBillboardGeometry())
        {
            billboard->SetTranslate(m_Position);
            billboard->SetScale(scale);
        }
    }
    // While the instance has its own wind the flag stays set, so the plant system's wind is fed on
    // the first update after m_OwnWind is cleared.
    if (m_WindDirty && !m_TreeInstance->m_OwnWind)
    {
        const PlantSystemImpl& plants = PLANTSYSTEM();
        const std::vector<float>& rock = plants.GetLeafRockAngles();
        const std::vector<float>& rustle = plants.GetLeafRustleAngles();
        // The shorter array sets the count, so neither is read past its end: 6 rock and 4 rustle
        // angles pass 4.
        speedTree->SetWindStrengthAndLeafAngles(
            m_WindStrength, rock.data(), rustle.data(),
            static_cast<uint32_t>(std::min(rock.size(), rustle.size())));
        m_WindDirty = false;
    }
    // The object's own wrapper follows its library tree: the levels of detail and alpha
    // references for this tree's distance, and the billboard past its far distance (the plant
    // system steps only the loaded trees, which no object draws).
    m_TreeInstance->Update(nullptr);
    // Done after the instance's Update so that the renderer picks up the vertex data of the
    // wind-driven geometry again in this frame.
    std::vector<NiGeometry*> windy;
    m_TreeInstance->GetWindGeometries(windy);
    for (NiGeometry* geometry : windy)
        if (NiGeometryData* data = geometry->GetModelData())
            data->FlagAsChanged(NiGeometryData::DIRTY_MASK);
    // Has to come before the next block, which clears m_TransformDirty. A tree that was not
    // visible last frame also gets a stale shadow, even if it never moved.
    if (m_TransformDirty || !m_VisibleLastFrame)
        m_ShadowStale = true;
    if (m_TransformDirty || m_TimeDirty)
    {
        // The second argument lets controllers run: a stopped tree that only moved passes false
        // and just refreshes its transforms. An m_Time of 4 at scale 0.5 updates the graph at time
        // 2.
        m_Root->Update(m_Time * m_TimeScale, m_Play || m_TimeDirty);
        m_ShadowDirty = true;
        m_TransformDirty = false;
        m_TimeDirty = false;
    }
    RefreshPropertiesAndEffects();
}

// Releases under the current m_Group, so the group must still be the one BuildTextureNode loaded
// with. Clearing the list makes a second call do nothing.
void GraphicObject::ReleaseTreeTextures()
{
    GraphicDataImpl& table = GRAPHICDATA();
    for (const std::string& name : m_TreeTextures)
        table.ReleaseResource(name, m_Group);
    m_TreeTextures.clear();
}
