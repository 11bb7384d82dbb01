/*
 * Stores shader descriptions in slots that may be empty, which is why counting and searching skip
 * nulls.
 */
#include "engine/shaders/ShaderLibraryInfo.h"

ShaderLibraryInfo::~ShaderLibraryInfo() = default;

bool ShaderLibraryInfo::AddShaderInfo(ShaderInfo* pkInfo)
{
    if (!pkInfo)
        return false;
    for (ShaderInfoPtr& spSlot : m_kShaders)
    {
        if (!spSlot)
        {
            spSlot = pkInfo;
            return true;
        }
    }
    // Reached only when no slot is empty.
    m_kShaders.emplace_back(pkInfo);
    return true;
}

uint32_t ShaderLibraryInfo::GetShaderInfoCount() const
{
    uint32_t uiCount = 0;
    for (const ShaderInfoPtr& spInfo : m_kShaders)
        uiCount += spInfo ? 1 : 0;
    return uiCount;
}

ShaderInfo* ShaderLibraryInfo::GetShaderInfoAt(uint32_t uiIndex) const
{
    // The index is a slot number; with empty slots it can run past GetShaderInfoCount.
    return uiIndex < m_kShaders.size() ? static_cast<ShaderInfo*>(m_kShaders[uiIndex]) : nullptr;
}

std::string ShaderLibraryInfo::GetShaderInfoNameAt(uint32_t uiIndex) const
{
    const ShaderInfo* pkInfo = GetShaderInfoAt(uiIndex);
    return pkInfo ? pkInfo->GetName() : std::string();
}

ShaderInfo* ShaderLibraryInfo::FindShaderInfo(std::string_view kName) const
{
    // Slots are searched in order, so the lowest slot wins among equal names.
    for (const ShaderInfoPtr& spInfo : m_kShaders)
        if (spInfo && spInfo->GetName() == kName)
            return spInfo;
    return nullptr;
}
