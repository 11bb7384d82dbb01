/*
 * Keeps a shader's link to its renderer and supplies the do-nothing versions of the pipeline
 * steps. Initialize() hands the renderer to SetD3DRenderer(), which fills the renderer, device and
 * render-state manager pointers together, and the destructor empties them by the same route. Of
 * the three only the device is reference counted; the other two are borrowed.
 */
#include "engine/dx9/NiD3DShaderInterface.h"

#include "engine/dx9/NiD3DShaderFactory.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "platform/d3d9/D3D9.h"

using namespace platform;

NiImplementRTTI(NiD3DShaderInterface, NiShader);

NiD3DShaderInterface::NiD3DShaderInterface() = default;

// Derived parts are already destroyed when this body runs, so a virtual call that the factory or
// the renderer makes on the shader reaches this class's version and not an override.
NiD3DShaderInterface::~NiD3DShaderInterface()
{
    // A destroyed shader leaves the factory's table and the renderers' shader lists.
    if (NiD3DShaderFactory* pkFactory = NiD3DShaderFactory::GetFactory())
    {
        pkFactory->ForgetShader(this);
        // The renderer told here is the one the factory carries at this moment, which need not be
        // m_pkRenderer.
        if (NiDX9Renderer* pkRenderer = pkFactory->GetRenderer())
            pkRenderer->ForgetD3DShader(this);
    }
    // Stands outside the factory test because the device reference has to be given back even when
    // no factory exists.
    SetD3DRenderer(nullptr);
}

void NiD3DShaderInterface::SetD3DRenderer(NiDX9Renderer* pkRenderer)
{
    m_pkRenderer = pkRenderer;
    IDirect3DDevice9* pkDevice = pkRenderer ? pkRenderer->GetD3DDevice() : nullptr;
    // The new device gains its reference before the old one loses its own. If both are the same
    // device, its count goes from n to n + 1 and back to n, so it cannot drop to zero in between.
    if (pkDevice)
        pkDevice->AddRef();
    if (m_pkD3DDevice)
        m_pkD3DDevice->Release();
    m_pkD3DDevice = pkDevice;
    // Replaced along with the renderer, so that a null renderer leaves no pointer to the manager
    // of the previous one.
    m_pkRenderState = pkRenderer ? pkRenderer->GetRenderStateManager() : nullptr;
}

bool NiD3DShaderInterface::Initialize(NiDX9Renderer* pkRenderer)
{
    SetD3DRenderer(pkRenderer);
    // Only this method sets the flag. SetD3DRenderer() leaves it alone, so it stays true after the
    // renderer is let go.
    m_bInitialized = true;
    return true;
}

uint32_t NiD3DShaderInterface::PreProcessPipeline(NiGeometry*, NiSkinInstance*,
                                                  NiGeometryBufferData*, const RenderPropertyState*,
                                                  const DynamicEffectSet*, const SpatialTransform&,
                                                  const BoundingSphere&)
{
    return 0;
}

uint32_t NiD3DShaderInterface::PreparePipeline(NiGeometry*, NiSkinInstance*, NiGeometryBufferData*,
                                               const RenderPropertyState*, const DynamicEffectSet*,
                                               const SpatialTransform&, const BoundingSphere&)
{
    return 0;
}

uint32_t NiD3DShaderInterface::SetupPassStates(NiGeometry*, NiSkinInstance*, NiGeometryBufferData*,
                                               const RenderPropertyState*, const DynamicEffectSet*,
                                               const SpatialTransform&, const BoundingSphere&)
{
    return 0;
}

uint32_t NiD3DShaderInterface::SetupTransformations(NiGeometry*, NiSkinInstance*, const Partition*,
                                                    NiGeometryBufferData*,
                                                    const RenderPropertyState*,
                                                    const DynamicEffectSet*,
                                                    const SpatialTransform&, const BoundingSphere&)
{
    return 0;
}

uint32_t NiD3DShaderInterface::SetupShaderPrograms(NiGeometry*, NiSkinInstance*, const Partition*,
                                                   NiGeometryBufferData*,
                                                   const RenderPropertyState*,
                                                   const DynamicEffectSet*, const SpatialTransform&,
                                                   const BoundingSphere&)
{
    return 0;
}

// Returns null rather than the buffer data passed in, so a shader that supplies geometry through
// this step has to override it.
NiGeometryBufferData* NiD3DShaderInterface::PrepareGeometry(NiGeometry*, const Partition*,
                                                            NiGeometryBufferData*,
                                                            const RenderPropertyState*)
{
    return nullptr;
}

uint32_t NiD3DShaderInterface::PostRender(NiGeometry*, NiSkinInstance*, const Partition*,
                                          NiGeometryBufferData*, const RenderPropertyState*,
                                          const DynamicEffectSet*, const SpatialTransform&,
                                          const BoundingSphere&)
{
    return 0;
}

uint32_t NiD3DShaderInterface::PostProcessPipeline(NiGeometry*, NiSkinInstance*,
                                                   NiGeometryBufferData*,
                                                   const RenderPropertyState*,
                                                   const DynamicEffectSet*, const SpatialTransform&,
                                                   const BoundingSphere&)
{
    return 0;
}
