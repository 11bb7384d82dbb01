#pragma once
// The lens flare: seven additive sprites in the GUI graphics layer's screen scene, on the line
// from where the scene's light is seen on the screen through the screen centre, all the
// brighter the nearer that point lies to the centre. The tick handler "CLensFlareImpl::Update"
// places them every tick while the flare is on. Main thread only.
#include "engine/main/NiPointer.h"
#include "game/shell/Singleton.h"

#include <array>
#include <cstdint>

class NiAlphaProperty;
class NiCamera;
class NiMaterialProperty;
class NiPoint3;
class NiScreenGeometry;
class NiTexturingProperty;
class NiVertexColorProperty;
struct EventData;

class CLensFlareImpl
{
public:
    static constexpr uint32_t SPRITE_COUNT = 7;
    // Position along the line (1 on the light, 0 on its mirror image), size and texture.
    struct SpriteSpec
    {
        float position;
        float size;
        uint32_t texture;
    };
    static const std::array<SpriteSpec, SPRITE_COUNT> SPRITES;
    // Pixels per unit of sprite scale: sprite 0 (size 1) is 0.2 * 2 * 320 = 128 pixels wide.
    static constexpr float PIXELS_PER_UNIT = 320.0f;

    CLensFlareImpl();
    virtual ~CLensFlareImpl();
    CLensFlareImpl(const CLensFlareImpl&) = delete;
    CLensFlareImpl& operator=(const CLensFlareImpl&) = delete;

    // Registers the tick handler and builds the sprites in the GUI graphics layer; a flare
    // texture that cannot be loaded is logged and its sprites go without. True.
    bool Initialize();
    // Unregisters the handler and takes the sprites out of the screen scene.
    void Terminate();
    // Switching on builds everything again; off removes the sprites and the handler.
    void SetEnabled(bool on);
    bool IsEnabled() const { return m_Enabled; }
    // The weather shows the sun's flare only under a nearly clear sky.
    void SetSunVisible(bool on) { m_SunVisible = on; }
    bool IsSunVisible() const { return m_SunVisible; }
    bool IsReady() const { return m_Ready; }

    // Tick handler: places the sprites for the master camera and the master light. False, so
    // that the tick goes on to further handlers.
    bool Update(const EventData& event);
    // The same for a given camera and light direction (the direction the light shines in).
    void UpdateFor(NiCamera* camera, const NiPoint3& lightDirection);
    // Places the sprites for the light seen at (u, v) of the screen (u to the right, v up, both
    // 0 to 1) on a width x height screen; hides them when the light is too far off centre.
    void PlaceSprites(float u, float v, uint32_t width, uint32_t height);
    void HideSprites();

    NiScreenGeometry* GetSprite(uint32_t index) const;
    NiMaterialProperty* GetMaterial() const { return m_Material; }

private:
    std::array<NiPointer<NiScreenGeometry>, SPRITE_COUNT> m_Sprites;
    NiPointer<NiMaterialProperty> m_Material;
    bool m_Enabled = false;
    bool m_Ready = false;
    bool m_Registered = false;
    bool m_SunVisible = true;
};

TAMBER_DECLARE_SYSTEM(LENSFLARE, CLensFlareImpl)
