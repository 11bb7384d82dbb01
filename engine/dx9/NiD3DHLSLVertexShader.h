#pragma once
// A vertex program compiled from HLSL: it binds its constants by variable name through the
// constant table that compilation produced, and keeps its entry point and target for re-making.
#include "engine/dx9/NiD3DVertexShader.h"

namespace platform
{
class ID3DXConstantTable;
}

class NiD3DHLSLVertexShader : public NiD3DVertexShader
{
public:
    explicit NiD3DHLSLVertexShader(NiDX9Renderer* pkRenderer = nullptr);
    ~NiD3DHLSLVertexShader() override;

    bool SetVertexShaderConstant(NiD3DShaderConstantMapEntry* pkEntry, const void* pvData,
                                 uint32_t uiCount) override;
    bool SetVertexShaderConstantArray(NiD3DShaderConstantMapEntry* pkEntry, const void* pvData,
                                      uint32_t uiElements, uint32_t uiRegistersPerElement,
                                      const uint16_t* puiIndices) override;
    // Releases the constant table too.
    uint32_t DestroyRendererData() override;

    const char* GetEntryPoint() const { return m_pcEntryPoint.get(); }
    // A copy; null or empty clears it.
    void SetEntryPoint(const char* pcEntry);
    const char* GetShaderTarget() const { return m_pcTarget.get(); }
    void SetShaderTarget(const char* pcTarget);
    platform::ID3DXConstantTable* GetConstantTable() const { return m_pkTable; }
    // Counted: the old table is released.
    void SetConstantTable(platform::ID3DXConstantTable* pkTable);

private:
    std::unique_ptr<char[]> m_pcEntryPoint;
    std::unique_ptr<char[]> m_pcTarget;
    platform::ID3DXConstantTable* m_pkTable = nullptr;
};

typedef NiPointer<NiD3DHLSLVertexShader> NiD3DHLSLVertexShaderPtr;
