#pragma once
// Makes vertex and pixel shader programs from files or buffers (compiling, assembling or loading
// the code) and makes their device shaders again after a reset. The program factory picks a
// creator by the extension of the program file.
#include <cstdint>
#include <memory>
#include <string>

class NiD3DPixelShader;
class NiD3DVertexShader;
class NiDX9Renderer;
namespace platform
{
class ID3DXBuffer;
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

    // The path of a program file, or false after the reports.
    static bool FindFile(const char* pcFile, std::string& kPath);
    // The text of an assembler's or compiler's error buffer (empty without one).
    static std::string ErrorText(platform::ID3DXBuffer* pkErrors);
    // Copies a result buffer into an owned block and releases the buffer.
    static void TakeCode(platform::ID3DXBuffer* pkCode, std::unique_ptr<uint8_t[]>& pucCode,
                         uint32_t& uiSize);

    // Makes the device shader for the code and fills the program's common part; false (reported,
    // the program untouched) when the device refuses the code.
    bool FillVertexShader(NiD3DVertexShader& kShader, std::unique_ptr<uint8_t[]> pucCode,
                          uint32_t uiSize, const char* pcFile, const char* pcName,
                          platform::IDirect3DVertexDeclaration9* pkDecl, uint32_t uiUsage,
                          bool bSoftwareVP);
    bool FillPixelShader(NiD3DPixelShader& kShader, std::unique_ptr<uint8_t[]> pucCode,
                         uint32_t uiSize, const char* pcFile, const char* pcName);
    // The device shader again from the program's kept code; false without code or device.
    static bool RecreateDeviceShader(NiD3DVertexShader* pkShader);
    static bool RecreateDeviceShader(NiD3DPixelShader* pkShader);

    uint32_t m_uiShaderFlags = 0;
    static inline NiDX9Renderer* ms_pkRenderer = nullptr;
};
