// The graphic system's start-up, shut-down, device-reset handling, sampler filters and render
// switches.
#include "game/graphics/GraphicSystemImpl.h"

#include "game/data/LogFiles.h"
#include "game/graphics/CDXUtils.h"
#include "game/graphics/GraphicObject.h"
#include "game/graphics/GraphicObjectTable.h"
#include "game/graphics/GraphicSettings.h"
#include "game/graphics/GraphicSiblings.h"
#include "game/shell/EventSystemImpl.h"
#include "game/shell/FormattedLog.h"
#include "game/shell/Stopwatch.h"

#include "engine/animation/NiBoneLODController.h"
#include "engine/dx9/NiD3DShaderFactory.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/main/FrameRateMeter.h"
#include "engine/main/NiAlphaAccumulator.h"
#include "engine/main/NiLODNode.h"
#include "engine/main/NiWireframeProperty.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr char16_t kSource[] = u"Source\\GraphicSystem";

// The device's capabilities for the sampler filters; one per process like the device.
CDXUtils g_DeviceUtils;

// Returns false so that Initialize can log and leave in one statement. The line comes from the
// caller because __LINE__ in here would name this helper for every failure.
bool Fail(uint32_t line, std::u16string_view text)
{
    LogFiles& log = LOGFILES();
    log.m_File = kSource;
    log.m_Line = line;
    log.LogError(false, text);
    return false;
}

void Profile(uint32_t line, std::u16string_view text, float value)
{
    LogFiles& log = LOGFILES();
    log.m_File = kSource;
    log.m_Line = line;
    shell::WriteProfileFormatted(false, text, value);
}

// Sends the four bytes of the integer as they are, without converting to float, unlike the float
// constants set per frame.
void SetIntegerConstant(const char* name, uint32_t value)
{
    NiD3DShaderFactory::UpdateGlobalShaderConstant(name, sizeof value, &value);
}
} // namespace

// Creates the default siblings on first use, so calls work before Initialize and a set handed over
// through SetSiblings beforehand is kept.
GraphicSiblings& GraphicSystemImpl::Siblings()
{
    if (!m_Siblings)
        m_Siblings = std::make_unique<GraphicSiblings>();
    return *m_Siblings;
}

// The previous siblings are destroyed here, so a reference obtained earlier from Siblings() must
// not be used afterwards. Passing null makes the next Siblings() call create a default set.
void GraphicSystemImpl::SetSiblings(std::unique_ptr<GraphicSiblings> siblings)
{
    m_Siblings = std::move(siblings);
}

