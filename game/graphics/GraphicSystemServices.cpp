// The graphic system's smaller services: the ground point under the mouse, node transforms,
// the staggered shadow refresh, the underwater switch, the ground view, the wind, the
// background clear, the memory estimate and the developer switches.
#include "game/graphics/GraphicSystemImpl.h"

#include "game/construction/TerraformSystemImpl.h"
#include "game/environment/CSpeedWind.h"
#include "game/environment/EnvironmentWaterViewerSSImpl.h"
#include "game/environment/GroundViewerImpl.h"
#include "game/graphics/CBillboardSystem.h"
#include "game/graphics/CameraSystemImpl.h"
#include "game/graphics/GraphicObject.h"
#include "game/graphics/GraphicObjectTable.h"
#include "game/graphics/GraphicSettings.h"
#include "game/graphics/GraphicSiblings.h"
#include "game/graphics/LightSystemImpl.h"
#include "game/graphics/PostProcess.h"
#include "game/graphics/SpriteRepository.h"
#include "game/gui/GUIGraphicSystemImpl.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/shell/EventSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"
#include "game/world/World.h"
#include "platform/pathengine/PathEngine.h"

#include "engine/dx9/NiDX9Renderer.h"
#include "engine/main/FrameRateMeter.h"
#include "engine/main/NiAlphaProperty.h"
#include "engine/main/NiCamera.h"
#include "engine/main/NiGeometry.h"
#include "engine/main/NiGeometryData.h"
#include "engine/main/NiLines.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiPoint2.h"
#include "engine/main/NiScreenGeometry.h"
#include "engine/main/NiScreenGeometryData.h"
#include "engine/main/NiTexturingProperty.h"
#include "engine/main/NiTriBasedGeom.h"
#include "engine/main/NiVertexColorProperty.h"
#include "engine/main/NiWireframeProperty.h"
#include "engine/main/NiZBufferProperty.h"

#include <algorithm>
#include <cmath>

namespace
{
// Bytes the performance console counts per part of the graphic system.
constexpr uint32_t kBytesPerGraphicObject = 556;
// EstimateMemory adds either this or the next figure, never both.
constexpr uint32_t kBytesWithPicker = 432;
constexpr uint32_t kBytesWithoutPicker = 320;
constexpr uint32_t kBytesFrameRateMeter = 164;
constexpr uint32_t kBytesAlphaAccumulator = 52;
constexpr uint32_t kBytesWireframe = 32;
constexpr uint32_t kBytesPostProcess = 36;
// The plants' wind that the trees follow.
constexpr uint32_t kBytesWindTarget = static_cast<uint32_t>(sizeof(CSpeedWind));
constexpr uint32_t kBytesSpriteRepository = 92;
constexpr uint32_t kBytesBillboardSystem = 60;

// Walks the tree depth first and adds to the totals it is given, so the caller must zero them.
// Vertices count for all geometry, triangles only for triangle-based geometry; lines, for example,
// add vertices alone. Null children are allowed, as a node may have empty slots.
void CountGeometry(NiAVObject* object, uint32_t& triangles, uint32_t& vertices)
{
    if (!object)
        return;
    if (auto* geometry = NiDynamicCast(NiGeometry, object))
    {
        if (NiGeometryData* data = geometry->GetModelData())
            vertices += data->GetVertexCount();
        if (auto* triangleGeometry = NiDynamicCast(NiTriBasedGeom, object))
            triangles += triangleGeometry->GetTriangleCount();
        return;
    }
    if (auto* node = NiDynamicCast(NiNode, object))
        for (uint32_t i = 0; i < node->GetChildCount(); ++i)
            CountGeometry(node->GetChildAt(i), triangles, vertices);
}
} // namespace

// A miss returns (0, 0, 0), which can also be a real ground point, so callers must look at hit and
// not at the point.
NiPoint3 GraphicSystemImpl::GetGroundPoint(NiCamera* camera, uint32_t x, uint32_t y, bool& hit)
{
    hit = false;
    NiPoint3 point(0.0f, 0.0f, 0.0f);
    NiPoint3 origin;
    NiPoint3 direction;
    if (!camera || !camera->WindowPointToRay(x, y, origin, direction))
        return point;
    hit = Siblings().IntersectGround(origin, direction, point);
    // The intersection may have written to the point before failing; the reset keeps the result of
    // a miss fixed.
    if (!hit)
        point = NiPoint3(0.0f, 0.0f, 0.0f);
    return point;
}

