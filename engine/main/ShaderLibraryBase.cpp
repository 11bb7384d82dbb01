#include "engine/main/ShaderLibraryBase.h"

#include <cstring>

ShaderLibraryBase::ShaderLibraryBase(const char* pcName)
{
    SetName(pcName);
}

ShaderLibraryBase::~ShaderLibraryBase() = default;

void ShaderLibraryBase::SetName(const char* pcName)
{
    m_pcName.reset();
    if (!pcName || !*pcName)
        return;
    const size_t uiLength = std::strlen(pcName);
    m_pcName.reset(new char[uiLength + 1]);
    std::memcpy(m_pcName.get(), pcName, uiLength + 1);
}

NiShader* ShaderLibraryBase::GetShader(NiRenderer*, const char*, uint32_t)
{
    return nullptr;
}
