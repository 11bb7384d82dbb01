#include "platform/d3dx9/D3DXShader.h"

// TODO: the assembler, the HLSL compiler, constant tables and code queries are not written yet;
// until they are, every call refuses.
namespace platform
{
HRESULT D3DXCreateBuffer(uint32_t, ID3DXBuffer** buffer)
{
    if (buffer)
        *buffer = nullptr;
    return E_NOTIMPL;
}

HRESULT D3DXAssembleShader(const char*, uint32_t, const D3DXMACRO*, ID3DXInclude*, uint32_t,
                           ID3DXBuffer** shader, ID3DXBuffer** errors)
{
    if (shader)
        *shader = nullptr;
    if (errors)
        *errors = nullptr;
    return E_NOTIMPL;
}

HRESULT D3DXAssembleShaderFromFile(const char*, const D3DXMACRO*, ID3DXInclude*, uint32_t,
                                   ID3DXBuffer** shader, ID3DXBuffer** errors)
{
    return D3DXAssembleShader(nullptr, 0, nullptr, nullptr, 0, shader, errors);
}

HRESULT D3DXCompileShader(const char*, uint32_t, const D3DXMACRO*, ID3DXInclude*, const char*,
                          const char*, uint32_t, ID3DXBuffer** shader, ID3DXBuffer** errors,
                          ID3DXConstantTable** constants)
{
    if (constants)
        *constants = nullptr;
    return D3DXAssembleShader(nullptr, 0, nullptr, nullptr, 0, shader, errors);
}

HRESULT D3DXCompileShaderFromFile(const char*, const D3DXMACRO*, ID3DXInclude*, const char*,
                                  const char*, uint32_t, ID3DXBuffer** shader,
                                  ID3DXBuffer** errors, ID3DXConstantTable** constants)
{
    return D3DXCompileShader(nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0, shader, errors,
                             constants);
}

HRESULT D3DXGetShaderConstantTable(const uint32_t*, uint32_t, ID3DXConstantTable** constants)
{
    if (constants)
        *constants = nullptr;
    return E_NOTIMPL;
}

uint32_t D3DXGetShaderVersion(const uint32_t*, uint32_t) { return 0; }

uint32_t D3DXGetShaderSize(const uint32_t*) { return 0; }

HRESULT D3DXGetShaderInputSemantics(const uint32_t*, uint32_t, D3DXSEMANTIC*, uint32_t* count)
{
    if (count)
        *count = 0;
    return E_NOTIMPL;
}

const char* D3DXGetVertexShaderProfile(IDirect3DDevice9*) { return nullptr; }

const char* D3DXGetPixelShaderProfile(IDirect3DDevice9*) { return nullptr; }
} // namespace platform
