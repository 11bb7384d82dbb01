/*
 * Ties a pixel program to its device shader and manages that handle's lifetime. Constants go
 * through the shared setters of the base class. The handle can be dropped and made again while the
 * program object lives on, the second step being left to the creator that built it.
 */
#include "engine/dx9/NiD3DPixelShader.h"

#include "engine/dx9/NiD3DShaderProgramFactory.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/dx9/ShaderProgramCreator.h"
#include "platform/d3d9/D3D9.h"

NiD3DPixelShader::NiD3DPixelShader(NiDX9Renderer* pkRenderer) : NiD3DShaderProgram(pkRenderer) {}

NiD3DPixelShader::~NiD3DPixelShader()
{
    // The factory finds programs by name, so the entry has to go before this object does.
    if (GetName() && NiD3DShaderProgramFactory::GetFactory())
        NiD3DShaderProgramFactory::RemovePixelShader(GetName());
    if (m_pkHandle)
    {
        // The renderer is used only while it is still the current one; otherwise the handle is
        // released directly, without touching the stored renderer pointer.
        if (m_pkRenderer && m_pkRenderer == ms_pkRenderer)
            m_pkRenderer->PurgePixelShader(this);
        else
            m_pkHandle->Release();
        m_pkHandle = nullptr;
    }
}

bool NiD3DPixelShader::SetPixelShaderConstant(NiD3DShaderConstantMapEntry* pkEntry,
                                              const void* pvData, uint32_t uiCount)
{
    return SetConstant(false, pkEntry, pvData, uiCount);
}

bool NiD3DPixelShader::SetPixelShaderConstantArray(NiD3DShaderConstantMapEntry* pkEntry,
                                                   const void* pvData, uint32_t uiElements,
                                                   uint32_t uiRegistersPerElement,
                                                   const uint16_t* puiIndices)
{
    return SetConstantArray(false, pkEntry, pvData, uiElements, uiRegistersPerElement, puiIndices);
}

uint32_t NiD3DPixelShader::DestroyRendererData()
{
    // A second call finds no handle and returns 0, so a program shared by several passes can be
    // destroyed once per pass.
    if (!m_pkHandle)
        return 0;
    if (m_pkRenderer && m_pkRenderer == ms_pkRenderer)
        return m_pkRenderer->PurgePixelShader(this) ? 1 : 0;
    m_pkHandle->Release();
    m_pkHandle = nullptr;
    return 1;
}

bool NiD3DPixelShader::RecreateRendererData()
{
    if (!NiD3DShaderProgramFactory::GetFactory())
        return false;
    // A live handle counts as success and is kept, so repeated calls don't make a second device
    // shader.
    if (m_pkHandle)
        return true;
    return m_pkCreator ? m_pkCreator->RecreatePixelShader(this) : false;
}
