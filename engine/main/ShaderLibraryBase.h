#pragma once
// The common base of shader libraries: a named collection of shader descriptions that hands the
// shader factory a shader by name and implementation. The concrete libraries (compiled shader
// files, effect files) derive from it.
#include "engine/main/NiPointer.h"
#include "engine/main/NiRefObject.h"

#include <cstdint>
#include <memory>

class NiRenderer;
class NiShader;

class ShaderLibraryBase : public NiRefObject
{
public:
    ~ShaderLibraryBase() override;

    const char* GetName() const { return m_pcName.get(); }
    // A null or empty name leaves none.
    void SetName(const char* pcName);

    // The shader of that name and implementation made for the renderer; null in the base.
    virtual NiShader* GetShader(NiRenderer* pkRenderer, const char* pcName,
                                uint32_t uiImplementation);
    // The renderer the library's shaders are made for from now on; nothing in the base.
    virtual void SetRenderer(NiRenderer*) {}

protected:
    // Only concrete libraries are made.
    explicit ShaderLibraryBase(const char* pcName = nullptr);

private:
    std::unique_ptr<char[]> m_pcName;
};

typedef NiPointer<ShaderLibraryBase> ShaderLibraryBasePtr;
