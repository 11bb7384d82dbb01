#pragma once
// Shafts of light in deep water: short-lived, slowly drifting, growing camera-facing quads of
// the sprite "lightray" standing on random deep water cells, fading in and out over their life
// and out with the distance from the camera. The graphic system initialises and clears the
// system and, while the camera is under water, calls Render each frame with the billboard
// system that draws the quads.
//
// The rays draw their random numbers from a generator of their own, started from the same seed
// whenever the volumes are cleared (a new scene, a new level): the drawing's share of random
// numbers follows the frames and must neither shift the game's own sequence nor depend on it,
// so that a replay shows the same rays in every run.
#include "engine/main/NiPoint3.h"
#include "game/shell/Singleton.h"
#include "platform/win32/Random.h"

#include <cstdint>
#include <list>

class CBillboardSystem;
class NiCamera;

class DeepSeaVolumesImpl
{
public:
    struct Volume
    {
        NiPoint3 position;
        NiPoint3 origin; // where it was spawned; it drifts from there with its age
        float birthTime = 0.0f;
        float lifetime = 0.0f;
        float width = 0.0f;
        float height = 0.0f;
        float spawnTime = 0.0f;
        float baseWidth = 0.0f;
        float growFactor = 1.0f;
        NiPoint3 velocity;
    };

    DeepSeaVolumesImpl() = default;
    virtual ~DeepSeaVolumesImpl() = default;

    // Removes every volume and reads the settings.
    bool Initialize();
    // Removes every volume and restarts the rays' generator; the sprite is looked up again at
    // the next render (the billboard system may have been made anew).
    void Clear()
    {
        m_Volumes.clear();
        m_Sprite = 0;
        m_Random.Seed(kRandomSeed);
    }
    // Disabling removes every volume.
    void SetEnabled(bool on);
    bool IsEnabled() const { return m_Enabled; }
    // Reads the item "deepseavolumes" of ".", writing missing keys back with their defaults;
    // false (the rest unread) at the first key that can be neither read nor written.
    bool LoadSettings();
    // Moves, grows, ages, draws and spawns the volumes (only while enabled).
    void Render(NiCamera* camera, float time, CBillboardSystem* billboards);

    const std::list<Volume>& GetVolumes() const { return m_Volumes; }
    std::list<Volume>& Volumes() { return m_Volumes; }
    float GetHideDistance() const { return m_HideDistance; }
    float GetAlphaFactor() const { return m_AlphaFactor; }
    int32_t GetMaxVolumes() const { return m_MaxVolumes; }

    // The distance weight: 1 up to 80 % of the hide distance, then falling to 0 at it.
    static float DistanceWeight(float distance, float hideDistance);
    // The fade over a volume's life (0 at birth and death, 1 at the fade factor).
    static float AgeFade(float age, float fadeFactor);

    static constexpr uint32_t kRandomSeed = 1;

private:
    void Spawn(float time);
    // a + r (b - a) / 32767 for the rays' next random number r.
    float Uniform(float a, float b);

    std::list<Volume> m_Volumes;
    bool m_Enabled = false;
    int32_t m_MaxVolumes = 10;
    float m_MinLifetime = 10.0f;
    float m_MaxLifetime = 10.0f;
    float m_MinSpawnDepth = 1.0f;
    float m_MaxVelocity = 0.0f;
    float m_MaxGrowFactor = 1.0f;
    float m_MinWidth = 20.0f;
    float m_MaxWidth = 100.0f;
    float m_FadeFactor = 0.3f;
    float m_Variation = 50.0f;
    float m_AlphaFactor = 0.1f;
    float m_HideDistance = 5000.0f;
    uint16_t m_Sprite = 0;
    bool m_FirstRender = true;
    float m_LastTime = 0.0f;
    platform::CrtRandom m_Random{kRandomSeed};
};

TAMBER_DECLARE_SYSTEM(DEEP_SEA_VOLUMES, DeepSeaVolumesImpl)
