/*
 * Routes the constant writes of an HLSL vertex program to NiD3DHLSLConstantSetter, passing the
 * program itself and its constant table.
 */
#include "engine/dx9/NiD3DHLSLVertexShader.h"

#include "engine/dx9/NiD3DHLSLConstantSetter.h"
#include "platform/d3dx9/D3DXShader.h"

NiD3DHLSLVertexShader::NiD3DHLSLVertexShader(NiDX9Renderer* pkRenderer)
    : NiD3DVertexShader(pkRenderer)
{
}

uint32_t NiD3DHLSLVertexShader::DestroyRendererData()
{
    // The table goes before the base class clears its own data; constant writes then return false
    // until a new table is set.
    SetConstantTable(nullptr);
    return NiD3DVertexShader::DestroyRendererData();
}

bool NiD3DHLSLVertexShader::SetVertexShaderConstant(NiD3DShaderConstantMapEntry* pkEntry,
                                                    const void* pvData, uint32_t uiCount)
{
    return NiD3DHLSLConstantSetter::SetConstant(this, GetConstantTable(), pkEntry, pvData, uiCount,
                                                "NiD3DHLSLVertexShader::SetVertexShaderConstant");
}

bool NiD3DHLSLVertexShader::SetVertexShaderConstantArray(NiD3DShaderConstantMapEntry* pkEntry,
                                                         const void* pvData, uint32_t uiElements,
                                                         uint32_t uiRegistersPerElement,
                                                         const uint16_t* puiIndices)
{
    // The true argument allows transposing, which the setter applies just to defined entries with
    // ids 33 to 36; this is where vertex programs differ from pixel programs.
    return NiD3DHLSLConstantSetter::SetConstantArray(
        this, GetConstantTable(), pkEntry, pvData, uiElements, uiRegistersPerElement, puiIndices,
        true, "NiD3DHLSLVertexShader::SetVertexShaderConstantArray");
}
