/*
 * Gives concrete shaders a common base whose virtual methods have harmless defaults, so that a
 * derived class overrides just the steps it needs. The protected pointers are the shared state:
 * SetD3DRenderer() sets them as a group, and overrides read them to reach the device. Initialize()
 * has to run before the shader reports itself initialized. The per-geometry steps receive the
 * geometry, skin, buffer data, property state, effects, world transform and bound as arguments,
 * and the defaults store none of them.
 */
#pragma once
// The renderer-side interface of a shader: it binds the shader to one renderer and its device
// and defines the steps the renderer's draw paths call for every geometry: pre-process, per
// pass set up states, transformations, geometry buffers and programs, draw, post-render; then
// post-process. The interface's own steps do nothing.
#include "engine/main/NiShader.h"
#include "engine/main/NiSkinPartition.h"

#include <cstdint>

class BoundingSphere;
class DynamicEffectSet;
class NiDX9Renderer;
class NiDX9RenderStateManager;
class NiD3DShaderDeclaration;
class NiGeometry;
class NiGeometryBufferData;
class NiSkinInstance;
class RenderPropertyState;
class SpatialTransform;
namespace platform
{
class IDirect3DDevice9;
}

// Inherits its reference counting through NiShader. The destructor reports to the shader factory,
// so destroying a shader changes tables outside the object.
class NiD3DShaderInterface : public NiShader
{
    NiDeclareRTTI;

public:
    // Lets overrides name the skin partition record briefly. The steps that take one receive it by
    // pointer.
    typedef NiSkinPartition::SkinPartitionRecord Partition;

    NiD3DShaderInterface();
    ~NiD3DShaderInterface() override;

    // With a renderer: takes its device (counted) and its render-state manager; null lets go.
    void SetD3DRenderer(NiDX9Renderer* pkRenderer);
    // These three getters return borrowed pointers, null until a renderer is set. A caller that
    // keeps the device beyond the shader's binding needs a reference of its own.
    NiDX9Renderer* GetD3DRenderer() const { return m_pkRenderer; }
    platform::IDirect3DDevice9* GetD3DDevice() const { return m_pkD3DDevice; }
    NiDX9RenderStateManager* GetRenderStateManager() const { return m_pkRenderState; }

    // Accepts any geometry by default; a shader with requirements on its geometry overrides this
    // and returns false to refuse.
    virtual bool SetupGeometry(NiGeometry*) { return true; }
    // This form and the one taking a pointer read the same flag but are separate virtual
    // functions. A class that overrides one has to override the other as well, or the two callers
    // get different answers.
    virtual bool IsInitialized() const { return m_bInitialized; }
    // The engine core asks through its own form.
    bool IsInitialized(void*) override { return m_bInitialized; }
    // An override should call this version or repeat both of its steps: binding the renderer and
    // setting the initialized flag.
    virtual bool Initialize(NiDX9Renderer* pkRenderer);

