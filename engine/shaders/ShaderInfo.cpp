/*
 * Keeps the implementation descriptions in an array indexed by number and the attributes in a list
 * that callers walk with a cursor stored in the object. GetFirstAttributeInfo rewinds the cursor
 * and GetNextAttributeInfo moves it on, so one object supports one walk at a time, and the removal
 * methods keep the cursor valid.
 */
#include "engine/shaders/ShaderInfo.h"

ShaderInfo::~ShaderInfo() = default;

void ShaderInfo::SetImplementationInfo(uint32_t uiIndex, ShaderRequirementsInfo* pkInfo)
{
    // Index 3 on an empty array makes four slots, with 0 to 2 null. The array never shrinks, and
    // storing null empties a slot.
    if (uiIndex >= m_kImplementations.size())
        m_kImplementations.resize(size_t(uiIndex) + 1);
    m_kImplementations[uiIndex] = pkInfo;
}

ShaderRequirementsInfo* ShaderInfo::GetImplementationInfo(uint32_t uiIndex) const
{
    return uiIndex < m_kImplementations.size() ? static_cast<ShaderRequirementsInfo*>(m_kImplementations[uiIndex]) : nullptr;
}

uint32_t ShaderInfo::GetImplementationInfoCount() const
{
    uint32_t uiCount = 0;
    for (const ShaderRequirementsInfoPtr& spInfo : m_kImplementations)
        uiCount += spInfo ? 1 : 0;
    return uiCount;
}

void ShaderInfo::AddAttributeInfo(ShaderAttributeInfo* pkInfo)
{
    if (pkInfo)
        m_kAttributes.emplace_back(pkInfo);
}

ShaderAttributeInfo* ShaderInfo::FindAttributeInfo(std::string_view kName) const
{
    for (const ShaderAttributeInfoPtr& spInfo : m_kAttributes)
        if (spInfo->GetName() == kName)
            return spInfo;
    return nullptr;
}

ShaderAttributeInfo* ShaderInfo::GetFirstAttributeInfo()
{
    m_kCursor = m_kAttributes.begin();
    return GetNextAttributeInfo();
}

ShaderAttributeInfo* ShaderInfo::GetNextAttributeInfo()
{
    if (m_kCursor == m_kAttributes.end())
        return nullptr;
    return *(m_kCursor++);
}

uint32_t ShaderInfo::RemoveAttributeInfo(ShaderAttributeInfo* pkInfo)
{
    for (auto kIt = m_kAttributes.begin(); kIt != m_kAttributes.end(); ++kIt)
    {
        if (*kIt != pkInfo)
            continue;
        // Erasing a list node invalidates iterators to it, so a cursor on this node moves on
        // first; a walk may thus remove the attribute it would visit next.
        if (m_kCursor == kIt)
            ++m_kCursor;
        m_kAttributes.erase(kIt);
        return 1;
    }
    return 0;
}

uint32_t ShaderInfo::RemoveAttributeInfo(std::string_view kName)
{
    ShaderAttributeInfo* pkInfo = FindAttributeInfo(kName);
    return pkInfo ? RemoveAttributeInfo(pkInfo) : 0;
}

void ShaderInfo::RemoveAllAttributeInfos()
{
    m_kAttributes.clear();
    // Clearing invalidates a cursor that stood on a node; at the end, GetNextAttributeInfo returns
    // null.
    m_kCursor = m_kAttributes.end();
}
