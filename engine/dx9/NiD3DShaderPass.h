/*
 * Keeps the parts of a pass under three kinds of ownership: stages, programs and constant maps sit
 * behind counted pointers, program texts are private buffers, and the render-state group is a raw
 * pointer swapped by its setter. A user acquires a pass and fills it in, the virtual setup and
 * post-process methods then act on it, and DecRefCount ends its use through ReleasePass. Renderer,
 * device, state manager, limits and pool are static, so changing one of them affects all passes at
 * once.
 */
#pragma once
// One pass of a shader: its render states, its texture stages, and its optional pixel and
// vertex programs with their constant maps. The shader applies it in two steps: states and
// textures first, programs and constants after the transformations are set. Passes carry a
// plain reference count; pooled passes (the default shader's) are reset and returned at their
// last release, others are destroyed.
#include "engine/dx9/NiD3DObjectPool.h"
#include "engine/main/NiPointer.h"
#include "engine/main/NiSkinPartition.h"

#include <cstdint>
#include <memory>
#include <vector>

class BoundingSphere;
class DynamicEffectSet;
class NiD3DPixelShader;
class NiD3DShaderConstantMap;
class NiD3DStateGroup;
class NiD3DTextureStageSetup;
class NiD3DVertexShader;
class NiDX9Renderer;
class NiDX9RenderStateManager;
class NiGeometry;
class NiGeometryBufferData;
class NiSkinInstance;
class RenderPropertyState;
class SpatialTransform;
namespace platform
{
class IDirect3DDevice9;
}

class NiD3DShaderPass
{
public:
    typedef NiSkinPartition::SkinPartitionRecord Partition;

    NiD3DShaderPass();
    virtual ~NiD3DShaderPass();
    // A copy would duplicate the reference count and the raw render-state pointer, leaving two
    // passes that each claim the same group.
    NiD3DShaderPass(const NiD3DShaderPass&) = delete;
    NiD3DShaderPass& operator=(const NiD3DShaderPass&) = delete;

    static NiD3DShaderPass* AcquirePass(); // one reference for the caller
    // DecRefCount calls this when the count drops to zero. A direct call bypasses the count and
    // would take the pass away from other holders.
    static void ReleasePass(NiD3DShaderPass* pkPass);

    void IncRefCount() { ++m_uiRefCount; }
    // A count already at 0 stays there instead of wrapping round to the largest unsigned value.
    // From 2 the call just leaves 1; from 1 it reaches 0 and ReleasePass runs, after which the
    // caller must not touch the pass.
    void DecRefCount()
    {
        if (m_uiRefCount && --m_uiRefCount == 0)
            ReleasePass(this);
    }
    uint32_t GetRefCount() const { return m_uiRefCount; }

    virtual uint32_t SetupShaderPrograms(NiGeometry* pkGeometry, NiSkinInstance* pkSkin,
                                         const Partition* pkPartition, NiGeometryBufferData* pkData,
                                         const RenderPropertyState* pkState,
                                         const DynamicEffectSet* pkEffects,
                                         const SpatialTransform& kWorld,
                                         const BoundingSphere& kBound, uint32_t uiPass);
    virtual bool SetupPassStates(NiGeometry* pkGeometry, NiSkinInstance* pkSkin,
                                 NiGeometryBufferData* pkData, const RenderPropertyState* pkState,
                                 const DynamicEffectSet* pkEffects, const SpatialTransform& kWorld,
                                 const BoundingSphere& kBound, bool bFlag);
    virtual uint32_t PostProcessPass(uint32_t uiPass);

    bool CanAddStages(uint32_t uiStages, uint32_t uiTextures) const;
    // 1 (nothing changed) for an index at or above the sampler count; else 0.
    uint32_t SetStage(uint32_t uiIndex, NiD3DTextureStageSetup* pkStage);
    NiD3DTextureStageSetup* GetStage(uint32_t uiIndex) const;
    uint32_t GetNextStageIndex() const { return m_uiNextStageIndex; }
    uint32_t GetStageCount() const { return m_uiStageCount; }
    uint32_t GetTextureCount() const { return m_uiTextureCount; }

    NiD3DStateGroup* GetRenderStateGroup() const { return m_pkRenderStates; }
    // The old group goes back to its pool.
    void SetRenderStateGroup(NiD3DStateGroup* pkGroup);

    // The six text setters share Copy, and each text has its own buffer in the pass, so setting
    // one leaves the other five as they are.
    void SetPixelShaderProgramFile(const char* pcText) { Copy(m_pcPixelFile, pcText); }
    void SetPixelShaderProgramEntryPoint(const char* pcText) { Copy(m_pcPixelEntry, pcText); }
    void SetPixelShaderProgramShaderTarget(const char* pcText) { Copy(m_pcPixelTarget, pcText); }
    void SetVertexShaderProgramFile(const char* pcText) { Copy(m_pcVertexFile, pcText); }
    void SetVertexShaderProgramEntryPoint(const char* pcText) { Copy(m_pcVertexEntry, pcText); }
    void SetVertexShaderProgramShaderTarget(const char* pcText) { Copy(m_pcVertexTarget, pcText); }
    // The text getters lend a pointer into the pass's own buffer: null while no text is stored,
    // and not to be kept across a later set of the same text or the release of the pass.
    const char* GetPixelShaderProgramFile() const { return m_pcPixelFile.get(); }
    const char* GetVertexShaderProgramFile() const { return m_pcVertexFile.get(); }
    const char* GetPixelShaderProgramEntryPoint() const { return m_pcPixelEntry.get(); }
    const char* GetPixelShaderProgramShaderTarget() const { return m_pcPixelTarget.get(); }
    const char* GetVertexShaderProgramEntryPoint() const { return m_pcVertexEntry.get(); }
    const char* GetVertexShaderProgramShaderTarget() const { return m_pcVertexTarget.get(); }

