#include "engine/dx9/ShaderProgramCreator.h"

#include "engine/dx9/NiDX9Renderer.h"
#include "engine/main/ShaderFactory.h"
#include "platform/d3d9/D3D9.h"

using namespace platform;

IDirect3DDevice9* ShaderProgramCreator::GetDevice()
{
    return ms_pkRenderer ? ms_pkRenderer->GetD3DDevice() : nullptr;
}

IDirect3DVertexShader9* ShaderProgramCreator::CreateD3DVertexShader(const uint8_t* pucCode,
                                                                    uint32_t uiSize)
{
    IDirect3DDevice9* pkDevice = GetDevice();
    IDirect3DVertexShader9* pkShader = nullptr;
    const HRESULT hr = pkDevice ? pkDevice->CreateVertexShader(
                                      reinterpret_cast<const uint32_t*>(pucCode), uiSize, &pkShader)
                                : D3DERR_INVALIDCALL;
    if (FAILED(hr))
    {
        ShaderFactory::ReportError(1, 0, "Failed to create vertex shader\nError 0x%08x\n",
                                   static_cast<uint32_t>(hr));
        return nullptr;
    }
    return pkShader;
}

IDirect3DPixelShader9* ShaderProgramCreator::CreateD3DPixelShader(const uint8_t* pucCode,
                                                                  uint32_t uiSize)
{
    IDirect3DDevice9* pkDevice = GetDevice();
    IDirect3DPixelShader9* pkShader = nullptr;
    const HRESULT hr = pkDevice ? pkDevice->CreatePixelShader(
                                      reinterpret_cast<const uint32_t*>(pucCode), uiSize, &pkShader)
                                : D3DERR_INVALIDCALL;
    if (FAILED(hr))
    {
        ShaderFactory::ReportError(1, 0, "Failed to create pixel shader\nError 0x%08x\n",
                                   static_cast<uint32_t>(hr));
        return nullptr;
    }
    return pkShader;
}