// Fills out with the rotation row by row in 0 to 8, the translation in 9 to 11 and the scale in
// 12; row 1, column 2 lands in out[5]. When it returns false, out is left untouched.
bool GraphicSystemImpl::GetNodeWorldTransform(const std::shared_ptr<GameObject>& object,
                                              const char* name, float out[13])
{
    if (!object || !name)
        return false;
    GraphicObject* graphic = GetGraphicObject(object->GetId());
    NiNode* root = graphic ? graphic->GetRoot() : nullptr;
    if (!root)
        return false;
    NiAVObject* node = root->GetObjectByName(name);
    if (!node)
        return false;
    // The graphic follows its game object first, so that a move of this tick shows.
    UpdateObject(graphic, *object, CAMERASYSTEM().GetMasterCamera());
    const Matrix33& rotation = node->GetWorldRotate();
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            out[row * 3 + column] = rotation.m[row][column];
    const NiPoint3& translation = node->GetWorldTranslate();
    out[9] = translation.x;
    out[10] = translation.y;
    out[11] = translation.z;
    out[12] = node->GetWorldScale();
    return true;
}

void GraphicSystemImpl::UpdateGround(NiCamera* camera)
{
    if (m_GroundSwitch && camera)
        Siblings().UpdateGroundViewer(camera);
}

// Spreads the shadow redraws over several timer counts, so that each call renders just the share
// of objects whose turn it is.
void GraphicSystemImpl::RefreshShadows(NiCamera* camera)
{
    auto* renderer = dynamic_cast<NiDX9Renderer*>(NiRenderer::GetRenderer());
    if (!camera || !renderer)
        return;
    // Shadow textures are lost with the device: after a reset every shadow is redrawn.
    if (renderer->GetResetCounter() != m_DeviceResetCount)
    {
        // This runs ahead of the shadow switch test, so a reset that happens while shadows are off
        // is not forgotten when they come back on.
        m_DeviceResetCount = renderer->GetResetCounter();
        InvalidateAllShadows(1);
    }
    if (!m_ShadowsSwitch)
        return;
    // The lower limit of 1 keeps the modulo below from dividing by zero when the setting is 0.
    const uint32_t period = std::max<uint32_t>(GetGraphicSettings().shadowRefreshPeriod, 1);
    // With a period of 4 and a timer count of 10 the turn is 2, so ids 2, 6 and 10 are redrawn now
    // and id 3 at count 11.
    const uint32_t turn = EVENTSYSTEM().GetTimerCount() % period;
    m_Objects->ForEach(
        [&](uint32_t id, GraphicObject* graphic)
        {
            // An object that is too far away, was not visible last frame or has its shadows
            // disabled loses this turn and is looked at again one period later.
            if (graphic && id % period == turn &&
                graphic->m_CameraDistance < graphic->GetFourthDistance() &&
                graphic->m_VisibleLastFrame && graphic->m_ShadowsEnabled)
                graphic->RenderShadows(renderer);
        });
}

// Acts only when the surface is crossed; further calls on the same side change nothing. A depth of
// exactly 0 counts as above water.
void GraphicSystemImpl::UpdateUnderwater(float depth)
{
    const bool under = depth > 0.0f;
    std::shared_ptr<GameObject> light = LIGHTSYSTEM().GetMasterLight();
    // These point at the master light's own variables, so writing through them recolours the light
    // itself. Either may be null, and is then skipped.
    NiColor* ambient = light ? light->FindColorVariable(AMBIENT) : nullptr;
    NiColor* diffuse = light ? light->FindColorVariable(DIFFUSE) : nullptr;
    if (under && !m_Underwater)
    {
        Siblings().Set(GraphicSiblings::UNDERWATER_FLAGS, false);
        const NiColorA& water = WATERVIEWER().GetWaterColor();
        if (ambient)
        {
            // The old colour has to be saved before the water colour overwrites it, as it is what
            // surfacing puts back.
            m_SavedAmbient[0] = ambient->r;
            m_SavedAmbient[1] = ambient->g;
            m_SavedAmbient[2] = ambient->b;
            *ambient = NiColor(water.r, water.g, water.b);
        }
        if (diffuse)
        {
            m_SavedDiffuse[0] = diffuse->r;
            m_SavedDiffuse[1] = diffuse->g;
            m_SavedDiffuse[2] = diffuse->b;
            *diffuse = NiColor(water.r, water.g, water.b);
        }
    }
    else if (!under && m_Underwater)
    {
        Siblings().Set(GraphicSiblings::UNDERWATER_FLAGS, true);
        if (ambient)
            *ambient = NiColor(m_SavedAmbient[0], m_SavedAmbient[1], m_SavedAmbient[2]);
        if (diffuse)
            *diffuse = NiColor(m_SavedDiffuse[0], m_SavedDiffuse[1], m_SavedDiffuse[2]);
    }
    // Kept up to date even without a master light, so the sibling flags still switch once per
    // crossing.
    m_Underwater = under;
}

