/*
 * Binds the shader classes to a renderer and unbinds them again, and creates and destroys the
 * pools, factories and program creators they share. Two lifetimes are served: StartShaderRuntime
 * and StopShaderRuntime bracket the library, InitShaderSystem and DetachShaderSystem bracket the
 * renderer. The bindings are class-wide rather than per object, so the shader classes serve one
 * renderer at a time.
 */
#include "engine/dx9/NiD3DShaderSystem.h"

#include "engine/dx9/NiD3DAsmProgramCreator.h"
#include "engine/dx9/NiD3DHLSLProgramCreator.h"
#include "engine/dx9/NiD3DObjProgramCreator.h"
#include "engine/dx9/NiD3DShaderFactory.h"
#include "engine/dx9/NiD3DShaderProgram.h"
#include "engine/dx9/NiD3DShaderProgramFactory.h"
#include "engine/dx9/NiD3DShaderPass.h"
#include "engine/dx9/NiD3DStageStateSet.h"
#include "engine/dx9/NiD3DStateGroup.h"
#include "engine/dx9/NiD3DTextureStageSetup.h"
#include "engine/dx9/NiDX9RenderStateManager.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/dx9/NiDX9Trace.h"

void InitShaderSystem(NiDX9Renderer* pkRenderer)
{
    // A null renderer leaves the present bindings as they are; clearing them is left to
    // DetachShaderSystem.
    if (!pkRenderer)
        return;
    NiDX9RenderStateManager* pkManager = pkRenderer->GetRenderStateManager();
    NiD3DShaderPass::SetRenderer(pkRenderer);
    NiD3DShaderPass::SetD3DDevice(pkRenderer->GetD3DDevice());
    NiD3DShaderPass::SetRenderStateManager(pkManager);
    NiD3DShaderPass::SetMaxTextureStages(NiDX9Renderer::GetMaxTextureStages());
    NiD3DShaderPass::SetMaxSimultaneousTextures(NiDX9Renderer::GetMaxSimultaneousTextures());
    NiD3DShaderPass::SetMaxSamplerStages(NiDX9Renderer::GetMaxSamplers());
    // Only the renderer is passed, because the stage setup fetches the device and the render-state
    // manager from it.
    NiD3DTextureStageSetup::SetRenderer(pkRenderer);
    NiD3DStageStateSet::SetRenderStateManager(pkManager);
    NiD3DShaderProgram::SetDefaultRenderer(pkRenderer);
    ShaderProgramCreator::SetRenderer(pkRenderer);
    NiD3DStateGroup::SetRenderer(pkRenderer);
    NiD3DStateGroup::SetRenderStateManager(pkManager);
    if (pkManager)
        pkManager->InitializeStates();
    if (NiD3DShaderFactory* pkFactory = NiD3DShaderFactory::GetFactory())
        pkFactory->SetRenderer(pkRenderer);
    // A failure here is only traced; the bindings made above stay in force.
    if (!NiD3DShaderProgramFactory::CreateFactory())
        NiDX9Trace("Failed to create shader program factory!");
}

void DetachShaderSystem()
{
    // Shaders of the renderer must not be handed out any more.
    ShaderFactory::RemoveAllShaders();
    if (NiD3DShaderFactory* pkFactory = NiD3DShaderFactory::GetFactory())
        pkFactory->SetRenderer(nullptr);
    NiD3DShaderPass::SetRenderer(nullptr);
    NiD3DShaderPass::SetD3DDevice(nullptr);
    NiD3DShaderPass::SetRenderStateManager(nullptr);
    // Null also gives up the device reference and the manager pointer that the stage setup took
    // from the renderer.
    NiD3DTextureStageSetup::SetRenderer(nullptr);
    NiD3DStageStateSet::SetRenderStateManager(nullptr);
    NiD3DStateGroup::SetRenderer(nullptr);
    NiD3DStateGroup::SetRenderStateManager(nullptr);
    NiD3DShaderProgram::SetDefaultRenderer(nullptr);
    ShaderProgramCreator::SetRenderer(nullptr);
    NiD3DShaderProgramFactory::DestroyFactory();
}

void InitShaderPools()
{
    NiD3DShaderPass::CreatePool();
    NiD3DTextureStageSetup::CreatePool();
}

void ShutdownShaderPools()
{
    NiD3DShaderPass::DestroyPool();
    NiD3DTextureStageSetup::DestroyPool();
}

namespace
{
// The three program creators of the library, registered under their extensions.
NiD3DAsmProgramCreator* g_pkAsmCreator = nullptr;
NiD3DObjProgramCreator* g_pkObjCreator = nullptr;
NiD3DHLSLProgramCreator* g_pkHLSLCreator = nullptr;

void CreateProgramCreators()
{
    NiD3DShaderProgramFactory::CreateProgramCreatorRegistry();
    g_pkAsmCreator = new NiD3DAsmProgramCreator;
    // One creator object serves two extensions, which is why it is later unregistered by pointer
    // and not by extension.
    NiD3DShaderProgramFactory::RegisterProgramCreator("vsh", g_pkAsmCreator);
    NiD3DShaderProgramFactory::RegisterProgramCreator("psh", g_pkAsmCreator);
    g_pkObjCreator = new NiD3DObjProgramCreator;
    NiD3DShaderProgramFactory::RegisterProgramCreator("vso", g_pkObjCreator);
    NiD3DShaderProgramFactory::RegisterProgramCreator("pso", g_pkObjCreator);
    g_pkHLSLCreator = new NiD3DHLSLProgramCreator;
    NiD3DShaderProgramFactory::RegisterProgramCreator("hlsl", g_pkHLSLCreator);
}

// Unregisters before deleting, so the registry is not left with a pointer to a dead creator. The
// pointer comes in by reference so that the global itself becomes null.
template <class T> void DestroyCreator(T*& pkCreator)
{
    NiD3DShaderProgramFactory::UnregisterProgramCreator(pkCreator);
    delete pkCreator;
    pkCreator = nullptr;
}

void DestroyProgramCreators()
{
    DestroyCreator(g_pkAsmCreator);
    DestroyCreator(g_pkObjCreator);
    DestroyCreator(g_pkHLSLCreator);
    // The registry goes after the creators, since DestroyCreator still has to unregister them from
    // it.
    NiD3DShaderProgramFactory::DestroyProgramCreatorRegistry();
    ShaderProgramCreator::SetRenderer(nullptr);
}
} // namespace

void StartShaderRuntime()
{
    CreateShaderFactory();
    CreateProgramCreators();
    NiD3DStateGroup::CreatePools();
    // Made before the stage setups' pool, because each setup acquires a state set in its
    // constructor and would otherwise get one from plain new.
    NiD3DStageStateSet::CreatePool();
    InitShaderPools();
}

void StopShaderRuntime()
{
    DestroyProgramCreators();
    NiD3DShaderFactory::Destroy();
    NiD3DShaderFactory::ReleaseAllGlobalShaderConstants();
    // The setups' destructor asks its state set whether it is pooled, so the setups must be
    // destroyed while the state sets' pool still exists.
    ShutdownShaderPools();
    NiD3DStateGroup::DestroyPools();
    NiD3DStageStateSet::DestroyPool();
}
