/*
 * Shows the player which object has the focus, with a turning arrow above it, a textured layer on
 * the ground around it and small area markers. The focus is kept as an id and looked up anew on
 * each update, so an object that has gone is simply not found. Initialize builds the arrow, reads
 * the settings and makes the layer; AttachGround then gives arrow and layer the ground they lie
 * on. In a frame, AnimateFocusArrow and UpdateFocus do the placing before the render methods draw.
 */
#include "game/focus/CFocusSystemImpl.h"

#include "engine/main/NiAlphaProperty.h"
#include "engine/main/NiGeometry.h"
#include "engine/main/NiMaterialProperty.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiProperty.h"
#include "engine/main/NiVertexColorProperty.h"
#include "game/construction/TerraformSystemImpl.h"
#include "game/data/ConfigObject.h"
#include "game/data/LogFiles.h"
#include "game/environment/CLayerGeometry.h"
#include "game/graphics/GraphicDataImpl.h"
#include "game/graphics/GraphicObject.h"
#include "game/graphics/GraphicSystemImpl.h"
#include "game/graphics/LightSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"
#include "platform/win32/CodePage.h"

#include <algorithm>
#include <cmath>

TAMBER_DEFINE_SYSTEM(FOCUSSYSTEM, CFocusSystemImpl)

namespace
{
constexpr char16_t kSource[] = u"FocusSystem.cpp";
// Blending on, source alpha over inverse source alpha, no alpha test.
constexpr uint16_t kArrowAlphaFlags = 0x00ED;
constexpr int32_t kMarkerTriangles = 1024;

// The line comes in as a parameter because __LINE__ in here would name this helper and not the
// place that failed.
void LogErrorAt(uint32_t line, std::u16string_view text)
{
    LogFiles& log = LOGFILES();
    log.m_File = kSource;
    log.m_Line = line;
    log.LogError(false, text);
}

NiPoint3 Vec3Of(const GameObject& object, int32_t key)
{
    bool found = false;
    return object.FindVec3Variable(key, found);
}

// Empty when there is no arrow or no model, so callers can loop over the result without a test.
std::vector<NiGeometry*> ArrowGeometry(GraphicObject* arrow)
{
    std::vector<NiGeometry*> shapes;
    if (arrow && arrow->GetRoot())
        CollectGeometry(arrow->GetRoot(), shapes);
    return shapes;
}
} // namespace

CFocusSystemImpl::CFocusSystemImpl() = default;

// At process exit the light and graphic systems may be gone before this one: only the
// references are dropped here, the graphic system's shut-down has called Terminate already.
CFocusSystemImpl::~CFocusSystemImpl() = default;

CLayerGeometry* CFocusSystemImpl::GetMarkerLayer() const
{
    return m_MarkerLayer;
}

// Life cycle -----------------------------------------------------------------------------------

bool CFocusSystemImpl::Initialize()
{
    // A failure returns at once and leaves the earlier parts in place: without settings the arrow
    // exists but the layer is null, which is why the other methods test both pointers.
    if (!InitializeFocusArrow())
    {
        LogErrorAt(__LINE__, u"CFocusSystemImpl: InitializeFocusArrow() failed!");
        return false;
    }
    if (!ReadIniData())
    {
        LogErrorAt(__LINE__, u"CFocusSystemImpl: ReadIniData() failed!");
        return false;
    }
    m_MarkerLayer = new CLayerGeometry(kMarkerTriangles);
    return true;
}

bool CFocusSystemImpl::InitializeFocusArrow()
{
    m_Arrow = new GraphicObject;
    // Without its model the arrow still exists; it just shows nothing of its own.
    m_Arrow->LoadGraphic("arrow", ".");
    if (NiNode* root = m_Arrow->GetRoot())
        LIGHTSYSTEM().AttachAffectedNode(root);
    m_ArrowVisible = false;

    const std::vector<NiGeometry*> shapes = ArrowGeometry(m_Arrow);
    // One property of each kind is shared by all shapes. The model's own are removed first, so
    // that a shape does not hold two of the same type.
    NiPointer<NiAlphaProperty> alpha = new NiAlphaProperty;
    alpha->SetFlags(kArrowAlphaFlags);
    NiPointer<NiVertexColorProperty> colors = new NiVertexColorProperty;
    // Colours stored in the vertices are ignored, which leaves the look to the material that
    // SetArrowColor changes.
    colors->SetSourceMode(NiVertexColorProperty::SOURCE_IGNORE);
    colors->SetLightingMode(NiVertexColorProperty::LIGHTING_E_A_D);
    for (NiGeometry* shape : shapes)
    {
        shape->RemovePropertyOfType(NiProperty::ALPHA);
        shape->RemovePropertyOfType(NiProperty::VERTEX_COLOR);
        shape->AddProperty(alpha);
        shape->AddProperty(colors);
    }
    SetArrowColor(0.0f, 1.0f, 1.0f, 0.6f);
    // Property changes reach the renderer only after this pass over the tree, so it comes after
    // the last of them.
    if (NiNode* root = m_Arrow->GetRoot())
        root->UpdateProperties();
    return true;
}

