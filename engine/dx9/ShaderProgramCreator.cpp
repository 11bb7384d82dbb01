/*
 * Turns shader byte code into Direct3D 9 device shaders and fills the engine's shader objects with
 * them. The Fill methods create the device shader first and then store it in the object along with
 * the byte code and this creator. RecreateDeviceShader later builds a new device shader from that
 * stored code, without going back to a file. FindFile, ErrorText and TakeCode help with the steps
 * before that: finding the source, reading error messages and taking code out of a D3DX buffer.
 * Failures to find a file or create a shader are reported through ShaderFactory.
 */
#include "engine/dx9/ShaderProgramCreator.h"

#include "engine/dx9/NiD3DPixelShader.h"
#include "engine/dx9/NiD3DShaderProgramFactory.h"
#include "engine/dx9/NiD3DVertexShader.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/main/ShaderFactory.h"
#include "platform/d3d9/D3D9.h"
#include "platform/d3dx9/D3DXShader.h"

#include <cstring>

using namespace platform;

// Null as long as no renderer is set; CreateDeviceShader accepts that.
IDirect3DDevice9* ShaderProgramCreator::GetDevice()
{
    return ms_pkRenderer ? ms_pkRenderer->GetD3DDevice() : nullptr;
}

namespace
{
// The device shader from the code through `create`; null (reported with the kind's name) on
// failure.
template <class DeviceShader, class Create>
DeviceShader* CreateDeviceShader(IDirect3DDevice9* pkDevice, const uint8_t* pucCode,
                                 uint32_t uiSize, const char* pcKind, Create create)
{
    DeviceShader* pkShader = nullptr;
    // Without a device, `create` is not called and the error code is chosen here, so both cases
    // share the report below.
    const HRESULT hr =
        pkDevice ? create(*pkDevice, reinterpret_cast<const uint32_t*>(pucCode), uiSize, &pkShader)
                 : D3DERR_INVALIDCALL;
    if (FAILED(hr))
    {
        ShaderFactory::ReportError(1, 0, "Failed to create %s shader\nError 0x%08x\n", pcKind,
                                   static_cast<uint32_t>(hr));
        return nullptr;
    }
    return pkShader;
}
} // namespace

IDirect3DVertexShader9* ShaderProgramCreator::CreateD3DVertexShader(const uint8_t* pucCode,
                                                                    uint32_t uiSize)
{
    return CreateDeviceShader<IDirect3DVertexShader9>(
        GetDevice(), pucCode, uiSize, "vertex",
        [](IDirect3DDevice9& kDevice, const uint32_t* puiCode, uint32_t uiBytes,
           IDirect3DVertexShader9** ppkOut)
        { return kDevice.CreateVertexShader(puiCode, uiBytes, ppkOut); });
}

IDirect3DPixelShader9* ShaderProgramCreator::CreateD3DPixelShader(const uint8_t* pucCode,
                                                                  uint32_t uiSize)
{
    return CreateDeviceShader<IDirect3DPixelShader9>(
        GetDevice(), pucCode, uiSize, "pixel",
        [](IDirect3DDevice9& kDevice, const uint32_t* puiCode, uint32_t uiBytes,
           IDirect3DPixelShader9** ppkOut)
        { return kDevice.CreatePixelShader(puiCode, uiBytes, ppkOut); });
}

// The path is meant for use only when this returns true; a null or empty name is reported before
// any search.
bool ShaderProgramCreator::FindFile(const char* pcFile, std::string& kPath)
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

std::string ShaderProgramCreator::ErrorText(ID3DXBuffer* pkErrors)
{
    if (!pkErrors || !pkErrors->GetBufferPointer())
        return {};
    const char* pcText = static_cast<const char*>(pkErrors->GetBufferPointer());
    // The length is bounded by the buffer as well as by the terminator: a 20-byte buffer with its
    // first zero at index 12 gives 12 characters, and one without a zero gives 20.
    return std::string(pcText, strnlen(pcText, pkErrors->GetBufferSize()));
}

