#pragma once
// A vertex shader program: the device shader (owned; released through the renderer), the
// declaration and usage it was made with, and whether it runs with software vertex processing.
// The creator that made it makes the device shader again after a reset.
#include "engine/dx9/NiD3DShaderProgram.h"

namespace platform
{
class IDirect3DVertexShader9;
class IDirect3DVertexDeclaration9;
} // namespace platform

class NiD3DVertexShader : public NiD3DShaderProgram
{
public:
    explicit NiD3DVertexShader(NiDX9Renderer* pkRenderer = nullptr);
    ~NiD3DVertexShader() override;

    bool SetVertexShaderConstant(NiD3DShaderConstantMapEntry* pkEntry, const void* pvData,
                                 uint32_t uiCount) override;
    bool SetVertexShaderConstantArray(NiD3DShaderConstantMapEntry* pkEntry, const void* pvData,
                                      uint32_t uiElements, uint32_t uiRegistersPerElement,
                                      const uint16_t* puiIndices) override;

    uint32_t GetUsage() const { return m_uiUsage; }
    void SetUsage(uint32_t uiUsage) { m_uiUsage = uiUsage; }
    platform::IDirect3DVertexShader9* GetVertexShader() const { return m_pkHandle; }
    // The program owns the handle from here on (the previous one is not released).
    void SetVertexShader(platform::IDirect3DVertexShader9* pkHandle) { m_pkHandle = pkHandle; }
    platform::IDirect3DVertexShader9* GetShaderHandle() const { return m_pkHandle; }
    platform::IDirect3DVertexDeclaration9* GetVertexDeclaration() const { return m_pkDecl; }
    void SetVertexDeclaration(platform::IDirect3DVertexDeclaration9* pkDecl) { m_pkDecl = pkDecl; }
    bool GetSoftwareVertexProcessing() const { return m_bSoftwareVP; }
    void SetSoftwareVertexProcessing(bool bSoftware) { m_bSoftwareVP = bSoftware; }

    // Device loss: the renderer releases the device shader. 0 when there was none.
    virtual uint32_t DestroyRendererData();
    // After a reset: the creator makes the device shader again from the kept code.
    virtual bool RecreateRendererData();

private:
    bool m_bSoftwareVP = false;
    uint32_t m_uiUsage = 0;
    platform::IDirect3DVertexShader9* m_pkHandle = nullptr;
    platform::IDirect3DVertexDeclaration9* m_pkDecl = nullptr;
};

typedef NiPointer<NiD3DVertexShader> NiD3DVertexShaderPtr;