// The early return keeps the siblings from being told again about a state they already have.
void GraphicSystemImpl::SetGroundView(bool on)
{
    if (on == m_GroundView)
        return;
    m_GroundView = on;
    Siblings().Set(GraphicSiblings::GROUND_VIEW, on);
}

// The plants are told on every call, while a graphic is marked dirty only if its strength really
// differs, so repeating the same value costs the objects nothing but the comparison.
void GraphicSystemImpl::SetWindStrength(float strength)
{
    Siblings().SetPlantWindStrength(strength);
    m_Objects->ForEach(
        [strength](uint32_t, GraphicObject* graphic)
        {
            if (graphic && graphic->m_WindStrength != strength)
            {
                graphic->m_WindStrength = strength;
                graphic->MarkWindDirty();
            }
        });
}

// The exterior is asked only when the ground is switched on and wireframe is off; in the other
// cases a clear is needed whatever it would answer.
bool GraphicSystemImpl::NeedsBackgroundClear()
{
    if (IsWireframe() || !m_GroundSwitch)
        return true;
    return Siblings().Run(GraphicSiblings::EXTERIOR_NEEDS_CLEAR);
}

// Adds fixed sizes per part to what the sprite repository and the billboard system report
// themselves. Two objects with a picker start at 2 * 556 + 432 = 1544 bytes, before the optional
// parts and the wind. It is an estimate: the content of the graphics, such as geometry, is not
// measured.
uint32_t GraphicSystemImpl::EstimateMemory()
{
    uint32_t bytes = GetObjectCount() * kBytesPerGraphicObject;
    bytes += m_Picker ? kBytesWithPicker : kBytesWithoutPicker;
    if (m_FrameRate)
        bytes += kBytesFrameRateMeter;
    if (m_AlphaAccumulator)
        bytes += kBytesAlphaAccumulator;
    if (m_Wireframe)
        bytes += kBytesWireframe;
    if (m_PostProcess)
        bytes += kBytesPostProcess;
    if (m_SpriteRepository)
        bytes += m_SpriteRepository->EstimateMemory() + kBytesSpriteRepository;
    if (m_BillboardSystem)
        bytes += m_BillboardSystem->EstimateMemory() + kBytesBillboardSystem;
    bytes += static_cast<uint32_t>(m_IconSprites.size() * sizeof(uint16_t));
    bytes += kBytesWindTarget;
    return bytes;
}

// Does nothing without the wireframe property, whose own state serves as the current setting. A
// change goes to the property, the siblings and the graphics now in the table.
void GraphicSystemImpl::SetWireframe(bool on)
{
    if (!m_Wireframe || m_Wireframe->GetWireframe() == on)
        return;
    m_Wireframe->SetWireframe(on);
    Siblings().Set(GraphicSiblings::WIREFRAME, on);
    m_Objects->ForEach(
        [on](uint32_t, GraphicObject* graphic)
        {
            if (graphic)
                graphic->SetWireframe(on);
        });
}

// The result is false for either state, so it doesn't tell whether fog is now on.
bool GraphicSystemImpl::ToggleFog()
{
    m_FogSwitch = !m_FogSwitch;
    Siblings().Set(GraphicSiblings::WEATHER_FOG, m_FogSwitch);
    return false;
}

