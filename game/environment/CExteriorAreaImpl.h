#pragma once
// The exterior area: what surrounds the playable square of terrain. A sky dome, a plane of two
// scrolling cloud layers, a panorama (a distant backdrop model) and the exterior ground, a
// textured skirt that continues the terrain from its edge out to a ring that fades to
// transparency. All four are placed about the world square 0 ... S in x and y (z up). The
// clouds drift in game time with the cloudiness; the sky darkens with it.
#include "engine/main/NiColor.h"
#include "engine/main/NiPointer.h"
#include "game/shell/Singleton.h"
#include "game/world/VariableTypes.h"

#include <array>
#include <string>

class NiAVObject;
class NiCamera;
class NiTriShape;
class NiTriStrips;
class NiWireframeProperty;
struct EventData;

class CExteriorAreaImpl
{
public:
    // The sky colour of a level without its own.
    static constexpr NiColorA kDefaultSkyColor{0.79f, 0.82f, 0.94f, 1.0f};

    CExteriorAreaImpl();
    virtual ~CExteriorAreaImpl();

    // Builds the enabled objects for the current world (clouds, ground, panorama, sky dome)
    // and registers "CExteriorAreaImpl::Update". True with nothing built when there is no
    // world; false at the first object that cannot be built (those built before stay).
    bool Initialize();
    void Terminate();
    bool IsInitialized() const { return m_Initialized; }

    // The per-frame cloud motion; always false.
    bool Update(const EventData& event);
    // One frame of cloud motion at the game speed (simulation steps per frame) with the camera.
    void MoveClouds(int32_t steps, const NiCamera* camera);
    // The light colour, then the objects each switch and flag allows, into the culler.
    void Render(NiCamera* culler, bool drawSkydome, bool drawGround, bool drawClouds,
                bool drawPanorama);
    void RenderGround(NiCamera* culler);

    // The cloudiness 0 ... 1; with the sky dome visible the sky colour becomes the dome colour
    // darkened towards half by it.
    void SetCloudiness(float cloudiness);
    float GetCloudiness() const { return m_Cloudiness; }
    // The snow blend of the exterior ground ("TexBlendFac").
    void SetTexBlendFactor(float factor) { m_TexBlendFactor = factor; }
    float GetTexBlendFactor() const { return m_TexBlendFactor; }

    // An empty name does nothing; an empty folder means "environment" (panorama) or "ground".
    // The new texture is applied to the existing object and the pair kept only on success;
    // without the object the pair stays.
    void SetPanoramaTexture(const std::string& name, const std::string& folder);
    void SetGroundTexture(const std::string& name, const std::string& folder);
    void GetPanoramaTexture(std::string& name, std::string& folder) const;
    void GetGroundTexture(std::string& name, std::string& folder) const;
    static void GetDefaultPanoramaTexture(std::string& name, std::string& folder);
    static void GetDefaultGroundTexture(std::string& name, std::string& folder);
    // The sky-dome colour; alpha is always stored as 1. The sky colour follows at the next
    // SetCloudiness.
    void SetSkydomeColor(float r, float g, float b);
    void SetSkydomeColor(float r, float g, float b, float a);
    const NiColorA& GetSkydomeColor() const { return m_SkydomeColor; }
    const NiColorA& GetCurrentSkyColor() const { return m_CurrentSkyColor; }
    const NiColorA& GetDefaultSkyColor() const { return m_DefaultSkyColor; }

    // The options: a disabled object is released at once, an enabled one built when
    // initialised.
    void SetGroundEnabled(bool on);
    void SetCloudsEnabled(bool on);
    void SetPanoramaEnabled(bool on);
    void SetSkydomeEnabled(bool on);
    bool IsGroundEnabled() const { return m_GroundEnabled; }
    bool AreCloudsEnabled() const { return m_CloudsEnabled; }
    bool IsPanoramaEnabled() const { return m_PanoramaEnabled; }
    bool IsSkydomeEnabled() const { return m_SkydomeEnabled; }
    void SetWireframe(bool on);
    // False only when the sky dome and the exterior ground are both enabled and visible.
    bool NeedsBackgroundClear() const;

    // The sky dome's world-bound radius; 0 without one.
    float GetSkydomeRadius() const;
    float GetPanoramaRadius() const { return m_PanoramaRadius; }
    float GetCloudOffset() const;
    NiAVObject* GetExteriorGround() const;
    NiAVObject* GetCloudPlane() const;
    NiAVObject* GetSkydome() const;
    NiAVObject* GetPanorama() const;
    NiWireframeProperty* GetWireframeProperty() const;

    // Builders and their releases (the releases do nothing when not initialised).
    bool CreateClouds();
    bool CreateGround();
    bool CreatePanorama();
    bool CreateSkydome();
    void ReleaseGround();
    void ReleaseClouds();
    void ReleasePanorama();
    void ReleaseSkydome();

    // Drawing switches; the visible flags are never changed by this class.
    bool m_GroundVisible = true;
    bool m_CloudsVisible = true;
    bool m_PanoramaVisible = true;
    bool m_SkydomeVisible = true;

private:
    bool CreateModel(NiPointer<NiAVObject>& object, const std::string& name,
                     const std::string& folder, int32_t line, bool panorama);
    void AttachWireframe(NiAVObject* object);
    float WorldSize() const;
    float GroundZ() const;

    NiPointer<NiWireframeProperty> m_Wireframe;
    NiPointer<NiAVObject> m_Ground;
    NiPointer<NiAVObject> m_Clouds;
    NiPointer<NiAVObject> m_Skydome;
    NiPointer<NiAVObject> m_Panorama;
    NiColorA m_DefaultSkyColor = kDefaultSkyColor;
    NiColorA m_SkydomeColor = kDefaultSkyColor;
    NiColorA m_CurrentSkyColor = kDefaultSkyColor;
    float m_SurfaceIterationsPerUnit = 1.0f;
    float m_Cloudiness = 0.1f;
    float m_CloudSizeFactor = 1.0f;
    float m_TexBlendFactor = 0.0f;
    float m_PanoramaRadius = 0.0f;
    float m_RingRadius = 0.0f;
    bool m_Initialized = false;
    bool m_GroundEnabled = true;
    bool m_CloudsEnabled = true;
    bool m_PanoramaEnabled = true;
    bool m_SkydomeEnabled = true;
    std::string m_GroundTexture = "gras";
    std::string m_GroundFolder = "ground";
    std::string m_PanoramaTexture = "panorama";
    std::string m_PanoramaFolder = "environment";
};

TAMBER_DECLARE_SYSTEM(EXTERIORAREA, CExteriorAreaImpl)
