#include "engine/dx9/NiD3DHLSLProgramCreator.h"

#include "engine/dx9/NiD3DHLSLPixelShader.h"
#include "engine/dx9/NiD3DHLSLVertexShader.h"
#include "engine/dx9/NiD3DShaderProgramFactory.h"
#include "engine/main/ShaderFactory.h"
#include "platform/d3dx9/D3DXShader.h"

#include <cstring>
#include <memory>
#include <string>

using namespace platform;

struct NiD3DHLSLProgramCreator::Compiled
{
    std::unique_ptr<uint8_t[]> m_pucCode;
    uint32_t m_uiSize = 0;
    ID3DXConstantTable* m_pkTable = nullptr; // one reference, handed to the program

    ~Compiled()
    {
        if (m_pkTable)
            m_pkTable->Release();
    }
};

namespace
{
std::string ErrorText(ID3DXBuffer* pkErrors)
{
    if (!pkErrors || !pkErrors->GetBufferPointer())
        return {};
    const char* pcText = static_cast<const char*>(pkErrors->GetBufferPointer());
    return std::string(pcText, strnlen(pcText, pkErrors->GetBufferSize()));
}

bool FindFile(const char* pcFile, std::string& kPath)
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
} // namespace

bool NiD3DHLSLProgramCreator::Compile(const char* pcPath, const void* pvBuffer, uint32_t uiSize,
                                      const char* pcEntry, const char* pcTarget, Compiled& kOut)
{
    const uint32_t uiFlags =
        m_uiShaderFlags | NiD3DShaderProgramFactory::GetExtraShaderCompileFlags();
    ID3DXBuffer* pkCode = nullptr;
    ID3DXBuffer* pkErrors = nullptr;
    HRESULT hr;
    if (pcPath)
        hr = D3DXCompileShaderFromFile(pcPath, nullptr, nullptr, pcEntry, pcTarget, uiFlags,
                                       &pkCode, &pkErrors, &kOut.m_pkTable);
    else
        hr = D3DXCompileShader(static_cast<const char*>(pvBuffer), uiSize, nullptr, nullptr,
                               pcEntry, pcTarget, uiFlags, &pkCode, &pkErrors, &kOut.m_pkTable);
    const std::string kError = ErrorText(pkErrors);
    if (pkErrors)
        pkErrors->Release();
    if (FAILED(hr) || !pkCode)
    {
        if (pkCode)
            pkCode->Release();
        const char* pcError = kError.empty() ? "NONE REPORTED" : kError.c_str();
        if (pcPath)
            ShaderFactory::ReportError(1, 0, "Failed to compile shader %s in file %s\nError: %s\n",
                                       pcEntry, pcPath, pcError);
        else
            ShaderFactory::ReportError(
                1, 0, "Failed to assemble shader %s from memory\nError: %s\n", pcEntry, pcError);
        return false;
    }
    kOut.m_uiSize = pkCode->GetBufferSize();
    kOut.m_pucCode.reset(new uint8_t[kOut.m_uiSize ? kOut.m_uiSize : 1]());
    if (kOut.m_uiSize)
        std::memcpy(kOut.m_pucCode.get(), pkCode->GetBufferPointer(), kOut.m_uiSize);
    pkCode->Release();
    return true;
}

NiD3DVertexShader* NiD3DHLSLProgramCreator::CreateVertexShaderFromFile(
    const char* pcFile, const char* pcName, const char* pcEntry, const char* pcTarget,
    IDirect3DVertexDeclaration9* pkDecl, uint32_t uiUsage, bool bSoftwareVP)
{
    std::string kPath;
    if (!FindFile(pcFile, kPath))
        return nullptr;
    return BuildVertexShader(kPath.c_str(), pcFile, nullptr, 0, pcName, pcEntry, pcTarget, pkDecl,
                             uiUsage, bSoftwareVP);
}

NiD3DVertexShader* NiD3DHLSLProgramCreator::CreateVertexShaderFromBuffer(
    const void* pvBuffer, uint32_t uiSize, const char* pcName, const char* pcEntry,
    const char* pcTarget, IDirect3DVertexDeclaration9* pkDecl, uint32_t uiUsage, bool bSoftwareVP)
{
    if (!pvBuffer || !uiSize)
    {
        ShaderFactory::ReportError(1, 0, "Invalid shader buffer\n");
        return nullptr;
    }
    return BuildVertexShader(nullptr, nullptr, pvBuffer, uiSize, pcName, pcEntry, pcTarget, pkDecl,
                             uiUsage, bSoftwareVP);
}

NiD3DVertexShader* NiD3DHLSLProgramCreator::BuildVertexShader(
    const char* pcPath, const char* pcFile, const void* pvBuffer, uint32_t uiSize,
    const char* pcName, const char* pcEntry, const char* pcTarget,
    IDirect3DVertexDeclaration9* pkDecl, uint32_t uiUsage, bool bSoftwareVP)
{
    if (!pcEntry)
        pcEntry = "main";
    if (!pcTarget)
        pcTarget = D3DXGetVertexShaderProfile(GetDevice());
    Compiled kCompiled;
    if (!Compile(pcPath, pvBuffer, uiSize, pcEntry, pcTarget, kCompiled))
        return nullptr;
    IDirect3DVertexShader9* pkHandle =
        CreateD3DVertexShader(kCompiled.m_pucCode.get(), kCompiled.m_uiSize);
    if (!pkHandle)
    {
        ShaderFactory::ReportError(1, 0, "Failed CreateVertexShader call on %s\n",
                                   pcName ? pcName : "");
        return nullptr;
    }
    auto* pkShader = new NiD3DHLSLVertexShader(ms_pkRenderer);
    pkShader->SetName(pcName);
    if (pcFile)
        pkShader->SetFileName(pcFile);
    pkShader->SetCode(kCompiled.m_uiSize, std::move(kCompiled.m_pucCode));
    pkShader->SetCreator(this);
    pkShader->SetVertexShader(pkHandle);
    pkShader->SetUsage(uiUsage);
    pkShader->SetVertexDeclaration(pkDecl);
    pkShader->SetSoftwareVertexProcessing(bSoftwareVP);
    pkShader->SetEntryPoint(pcEntry);
    pkShader->SetShaderTarget(pcTarget);
    pkShader->SetConstantTable(kCompiled.m_pkTable);
    return pkShader;
}

