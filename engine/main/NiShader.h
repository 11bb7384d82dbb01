#pragma once
// What a geometry object keeps of the shader it wants: a name and an implementation number.
// The shader factory (ShaderFactory.h) turns the pair into a shader of the renderer; the
// renderer's shaders derive from this class.
#include "engine/main/NiPointer.h"
#include "engine/main/NiRefObject.h"
#include "engine/main/RuntimeType.h"

#include <cstdint>
#include <memory>

class NifStream;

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

    // The binding record that geometry stores in scene-graph files: the name as a u32 length
    // and that many characters (a length of 0 means no name), then the implementation as u32.
    // Loading answers false when the record is cut short (the stream notes the damage).
    bool LoadBinary(NifStream& kStream);
    void SaveBinary(NifStream& kStream) const;

private:
    std::unique_ptr<char[]> m_pcName;
    uint32_t m_uiImplementation = 0;
};

typedef NiPointer<NiShader> NiShaderPtr;
