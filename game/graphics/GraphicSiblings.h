#pragma once
// The sibling systems that the graphic system brings up, notifies and tears down: lights,
// focus arrows, shaders, plants, lens flare, sky, deep-sea effects, billboards, the colour
// picker, the screenshot writer and the post-processing pass. The graphic system reaches them
// only through this class, so that a test can stand a recorder in their place.
#include <cstdint>
#include <string>

class NiCamera;
class NiPoint3;

class GraphicSiblings
{
public:
    // The calls without arguments, in no particular order.
    enum Call : uint32_t
    {
        LIGHTS_INITIALIZE,
        LIGHTS_TERMINATE,
        LIGHTS_REASSIGN, // detach every root, initialise the lights again, re-attach
        FOCUS_INITIALIZE,
        FOCUS_ATTACH_GROUND,
        FOCUS_TERMINATE,
        SHADERS_INITIALIZE,
        SHADERS_TERMINATE,
        PLANTS_TERMINATE,
        LENSFLARE_INITIALIZE,
        LENSFLARE_TERMINATE,
        EXTERIOR_INITIALIZE,
        EXTERIOR_TERMINATE,
        BUBBLES_INITIALIZE,
        BUBBLES_RESET,
        BUBBLES_TERMINATE,
        VOLUMES_INITIALIZE,
        VOLUMES_RESET,
        VOLUMES_TERMINATE,
        GROUNDVIEWER_REBUILD, // re-read the settings and rebuild the terrain for the new ground
        GROUNDVIEWER_TERMINATE,
        GROUNDSURFACE_ATTACH, // the ground viewer's root becomes the ground surface
        GROUNDSURFACE_TERMINATE,
        CAUSTICS_TERMINATE,
        WATER_REBUILD,
        WATER_TERMINATE,
        WEATHER_FIRST_STATE_OFF,
        BILLBOARDS_INITIALIZE,
        BILLBOARDS_CLEAR,
        BILLBOARDS_DELETE, // the sprite repository and the billboard system
        RENDER_BATCHES_CLEAR,
        PICKER_CREATE,
        PICKER_RELEASE,
        PICKER_DEVICE_RESET, // re-read the render target after a reset
        POSTPROCESS_CREATE,  // create and initialise; false leaves no pass
        POSTPROCESS_DELETE,
        POSTPROCESS_DEVICE_LOST,
        POSTPROCESS_DEVICE_RESET,
        SCREENSHOT_CREATE,
        SCREENSHOT_DELETE,
        SCREENSHOT_DEVICE_LOST,
        SCREENSHOT_DEVICE_RESET,
        EXTERIOR_NEEDS_CLEAR, // whether the surroundings leave parts of the screen uncovered
        CALL_COUNT
    };

    virtual ~GraphicSiblings() = default;

    // The call's name as the recorders write it ("LIGHTS_INITIALIZE" ...).
    static const char* NameOf(Call call);

    // Runs the call; its result where it has one, else true.
    virtual bool Run(Call call);
    virtual void SetPlantWindStrength(float strength);
    virtual bool InitializePlants(const std::string& windUsage, bool treesAfterWater, bool grass,
                                  bool grassAnimation);
    virtual void UpdatePlants(float time);

    // Switches handed on to the siblings.
    enum Switch : uint32_t
    {
        WEATHER_FOG,      // the weather system's fog
        WIREFRAME,        // ground viewer, water viewer and exterior area
        GROUND_VIEW,      // the exterior area's three ground-view switches and the lens flare's
        UNDERWATER_FLAGS, // on: the water viewer's above-water flag and the weather flag are set
        SWITCH_COUNT
    };
    static const char* NameOf(Switch which);
    virtual void Set(Switch which, bool on);

    // The ground surface's hit of a world ray; false when the ray misses the ground.
    virtual bool IntersectGround(const NiPoint3& origin, const NiPoint3& direction,
                                 NiPoint3& point);
    // The ground viewer's update for the camera.
    virtual void UpdateGroundViewer(NiCamera* camera);
};
