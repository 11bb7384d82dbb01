/*
 * Keeps a shader's name and implementation number and streams them as one record, and takes the
 * shader out of the factory's table when it is destroyed.
 */
#include "engine/main/NiShader.h"

#include "engine/main/NiText.h"
#include "engine/main/NifStream.h"
#include "engine/main/ShaderFactory.h"

NiImplementRootRTTI(NiShader);

NiShader::NiShader(const char* pcName, uint32_t uiImplementation)
    : m_uiImplementation(uiImplementation)
{
    SetName(pcName);
}

NiShader::~NiShader()
{
    // The factory's table holds no references: a destroyed shader must not stay in it.
    if (ShaderFactory* pkFactory = ShaderFactory::GetInstance())
        pkFactory->ForgetShader(this);
}

void NiShader::SetName(const char* pcName)
{
    // The object owns a copy, so the caller's text may go away afterwards.
    m_pcName = (pcName && *pcName) ? NiCopyText(pcName) : nullptr;
}

bool NiShader::IsInitialized(void*)
{
    return true;
}

bool NiShader::LoadBinary(NifStream& kStream)
{
    std::unique_ptr<char[]> spName = kStream.ReadString();
    // A null name is legal for a nameless shader; only the stream's failure state tells it from a
    // damaged record.
    if (!spName && kStream.HasLoadFailed())
        return false;
    SetName(spName.get());
    m_uiImplementation = 0;
    return kStream.ReadValue(m_uiImplementation);
}

void NiShader::SaveBinary(NifStream& kStream) const
{
    kStream.WriteString(GetName());
    kStream.WriteValue(m_uiImplementation);
}