// Moves the decay one tenth up or down within 0 to 1 and writes it to the objects in the table.
// From 0.3, a step up rounds to 3, adds 1 and gives 0.4; at 1.0 it reaches 11, is clamped to 10
// and stays 1.0.
bool GraphicSystemImpl::ChangeGlobalDecay(bool up)
{
    // In tenths, so that repeated steps land on the grid.
    const float tenths = std::round(m_GlobalDecay * 10.0f) + (up ? 1.0f : -1.0f);
    m_GlobalDecay = std::clamp(tenths, 0.0f, 10.0f) / 10.0f;
    const float decay = m_GlobalDecay;
    m_Objects->ForEach(
        [decay](uint32_t id, GraphicObject*)
        {
            // DECAY lives in the game object, not in the graphic, so entries without a graphic are
            // updated too. An object without the variable is passed over, not given one.
            std::shared_ptr<GameObject> object;
            if (!GAMEOBJECTMANAGER().GetObjectById(id, object) || !object)
                return;
            if (float* value = object->FindFloatVariable(DECAY))
                *value = decay;
        });
    return false;
}

// The order matters: all roots are detached before the lights are initialized, and attached again
// only afterwards, so no root is tied to the light system while it starts over.
bool GraphicSystemImpl::ReassignLights()
{
    LightSystemImpl& lights = LIGHTSYSTEM();
    m_Objects->ForEach(
        [&lights](uint32_t, GraphicObject* graphic)
        {
            if (graphic && graphic->GetRoot())
                lights.DetachAffectedNode(graphic->GetRoot());
        });
    Siblings().Run(GraphicSiblings::LIGHTS_INITIALIZE);
    m_Objects->ForEach(
        [&lights](uint32_t, GraphicObject* graphic)
        {
            if (NiNode* root = graphic ? graphic->GetRoot() : nullptr)
            {
                lights.AttachAffectedNode(root);
                // Attaching changes which lights affect the root; this carries the new set down to
                // the geometry below it.
                root->UpdateEffects();
            }
        });
    return false;
}

// Without a meter even the shown flag stays as it is, so the flag follows what is really attached
// to the screen camera.
bool GraphicSystemImpl::ToggleFrameRate()
{
    if (!m_FrameRate)
        return false;
    m_FrameRateShown = !m_FrameRateShown;
    NiScreenSpaceCamera* screen = GUIGRAPHICSYSTEM().GetCamera();
    if (m_FrameRateShown)
        m_FrameRate->AttachToCamera(screen);
    else
        m_FrameRate->DetachFromCamera(screen);
    return false;
}

// With an empty table the structure is left exactly as the caller passed it, frame rates included.
// Without a meter the rate fields are likewise untouched, so the caller should set them
// beforehand.
void GraphicSystemImpl::GetRenderStatistics(RenderStatistics& statistics) const
{
    if (GetObjectCount() == 0)
        return;
    statistics.objects = GetObjectCount();
    // CountGeometry adds to these, so they must start at zero or an earlier reading would be
    // counted again.
    statistics.triangles = 0;
    statistics.vertices = 0;
    m_Objects->ForEach(
        [&statistics](uint32_t, GraphicObject* graphic)
        {
            if (graphic)
                CountGeometry(graphic->GetRoot(), statistics.triangles, statistics.vertices);
        });
    if (m_FrameRate)
    {
        float average = 0.0f, deviation = 0.0f, lowest = 0.0f, highest = 0.0f;
        m_FrameRate->GetStatistics(average, deviation, lowest, highest);
        statistics.averageRate = m_FrameRate->GetRate();
        statistics.lowestRate = lowest;
        statistics.rate = average;
        statistics.highestRate = highest;
    }
}

// False whenever there is no post process, even if the mode flag is still set.
bool GraphicSystemImpl::GetPostProcessMode() const
{
    return m_PostProcess && m_PostProcessMode;
}

// The quality is set before the lost and reset steps, so that the reset already works with the new
// value. Asking for the current mode returns early and spares that round trip.
void GraphicSystemImpl::SetPostProcessMode(bool on)
{
    if (!m_PostProcess || on == m_PostProcessMode)
        return;
    m_PostProcessMode = on;
    PostProcess::SetHighQuality(on);
    GraphicSiblings& siblings = Siblings();
    siblings.Run(GraphicSiblings::POSTPROCESS_DEVICE_LOST);
    siblings.Run(GraphicSiblings::POSTPROCESS_DEVICE_RESET);
}

