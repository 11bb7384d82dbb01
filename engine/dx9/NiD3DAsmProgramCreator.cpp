/*
 * Assembles Direct3D 9 shader source and wraps the resulting code in vertex or pixel shader
 * objects. The four Create methods share one path: a Load method turns the source into a byte
 * array, then MakeVertex or MakePixel moves that array into a new shader object. File variants
 * first resolve the name with FindFile; buffer variants go straight to the assembler. A step that
 * fails ends the path with null, and assembler failures are reported with the assembler's own
 * text.
 */
#include "engine/dx9/NiD3DAsmProgramCreator.h"

#include "engine/dx9/NiD3DPixelShader.h"
#include "engine/dx9/NiD3DShaderProgramFactory.h"
#include "engine/dx9/NiD3DVertexShader.h"
#include "engine/main/ShaderFactory.h"
#include "platform/d3dx9/D3DXShader.h"

#include <cstring>
#include <string>

using namespace platform;

namespace
{
uint32_t AssemblyFlags(uint32_t uiOwn)
{
    // The creator's flags and the factory's extra flags are joined first and masked afterwards, so
    // a debug request from either side gets through while bits meant for a high-level compiler,
    // such as optimization levels, are dropped.
    return (uiOwn | NiD3DShaderProgramFactory::GetExtraShaderCompileFlags()) &
           (D3DXSHADER_DEBUG | D3DXSHADER_SKIPVALIDATION);
}
} // namespace

bool NiD3DAsmProgramCreator::LoadShaderCodeFromFile(const char* pcPath,
                                                    std::unique_ptr<uint8_t[]>& pucCode,
                                                    uint32_t& uiSize)
{
    ID3DXBuffer* pkCode = nullptr;
    ID3DXBuffer* pkErrors = nullptr;
    const HRESULT hr = D3DXAssembleShaderFromFile(
        pcPath, nullptr, nullptr, AssemblyFlags(m_uiShaderFlags), &pkCode, &pkErrors);
    // A success code without a code buffer counts as a failure too, since there would be nothing
    // to hand to TakeCode.
    if (FAILED(hr) || !pkCode)
    {
        // The message is copied into a string before the error buffer is released; the report
        // below reads the copy.
        const std::string kError = ErrorText(pkErrors);
        ShaderFactory::ReportError(1, 0, "Failed to assemble shader %s\nError: %s\n", pcPath,
                                   kError.empty() ? "NONE REPORTED" : kError.c_str());
        if (pkErrors)
            pkErrors->Release();
        if (pkCode)
            pkCode->Release();
        return false;
    }
    // The assembler can fill the error buffer on success as well, for instance with warnings, so
    // it is released on this path too.
    if (pkErrors)
        pkErrors->Release();
    TakeCode(pkCode, pucCode, uiSize);
    return true;
}

bool NiD3DAsmProgramCreator::LoadShaderCodeFromBuffer(const void* pvBuffer, uint32_t uiBufferSize,
                                                      std::unique_ptr<uint8_t[]>& pucCode,
                                                      uint32_t& uiSize)
{
    // Null or empty input is reported here and does not reach the assembler, so the caller gets a
    // message that names the real cause.
    if (!pvBuffer || !uiBufferSize)
    {
        ShaderFactory::ReportError(1, 0, "Invalid shader buffer\n");
        return false;
    }
    ID3DXBuffer* pkCode = nullptr;
    ID3DXBuffer* pkErrors = nullptr;
    // The text is passed with its length, so it needs no terminating zero.
    const HRESULT hr =
        D3DXAssembleShader(static_cast<const char*>(pvBuffer), uiBufferSize, nullptr, nullptr,
                           AssemblyFlags(m_uiShaderFlags), &pkCode, &pkErrors);
    if (FAILED(hr) || !pkCode)
    {
        const std::string kError = ErrorText(pkErrors);
        ShaderFactory::ReportError(1, 0, "Failed to assemble shader from memory\nError: %s\n",
                                   kError.empty() ? "NONE REPORTED" : kError.c_str());
        if (pkErrors)
            pkErrors->Release();
        if (pkCode)
            pkCode->Release();
        return false;
    }
    if (pkErrors)
        pkErrors->Release();
    TakeCode(pkCode, pucCode, uiSize);
    return true;
}