// Uses up the caller's reference: the buffer must not be null and must not be used through that
// reference afterwards.
void ShaderProgramCreator::TakeCode(ID3DXBuffer* pkCode, std::unique_ptr<uint8_t[]>& pucCode,
                                    uint32_t& uiSize)
{
    uiSize = pkCode->GetBufferSize();
    // Empty code still gets one zeroed byte, so the pointer is not null; the size stays 0.
    pucCode.reset(new uint8_t[uiSize ? uiSize : 1]());
    if (uiSize)
        std::memcpy(pucCode.get(), pkCode->GetBufferPointer(), uiSize);
    // Released only after the copy, since the source bytes belong to the buffer.
    pkCode->Release();
}

bool ShaderProgramCreator::FillVertexShader(NiD3DVertexShader& kShader,
                                            std::unique_ptr<uint8_t[]> pucCode, uint32_t uiSize,
                                            const char* pcFile, const char* pcName,
                                            IDirect3DVertexDeclaration9* pkDecl, uint32_t uiUsage,
                                            bool bSoftwareVP)
{
    // Created before anything is stored: on failure kShader keeps its old state, and the code,
    // passed by value, is freed on return.
    IDirect3DVertexShader9* pkHandle = CreateD3DVertexShader(pucCode.get(), uiSize);
    if (!pkHandle)
    {
        // CreateDeviceShader has already reported the error code; this second message adds which
        // shader it was.
        ShaderFactory::ReportError(1, 0, "Failed CreateVertexShader call on %s\n",
                                   pcName ? pcName : "");
        return false;
    }
    kShader.SetName(pcName);
    // Without a file name, the one the shader already has is left as it is.
    if (pcFile)
        kShader.SetFileName(pcFile);
    // The code moves into the shader, so pucCode is empty from here on; RecreateDeviceShader reads
    // it back through GetCode.
    kShader.SetCode(uiSize, std::move(pucCode));
    kShader.SetCreator(this);
    kShader.SetVertexShader(pkHandle);
    kShader.SetUsage(uiUsage);
    kShader.SetVertexDeclaration(pkDecl);
    kShader.SetSoftwareVertexProcessing(bSoftwareVP);
    return true;
}

// Works in the same order as FillVertexShader, but a pixel shader takes no usage, declaration or
// software processing setting.
bool ShaderProgramCreator::FillPixelShader(NiD3DPixelShader& kShader,
                                           std::unique_ptr<uint8_t[]> pucCode, uint32_t uiSize,
                                           const char* pcFile, const char* pcName)
{
    IDirect3DPixelShader9* pkHandle = CreateD3DPixelShader(pucCode.get(), uiSize);
    if (!pkHandle)
    {
        ShaderFactory::ReportError(1, 0, "Failed CreatePixelShader call on %s\n",
                                   pcName ? pcName : "");
        return false;
    }
    kShader.SetName(pcName);
    if (pcFile)
        kShader.SetFileName(pcFile);
    kShader.SetCode(uiSize, std::move(pucCode));
    kShader.SetCreator(this);
    kShader.SetPixelShader(pkHandle);
    return true;
}

// Needs the code kept by an earlier fill; a null shader or one without code gives false with no
// report.
bool ShaderProgramCreator::RecreateDeviceShader(NiD3DVertexShader* pkShader)
{
    if (!pkShader || !pkShader->GetCode() || !pkShader->GetCodeSize())
        return false;
    IDirect3DVertexShader9* pkHandle =
        CreateD3DVertexShader(pkShader->GetCode(), pkShader->GetCodeSize());
    // The shader's present handle is replaced only once a new one exists.
    if (!pkHandle)
        return false;
    pkShader->SetVertexShader(pkHandle);
    return true;
}

// The pixel shader counterpart, with the same rule: on failure the shader is not changed.
bool ShaderProgramCreator::RecreateDeviceShader(NiD3DPixelShader* pkShader)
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
