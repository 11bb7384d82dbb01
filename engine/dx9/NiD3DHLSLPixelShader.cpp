/*
 * Routes the constant writes of an HLSL pixel program to NiD3DHLSLConstantSetter, passing the
 * program itself and its constant table.
 */
#include "engine/dx9/NiD3DHLSLPixelShader.h"

#include "engine/dx9/NiD3DHLSLConstantSetter.h"
#include "platform/d3dx9/D3DXShader.h"

NiD3DHLSLPixelShader::NiD3DHLSLPixelShader(NiDX9Renderer* pkRenderer) : NiD3DPixelShader(pkRenderer)
{
}

uint32_t NiD3DHLSLPixelShader::DestroyRendererData()
{
    // Once the table is gone, constant writes return false until SetConstantTable supplies
    // another, as the creator does when it makes the program again.
    SetConstantTable(nullptr);
    return NiD3DPixelShader::DestroyRendererData();
}

bool NiD3DHLSLPixelShader::SetPixelShaderConstant(NiD3DShaderConstantMapEntry* pkEntry,
                                                  const void* pvData, uint32_t uiCount)
{
    return NiD3DHLSLConstantSetter::SetConstant(this, GetConstantTable(), pkEntry, pvData, uiCount,
                                                "NiD3DHLSLPixelShader::SetPixelShaderConstant");
}

bool NiD3DHLSLPixelShader::SetPixelShaderConstantArray(NiD3DShaderConstantMapEntry* pkEntry,
                                                       const void* pvData, uint32_t uiElements,
                                                       uint32_t uiRegistersPerElement,
                                                       const uint16_t* puiIndices)
{
    // The false argument turns bone transposing off, so matrices reach a pixel program in their
    // stored layout whatever the entry's id.
    return NiD3DHLSLConstantSetter::SetConstantArray(
        this, GetConstantTable(), pkEntry, pvData, uiElements, uiRegistersPerElement, puiIndices,
        false, "NiD3DHLSLPixelShader::SetPixelShaderConstantArray");
}