NiD3DPixelShader* NiD3DHLSLProgramCreator::CreatePixelShaderFromFile(const char* pcFile,
                                                                     const char* pcName,
                                                                     const char* pcEntry,
                                                                     const char* pcTarget)
{
    std::string kPath;
    if (!FindFile(pcFile, kPath))
        return nullptr;
    return BuildPixelShader(kPath.c_str(), pcFile, nullptr, 0, pcName, pcEntry, pcTarget);
}

NiD3DPixelShader* NiD3DHLSLProgramCreator::CreatePixelShaderFromBuffer(const void* pvBuffer,
                                                                       uint32_t uiSize,
                                                                       const char* pcName,
                                                                       const char* pcEntry,
                                                                       const char* pcTarget)
{
    if (!pvBuffer || !uiSize)
    {
        ShaderFactory::ReportError(1, 0, "Invalid shader buffer\n");
        return nullptr;
    }
    return BuildPixelShader(nullptr, nullptr, pvBuffer, uiSize, pcName, pcEntry, pcTarget);
}

NiD3DPixelShader* NiD3DHLSLProgramCreator::BuildPixelShader(const char* pcPath, const char* pcFile,
                                                            const void* pvBuffer, uint32_t uiSize,
                                                            const char* pcName, const char* pcEntry,
                                                            const char* pcTarget)
{
    if (!pcEntry)
        pcEntry = "main";
    if (!pcTarget)
        pcTarget = D3DXGetPixelShaderProfile(GetDevice());
    Compiled kCompiled;
    if (!Compile(pcPath, pvBuffer, uiSize, pcEntry, pcTarget, kCompiled))
        return nullptr;
    IDirect3DPixelShader9* pkHandle =
        CreateD3DPixelShader(kCompiled.m_pucCode.get(), kCompiled.m_uiSize);
    if (!pkHandle)
    {
        ShaderFactory::ReportError(1, 0, "Failed CreatePixelShader call on %s\n",
                                   pcName ? pcName : "");
        return nullptr;
    }
    auto* pkShader = new NiD3DHLSLPixelShader(ms_pkRenderer);
    pkShader->SetName(pcName);
    if (pcFile)
        pkShader->SetFileName(pcFile);
    pkShader->SetCode(kCompiled.m_uiSize, std::move(kCompiled.m_pucCode));
    pkShader->SetCreator(this);
    pkShader->SetPixelShader(pkHandle);
    pkShader->SetEntryPoint(pcEntry);
    pkShader->SetShaderTarget(pcTarget);
    pkShader->SetConstantTable(kCompiled.m_pkTable);
    return pkShader;
}

bool NiD3DHLSLProgramCreator::RecreateVertexShader(NiD3DVertexShader* pkShader)
{
    if (!pkShader || !pkShader->GetCode() || !pkShader->GetCodeSize())
        return false;
    IDirect3DVertexShader9* pkHandle =
        CreateD3DVertexShader(pkShader->GetCode(), pkShader->GetCodeSize());
    if (!pkHandle)
        return false;
    pkShader->SetVertexShader(pkHandle);
    if (auto* pkHLSL = dynamic_cast<NiD3DHLSLVertexShader*>(pkShader))
    {
        ID3DXConstantTable* pkTable = nullptr;
        if (SUCCEEDED(
                D3DXGetShaderConstantTable(reinterpret_cast<const uint32_t*>(pkShader->GetCode()),
                                           pkShader->GetCodeSize(), &pkTable)) &&
            pkTable)
        {
            pkHLSL->SetConstantTable(pkTable);
            pkTable->Release();
        }
    }
    return true;
}

bool NiD3DHLSLProgramCreator::RecreatePixelShader(NiD3DPixelShader* pkShader)
{
    if (!pkShader || !pkShader->GetCode() || !pkShader->GetCodeSize())
        return false;
    IDirect3DPixelShader9* pkHandle =
        CreateD3DPixelShader(pkShader->GetCode(), pkShader->GetCodeSize());
    if (!pkHandle)
        return false;
    pkShader->SetPixelShader(pkHandle);
    if (auto* pkHLSL = dynamic_cast<NiD3DHLSLPixelShader*>(pkShader))
    {
        ID3DXConstantTable* pkTable = nullptr;
        if (SUCCEEDED(
                D3DXGetShaderConstantTable(reinterpret_cast<const uint32_t*>(pkShader->GetCode()),
                                           pkShader->GetCodeSize(), &pkTable)) &&
            pkTable)
        {
            pkHLSL->SetConstantTable(pkTable);
            pkTable->Release();
        }
    }
    return true;
}