// Brings the parts up in a fixed order and leaves at the first required one that fails.
// m_Initialized is set only at the end, so after a failure a later call runs through the steps
// from the top again.
bool GraphicSystemImpl::Initialize()
{
    Stopwatch watch(true);
    watch.Restart();
    if (m_Initialized)
        return Fail(__LINE__, u"GRAPHICSYSTEM: Already initialized!");

    NiRenderer* renderer = NiRenderer::GetRenderer();
    if (!renderer)
        return Fail(__LINE__, u"GRAPHICSYSTEM: GetRenderer() failed!");
    // Only the DX9 renderer has the device; another kind of renderer gives null and ends in the
    // same failure as a missing device.
    auto* dx9 = dynamic_cast<NiDX9Renderer*>(renderer);
    m_Device = dx9 ? dx9->GetD3DDevice() : nullptr;
    if (!m_Device)
        return Fail(__LINE__, u"GRAPHICSYSTEM: GetD3DDevice9() failed!");
    // Has to come before SetSamplerFilters below, which clamps its values through g_DeviceUtils.
    if (!g_DeviceUtils.Initialize(renderer))
        return Fail(__LINE__, u"GRAPHICSYSTEM: CDXUtils::Initialize failed!");

    m_AlphaAccumulator = new NiAlphaAccumulator;
    if (!InitializePicker())
        return Fail(__LINE__, u"GRAPHICSYSTEM: InitializePicker() failed!");

    m_FrameRate = std::make_unique<FrameRateMeter>();
    m_FrameRate->Init(true, 0);
    m_Wireframe = new NiWireframeProperty;
    m_Wireframe->SetWireframe(false);

    GraphicSiblings& siblings = Siblings();
    if (!siblings.Run(GraphicSiblings::LIGHTS_INITIALIZE))
        return Fail(__LINE__, u"GRAPHICSYSTEM: LIGHTSYSTEM().Initialize() failed!");
    if (!siblings.Run(GraphicSiblings::FOCUS_INITIALIZE))
        return Fail(__LINE__, u"GRAPHICSYSTEM: FOCUSSYSTEM().Initialize() failed!");
    // Runs while m_Billboards is still false on a first start, so the ground parts are rebuilt
    // here without clearing billboards that do not exist yet.
    NotifyNewGround();
    if (!siblings.Run(GraphicSiblings::SHADERS_INITIALIZE))
        return Fail(__LINE__, u"GRAPHICSYSTEM: SHADERSYSTEM.Initialize() failed!");

    // The settings are held by reference, and SetSamplerFilters further down writes clamped values
    // back into the same settings.
    const GraphicSettings& settings = GetGraphicSettings();
    m_ShadowDetail = static_cast<uint8_t>(settings.shadowDetail);
    siblings.SetPlantWindStrength(0.5f);
    if (!siblings.InitializePlants(settings.speedTreeWindUsage,
                                   settings.IsEnabled(GraphicSettings::TREES_AFTER_WATER),
                                   settings.IsEnabled(GraphicSettings::GRASS),
                                   settings.IsEnabled(GraphicSettings::GRASS_ANIMATION)))
        return Fail(__LINE__, u"GRAPHICSYSTEM: PLANTSYSTEM().Initialize() failed!");
    siblings.UpdatePlants(0.0f);

    if (!siblings.Run(GraphicSiblings::LENSFLARE_INITIALIZE))
        return Fail(__LINE__, u"GRAPHICSYSTEM: LENSFLARE.Initialize() failed!");
    if (!siblings.Run(GraphicSiblings::EXTERIOR_INITIALIZE))
        return Fail(__LINE__, u"GRAPHICSYSTEM: EXTERIORAREA().Initialize() failed!");
    if (!siblings.Run(GraphicSiblings::BUBBLES_INITIALIZE))
        return Fail(__LINE__, u"GRAPHICSYSTEM: DEEP_SEA_BUBBLES().Initialize() failed!");
    if (!siblings.Run(GraphicSiblings::VOLUMES_INITIALIZE))
        return Fail(__LINE__, u"GRAPHICSYSTEM: DEEP_SEA_VOLUMES().Initialize() failed!");

    // Bloom is optional: a pass that does not come up is left out without a word.
    m_PostProcess = settings.IsEnabled(GraphicSettings::BLOOMING) &&
                    siblings.Run(GraphicSiblings::POSTPROCESS_CREATE);

    // Only two kinds are chosen here: 2 stays 2 and every other setting becomes 1. The kind has an
    // effect only when the anisotropy is below 2.
    SetSamplerFilters(settings.textureFilter == 2 ? 2 : 1, settings.anisotropy);

    if (settings.IsEnabled(GraphicSettings::BILLBOARD_TEXTURES))
    {
        Stopwatch billboards(true);
        billboards.Restart();
        // A failure does not stop the start-up; it leaves m_Billboards false, and the ground
        // change and the shut-down then skip the billboards.
        m_Billboards = siblings.Run(GraphicSiblings::BILLBOARDS_INITIALIZE);
        Profile(__LINE__, u"graphicsystem:InitializeBillboards in # ms",
                billboards.Lap() * 1000.0f);
    }

    // Both handlers capture this, so they must be unregistered before the object goes. Terminate
    // does that by the same name strings, which have to be changed together.
    EventSystemImpl& events = EVENTSYSTEM();
    events.RegisterHandler(
        "GraphicSystemImpl::UpdateDebugGraphics",
        [this](EventData event) { return UpdateDebugGraphics(event); }, evtTimer, 0, 0, 25, 1);
    events.RegisterHandler(
        "GraphicSystemImpl::Update", [this](EventData event) { return Update(event); }, evtTimer, 0,
        0, 1, 0);

    siblings.Run(GraphicSiblings::SCREENSHOT_CREATE);

    m_Initialized = true;
    Profile(__LINE__, u"graphicsystem init in # ms", watch.Lap() * 1000.0f);
    return true;
}

// Remembers in m_Picker whether the picker was created; OnDeviceReset and Terminate test that flag
// before they touch it.
bool GraphicSystemImpl::InitializePicker()
{
    if (!m_PickingSwitch)
        return m_Picker;
    if (!NiRenderer::GetRenderer())
        return false;
    m_Picker = Siblings().Run(GraphicSiblings::PICKER_CREATE);
    return m_Picker;
}

