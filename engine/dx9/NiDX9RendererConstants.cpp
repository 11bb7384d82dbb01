// The renderer's access to the shader constants, which its render-state manager keeps.
#include "engine/dx9/NiDX9RenderStateManager.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/dx9/NiDX9ShaderConstantCache.h"

NiDX9ShaderConstantCache* NiDX9Renderer::GetShaderConstantCache() const
{
    return m_spRenderState ? m_spRenderState->GetShaderConstantCache() : nullptr;
}

void NiDX9Renderer::CommitShaderConstants()
{
    if (NiDX9ShaderConstantCache* pkConstants = GetShaderConstantCache())
        pkConstants->Commit();
}
