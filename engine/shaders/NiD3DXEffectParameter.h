#pragma once
// One parameter of an effect file as the engine sees it: a predefined engine value, a texture
// bound to an engine map or loaded from a file, a named global constant or a tunable attribute.
// Before each pass it gives the effect its value for the geometry being drawn.
#include "engine/main/NiSkinPartition.h"
#include "platform/d3dx9/D3DXShader.h"

#include <cstdint>
#include <string>

namespace platform
{
class ID3DXEffect;
}
class BoundingSphere;
class DynamicEffectSet;
class NiD3DXEffectAttributeTable;
class NiGeometry;
class NiGeometryBufferData;
class NiSkinInstance;
class NiTexturingProperty;
class RenderPropertyState;
class SpatialTransform;
struct NiD3DXEffectParameterDesc;

class NiD3DXEffectParameter
{
public:
    typedef NiSkinPartition::SkinPartitionRecord Partition;

    // Texture map codes: a standard map kind in bits 20-23, or a decal (bit 24) or shader map
    // (bit 25) whose number is in bits 0-15.
    static constexpr uint32_t MAP_BASE = 2u << 20;
    static constexpr uint32_t MAP_DARK = 3u << 20;
    static constexpr uint32_t MAP_DETAIL = 4u << 20;
    static constexpr uint32_t MAP_GLOSS = 5u << 20;
    static constexpr uint32_t MAP_GLOW = 6u << 20;
    static constexpr uint32_t MAP_BUMP = 7u << 20;
    static constexpr uint32_t MAP_DECAL = 1u << 24;
    static constexpr uint32_t MAP_SHADER = 1u << 25;

    NiD3DXEffectParameter();
    ~NiD3DXEffectParameter();
    NiD3DXEffectParameter(const NiD3DXEffectParameter&) = delete;
    NiD3DXEffectParameter& operator=(const NiD3DXEffectParameter&) = delete;

    // Takes the description: registers a global constant, adds an attribute to the table or
    // binds a texture; false for a texture with neither map, file nor function, or no kind.
    bool Initialize(const NiD3DXEffectParameterDesc& kDesc, NiD3DXEffectAttributeTable* pkTable);

    // Loads a file texture that is not loaded yet (on the current renderer's device).
    void LoadTexture();
    void ReleaseTexture();

    // Gives the effect the parameter's value for this draw; false when it could not be set.
    bool SetParameter(platform::ID3DXEffect* pkEffect, NiGeometry* pkGeometry,
                      NiSkinInstance* pkSkin, const Partition* pkPartition,
                      NiGeometryBufferData* pkData, const RenderPropertyState* pkState,
                      const DynamicEffectSet* pkEffects, const SpatialTransform& kWorld,
                      const BoundingSphere& kBound, uint32_t uiPass);
    bool EvaluatePredefined(platform::ID3DXEffect* pkEffect, NiGeometry* pkGeometry,
                            NiSkinInstance* pkSkin, const Partition* pkPartition,
                            const RenderPropertyState* pkState);
    // The texture of the property's map that the code names, prepared by the renderer; null
    // when there is none.
    static platform::IDirect3DBaseTexture9*
    ResolveTextureMap(const NiTexturingProperty* pkTexturing, uint32_t uiMapCode);
    // The map code of a map name ("base", ..., "decal", any other name a shader map).
    static uint32_t MapCode(const char* pcMapName, uint32_t uiIndex);

    // Frees the bone matrices the palettes of every effect share (at library shut-down).
    static void FreeBoneScratch();
    static uint32_t GetBoneScratchCapacity();

    const char* GetName() const { return m_kName.c_str(); }
    platform::D3DXHANDLE GetHandle() const { return m_hParameter; }
    void SetHandle(platform::D3DXHANDLE hParameter) { m_hParameter = hParameter; }
    bool IsGlobal() const { return m_bGlobal; }
    uint32_t GetPredefinedId() const { return m_uiPredefinedId; }
    uint32_t GetKind() const { return m_uiKind; }
    uint32_t GetTextureType() const { return m_uiTextureType; }
    uint32_t GetElementCount() const { return m_uiElementCount; }
    uint32_t GetPredefinedElementCount() const { return m_uiPredefinedElements; }
    uint32_t GetMapIndex() const { return m_uiMapIndex; }
    uint32_t GetMapCode() const { return m_uiMapCode; }
    const std::string& GetTextureSource() const { return m_kTextureSource; }
    const std::string& GetTextureTarget() const { return m_kTarget; }
    platform::IDirect3DBaseTexture9* GetLoadedTexture() const { return m_pkTexture; }
    bool IsUsed() const { return m_bUsed; }
    void SetUsed(bool bUsed) { m_bUsed = bUsed; }
    bool IsTimeMapping() const { return m_uiPredefinedId >= 82 && m_uiPredefinedId <= 86; }
    bool IsBonePalette() const { return m_uiPredefinedId >= 33 && m_uiPredefinedId <= 36; }

private:
    bool SetGlobal(platform::ID3DXEffect* pkEffect);
    bool SetFromExtraData(platform::ID3DXEffect* pkEffect, NiGeometry* pkGeometry);
    bool SetBonePalette(platform::ID3DXEffect* pkEffect, NiSkinInstance* pkSkin,
                        const Partition* pkPartition);
    // Sets a 4 x 4 built from fewer floats (rows of 3 or 4, element [3][3] = 1).
    bool SetBuiltMatrix(platform::ID3DXEffect* pkEffect, const float* pfData, uint32_t uiFloats);
    bool IsColumnsClass(platform::ID3DXEffect* pkEffect) const;

    platform::D3DXHANDLE m_hParameter = nullptr;
    std::string m_kName;
    bool m_bGlobal = false;
    uint32_t m_uiPredefinedId = 0;
    uint32_t m_uiKind = 0;
    uint32_t m_uiTextureType = 0;
    uint32_t m_uiElementCount = 1;
    uint32_t m_uiPredefinedElements = 1;
    uint32_t m_uiMapIndex = 0;
    std::string m_kTextureSource; // file name or function name
    std::string m_kTarget;        // function textures only
    uint32_t m_uiMapCode = 0;
    platform::IDirect3DBaseTexture9* m_pkTexture = nullptr; // counted
    int32_t m_iWidth = -1, m_iHeight = -1, m_iDepth = -1;
    uint32_t m_uiColumns = 0;
    uint32_t m_uiRows = 0;
    bool m_bUsed = false;
};
