/*
 * Forwards shader constants to the base class and manages the lifetime of the device shader
 * handle. Around a device reset, DestroyRendererData must come first, because RecreateRendererData
 * leaves a handle that is still set alone.
 */
#include "engine/dx9/NiD3DVertexShader.h"

#include "engine/dx9/NiD3DShaderProgramFactory.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/dx9/ShaderProgramCreator.h"
#include "platform/d3d9/D3D9.h"

NiD3DVertexShader::NiD3DVertexShader(NiDX9Renderer* pkRenderer) : NiD3DShaderProgram(pkRenderer) {}

NiD3DVertexShader::~NiD3DVertexShader()
{
    // Only a named program is taken out of the factory, and only while a factory exists.
    if (GetName() && NiD3DShaderProgramFactory::GetFactory())
        NiD3DShaderProgramFactory::RemoveVertexShader(GetName());
    if (m_pkHandle)
    {
        // The comparison shows that the stored renderer is still the current one before it is
        // called; otherwise the reference is given up directly.
        if (m_pkRenderer && m_pkRenderer == ms_pkRenderer)
            m_pkRenderer->PurgeVertexShader(this);
        else
            m_pkHandle->Release();
        m_pkHandle = nullptr;
    }
}

bool NiD3DVertexShader::SetVertexShaderConstant(NiD3DShaderConstantMapEntry* pkEntry,
                                                const void* pvData, uint32_t uiCount)
{
    return SetConstant(true, pkEntry, pvData, uiCount);
}

bool NiD3DVertexShader::SetVertexShaderConstantArray(NiD3DShaderConstantMapEntry* pkEntry,
                                                     const void* pvData, uint32_t uiElements,
                                                     uint32_t uiRegistersPerElement,
                                                     const uint16_t* puiIndices)
{
    return SetConstantArray(true, pkEntry, pvData, uiElements, uiRegistersPerElement, puiIndices);
}

uint32_t NiD3DVertexShader::DestroyRendererData()
{
    if (!m_pkHandle)
        return 0;
    // With the current renderer, the result is 1 only if its purge reports success.
    if (m_pkRenderer && m_pkRenderer == ms_pkRenderer)
        return m_pkRenderer->PurgeVertexShader(this) ? 1 : 0;
    m_pkHandle->Release();
    m_pkHandle = nullptr;
    return 1;
}

bool NiD3DVertexShader::RecreateRendererData()
{
    if (!NiD3DShaderProgramFactory::GetFactory())
        return false;
    if (m_pkHandle)
        return true;
    // Without a creator there is nothing to build the shader from, so the call fails.
    return m_pkCreator ? m_pkCreator->RecreateVertexShader(this) : false;
}
