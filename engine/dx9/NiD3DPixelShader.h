#pragma once
// A pixel shader program: the device shader (owned; released through the renderer). The
// creator that made it makes the device shader again after a reset.
#include "engine/dx9/NiD3DShaderProgram.h"

namespace platform
{
class IDirect3DPixelShader9;
}

class NiD3DPixelShader : public NiD3DShaderProgram
{
public:
    explicit NiD3DPixelShader(NiDX9Renderer* pkRenderer = nullptr);
    ~NiD3DPixelShader() override;

    bool SetPixelShaderConstant(NiD3DShaderConstantMapEntry* pkEntry, const void* pvData,
                                uint32_t uiCount) override;
    bool SetPixelShaderConstantArray(NiD3DShaderConstantMapEntry* pkEntry, const void* pvData,
                                     uint32_t uiElements, uint32_t uiRegistersPerElement,
                                     const uint16_t* puiIndices) override;

    platform::IDirect3DPixelShader9* GetPixelShader() const { return m_pkHandle; }
    // The program owns the handle from here on (the previous one is not released).
    void SetPixelShader(platform::IDirect3DPixelShader9* pkHandle) { m_pkHandle = pkHandle; }
    platform::IDirect3DPixelShader9* GetShaderHandle() const { return m_pkHandle; }

    virtual uint32_t DestroyRendererData();
    virtual bool RecreateRendererData();

private:
    platform::IDirect3DPixelShader9* m_pkHandle = nullptr;
};

typedef NiPointer<NiD3DPixelShader> NiD3DPixelShaderPtr;
