#pragma once
// A pixel shader program of a shader pass: the device shader made from its code.
//
// TODO: loading, compiling and re-creating programs (the program factory and creators) come
// with the shader programs' issue; a pass only binds the device shader held here.
#include "engine/main/NiPointer.h"
#include "engine/main/NiRefObject.h"

namespace platform
{
class IDirect3DPixelShader9;
}

class NiD3DPixelShader : public NiRefObject
{
public:
    platform::IDirect3DPixelShader9* GetShaderHandle() const { return m_pkHandle; }
    // Not counted: whoever makes the program keeps the device shader alive.
    void SetShaderHandle(platform::IDirect3DPixelShader9* pkHandle) { m_pkHandle = pkHandle; }
    // TODO: releasing and re-making the device shader waits for the program creators.
    void DestroyRendererData() {}
    void RecreateRendererData() {}

private:
    platform::IDirect3DPixelShader9* m_pkHandle = nullptr;
};

typedef NiPointer<NiD3DPixelShader> NiD3DPixelShaderPtr;
