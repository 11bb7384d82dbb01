/*
 * Compiles HLSL source from a file or a memory buffer into vertex and pixel programs. The public
 * create methods check their input and hand over to a build method, which fills in defaults,
 * compiles, lets the base class's fill step set up the program and then attaches entry point,
 * target and constant table. Recreation skips the compiler: it makes the device shader again and
 * reads a new constant table out of the bytecode the program kept. A failed creation returns null
 * and leaves no half-built program behind.
 */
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

// Holds the results of one compilation until a program takes them over, so that the early returns
// in the build methods release whatever is left.
struct NiD3DHLSLProgramCreator::Compiled
{
    std::unique_ptr<uint8_t[]> m_pucCode;
    uint32_t m_uiSize = 0;
    ID3DXConstantTable* m_pkTable = nullptr; // one reference, handed to the program

    ~Compiled()
    {
        // SetConstantTable adds a reference of its own, so on success the count goes from 1 to 2
        // and back to 1 here, with the program as holder. If the build fails, this release frees
        // the table.
        if (m_pkTable)
            m_pkTable->Release();
    }
};

bool NiD3DHLSLProgramCreator::Compile(const char* pcPath, const void* pvBuffer, uint32_t uiSize,
                                      const char* pcEntry, const char* pcTarget, Compiled& kOut)
{
    // The two flag sets are OR-ed, so the factory's extra flags can add to the creator's but not
    // clear any.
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
    // The message is copied into a string before its buffer is released, because the reports below
    // still need the text.
    const std::string kError = ErrorText(pkErrors);
    if (pkErrors)
        pkErrors->Release();
    // Success without a code buffer counts as failure too, as there would be nothing to make a
    // shader from. A table already stored in kOut is released by its destructor.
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
    TakeCode(pkCode, kOut.m_pucCode, kOut.m_uiSize);
    return true;
}

NiD3DVertexShader* NiD3DHLSLProgramCreator::CreateVertexShaderFromFile(
    const char* pcFile, const char* pcName, const char* pcEntry, const char* pcTarget,
    IDirect3DVertexDeclaration9* pkDecl, uint32_t uiUsage, bool bSoftwareVP)
{
    std::string kPath;
    if (!FindFile(pcFile, kPath))
        return nullptr;
    // The resolved path is what the compiler opens, while the name as the caller gave it is what
    // the program is filled with.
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
    // Defaults are settled before compiling so that the entry point and target stored on the
    // program below are the ones really used, not null.
    if (!pcEntry)
        pcEntry = "main";
    if (!pcTarget)
        pcTarget = D3DXGetVertexShaderProfile(GetDevice());
    Compiled kCompiled;
    if (!Compile(pcPath, pvBuffer, uiSize, pcEntry, pcTarget, kCompiled))
        return nullptr;
    auto* pkShader = new NiD3DHLSLVertexShader(ms_pkRenderer);
    // The bytecode moves into the fill step, but the table stays with kCompiled. On failure,
    // deleting the program and leaving the scope therefore clean up everything.
    if (!FillVertexShader(*pkShader, std::move(kCompiled.m_pucCode), kCompiled.m_uiSize, pcFile,
                          pcName, pkDecl, uiUsage, bSoftwareVP))
    {
        delete pkShader;
        return nullptr;
    }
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

// Follows the same steps as BuildVertexShader, without the vertex declaration, usage and software
// processing arguments that only vertex programs have.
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
    auto* pkShader = new NiD3DHLSLPixelShader(ms_pkRenderer);
    if (!FillPixelShader(*pkShader, std::move(kCompiled.m_pucCode), kCompiled.m_uiSize, pcFile,
                         pcName))
    {
        delete pkShader;
        return nullptr;
    }
    pkShader->SetEntryPoint(pcEntry);
    pkShader->SetShaderTarget(pcTarget);
    // Must come before kCompiled leaves scope, since its destructor drops the compiler's reference
    // and the program's own has to exist by then.
    pkShader->SetConstantTable(kCompiled.m_pkTable);
    return pkShader;
}

namespace
{
// A fresh constant table for a program made again from its kept code.
template <class Program> void RefreshConstantTable(Program* pkProgram)
{
    ID3DXConstantTable* pkTable = nullptr;
    // The table is parsed from the bytecode itself, so neither the source nor the compiler is
    // needed. If the code yields none, the program's current table is left untouched.
    if (SUCCEEDED(D3DXGetShaderConstantTable(
            reinterpret_cast<const uint32_t*>(pkProgram->GetCode()), pkProgram->GetCodeSize(),
            &pkTable)) &&
        pkTable)
    {
        pkProgram->SetConstantTable(pkTable);
        // Drops the local reference; the program now holds its own.
        pkTable->Release();
    }
}
} // namespace

bool NiD3DHLSLProgramCreator::RecreateVertexShader(NiD3DVertexShader* pkShader)
{
    if (!RecreateDeviceShader(pkShader))
        return false;
    // The interface takes the base type, so the cast finds out whether there is a table to renew.
    // A program of another kind is done once its device shader exists.
    if (auto* pkHLSL = dynamic_cast<NiD3DHLSLVertexShader*>(pkShader))
        RefreshConstantTable(pkHLSL);
    return true;
}

bool NiD3DHLSLProgramCreator::RecreatePixelShader(NiD3DPixelShader* pkShader)
{
    if (!RecreateDeviceShader(pkShader))
        return false;
    // DestroyRendererData of an HLSL program releases its table, so without this step a recreated
    // program could not set constants by name.
    if (auto* pkHLSL = dynamic_cast<NiD3DHLSLPixelShader*>(pkShader))
        RefreshConstantTable(pkHLSL);
    return true;
}