NiD3DVertexShader* NiD3DAsmProgramCreator::MakeVertex(std::unique_ptr<uint8_t[]> pucCode,
                                                      uint32_t uiSize, const char* pcFile,
                                                      const char* pcName,
                                                      IDirect3DVertexDeclaration9* pkDecl,
                                                      uint32_t uiUsage, bool bSoftwareVP)
{
    // The code array is moved into FillVertexShader, so it is gone for the caller whatever the
    // outcome. On failure the half-filled shader is deleted here, and the caller sees a complete
    // object or null.
    auto* pkShader = new NiD3DVertexShader(ms_pkRenderer);
    if (!FillVertexShader(*pkShader, std::move(pucCode), uiSize, pcFile, pcName, pkDecl, uiUsage,
                          bSoftwareVP))
    {
        delete pkShader;
        return nullptr;
    }
    return pkShader;
}

NiD3DPixelShader* NiD3DAsmProgramCreator::MakePixel(std::unique_ptr<uint8_t[]> pucCode,
                                                    uint32_t uiSize, const char* pcFile,
                                                    const char* pcName)
{
    // Same ownership as in MakeVertex; a pixel shader needs no vertex declaration, usage or
    // software processing choice.
    auto* pkShader = new NiD3DPixelShader(ms_pkRenderer);
    if (!FillPixelShader(*pkShader, std::move(pucCode), uiSize, pcFile, pcName))
    {
        delete pkShader;
        return nullptr;
    }
    return pkShader;
}

// Entry point and target stay unnamed and unused: assembly has no entry function, and its version
// instruction, such as vs_2_0, names the target.
NiD3DVertexShader* NiD3DAsmProgramCreator::CreateVertexShaderFromFile(
    const char* pcFile, const char* pcName, const char*, const char*,
    IDirect3DVertexDeclaration9* pkDecl, uint32_t uiUsage, bool bSoftwareVP)
{
    std::string kPath;
    if (!FindFile(pcFile, kPath))
        return nullptr;
    std::unique_ptr<uint8_t[]> pucCode;
    uint32_t uiSize = 0;
    if (!LoadShaderCodeFromFile(kPath.c_str(), pucCode, uiSize))
        return nullptr;
    // The shader gets the file name as the caller gave it, not the resolved path that was used for
    // loading.
    return MakeVertex(std::move(pucCode), uiSize, pcFile, pcName, pkDecl, uiUsage, bSoftwareVP);
}

NiD3DVertexShader* NiD3DAsmProgramCreator::CreateVertexShaderFromBuffer(
    const void* pvBuffer, uint32_t uiBufferSize, const char* pcName, const char*, const char*,
    IDirect3DVertexDeclaration9* pkDecl, uint32_t uiUsage, bool bSoftwareVP)
{
    std::unique_ptr<uint8_t[]> pucCode;
    uint32_t uiSize = 0;
    if (!LoadShaderCodeFromBuffer(pvBuffer, uiBufferSize, pucCode, uiSize))
        return nullptr;
    // The null file name marks a shader that came from memory.
    return MakeVertex(std::move(pucCode), uiSize, nullptr, pcName, pkDecl, uiUsage, bSoftwareVP);
}

NiD3DPixelShader* NiD3DAsmProgramCreator::CreatePixelShaderFromFile(const char* pcFile,
                                                                    const char* pcName, const char*,
                                                                    const char*)
{
    std::string kPath;
    if (!FindFile(pcFile, kPath))
        return nullptr;
    std::unique_ptr<uint8_t[]> pucCode;
    uint32_t uiSize = 0;
    if (!LoadShaderCodeFromFile(kPath.c_str(), pucCode, uiSize))
        return nullptr;
    return MakePixel(std::move(pucCode), uiSize, pcFile, pcName);
}

NiD3DPixelShader* NiD3DAsmProgramCreator::CreatePixelShaderFromBuffer(const void* pvBuffer,
                                                                      uint32_t uiBufferSize,
                                                                      const char* pcName,
                                                                      const char*, const char*)
{
    std::unique_ptr<uint8_t[]> pucCode;
    uint32_t uiSize = 0;
    if (!LoadShaderCodeFromBuffer(pvBuffer, uiBufferSize, pucCode, uiSize))
        return nullptr;
    return MakePixel(std::move(pucCode), uiSize, nullptr, pcName);
}

bool NiD3DAsmProgramCreator::RecreateVertexShader(NiD3DVertexShader* pkShader)
{
    // Vertex and pixel shaders go through the same base class helper, whose result is returned
    // unchanged.
    return RecreateDeviceShader(pkShader);
}

bool NiD3DAsmProgramCreator::RecreatePixelShader(NiD3DPixelShader* pkShader)
{
    return RecreateDeviceShader(pkShader);
}
