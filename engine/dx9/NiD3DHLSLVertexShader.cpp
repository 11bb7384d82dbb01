#include "engine/dx9/NiD3DHLSLVertexShader.h"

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

NiD3DHLSLVertexShader::NiD3DHLSLVertexShader(NiDX9Renderer* pkRenderer)
    : NiD3DVertexShader(pkRenderer)
{
}

NiD3DHLSLVertexShader::~NiD3DHLSLVertexShader()
{
    SetConstantTable(nullptr);
}

void NiD3DHLSLVertexShader::SetEntryPoint(const char* pcEntry)
{
    m_pcEntryPoint = CopyText(pcEntry);
}

void NiD3DHLSLVertexShader::SetShaderTarget(const char* pcTarget)
{
    m_pcTarget = CopyText(pcTarget);
}

void NiD3DHLSLVertexShader::SetConstantTable(platform::ID3DXConstantTable* pkTable)
{
    if (pkTable == m_pkTable)
        return;
    if (pkTable)
        pkTable->AddRef();
    if (m_pkTable)
        m_pkTable->Release();
    m_pkTable = pkTable;
}

uint32_t NiD3DHLSLVertexShader::DestroyRendererData()
{
    SetConstantTable(nullptr);
    return NiD3DVertexShader::DestroyRendererData();
}

bool NiD3DHLSLVertexShader::SetVertexShaderConstant(NiD3DShaderConstantMapEntry* pkEntry,
                                                    const void* pvData, uint32_t)
{
    return NiD3DHLSLConstantSetter::SetConstant(this, m_pkTable, pkEntry, pvData,
                                                "NiD3DHLSLVertexShader::SetVertexShaderConstant");
}

bool NiD3DHLSLVertexShader::SetVertexShaderConstantArray(NiD3DShaderConstantMapEntry* pkEntry,
                                                         const void* pvData, uint32_t uiElements,
                                                         uint32_t uiRegistersPerElement,
                                                         const uint16_t* puiIndices)
{
    return NiD3DHLSLConstantSetter::SetConstantArray(
        this, m_pkTable, pkEntry, pvData, uiElements, uiRegistersPerElement, puiIndices, true,
        "NiD3DHLSLVertexShader::SetVertexShaderConstantArray");
}
