#pragma once
// A vertex program compiled from HLSL: it binds its constants by variable name through the
// constant table that compilation produced, and keeps its entry point and target for re-making.
#include "engine/dx9/NiD3DHLSLProgramInfo.h"
#include "engine/dx9/NiD3DVertexShader.h"

class NiD3DHLSLVertexShader : public NiD3DVertexShader, public NiD3DHLSLProgramInfo
{
public:
    explicit NiD3DHLSLVertexShader(NiDX9Renderer* pkRenderer = nullptr);

    bool SetVertexShaderConstant(NiD3DShaderConstantMapEntry* pkEntry, const void* pvData,
                                 uint32_t uiCount) override;
    bool SetVertexShaderConstantArray(NiD3DShaderConstantMapEntry* pkEntry, const void* pvData,
                                      uint32_t uiElements, uint32_t uiRegistersPerElement,
                                      const uint16_t* puiIndices) override;
    // Releases the constant table too.
    uint32_t DestroyRendererData() override;
};

typedef NiPointer<NiD3DHLSLVertexShader> NiD3DHLSLVertexShaderPtr;