bool CFocusSystemImpl::ReadIniData()
{
    if (!ConfigObject::ItemExists("focus", "."))
        return false;
    ConfigObject config("focus", ".");
    const GameObject* item = config.GetObject();
    if (!item)
        return false;
    const std::pair<const char*, float*> keys[] = {{"objectsperlength", &m_ObjectsPerLength},
                                                   {"speedfactor", &m_SpeedFactor},
                                                   {"heightoffset", &m_HeightOffset}};
    // Stops at the first missing key: that field becomes 0, those before it have their new values
    // and those after it keep their old ones.
    for (const auto& [key, field] : keys)
    {
        if (!item->HasFloatVariableByName(key))
        {
            *field = 0.0f;
            return false;
        }
        bool found = false;
        *field = item->FindFloatVariableByName(key, found);
    }
    return true;
}

// May be called again after it has run, as each part is tested or emptied. The arrow's root is
// detached from the lights while the arrow still holds it.
void CFocusSystemImpl::Terminate()
{
    if (m_Arrow)
    {
        if (NiNode* root = m_Arrow->GetRoot())
            LIGHTSYSTEM().DetachAffectedNode(root);
        m_Arrow = nullptr;
    }
    m_MarkerLayer = nullptr;
    // Ends only because each DropMarker takes one marker off the list.
    while (!m_AreaMarkers.empty())
        DropMarker();
}

void CFocusSystemImpl::AttachGround(NiAVObject* node)
{
    if (m_Arrow)
        m_Arrow->SetShadowGround(node);
    if (m_MarkerLayer)
        m_MarkerLayer->SetTarget(node);
    // The remembered cells belong to the ground attached before and mean nothing on the new one.
    m_InfluenceCells.clear();
    m_HeatCells.clear();
    m_CoolingCells.clear();
}

// Focus ----------------------------------------------------------------------------------------

void CFocusSystemImpl::SetFocus(const std::shared_ptr<GameObject>& object, bool showArrow)
{
    // Taken before the early return, so a call for the object already in focus can still show or
    // hide the arrow. A null object changes only this flag; ResetFocus is what clears the focus.
    m_ArrowVisible = showArrow;
    if (!object || object->GetId() == m_FocusedId)
        return;
    m_FocusedId = object->GetId();
    const NiPoint3 dimension = Vec3Of(*object, DIMENSION);
    // The terraform tool takes the object's footprint as its size, with each side held to the
    // minimum.
    TERRAFORMSYSTEM().GetSettings().SetSize(std::max(dimension.x, kMinFocusSize),
                                            std::max(dimension.y, kMinFocusSize));
}

void CFocusSystemImpl::SetArrowColor(float r, float g, float b, float a)
{
    for (NiGeometry* shape : ArrowGeometry(m_Arrow))
    {
        auto* material =
            static_cast<NiMaterialProperty*>(shape->FindPropertyOfType(NiProperty::MATERIAL));
        if (!material)
            continue;
        // Each setter advances the material's revision, so the renderer takes the new values.
        material->SetAmbientColor(NiColor(r, g, b));
        material->SetDiffuseColor(NiColor(r, g, b));
        material->SetEmittance(NiColor(0.0f, 0.0f, 0.0f));
        material->SetAlpha(a);
    }
}

