#pragma once
// What a geometry object keeps of the shader it wants: a name and an implementation number.
// The shader factory turns the pair into a shader of the renderer.
//
// TODO: the shader factory and the shader-library base (binding, detaching and library
// registration) are not built yet; geometry keeps its shader record and streams it.
#include "engine/main/NiPointer.h"
#include "engine/main/NiRefObject.h"
#include "engine/main/RuntimeType.h"

#include <cstdint>
#include <memory>

class NiShader : public NiRefObject
{
    NiDeclareRootRTTI;

public:
    NiShader() = default;
    NiShader(const char* pcName, uint32_t uiImplementation);
    ~NiShader() override;

    const char* GetName() const { return m_pcName.get(); }
    // A null or empty name leaves none.
    void SetName(const char* pcName);
    uint32_t GetImplementation() const { return m_uiImplementation; }
    void SetImplementation(uint32_t uiImplementation) { m_uiImplementation = uiImplementation; }

    // Answered with true by the base.
    virtual bool IsInitialized(void* pvArgument);

private:
    std::unique_ptr<char[]> m_pcName;
    uint32_t m_uiImplementation = 0;
};

typedef NiPointer<NiShader> NiShaderPtr;
