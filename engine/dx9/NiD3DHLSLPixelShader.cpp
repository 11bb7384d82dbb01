#include "engine/dx9/NiD3DHLSLPixelShader.h"

#include "engine/dx9/NiD3DHLSLConstantSetter.h"
#include "platform/d3dx9/D3DXShader.h"

#include <cstring>

namespace
{
std::unique_ptr<char[]> CopyText(const char* pcText)
{
    if (!pcText || !*pcText)
        return nullptr;
    const size_t uiLen = std::strlen(pcText);
    std::unique_ptr<char[]> pcCopy(new char[uiLen + 1]);
    std::memcpy(pcCopy.get(), pcText, uiLen + 1);
    return pcCopy;
}
} // namespace

NiD3DHLSLPixelShader::NiD3DHLSLPixelShader(NiDX9Renderer* pkRenderer) : NiD3DPixelShader(pkRenderer)
{
}

NiD3DHLSLPixelShader::~NiD3DHLSLPixelShader()
{
    SetConstantTable(nullptr);
}

void NiD3DHLSLPixelShader::SetEntryPoint(const char* pcEntry)
{
    m_pcEntryPoint = CopyText(pcEntry);
}

void NiD3DHLSLPixelShader::SetShaderTarget(const char* pcTarget)
{
    m_pcTarget = CopyText(pcTarget);
}

void NiD3DHLSLPixelShader::SetConstantTable(platform::ID3DXConstantTable* pkTable)
{
    if (pkTable == m_pkTable)
        return;
    if (pkTable)
        pkTable->AddRef();
    if (m_pkTable)
        m_pkTable->Release();
    m_pkTable = pkTable;
}

uint32_t NiD3DHLSLPixelShader::DestroyRendererData()
{
    SetConstantTable(nullptr);
    return NiD3DPixelShader::DestroyRendererData();
}

bool NiD3DHLSLPixelShader::SetPixelShaderConstant(NiD3DShaderConstantMapEntry* pkEntry,
                                                  const void* pvData, uint32_t)
{
    return NiD3DHLSLConstantSetter::SetConstant(this, m_pkTable, pkEntry, pvData,
                                                "NiD3DHLSLPixelShader::SetPixelShaderConstant");
}

bool NiD3DHLSLPixelShader::SetPixelShaderConstantArray(NiD3DShaderConstantMapEntry* pkEntry,
                                                       const void* pvData, uint32_t uiElements,
                                                       uint32_t uiRegistersPerElement,
                                                       const uint16_t* puiIndices)
{
    return NiD3DHLSLConstantSetter::SetConstantArray(
        this, m_pkTable, pkEntry, pvData, uiElements, uiRegistersPerElement, puiIndices, false,
        "NiD3DHLSLPixelShader::SetPixelShaderConstantArray");
}