// Also used to hide the displays: with on false the same four calls are made. Without an agent or
// a shape the outline stays empty; a shape of 4 vertices gives 8 floats.
void GraphicSystemImpl::ShowDebugDisplays(GraphicObject& graphic, const GameObject& object, bool on)
{
    // The agent's shape is its outline about its position: x, y pairs.
    std::vector<float> outline;
    if (const iAgent* agent = object.GetAgentHandle())
        if (const iShape* shape = agent->getShape())
            for (int32_t i = 0; i < shape->size(); ++i)
            {
                int32_t x = 0, y = 0;
                shape->vertex(i, x, y);
                outline.push_back(float(x));
                outline.push_back(float(y));
            }
    graphic.ShowBoundingVolumes(on);
    graphic.ShowFootprint(on, outline);
    graphic.ShowAxes(on);
    graphic.ShowPlacementLines(on, object.GetPath());
}

// Switches the displays of the graphics already in the table. Later ones pick the switch up in
// CreateObjectGraphic, so both places must go through ShowDebugDisplays to look alike.
bool GraphicSystemImpl::ToggleDebug()
{
    m_DebugSwitch = !m_DebugSwitch;
    const bool on = m_DebugSwitch;
    m_Objects->ForEach(
        [on](uint32_t id, GraphicObject* graphic)
        {
            std::shared_ptr<GameObject> object;
            if (!graphic || !GAMEOBJECTMANAGER().GetObjectById(id, object) || !object)
                return;
            ShowDebugDisplays(*graphic, *object, on);
        });
    ShowCellObjects(on);
    return false;
}

// ShowCellObjects builds its arrows from the objects' positions at that moment, so it is run again
// here while the switch is on.
bool GraphicSystemImpl::UpdateDebugGraphics(const EventData&)
{
    if (m_DebugSwitch)
        ShowCellObjects(true);
    return false;
}

// Draws a line from the view ray under the window point to the object with this id. An unknown id,
// an object without a graphic or a failed ray draws nothing.
void GraphicSystemImpl::DrawDebugLine(NiCamera* camera, uint32_t x, uint32_t y, uint32_t id,
                                      uint8_t r, uint8_t g, uint8_t b)
{
    GraphicObject* graphic = GetGraphicObject(id);
    NiPoint3 origin, direction;
    if (!camera || !graphic || !camera->WindowPointToRay(x, y, origin, direction))
        return;
    NiPoint3 target = graphic->GetPosition();
    float height = 0.0f;
    // The end is put on the terrain below the object; where no height is available the object's
    // own height is kept.
    if (WORLD().GetHeightAt(target.x, target.y, height))
        target.z = height;
    // The line starts 100 units along the ray, not at its origin. NiLines takes over both arrays,
    // so they must come from new[] and are not deleted here.
    auto* points = new NiPoint3[2]{origin + direction * 100.0f, target};
    const NiColorA colour(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f);
    auto* colours = new NiColorA[2]{colour, colour};
    NiPointer<NiLines> line = new NiLines(2, points, colours, nullptr, 0, 0, nullptr);
    NiPointer<NiVertexColorProperty> vertexColours = new NiVertexColorProperty;
    // Taking the emissive colour from the vertices, with lighting set to emissive alone, shows the
    // given colour whatever the scene's lights are.
    vertexColours->SetSourceMode(NiVertexColorProperty::SOURCE_EMISSIVE);
    vertexColours->SetLightingMode(NiVertexColorProperty::LIGHTING_E);
    line->AddProperty(vertexColours);
    NiPointer<NiZBufferProperty> depth = new NiZBufferProperty;
    // With the depth test off the line shows through terrain and objects in front of it.
    depth->SetZBufferTest(false);
    depth->SetZBufferWrite(true);
    line->AddProperty(depth);
    NiPointer<NiNode> node = new NiNode;
    node->AttachChild(line);
    // Properties and world data must be brought up to date before the cull, since the new node has
    // neither yet.
    node->UpdateProperties();
    node->Update(0.0f);
    node->Cull(*camera);
}

