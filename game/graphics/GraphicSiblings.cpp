// The sibling systems as the running game has them. Several are not built yet: their calls
// succeed and do nothing, each marked below.
#include "game/graphics/GraphicSiblings.h"

#include "engine/main/NiNode.h"
#include "engine/main/NiRenderer.h"
#include "game/environment/GroundSurfaceImpl.h"
#include "game/environment/GroundViewerImpl.h"

#include "game/environment/CExteriorAreaImpl.h"
#include "game/environment/CSpeedTreeWrapper.h"
#include "game/environment/CWeatherSystemImpl.h"
#include "game/environment/CausticsFlipBookImpl.h"
#include "game/environment/DeepSeaBubblesImpl.h"
#include "game/environment/DeepSeaVolumesImpl.h"
#include "game/environment/EnvironmentWaterViewerSSImpl.h"
#include "game/environment/PlantSystemImpl.h"
#include "game/graphics/GraphicObject.h"
#include "game/focus/CFocusSystemImpl.h"
#include "game/graphics/CBillboardSystem.h"
#include "game/graphics/CLensFlareImpl.h"
#include "game/graphics/CShaderSystemImpl.h"
#include "game/graphics/GraphicSystemImpl.h"
#include "game/graphics/LightSystemImpl.h"

namespace
{
// NameOf indexes this table with the Call value, so the strings must stand in the order of the
// enum. A call inserted in the middle of the enum needs its string at the same place; otherwise
// the names after it shift by one.
constexpr const char* kCallNames[GraphicSiblings::CALL_COUNT] = {
    "LIGHTS_INITIALIZE",       "LIGHTS_TERMINATE",
    "LIGHTS_REASSIGN",         "FOCUS_INITIALIZE",
    "FOCUS_ATTACH_GROUND",     "FOCUS_TERMINATE",
    "SHADERS_INITIALIZE",      "SHADERS_TERMINATE",
    "PLANTS_TERMINATE",        "LENSFLARE_INITIALIZE",
    "LENSFLARE_TERMINATE",     "EXTERIOR_INITIALIZE",
    "EXTERIOR_TERMINATE",      "BUBBLES_INITIALIZE",
    "BUBBLES_RESET",           "BUBBLES_TERMINATE",
    "VOLUMES_INITIALIZE",      "VOLUMES_RESET",
    "VOLUMES_TERMINATE",       "GROUNDVIEWER_REBUILD",
    "GROUNDVIEWER_TERMINATE",  "GROUNDSURFACE_ATTACH",
    "GROUNDSURFACE_TERMINATE", "CAUSTICS_TERMINATE",
    "WATER_REBUILD",           "WATER_TERMINATE",
    "WEATHER_FIRST_STATE_OFF", "BILLBOARDS_INITIALIZE",
    "BILLBOARDS_CLEAR",        "BILLBOARDS_DELETE",
    "RENDER_BATCHES_CLEAR",    "PICKER_CREATE",
    "PICKER_RELEASE",          "PICKER_DEVICE_RESET",
    "POSTPROCESS_CREATE",      "POSTPROCESS_DELETE",
    "POSTPROCESS_DEVICE_LOST", "POSTPROCESS_DEVICE_RESET",
    "SCREENSHOT_CREATE",       "SCREENSHOT_DELETE",
    "SCREENSHOT_DEVICE_LOST",  "SCREENSHOT_DEVICE_RESET",
    "EXTERIOR_NEEDS_CLEAR"};

// Indexed by the Switch value, in the order of that enum, by the same rule as the call names.
constexpr const char* kSwitchNames[GraphicSiblings::SWITCH_COUNT] = {
    "WEATHER_FOG", "WIREFRAME", "GROUND_VIEW", "UNDERWATER_FLAGS"};
} // namespace

// CALL_COUNT and anything above it give an empty string instead of a read past the table's end.
const char* GraphicSiblings::NameOf(Call call)
{
    return call < CALL_COUNT ? kCallNames[call] : "";
}

const char* GraphicSiblings::NameOf(Switch which)
{
    return which < SWITCH_COUNT ? kSwitchNames[which] : "";
}