// Takes down what Initialize built. Without a completed Initialize, or on a second call, it
// returns false and changes nothing.
bool GraphicSystemImpl::Terminate()
{
    if (!m_Initialized)
        return false;
    GraphicSiblings& siblings = Siblings();

    // Every object leaves the billboards and loses its graphic, in table order.
    RemoveAllObjects();
    // Comes after the objects are gone, and the billboards go later still, because the objects
    // have to leave them first.
    siblings.Run(GraphicSiblings::RENDER_BATCHES_CLEAR);
    siblings.Run(GraphicSiblings::LIGHTS_TERMINATE);
    siblings.Run(GraphicSiblings::SCREENSHOT_DELETE);

    if (m_Billboards)
        siblings.Run(GraphicSiblings::BILLBOARDS_DELETE);
    m_Billboards = false;
    m_FrameRate.reset();
    m_FrameRateShown = false;
    if (m_Picker)
        siblings.Run(GraphicSiblings::PICKER_RELEASE);
    m_Picker = false;
    m_DebugRoot = nullptr;
    if (m_PostProcess)
        siblings.Run(GraphicSiblings::POSTPROCESS_DELETE);
    m_PostProcess = false;

    // Run in the listed order with the results ignored, so a part that reports failure does not
    // keep the later ones from being shut down.
    for (GraphicSiblings::Call call :
         {GraphicSiblings::GROUNDSURFACE_TERMINATE, GraphicSiblings::CAUSTICS_TERMINATE,
          GraphicSiblings::GROUNDVIEWER_TERMINATE, GraphicSiblings::WATER_TERMINATE,
          GraphicSiblings::PLANTS_TERMINATE, GraphicSiblings::BUBBLES_TERMINATE,
          GraphicSiblings::VOLUMES_TERMINATE, GraphicSiblings::FOCUS_TERMINATE,
          GraphicSiblings::SHADERS_TERMINATE, GraphicSiblings::LENSFLARE_TERMINATE,
          GraphicSiblings::EXTERIOR_TERMINATE})
        siblings.Run(call);

    m_Reflection.Release();
    m_Wireframe = nullptr;
    m_AlphaAccumulator = nullptr;
    // With the device pointer cleared, SetSamplerFilters returns at once after shut-down.
    m_Device = nullptr;
    EventSystemImpl& events = EVENTSYSTEM();
    events.UnregisterHandler("GraphicSystemImpl::UpdateDebugGraphics", evtTimer);
    events.UnregisterHandler("GraphicSystemImpl::Update", evtTimer);
    m_Initialized = false;
    return true;
}

// Brings everything that depends on the ground over to a new one; Initialize uses it for the first
// ground too. The ground surface is attached only when the ground viewer was rebuilt, and the
// stored mouse point is reset because it belongs to the old ground.
void GraphicSystemImpl::NotifyNewGround()
{
    ++m_NewGroundCount;
    GraphicSiblings& siblings = Siblings();
    siblings.Run(GraphicSiblings::BUBBLES_RESET);
    siblings.Run(GraphicSiblings::VOLUMES_RESET);
    if (siblings.Run(GraphicSiblings::GROUNDVIEWER_REBUILD))
        siblings.Run(GraphicSiblings::GROUNDSURFACE_ATTACH);
    siblings.Run(GraphicSiblings::WATER_REBUILD);
    siblings.Run(GraphicSiblings::FOCUS_ATTACH_GROUND);
    if (m_Billboards)
        siblings.Run(GraphicSiblings::BILLBOARDS_CLEAR);
    siblings.Run(GraphicSiblings::WEATHER_FIRST_STATE_OFF);
    m_MouseGroundPoint = GroundPoint{};
}

// Chooses the filters, clamps them to the device and publishes them to the shaders. An anisotropy
// of 2 or more overrides the kind; otherwise kind 5 gives 2 for minification and magnification and
// 1 for mip, and a kind of 6 or more leaves them all at 0.
void GraphicSystemImpl::SetSamplerFilters(uint32_t kind, uint32_t maxAnisotropy)
{
    if (!m_Device)
        return;
    uint32_t minMag = 0;
    uint32_t mip = 0;
    if (maxAnisotropy >= 2)
    {
        minMag = CDXUtils::FILTER_ANISOTROPIC;
        mip = CDXUtils::FILTER_LINEAR;
    }
    else
    {
        // minification and magnification, mip, by filter kind
        static constexpr uint32_t kFilters[6][2] = {{1, 0}, {2, 0}, {2, 2}, {1, 1}, {1, 2}, {2, 1}};
        if (kind < 6)
        {
            minMag = kFilters[kind][0];
            mip = kFilters[kind][1];
        }
        // Values of 0 and 1 both mean no anisotropy and are passed on as 1.
        maxAnisotropy = 1;
    }

    GraphicSettings& settings = GetGraphicSettings();
    // The settings end up holding what the clamps returned, not what was asked for, and the four
    // constants repeat those stored values so that shaders and settings agree.
    settings.minFilter = g_DeviceUtils.ClampMinFilter(minMag);
    settings.magFilter = g_DeviceUtils.ClampMagFilter(minMag);
    settings.mipFilter = g_DeviceUtils.ClampMipFilter(mip);
    settings.anisotropy = g_DeviceUtils.ClampAnisotropy(maxAnisotropy);
    SetIntegerConstant("MIN_FILTERTYPE", settings.minFilter);
    SetIntegerConstant("MAG_FILTERTYPE", settings.magFilter);
    SetIntegerConstant("MIP_FILTERTYPE", settings.mipFilter);
    SetIntegerConstant("MAX_ANISOTROPY", settings.anisotropy);
}