    NiD3DPixelShader* GetPixelShader() const;
    void SetPixelShader(NiD3DPixelShader* pkShader);
    NiD3DVertexShader* GetVertexShader() const;
    void SetVertexShader(NiD3DVertexShader* pkShader);
    NiD3DShaderConstantMap* GetPixelConstantMap() const;
    void SetPixelConstantMap(NiD3DShaderConstantMap* pkMap);
    NiD3DShaderConstantMap* GetVertexConstantMap() const;
    void SetVertexConstantMap(NiD3DShaderConstantMap* pkMap);
    bool GetSoftwareVertexProcessing() const { return m_bSoftwareVertexProcessing; }
    void SetSoftwareVertexProcessing(bool bOn) { m_bSoftwareVertexProcessing = bOn; }
    bool IsPooled() const { return m_bPooled; }

    // Class-wide bindings and device limits (2 each until the renderer sets them).
    static void SetRenderer(NiDX9Renderer* pkRenderer);
    // The device is held with a reference, unlike the renderer and the state manager, so it stays
    // referenced until another device or null replaces it.
    static void SetD3DDevice(platform::IDirect3DDevice9* pkDevice);
    static void SetRenderStateManager(NiDX9RenderStateManager* pkManager);
    static void SetMaxTextureStages(uint32_t uiCount) { ms_uiMaxTextureStages = uiCount; }
    static void SetMaxSimultaneousTextures(uint32_t uiCount) { ms_uiMaxTextures = uiCount; }
    // This limit bounds the index SetStage accepts: with the starting value of 2, indices 0 and 1
    // pass and 2 is refused.
    static void SetMaxSamplerStages(uint32_t uiCount) { ms_uiMaxSamplers = uiCount; }
    static uint32_t GetMaxTextureStages() { return ms_uiMaxTextureStages; }
    static uint32_t GetMaxSimultaneousTextures() { return ms_uiMaxTextures; }
    static uint32_t GetMaxSamplerStages() { return ms_uiMaxSamplers; }
    static void CreatePool();
    static void DestroyPool();
    // Lends the pool without giving up ownership; the pointer is not valid after DestroyPool.
    static NiD3DObjectPool<NiD3DShaderPass>* GetPool() { return ms_pkPool; }

private:
    // Takes the owning pointer by reference so that it can replace or free the buffer in place.
    static void Copy(std::unique_ptr<char[]>& rpcText, const char* pcText);
    // Needed for reuse: without it the next user of a pooled pass would inherit the stages, states
    // and programs of the previous one.
    void Reset();

    uint32_t m_uiNextStageIndex = 0;
    uint32_t m_uiStageCount = 0;
    uint32_t m_uiTextureCount = 0;
    // Counted, so a stage stays alive while it is listed here even if its maker lets go of it.
    std::vector<NiPointer<NiD3DTextureStageSetup>> m_kStages;
    // Not counted, unlike the neighbouring members. Replace it through SetRenderStateGroup, since
    // a plain assignment would lose the old group instead of returning it to its pool.
    NiD3DStateGroup* m_pkRenderStates = nullptr;
    NiPointer<NiD3DShaderConstantMap> m_spPixelConstantMap;
    // The same file, entry point and target that NiD3DShaderProgramFactory::CreatePixelShader
    // takes next to a program name.
    std::unique_ptr<char[]> m_pcPixelFile, m_pcPixelEntry, m_pcPixelTarget;
    NiPointer<NiD3DPixelShader> m_spPixelShader;
    NiPointer<NiD3DShaderConstantMap> m_spVertexConstantMap;
    std::unique_ptr<char[]> m_pcVertexFile, m_pcVertexEntry, m_pcVertexTarget;
    NiPointer<NiD3DVertexShader> m_spVertexShader;
    bool m_bSoftwareVertexProcessing = false;
    // Decides how the last release ends: back to the pool or destroyed. There is no public setter,
    // so users of a pass cannot change that outcome.
    bool m_bPooled = false;
    // Starts at 0, so a pass built directly has no holder until someone calls IncRefCount.
    uint32_t m_uiRefCount = 0;

    static NiDX9Renderer* ms_pkRenderer;
    static platform::IDirect3DDevice9* ms_pkDevice; // counted
    static NiDX9RenderStateManager* ms_pkRenderState;
    static uint32_t ms_uiMaxTextureStages;
    static uint32_t ms_uiMaxTextures;
    static uint32_t ms_uiMaxSamplers;
    static NiD3DObjectPool<NiD3DShaderPass>* ms_pkPool;
};

typedef NiPointer<NiD3DShaderPass> NiD3DShaderPassPtr;
