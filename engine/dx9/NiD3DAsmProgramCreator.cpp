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
// The buffer's text, or none.
std::string ErrorText(ID3DXBuffer* pkErrors)
{
    if (!pkErrors || !pkErrors->GetBufferPointer())
        return {};
    const char* pcText = static_cast<const char*>(pkErrors->GetBufferPointer());
    return std::string(pcText, strnlen(pcText, pkErrors->GetBufferSize()));
}

// Copies a result buffer into an owned block and releases it.
void TakeCode(ID3DXBuffer* pkCode, std::unique_ptr<uint8_t[]>& pucCode, uint32_t& uiSize)
{
    uiSize = pkCode->GetBufferSize();
    pucCode.reset(new uint8_t[uiSize ? uiSize : 1]());
    if (uiSize)
        std::memcpy(pucCode.get(), pkCode->GetBufferPointer(), uiSize);
    pkCode->Release();
}

uint32_t AssemblyFlags(uint32_t uiOwn)
{
    return (uiOwn | NiD3DShaderProgramFactory::GetExtraShaderCompileFlags()) &
           (D3DXSHADER_DEBUG | D3DXSHADER_SKIPVALIDATION);
}
} // namespace

bool NiD3DAsmProgramCreator::FindFile(const char* pcFile, std::string& kPath)
{
    if (!pcFile || !*pcFile)
    {
        ShaderFactory::ReportError(1, 0, "Invalid shader file name\n");
        return false;
    }
    if (!NiD3DShaderProgramFactory::ResolveProgramFile(pcFile, kPath))
    {
        ShaderFactory::ReportError(1, 0, "Failed to find shader program file %s\n", pcFile);
        return false;
    }
    return true;
}

bool NiD3DAsmProgramCreator::LoadShaderCodeFromFile(const char* pcPath,
                                                    std::unique_ptr<uint8_t[]>& pucCode,
                                                    uint32_t& uiSize)
{
    ID3DXBuffer* pkCode = nullptr;
    ID3DXBuffer* pkErrors = nullptr;
    const HRESULT hr = D3DXAssembleShaderFromFile(
        pcPath, nullptr, nullptr, AssemblyFlags(m_uiShaderFlags), &pkCode, &pkErrors);
    if (FAILED(hr) || !pkCode)
    {
        const std::string kError = ErrorText(pkErrors);
        ShaderFactory::ReportError(1, 0, "Failed to assemble shader %s\nError: %s\n", pcPath,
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

bool NiD3DAsmProgramCreator::LoadShaderCodeFromBuffer(const void* pvBuffer, uint32_t uiBufferSize,
                                                      std::unique_ptr<uint8_t[]>& pucCode,
                                                      uint32_t& uiSize)
{
    if (!pvBuffer || !uiBufferSize)
    {
        ShaderFactory::ReportError(1, 0, "Invalid shader buffer\n");
        return false;
    }
    ID3DXBuffer* pkCode = nullptr;
    ID3DXBuffer* pkErrors = nullptr;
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
    IDirect3DVertexShader9* pkHandle = CreateD3DVertexShader(pucCode.get(), uiSize);
    if (!pkHandle)
    {
        ShaderFactory::ReportError(1, 0, "Failed CreateVertexShader call on %s\n",
                                   pcName ? pcName : "");
        return nullptr;
    }
    auto* pkShader = new NiD3DVertexShader(ms_pkRenderer);
    pkShader->SetName(pcName);
    pkShader->SetFileName(pcFile);
    pkShader->SetCode(uiSize, std::move(pucCode));
    pkShader->SetCreator(this);
    pkShader->SetVertexShader(pkHandle);
    pkShader->SetUsage(uiUsage);
    pkShader->SetVertexDeclaration(pkDecl);
    pkShader->SetSoftwareVertexProcessing(bSoftwareVP);
    return pkShader;
}

NiD3DPixelShader* NiD3DAsmProgramCreator::MakePixel(std::unique_ptr<uint8_t[]> pucCode,
                                                    uint32_t uiSize, const char* pcFile,
                                                    const char* pcName)
{
    IDirect3DPixelShader9* pkHandle = CreateD3DPixelShader(pucCode.get(), uiSize);
    if (!pkHandle)
    {
        ShaderFactory::ReportError(1, 0, "Failed CreatePixelShader call on %s\n",
                                   pcName ? pcName : "");
        return nullptr;
    }
    auto* pkShader = new NiD3DPixelShader(ms_pkRenderer);
    pkShader->SetName(pcName);
    pkShader->SetFileName(pcFile);
    pkShader->SetCode(uiSize, std::move(pucCode));
    pkShader->SetCreator(this);
    pkShader->SetPixelShader(pkHandle);
    return pkShader;
}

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
    if (!pkShader || !pkShader->GetCode() || !pkShader->GetCodeSize())
        return false;
    IDirect3DVertexShader9* pkHandle =
        CreateD3DVertexShader(pkShader->GetCode(), pkShader->GetCodeSize());
    if (!pkHandle)
        return false;
    pkShader->SetVertexShader(pkHandle);
    return true;
}

bool NiD3DAsmProgramCreator::RecreatePixelShader(NiD3DPixelShader* pkShader)
{
    if (!pkShader || !pkShader->GetCode() || !pkShader->GetCodeSize())
        return false;
    IDirect3DPixelShader9* pkHandle =
        CreateD3DPixelShader(pkShader->GetCode(), pkShader->GetCodeSize());
    if (!pkHandle)
        return false;
    pkShader->SetPixelShader(pkHandle);
    return true;
}
