/*
 * Keeps the renderer and a counted reference to the description for derived libraries, which
 * override GetShader to supply shaders.
 */
#include "engine/shaders/ShaderLibrary.h"

#include "engine/dx9/NiDX9Renderer.h"

ShaderLibrary::ShaderLibrary(const char* pcName) : ShaderLibraryBase(pcName) {}

ShaderLibrary::~ShaderLibrary()
{
    m_spDescription = nullptr;
}

NiShader* ShaderLibrary::GetShader(NiRenderer*, const char*, uint32_t)
{
    return nullptr;
}

void ShaderLibrary::SetRenderer(NiRenderer* pkRenderer)
{
    // A renderer of another class becomes null here.
    m_pkRenderer = NiDynamicCast(NiDX9Renderer, pkRenderer);
}

void ShaderLibrary::SetShaderLibraryDesc(ShaderLibraryInfo* pkDescription)
{
    if (m_spDescription != pkDescription)
        m_spDescription = pkDescription;
}