// Called twice around a reset. With before set, the parts let go of their device resources, which
// Direct3D 9 demands for default-pool resources before a reset can succeed; the second call
// restores them with the current renderer.
bool GraphicSystemImpl::OnDeviceReset(bool before)
{
    GraphicSiblings& siblings = Siblings();
    if (before)
    {
        siblings.Run(GraphicSiblings::SCREENSHOT_DEVICE_LOST);
        g_DeviceUtils.OnDeviceReset(true, nullptr);
        if (m_PostProcess)
            siblings.Run(GraphicSiblings::POSTPROCESS_DEVICE_LOST);
        return true;
    }
    // The optional parts are told only when their flags say that they were created.
    if (m_Picker)
        siblings.Run(GraphicSiblings::PICKER_DEVICE_RESET);
    siblings.Run(GraphicSiblings::SCREENSHOT_DEVICE_RESET);
    g_DeviceUtils.OnDeviceReset(false, NiRenderer::GetRenderer());
    if (m_PostProcess)
        siblings.Run(GraphicSiblings::POSTPROCESS_DEVICE_RESET);
    return true;
}

NiAlphaAccumulator* GraphicSystemImpl::GetAlphaAccumulator() const
{
    return m_AlphaAccumulator;
}

NiWireframeProperty* GraphicSystemImpl::GetWireframeProperty() const
{
    return m_Wireframe;
}

NiAVObject* GraphicSystemImpl::GetDebugRoot() const
{
    return m_DebugRoot;
}

// ---- switches ---------------------------------------------------------------------------------

bool GraphicSystemImpl::ToggleUpdate()
{
    m_UpdateSwitch = !m_UpdateSwitch;
    // A constant, not the new state of the switch; the other toggles do the same.
    return false;
}

bool GraphicSystemImpl::ToggleGround()
{
    m_GroundSwitch = !m_GroundSwitch;
    return false;
}

bool GraphicSystemImpl::ToggleWater()
{
    m_WaterSwitch = !m_WaterSwitch;
    return false;
}

bool GraphicSystemImpl::ToggleSkydome()
{
    m_SkydomeSwitch = !m_SkydomeSwitch;
    return false;
}

// The flag alone is not enough, because each graphic keeps its own copy: the new state is pushed
// into every existing one and its shadows are invalidated.
bool GraphicSystemImpl::ToggleShadows()
{
    m_ShadowsSwitch = !m_ShadowsSwitch;
    const bool on = m_ShadowsSwitch;
    m_Objects->ForEach(
        [on](uint32_t, GraphicObject* graphic)
        {
            if (!graphic)
                return;
            graphic->m_ShadowsEnabled = on;
            graphic->InvalidateShadows();
        });
    return false;
}

// Toggles only on a real change, so asking for the present state does not invalidate any shadows.
void GraphicSystemImpl::SetShadows(bool on)
{
    if (on != m_ShadowsSwitch)
        ToggleShadows();
}

// Also false before Initialize and after Terminate, when there is no property to ask.
bool GraphicSystemImpl::IsWireframe() const
{
    return m_Wireframe && m_Wireframe->GetWireframe();
}

// The two levels step separately because each may reach its floor at a different time. Going up
// has no limit here.
void GraphicSystemImpl::ChangeGlobalLOD(bool up)
{
    int32_t lod = NiLODNode::GetGlobalLOD();
    int32_t bones = NiBoneLODController::GetGlobalLOD();
    if (up)
    {
        ++lod;
        ++bones;
    }
    else
    {
        // -1 is the lowest: no global override.
        if (lod >= 0)
            --lod;
        if (bones >= 0)
            --bones;
    }
    NiLODNode::SetGlobalLOD(lod);
    NiBoneLODController::SetGlobalLOD(bones);
}

// One step is 0.1 and the result stays within 0 and 10. From 1.0 upward: 10 tenths plus 1 is 11,
// stored as 1.1; a step down from 0 stays at 0.
void GraphicSystemImpl::ChangeGlobalScale(bool up)
{
    // In tenths, so that repeated steps land on the grid.
    const float tenths = std::round(m_GlobalScale * 10.0f) + (up ? 1.0f : -1.0f);
    m_GlobalScale = std::clamp(tenths, 0.0f, 100.0f) / 10.0f;
}

// Indices 0 to 2 exist. Others are ignored here and read as 0 in the getter.
void GraphicSystemImpl::SetWaterEffectValue(uint32_t index, float value)
{
    if (index < 3)
        m_WaterEffectValues[index] = value;
}

float GraphicSystemImpl::GetWaterEffectValue(uint32_t index) const
{
    return index < 3 ? m_WaterEffectValues[index] : 0.0f;
}
