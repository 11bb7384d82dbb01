#pragma once
// A pixel program compiled from HLSL: it binds its constants by variable name through the
// constant table that compilation produced, and keeps its entry point and target for re-making.
#include "engine/dx9/NiD3DHLSLProgramInfo.h"
#include "engine/dx9/NiD3DPixelShader.h"

class NiD3DHLSLPixelShader : public NiD3DPixelShader, public NiD3DHLSLProgramInfo
{
public:
    explicit NiD3DHLSLPixelShader(NiDX9Renderer* pkRenderer = nullptr);

    bool SetPixelShaderConstant(NiD3DShaderConstantMapEntry* pkEntry, const void* pvData,
                                uint32_t uiCount) override;
    bool SetPixelShaderConstantArray(NiD3DShaderConstantMapEntry* pkEntry, const void* pvData,
                                     uint32_t uiElements, uint32_t uiRegistersPerElement,
                                     const uint16_t* puiIndices) override;
    // Releases the constant table too.
    uint32_t DestroyRendererData() override;
};

typedef NiPointer<NiD3DHLSLPixelShader> NiD3DHLSLPixelShaderPtr;
