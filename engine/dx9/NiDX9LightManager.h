#pragma once
// Turns the engine lights that reach a geometry into device lights: switches device lights on
// and off as the set of lights changes from one geometry to the next, keeps the ambient
// render state, and chooses the lighting and material-source states from the geometry's
// texturing and vertex-colour properties. One per renderer.
#include "engine/main/NiPointer.h"
#include "engine/main/NiRefObject.h"
#include "platform/d3d9/D3D9Types.h"

#include <cstdint>
#include <list>
#include <unordered_map>

class DynamicEffectSet;
class NiDynamicEffect;
class NiDX9RenderStateManager;
class NiLight;
class NiTexturingProperty;
class NiVertexColorProperty;
namespace platform
{
class IDirect3DDevice9;
}

class NiDX9LightManager : public NiRefObject
{
public:
    struct LightRecord
    {
        platform::D3DLIGHT9 m_kLight{};
        uint32_t m_uiRevision = 0;
        int32_t m_iIndex = 0;
        bool m_bStale = false;
        bool m_bEnabled = false;
        bool m_bFilled = false;
    };

    // The range of point and spot lights: sqrt(FLT_MAX) in single precision.
    static float GetMaxLightRange();

    NiDX9LightManager(NiDX9RenderStateManager* pkRenderState, platform::IDirect3DDevice9* pkDevice);
    ~NiDX9LightManager() override;

    void Reset();
    bool IsLightingOn() const;
    // Before each geometry.
    void SetState(const DynamicEffectSet* pkEffects, const NiTexturingProperty* pkTexturing,
                  const NiVertexColorProperty* pkVertexColor);
    void UpdateLights(const DynamicEffectSet* pkEffects);
    void RemoveLight(NiLight* pkLight);
    // For a dying effect (no virtual call is made): removes it when it is a light of the map.
    void RemoveEffect(const NiDynamicEffect* pkEffect);
    void ReleaseAllLights();
    // At the start of every frame.
    void DisableActiveLights();

    uint32_t GetUpdateCount() const { return m_uiUpdates; }
    uint32_t GetActiveLightCount() const { return static_cast<uint32_t>(m_kActive.size()); }
    const LightRecord* GetRecord(const NiLight* pkLight) const;

    // Fills the record from the light; false (nothing changed) when its revision is the same.
    static bool FillRecord(LightRecord& kRecord, const NiLight* pkLight);

private:
    void SetSources(uint32_t uiEmissive, uint32_t uiAmbientDiffuse);

    std::unordered_map<const NiDynamicEffect*, LightRecord*> m_kLights;
    std::list<NiLight*> m_kActive;          // newest first
    platform::IDirect3DDevice9* m_pkDevice; // counted
    NiDX9RenderStateManager* m_pkRenderState;
    const DynamicEffectSet* m_pkLastEffects = nullptr;
    bool m_bLastLit = false;
    uint32_t m_uiLastApplyMode = 0;
    bool m_bLit = false;
    uint32_t m_uiLastSourceMode = 0;
    uint32_t m_uiUpdates = 0;
};

typedef NiPointer<NiDX9LightManager> NiDX9LightManagerPtr;
