#include "engine/dx9/NiD3DShaderSystem.h"

#include "engine/dx9/NiD3DShaderFactory.h"
#include "engine/dx9/NiD3DShaderPass.h"
#include "engine/dx9/NiD3DStageStateSet.h"
#include "engine/dx9/NiD3DStateGroup.h"
#include "engine/dx9/NiD3DTextureStageSetup.h"
#include "engine/dx9/NiDX9RenderStateManager.h"
#include "engine/dx9/NiDX9Renderer.h"

void InitShaderSystem(NiDX9Renderer* pkRenderer)
{
    if (!pkRenderer)
        return;
    NiDX9RenderStateManager* pkManager = pkRenderer->GetRenderStateManager();
    NiD3DShaderPass::SetRenderer(pkRenderer);
    NiD3DShaderPass::SetD3DDevice(pkRenderer->GetD3DDevice());
    NiD3DShaderPass::SetRenderStateManager(pkManager);
    NiD3DShaderPass::SetMaxTextureStages(NiDX9Renderer::GetMaxTextureStages());
    NiD3DShaderPass::SetMaxSimultaneousTextures(NiDX9Renderer::GetMaxSimultaneousTextures());
    NiD3DShaderPass::SetMaxSamplerStages(NiDX9Renderer::GetMaxSamplers());
    NiD3DTextureStageSetup::SetRenderer(pkRenderer);
    NiD3DStageStateSet::SetRenderStateManager(pkManager);
    // TODO: the shader-program classes and the program creators take the renderer here once
    // they exist.
    NiD3DStateGroup::SetRenderer(pkRenderer);
    NiD3DStateGroup::SetRenderStateManager(pkManager);
    if (pkManager)
        pkManager->InitializeStates();
    if (NiD3DShaderFactory* pkFactory = NiD3DShaderFactory::GetFactory())
        pkFactory->SetRenderer(pkRenderer);
    // TODO: the program factory is made here once it exists.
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
    NiD3DTextureStageSetup::SetRenderer(nullptr);
    NiD3DStageStateSet::SetRenderStateManager(nullptr);
    NiD3DStateGroup::SetRenderer(nullptr);
    NiD3DStateGroup::SetRenderStateManager(nullptr);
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

void StartShaderRuntime()
{
    CreateShaderFactory();
    NiD3DStateGroup::CreatePools();
    NiD3DStageStateSet::CreatePool();
    InitShaderPools();
}

void StopShaderRuntime()
{
    NiD3DShaderFactory::Destroy();
    NiD3DShaderFactory::ReleaseAllGlobalShaderConstants();
    ShutdownShaderPools();
    NiD3DStateGroup::DestroyPools();
    NiD3DStageStateSet::DestroyPool();
}
