#include "engine/main/NiShader.h"

#include <cstring>

NiImplementRootRTTI(NiShader);

NiShader::NiShader(const char* pcName, uint32_t uiImplementation)
    : m_uiImplementation(uiImplementation)
{
    SetName(pcName);
}

NiShader::~NiShader() = default;

void NiShader::SetName(const char* pcName)
{
    m_pcName.reset();
    if (!pcName || !*pcName)
        return;
    const size_t uiLength = std::strlen(pcName);
    m_pcName.reset(new char[uiLength + 1]);
    std::memcpy(m_pcName.get(), pcName, uiLength + 1);
}

bool NiShader::IsInitialized(void*)
{
    return true;
}
