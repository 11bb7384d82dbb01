#pragma once
// The common base of the shader libraries that hand out ready Direct3D shaders: the renderer
// the shaders are made for and the library's description of what it holds.
#include "engine/main/ShaderLibraryBase.h"
#include "engine/shaders/ShaderLibraryInfo.h"

class NiDX9Renderer;

class ShaderLibrary : public ShaderLibraryBase
{
public:
    ~ShaderLibrary() override;

    // Null in the base.
    NiShader* GetShader(NiRenderer* pkRenderer, const char* pcName,
                        uint32_t uiImplementation) override;
    void SetRenderer(NiRenderer* pkRenderer) override;
    NiDX9Renderer* GetD3DRenderer() const { return m_pkRenderer; }

    // No reference is added for the caller.
    virtual ShaderLibraryInfo* GetShaderLibraryDesc() const { return m_spDescription; }
    virtual void SetShaderLibraryDesc(ShaderLibraryInfo* pkDescription);

protected:
    explicit ShaderLibrary(const char* pcName);

private:
    NiDX9Renderer* m_pkRenderer = nullptr; // not owned
    ShaderLibraryInfoPtr m_spDescription;
};