    virtual uint32_t
    PreProcessPipeline(NiGeometry* pkGeometry, NiSkinInstance* pkSkin, NiGeometryBufferData* pkData,
                       const RenderPropertyState* pkState, const DynamicEffectSet* pkEffects,
                       const SpatialTransform& kWorld, const BoundingSphere& kBound);
    virtual uint32_t PreparePipeline(NiGeometry* pkGeometry, NiSkinInstance* pkSkin,
                                     NiGeometryBufferData* pkData,
                                     const RenderPropertyState* pkState,
                                     const DynamicEffectSet* pkEffects,
                                     const SpatialTransform& kWorld, const BoundingSphere& kBound);
    virtual uint32_t SetupPassStates(NiGeometry* pkGeometry, NiSkinInstance* pkSkin,
                                     NiGeometryBufferData* pkData,
                                     const RenderPropertyState* pkState,
                                     const DynamicEffectSet* pkEffects,
                                     const SpatialTransform& kWorld, const BoundingSphere& kBound);
    // From here on some steps also take a skin partition, since they work on one partition of a
    // skinned geometry at a time.
    virtual uint32_t
    SetupTransformations(NiGeometry* pkGeometry, NiSkinInstance* pkSkin,
                         const Partition* pkPartition, NiGeometryBufferData* pkData,
                         const RenderPropertyState* pkState, const DynamicEffectSet* pkEffects,
                         const SpatialTransform& kWorld, const BoundingSphere& kBound);
    virtual uint32_t SetupShaderPrograms(NiGeometry* pkGeometry, NiSkinInstance* pkSkin,
                                         const Partition* pkPartition, NiGeometryBufferData* pkData,
                                         const RenderPropertyState* pkState,
                                         const DynamicEffectSet* pkEffects,
                                         const SpatialTransform& kWorld,
                                         const BoundingSphere& kBound);
    virtual NiGeometryBufferData* PrepareGeometry(NiGeometry* pkGeometry,
                                                  const Partition* pkPartition,
                                                  NiGeometryBufferData* pkData,
                                                  const RenderPropertyState* pkState);
    virtual uint32_t PostRender(NiGeometry* pkGeometry, NiSkinInstance* pkSkin,
                                const Partition* pkPartition, NiGeometryBufferData* pkData,
                                const RenderPropertyState* pkState,
                                const DynamicEffectSet* pkEffects, const SpatialTransform& kWorld,
                                const BoundingSphere& kBound);
    virtual uint32_t PostProcessPipeline(NiGeometry* pkGeometry, NiSkinInstance* pkSkin,
                                         NiGeometryBufferData* pkData,
                                         const RenderPropertyState* pkState,
                                         const DynamicEffectSet* pkEffects,
                                         const SpatialTransform& kWorld,
                                         const BoundingSphere& kBound);
    // Both pass calls return 0 by default, so a shader that draws in passes overrides the two
    // together.
    virtual uint32_t FirstPass() { return 0; }
    virtual uint32_t NextPass() { return 0; }
    // The default pair keeps nothing: a declaration given to the setter is dropped, and the getter
    // still returns null.
    virtual NiD3DShaderDeclaration* GetShaderDeclaration() const { return nullptr; }
    virtual void SetShaderDeclaration(NiD3DShaderDeclaration*) {}
    // The four device hooks are empty because this class creates no device objects. A shader that
    // owns some overrides them; in Direct3D 9, resources in the default pool must be released
    // before the device can be reset.
    virtual void HandleDeviceLost() {}
    virtual void HandleDeviceReset() {}
    virtual void ReleaseDeviceObjects() {}
    virtual void RestoreDeviceObjects() {}
    // The four program queries answer false here, for a shader that has no passes of its own to
    // examine.
    virtual bool AllPassesHaveVertexShader() const { return false; }
    virtual bool AnyPassHasVertexShader() const { return false; }
    virtual bool AllPassesHavePixelShader() const { return false; }
    virtual bool AnyPassHasPixelShader() const { return false; }
    // Plain storage: nothing in this class acts on the flag, which starts false.
    virtual bool IsBestImplementation() const { return m_bBestImplementation; }
    virtual void SetBestImplementation(bool bBest) { m_bBestImplementation = bBest; }

protected:
    platform::IDirect3DDevice9* m_pkD3DDevice = nullptr; // counted
    // Not counted, like the manager below: both must be cleared through SetD3DRenderer(nullptr)
    // before the renderer goes away.
    NiDX9Renderer* m_pkRenderer = nullptr;
    NiDX9RenderStateManager* m_pkRenderState = nullptr;
    bool m_bInitialized = false;
    bool m_bBestImplementation = false;
};

// Owners should hold shaders through this pointer, which keeps a reference for as long as it
// points at one.
typedef NiPointer<NiD3DShaderInterface> NiD3DShaderInterfacePtr;