// Calls whose target returns nothing report true, so for them true says that the call was made,
// not that it achieved something. The initialise and create calls pass the sibling's own result
// on, and there false is a failure.
bool GraphicSiblings::Run(Call call)
{
    switch (call)
    {
    case LIGHTS_INITIALIZE:
        return LIGHTSYSTEM().Initialize();
    case LIGHTS_TERMINATE:
        LIGHTSYSTEM().Terminate();
        return true;
    case FOCUS_INITIALIZE:
        return FOCUSSYSTEM().Initialize();
    case FOCUS_TERMINATE:
        FOCUSSYSTEM().Terminate();
        return true;
    // The root is read from the ground viewer at the moment of the call, so the terrain has to be
    // built before the focus system is attached to it.
    case FOCUS_ATTACH_GROUND:
        FOCUSSYSTEM().AttachGround(GROUNDVIEWER().GetRoot());
        return true;
    case SHADERS_INITIALIZE:
        return SHADERSYSTEM().Initialize();
    case SHADERS_TERMINATE:
        SHADERSYSTEM().ReleaseShaders();
        return true;
    case PLANTS_TERMINATE:
        PLANTSYSTEM().ReleaseGrass();
        return true;
    case LENSFLARE_INITIALIZE:
        return LENSFLARE().Initialize();
    case LENSFLARE_TERMINATE:
        LENSFLARE().Terminate();
        return true;
    case EXTERIOR_INITIALIZE:
        return EXTERIORAREA().Initialize();
    case EXTERIOR_TERMINATE:
        EXTERIORAREA().Terminate();
        return true;
    // The result is an answer here, not a success: true means that the surroundings leave parts of
    // the screen open. CoversScreen relies on that reading.
    case EXTERIOR_NEEDS_CLEAR:
        return EXTERIORAREA().NeedsBackgroundClear();
    case BUBBLES_INITIALIZE:
        return DEEP_SEA_BUBBLES().Initialize();
    // Reset and terminate come to the same thing for the bubbles: both clear them.
    case BUBBLES_RESET:
    case BUBBLES_TERMINATE:
        DEEP_SEA_BUBBLES().Clear();
        return true;
    // Without a renderer the rebuild is skipped and still reported as done. GROUNDVIEWER_REBUILD
    // differs: it returns false in that case.
    case WATER_REBUILD:
        if (NiRenderer::GetRenderer())
            WATERVIEWER().Reinitialize();
        return true;
    case WATER_TERMINATE:
        WATERVIEWER().Terminate();
        return true;
    case CAUSTICS_TERMINATE:
        CAUSTICS_FLIP_BOOK().ReleaseFrames();
        return true;
    case WEATHER_FIRST_STATE_OFF:
        WEATHERSYSTEM().SetPrecipitation(false);
        return true;
    case RENDER_BATCHES_CLEAR:
        GRAPHICSYSTEM().ReleaseRenderLists();
        return true;
    case BILLBOARDS_INITIALIZE:
        return GRAPHICSYSTEM().InitializeBillboards();
    // The billboard system is missing while the billboard feature is off and after
    // TerminateBillboards, so there may be nothing to clear. That still counts as success.
    case BILLBOARDS_CLEAR:
        if (CBillboardSystem* billboards = GRAPHICSYSTEM().GetBillboardSystem())
            billboards->RemoveAllObjectBillboards();
        return true;
    case BILLBOARDS_DELETE:
        GRAPHICSYSTEM().TerminateBillboards();
        return true;
    // The renderer is tested first, so the ground viewer's Initialize does not run without one and
    // the caller gets false.
    case GROUNDVIEWER_REBUILD:
        return NiRenderer::GetRenderer() && GROUNDVIEWER().Initialize();
    case GROUNDVIEWER_TERMINATE:
        GROUNDVIEWER().Clear();
        return true;
    // Uses the ground viewer's current root, so this belongs after GROUNDVIEWER_REBUILD; the
    // result is that of SetGround.
    case GROUNDSURFACE_ATTACH:
        return GROUNDSURFACE().SetGround(GROUNDVIEWER().GetRoot());
    case GROUNDSURFACE_TERMINATE:
        GROUNDSURFACE().ReleasePicker();
        return true;
    case PICKER_CREATE:
        return GRAPHICSYSTEM().CreateColorPicker();
    case PICKER_RELEASE:
        GRAPHICSYSTEM().ReleaseColorPicker();
        return true;
    case PICKER_DEVICE_RESET:
        GRAPHICSYSTEM().OnCapturesDeviceReset(false);
        return true;
    case POSTPROCESS_CREATE:
        return GRAPHICSYSTEM().CreatePostProcess();
    case POSTPROCESS_DELETE:
        GRAPHICSYSTEM().DeletePostProcess();
        return true;
    // One method serves both halves of a device reset and the flag tells them apart: true when the
    // device is lost, false once it has been reset.
    case POSTPROCESS_DEVICE_LOST:
        GRAPHICSYSTEM().OnPostProcessDeviceReset(true);
        return true;
    case POSTPROCESS_DEVICE_RESET:
        GRAPHICSYSTEM().OnPostProcessDeviceReset(false);
        return true;
    case SCREENSHOT_CREATE:
        return GRAPHICSYSTEM().CreateScreenshotWriter();
    case SCREENSHOT_DELETE:
        GRAPHICSYSTEM().DeleteScreenshotWriter();
        return true;
    case VOLUMES_INITIALIZE:
        return DEEP_SEA_VOLUMES().Initialize();
    // As with the bubbles, reset and terminate both just clear the volumes.
    case VOLUMES_RESET:
    case VOLUMES_TERMINATE:
        DEEP_SEA_VOLUMES().Clear();
        return true;
    default:
        return true;
    }
}