// Returns null for an empty or reversed rectangle. The test is written as a negated "less than",
// so that a NaN edge is refused as well.
NiPointer<NiScreenGeometry> GraphicSystemImpl::CreateScreenRectangle(float left, float right,
                                                                     float top, float bottom) const
{
    if (!(left < right) || !(top < bottom))
        return nullptr;
    NiScreenGeometryData* data = new NiScreenGeometryData(true);
    // Screen y grows downwards, so top is the smaller value. The corners run bottom left, bottom
    // right, top right, top left, and the texture pairs below must keep that order: v is 1 at the
    // bottom and 0 at the top.
    NiPoint2* corners = new NiPoint2[4]{NiPoint2(left, bottom), NiPoint2(right, bottom),
                                        NiPoint2(right, top), NiPoint2(left, top)};
    NiPoint2* textures = new NiPoint2[4]{NiPoint2(0.0f, 1.0f), NiPoint2(1.0f, 1.0f),
                                         NiPoint2(1.0f, 0.0f), NiPoint2(0.0f, 0.0f)};
    data->InsertPolygonElement(4, corners, nullptr, textures, 1);
    data->RebuildArrays();
    NiPointer<NiScreenGeometry> geometry = new NiScreenGeometry(data);
    // The property starts without a texture, so one has to be set on it before the rectangle can
    // show an image.
    geometry->AddProperty(new NiTexturingProperty);
    NiAlphaProperty* alpha = new NiAlphaProperty;
    alpha->SetAlphaBlending(true);
    alpha->SetSrcBlendMode(NiAlphaProperty::ALPHA_SRCALPHA);
    alpha->SetDestBlendMode(NiAlphaProperty::ALPHA_INVSRCALPHA);
    geometry->AddProperty(alpha);
    geometry->UpdateProperties();
    return geometry;
}

// Bit n of kinds stands for kind n, and the first one set in the order 2, 4, 3, 1 wins. For 18,
// bits 1 and 4, the result is 4. Kinds 2 and 4 give red, 3 gives cyan and 1 gives magenta. With
// none of these bits it returns 0 and leaves colour alone.
int32_t GraphicSystemImpl::CellObjectKind(uint32_t kinds, float colour[3])
{
    for (int32_t kind : {2, 4, 3, 1})
    {
        if (!(kinds & (1u << kind)))
            continue;
        colour[0] = kind == 3 ? 0.0f : 1.0f;
        colour[1] = kind == 3 ? 1.0f : 0.0f;
        colour[2] = kind == 1 || kind == 3 ? 1.0f : 0.0f;
        return kind;
    }
    return 0;
}

// Rebuilds the whole display on each call, one arrow at most per cell. Clearing the layer first
// removes the marks of the previous call, which also makes it fit for repeated calls from
// UpdateDebugGraphics.
void GraphicSystemImpl::ShowCellObjects(bool on)
{
    TERRAFORMSYSTEM().ClearLayer(1);
    if (!on)
    {
        m_DebugRoot = nullptr;
        GROUNDVIEWER().SetHighlightMode(GroundViewerImpl::kNoHighlight);
        return;
    }
    GROUNDVIEWER().SetHighlightMode(1);
    NiNodePtr node = new NiNode;
    node->AddProperty(new NiVertexColorProperty);
    TerraformSystemImpl& terraform = TERRAFORMSYSTEM();
    CollisionSystemImpl& collision = COLLISIONSYSTEM();
    const World& world = WORLD();
    const int32_t cells = collision.GetPointCount();
    for (int32_t cell = 0; cell < cells; ++cell)
    {
        // The first kind present in the order 2, 4, 3, 1 decides.
        uint32_t kinds = 0;
        std::shared_ptr<GameObject> first;
        // This order must match the one in CellObjectKind. The search stops at the first hit, so
        // kinds carries a single bit, such as 16 for kind 4, and the colour belongs to the same
        // object that gives the heading.
        for (int32_t kind : {2, 4, 3, 1})
        {
            if (std::shared_ptr<GameObject> object = collision.GetCellObjects(cell, kind))
            {
                kinds = 1u << kind;
                first = std::move(object);
                break;
            }
        }
        float colour[3] = {};
        if (!first || CellObjectKind(kinds, colour) == 0)
            continue;
        bool found = false;
        // Only the z part of the rotation is used, the turn about the vertical axis.
        const float heading = first->FindVec3Variable(ROTATION, found).z;
        AddDebugArrow(node, world.GetGridPointPosition(cell), heading,
                      NiColor(colour[0], colour[1], colour[2]));
        terraform.SetLayerCell(1, cell, false);
    }
    node->UpdateProperties();
    node->Update(0.0f);
    // Assigning the new root lets go of the previous one, so the arrows of the last call go with
    // it.
    m_DebugRoot = static_cast<NiNode*>(node);
    // Sent once after the loop, so that all the changed cells are announced together and not one
    // by one.
    terraform.NotifyChanges(true, false);
}
