/*
 * Holds a shader library's name in storage of its own and answers null to shader lookups that no
 * derived library overrides.
 */
#include "engine/main/ShaderLibraryBase.h"

#include "engine/main/NiText.h"

ShaderLibraryBase::ShaderLibraryBase(const char* pcName)
{
    SetName(pcName);
}

ShaderLibraryBase::~ShaderLibraryBase() = default;

void ShaderLibraryBase::SetName(const char* pcName)
{
    m_pcName = (pcName && *pcName) ? NiCopyText(pcName) : nullptr;
}

NiShader* ShaderLibraryBase::GetShader(NiRenderer*, const char*, uint32_t)
{
    return nullptr;
}