void GraphicSiblings::SetPlantWindStrength(float strength)
{
    PLANTSYSTEM().SetWindStrength(strength);
}

// The wind usage decides whether the graphic objects hand the wind matrices to the tree
// shaders.
bool GraphicSiblings::InitializePlants(const std::string& windUsage, bool alphaBlend, bool grass,
                                       bool grassAnimation)
{
    // The second argument is named treesAfterWater in the header; it is handed to the plant system
    // unchanged.
    const bool ok = PLANTSYSTEM().Initialize(windUsage, alphaBlend, grass, grassAnimation);
    // g_TreeWindMode is read after Initialize, which is the call that receives the wind usage;
    // reading it earlier could take a mode from before this start. The flag is set even if
    // Initialize failed, and the failure is returned afterwards.
    GraphicObject::SetShaderDrivenTrees(g_TreeWindMode == TreeWindHardware);
    return ok;
}

void GraphicSiblings::UpdatePlants(float time)
{
    PLANTSYSTEM().Update(time);
}

void GraphicSiblings::Set(Switch which, bool on)
{
    switch (which)
    {
    case WEATHER_FOG:
        WEATHERSYSTEM().SetFogEnabled(on);
        break;
    case WIREFRAME:
        GROUNDVIEWER().m_Wireframe = on;
        WATERVIEWER().SetWireframe(on);
        EXTERIORAREA().SetWireframe(on);
        break;
    case GROUND_VIEW:
        // TODO: what the walking camera changes of the sky and the sun's flare is not settled
        // yet; the exterior area's drawing switches stay as they are.
        break;
    // On stands for a camera above the surface: a caller going under water passes false, which
    // also turns the weather particles off.
    case UNDERWATER_FLAGS:
        WATERVIEWER().SetAboveWater(on);
        WEATHERSYSTEM().SetParticlesEnabled(on);
        break;
    default:
        break;
    }
}

// The ground surface takes the point first and reports through the flag at the end, so the
// arguments change places here. The flag starts as false, and the point has a meaning for the
// caller only when the result is true.
bool GraphicSiblings::IntersectGround(const NiPoint3& origin, const NiPoint3& direction,
                                      NiPoint3& point)
{
    bool hit = false;
    GROUNDSURFACE().Intersect(point, origin, direction, hit);
    return hit;
}

// Tiles are updated only while the ground viewer reports built terrain, so a frame may call this
// before the first rebuild.
void GraphicSiblings::UpdateGroundViewer(NiCamera* camera)
{
    if (GROUNDVIEWER().IsBuilt())
        GROUNDVIEWER().UpdateTiles(camera);
}
