#pragma once
// A vertex shader program of a shader pass: the device shader and whether it runs with
// software vertex processing.
//
// TODO: loading, compiling and re-creating programs (the program factory and creators) come
// with the shader programs' issue; a pass only binds the device shader held here.
#include "engine/main/NiPointer.h"
#include "engine/main/NiRefObject.h"

namespace platform
{
class IDirect3DVertexShader9;
}

class NiD3DVertexShader : public NiRefObject
{
public:
    platform::IDirect3DVertexShader9* GetShaderHandle() const { return m_pkHandle; }
    // Not counted: whoever makes the program keeps the device shader alive.
    void SetShaderHandle(platform::IDirect3DVertexShader9* pkHandle) { m_pkHandle = pkHandle; }
    bool GetSoftwareVertexProcessing() const { return m_bSoftwareVP; }
    void SetSoftwareVertexProcessing(bool bSoftware) { m_bSoftwareVP = bSoftware; }
    // TODO: releasing and re-making the device shader waits for the program creators.
    void DestroyRendererData() {}
    void RecreateRendererData() {}

private:
    platform::IDirect3DVertexShader9* m_pkHandle = nullptr;
    bool m_bSoftwareVP = false;
};

typedef NiPointer<NiD3DVertexShader> NiD3DVertexShaderPtr;
