#pragma once
// Makes vertex and pixel shader programs from files or buffers (compiling, assembling or loading
// the code) and makes their device shaders again after a reset. The program factory picks a
// creator by the extension of the program file.
#include <cstdint>

class NiD3DPixelShader;
class NiD3DVertexShader;
class NiDX9Renderer;
namespace platform
{
class IDirect3DDevice9;
class IDirect3DPixelShader9;
class IDirect3DVertexDeclaration9;
class IDirect3DVertexShader9;
} // namespace platform

class ShaderProgramCreator
{
public:
    virtual ~ShaderProgramCreator() = default;

    virtual uint32_t GetShaderFlags() const { return m_uiShaderFlags; }
    virtual void SetShaderFlags(uint32_t uiFlags) { m_uiShaderFlags = uiFlags; }

    virtual NiD3DVertexShader*
    CreateVertexShaderFromFile(const char* pcFile, const char* pcName, const char* pcEntry,
                               const char* pcTarget, platform::IDirect3DVertexDeclaration9* pkDecl,
                               uint32_t uiUsage, bool bSoftwareVP) = 0;
    virtual NiD3DVertexShader*
    CreateVertexShaderFromBuffer(const void* pvBuffer, uint32_t uiSize, const char* pcName,
                                 const char* pcEntry, const char* pcTarget,
                                 platform::IDirect3DVertexDeclaration9* pkDecl, uint32_t uiUsage,
                                 bool bSoftwareVP) = 0;
    virtual NiD3DPixelShader* CreatePixelShaderFromFile(const char* pcFile, const char* pcName,
                                                        const char* pcEntry,
                                                        const char* pcTarget) = 0;
    virtual NiD3DPixelShader* CreatePixelShaderFromBuffer(const void* pvBuffer, uint32_t uiSize,
                                                          const char* pcName, const char* pcEntry,
                                                          const char* pcTarget) = 0;
    virtual bool RecreateVertexShader(NiD3DVertexShader* pkShader) = 0;
    virtual bool RecreatePixelShader(NiD3DPixelShader* pkShader) = 0;

    // The renderer (and its device) programs are made for; the shader system sets and clears it.
    static void SetRenderer(NiDX9Renderer* pkRenderer) { ms_pkRenderer = pkRenderer; }
    static NiDX9Renderer* GetRenderer() { return ms_pkRenderer; }

    // The device shader from compiled code on the renderer's device; null (reported) on failure.
    // Declaration, usage and the software flag stay with the program.
    static platform::IDirect3DVertexShader9* CreateD3DVertexShader(const uint8_t* pucCode,
                                                                   uint32_t uiSize);
    static platform::IDirect3DPixelShader9* CreateD3DPixelShader(const uint8_t* pucCode,
                                                                 uint32_t uiSize);

protected:
    static platform::IDirect3DDevice9* GetDevice();

    uint32_t m_uiShaderFlags = 0;
    static inline NiDX9Renderer* ms_pkRenderer = nullptr;
};
