/*
 * Stores private copies of the entry point and target texts and one counted reference to the
 * constant table, which the destructor gives back.
 */
#include "engine/dx9/NiD3DHLSLProgramInfo.h"

#include "platform/d3dx9/D3DXShader.h"

#include <cstring>

namespace
{
std::unique_ptr<char[]> CopyText(const char* pcText)
{
    // Empty text is stored as null, so the getters return either null or a non-empty string.
    if (!pcText || !*pcText)
        return nullptr;
    const size_t uiLen = std::strlen(pcText);
    std::unique_ptr<char[]> pcCopy(new char[uiLen + 1]);
    std::memcpy(pcCopy.get(), pcText, uiLen + 1);
    return pcCopy;
}
} // namespace

NiD3DHLSLProgramInfo::~NiD3DHLSLProgramInfo()
{
    SetConstantTable(nullptr);
}

void NiD3DHLSLProgramInfo::SetEntryPoint(const char* pcEntry)
{
    m_pcEntryPoint = CopyText(pcEntry);
}

void NiD3DHLSLProgramInfo::SetShaderTarget(const char* pcTarget)
{
    m_pcTarget = CopyText(pcTarget);
}

void NiD3DHLSLProgramInfo::SetConstantTable(platform::ID3DXConstantTable* pkTable)
{
    if (pkTable == m_pkTable)
        return;
    // The new table is referenced before the old one is released; passing null just releases.
    if (pkTable)
        pkTable->AddRef();
    if (m_pkTable)
        m_pkTable->Release();
    m_pkTable = pkTable;
}
