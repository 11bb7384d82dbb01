#pragma once
// One texture stage of a shader pass: the texture it binds (its own, or a map of the geometry's
// texturing property chosen at draw time), the coordinate set, the stage and sampler states and
// the texture matrix (the stage's own, a global shader constant's, or one generated from the
// camera). Stages come from a pool and carry a plain reference count; the last release resets
// a pooled stage and returns it.
#include "engine/dx9/NiD3DObjectPool.h"
#include "engine/dx9/NiD3DShaderFactory.h"
#include "engine/main/NiPointer.h"
#include "platform/d3d9/D3D9Types.h"

#include <cstdint>

class NiD3DStageStateSet;
class NiDX9Renderer;
class NiDX9RenderStateManager;
class NiD3DShaderPass;
class NiTexture;
class NiTexturingProperty;
namespace platform
{
class IDirect3DDevice9;
}

class NiD3DTextureStageSetup
{
public:
    // Texture sources.
    static constexpr uint32_t TEXTURE_OWN = 0;
    static constexpr uint32_t MAP_SHIFT = 20; // bits 20-23: 2 base ... 7 bump
    static constexpr uint32_t MAP_BASE = 2u << MAP_SHIFT;
    static constexpr uint32_t MAP_DARK = 3u << MAP_SHIFT;
    static constexpr uint32_t MAP_DETAIL = 4u << MAP_SHIFT;
    static constexpr uint32_t MAP_GLOSS = 5u << MAP_SHIFT;
    static constexpr uint32_t MAP_GLOW = 6u << MAP_SHIFT;
    static constexpr uint32_t MAP_BUMP = 7u << MAP_SHIFT;
    static constexpr uint32_t MAP_DECAL = 1u << 24;  // | n
    static constexpr uint32_t MAP_SHADER = 2u << 24; // | n
    static constexpr uint32_t USE_MAP_TEXCOORD = 0x10000000;

    // Transform sources: bits 28-31 the matrix, bits 0-27 the generation kind.
    static constexpr uint32_t TRANSFORM_GLOBAL = 0x10000000;
    static constexpr uint32_t TRANSFORM_OWN = 0x20000000;

    NiD3DTextureStageSetup();
    ~NiD3DTextureStageSetup();
    NiD3DTextureStageSetup(const NiD3DTextureStageSetup&) = delete;
    NiD3DTextureStageSetup& operator=(const NiD3DTextureStageSetup&) = delete;

    // From the pool, not yet referenced: the first holder (a pass, a pointer) takes it.
    static NiD3DTextureStageSetup* AcquireTextureStage();
    static void ReleaseTextureStage(NiD3DTextureStageSetup* pkStage);

    void IncRefCount() { ++m_uiRefCount; }
    void DecRefCount()
    {
        if (m_uiRefCount && --m_uiRefCount == 0)
            ReleaseTextureStage(this);
    }
    uint32_t GetRefCount() const { return m_uiRefCount; }

    uint32_t GetStage() const { return m_uiStage; }
    void SetStage(uint32_t uiStage) { m_uiStage = uiStage; }
    NiTexture* GetTexture() const;
    void SetTexture(NiTexture* pkTexture);
    uint32_t GetTextureSource() const { return m_uiTextureSource; }
    void SetTextureSource(uint32_t uiSource) { m_uiTextureSource = uiSource; }
    NiD3DStageStateSet* GetStates() const { return m_pkStates; }
    uint32_t GetCoordinateIndex() const { return m_uiCoordIndex; }
    void SetCoordinateIndex(uint32_t uiIndex, bool bSave = false)
    {
        m_uiCoordIndex = uiIndex;
        m_bSaveCoordIndex = bSave;
    }
    uint32_t GetTransformSource() const { return m_uiTransformSource; }
    // A non-zero source switches the transform on. With a name and a global-constant source
    // the named constant is held; otherwise a held one is let go.
    void SetTextureTransformSource(uint32_t uiSource, const char* pcGlobalName);
    const NiD3DShaderFactory::GlobalConstantEntry* GetGlobalConstant() const { return m_pkGlobal; }
    const platform::D3DMATRIX& GetMatrix() const { return m_kMatrix; }
    void SetMatrix(const platform::D3DMATRIX& kMatrix) { m_kMatrix = kMatrix; }
    bool GetTransformEnabled() const { return m_bTransformEnabled; }
    void SetTransformEnabled(bool bOn) { m_bTransformEnabled = bOn; }
    bool IsPooled() const { return m_bPooled; }

    // Sampler states from the renderer's clamp and filter tables (not restored).
    void SetClampMode(uint32_t uiClampMode);
    void SetFilterMode(uint32_t uiFilterMode);
    void SetSamplerStateOfStage(uint32_t uiIndex, uint32_t uiValue, bool bRestore);
    void SetStageState(uint32_t uiState, uint32_t uiValue, bool bRestore = false);

    // States, texture and texture matrix on the device; false when the states failed.
    bool ApplyStage(NiD3DShaderPass* pkPass, const NiTexturingProperty* pkTexturing);
    void ApplyTextureTransform();
    uint32_t ChooseMipFilter(bool bHasMipLevels, uint32_t uiRequested);
    // Switches every stage from the given one off (texture, colour, alpha and transform).
    static void DisableStagesFrom(uint32_t uiFirstStage);

    // The generated texture matrix of a kind (1 to 6) from M and the camera-to-world matrix C;
    // false for another kind.
    static bool ComputeGeneratedMatrix(uint32_t uiKind, const platform::D3DMATRIX& kM,
                                       const platform::D3DMATRIX& kC, platform::D3DMATRIX& kResult);

    // Class-wide bindings.
    static void SetRenderer(NiDX9Renderer* pkRenderer);
    static void SetD3DDevice(platform::IDirect3DDevice9* pkDevice);
    static void SetRenderStateManager(NiDX9RenderStateManager* pkManager);
    static NiDX9Renderer* GetRenderer() { return ms_pkRenderer; }
    static void CreatePool();
    static void DestroyPool();
    static NiD3DObjectPool<NiD3DTextureStageSetup>* GetPool() { return ms_pkPool; }

private:
    void ReleaseGlobal();
    void Reset();

    uint32_t m_uiStage = 0;
    NiPointer<NiTexture> m_spTexture;
    uint32_t m_uiTextureSource = 0;
    NiD3DStageStateSet* m_pkStates = nullptr;
    uint32_t m_uiCoordIndex = 0;
    bool m_bSaveCoordIndex = false;
    uint32_t m_uiTransformSource = 0;
    NiD3DShaderFactory::GlobalConstantEntry* m_pkGlobal = nullptr;
    platform::D3DMATRIX m_kMatrix{};
    bool m_bTransformEnabled = false;
    bool m_bPooled = false;
    uint32_t m_uiRefCount = 0;

    static NiDX9Renderer* ms_pkRenderer;
    static platform::IDirect3DDevice9* ms_pkDevice; // counted
    static NiDX9RenderStateManager* ms_pkRenderState;
    static NiD3DObjectPool<NiD3DTextureStageSetup>* ms_pkPool;
};

typedef NiPointer<NiD3DTextureStageSetup> NiD3DTextureStageSetupPtr;