void CFocusSystemImpl::SetFocusTexture(const std::string& name)
{
    if (!m_MarkerLayer)
        return;
    if (name.empty())
    {
        m_FocusTexture.clear();
        m_MarkerLayer->SetTexture(nullptr);
        return;
    }
    if (name == m_FocusTexture)
        return;
    // Remembered before loading, so a texture that fails is not tried and logged again at each
    // call with the same name.
    m_FocusTexture = name;
    GraphicDataImpl& data = GRAPHICDATA();
    if (!data.IsLoaded(name, m_TextureGroup) && !data.LoadResource(name, m_TextureGroup))
    {
        LogFiles& log = LOGFILES();
        log.m_File = kSource;
        log.m_Line = __LINE__;
        log.LogDebugArgs(false, u"SetFocusTexture (#/#) failed", u"cursor",
                         platform::Cp1252ToUtf16(name));
        return;
    }
    if (GraphicDataEntry* entry = data.FindEntry(name, m_TextureGroup))
    {
        m_MarkerLayer->SetTexture(entry->GetTexture());
        // Holds the layer back from drawing until UpdateFocus has placed it, so the new texture
        // does not appear at the old spot.
        m_MarkerTextureChanged = true;
    }
}

void CFocusSystemImpl::ResetFocus()
{
    // The id 0 stands for no focus.
    m_FocusedId = 0;
    m_ArrowVisible = false;
    SetFocusTexture("");
}

void CFocusSystemImpl::AnimateFocusArrow(float time)
{
    if (!m_Arrow)
        return;
    const std::shared_ptr<GameObject> object = GAMEOBJECTMANAGER().FindObject(m_FocusedId);
    if (!object)
        return;
    const NiPoint3 at = Vec3Of(*object, TRANSLATION);
    const NiPoint3 dimension = Vec3Of(*object, DIMENSION);
    // The sine term swings between 0 and 66 units. An object 100 high standing at height 0 thus
    // has its arrow between 233 and 299.
    const float z = (std::sin(5.0f * time) + 1.0f) * 0.33f * 100.0f + dimension.z * 2.33f + at.z;
    m_Arrow->SetPosition(at.x, at.y, z);
    m_Arrow->SetRotation(0.0f, 0.0f, 2.0f * time);
}

void CFocusSystemImpl::UpdateFocus(float time, NiCamera* camera)
{
    if (m_ArrowVisible && m_Arrow)
        m_Arrow->Update(time, camera);
    if (!m_MarkerLayer)
        return;
    if (const std::shared_ptr<GameObject> object = GAMEOBJECTMANAGER().FindObject(m_FocusedId))
    {
        NiPoint3 centre = Vec3Of(*object, TRANSLATION);
        if (object->HasFloatVariable(DEEPNESS))
        {
            bool found = false;
            centre.z += object->FindFloatVariable(DEEPNESS, found);
        }
        const NiPoint3 dimension = Vec3Of(*object, DIMENSION);
        // The radius is half of nothing but the whole diagonal of the footprint: 300 by 400 gives
        // 500, if that is above the minimum. If either side is zero the minimum is used.
        float radius = kMinFocusSize;
        if (dimension.x != 0.0f && dimension.y != 0.0f)
            radius = std::max(std::sqrt(dimension.x * dimension.x + dimension.y * dimension.y),
                              kMinFocusSize);
        m_MarkerLayer->SetRadius(radius);
        m_MarkerLayer->SetPosition(centre);
    }
    else
    {
        // Without a focused object the layer follows the mouse, sized by the terraform tool. While
        // the mouse has no valid ground point, it stays where it was.
        const GraphicSystemImpl::GroundPoint& mouse = GRAPHICSYSTEM().m_MouseGroundPoint;
        if (mouse.valid)
        {
            m_MarkerLayer->SetRadius(TERRAFORMSYSTEM().GetSettings().m_HalfSizeY);
            m_MarkerLayer->SetPosition(NiPoint3(mouse.x, mouse.y, mouse.z));
        }
    }
    // The layer now has its place, so RenderFocusMarker may draw the new texture.
    m_MarkerTextureChanged = false;
}

void CFocusSystemImpl::RenderAreaMarkers(NiCamera* camera)
{
    if (!camera)
        return;
    for (const AreaMarker& marker : m_AreaMarkers)
        if (GraphicObject* graphic = marker.GetGraphic())
            graphic->Cull(camera);
}

void CFocusSystemImpl::RenderFocusMarker(NiCamera* camera)
{
    if (m_MarkerLayer && !m_MarkerTextureChanged)
        m_MarkerLayer->Render(camera);
}

void CFocusSystemImpl::RenderFocusArrow(NiCamera* camera)
{
    if (m_Arrow && m_ArrowVisible && camera)
        m_Arrow->Cull(camera);
}
