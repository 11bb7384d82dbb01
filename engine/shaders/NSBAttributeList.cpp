/*
 * Keeps a list of shader attribute descriptions in the order they were added, with names that are
 * unique regardless of case. The typed add methods share one path: Append creates the named entry
 * or refuses a duplicate, then the caller fills in value and range. Their unnamed string parameter
 * is accepted but not stored. Reading goes by name or through a cursor held in the list itself, so
 * GetFirstAttribute must start each walk before GetNextAttribute continues it. Saving writes a
 * count and then the entries; loading appends to whatever the list already holds.
 */
#include "engine/shaders/NSBAttributeList.h"

#include "engine/shaders/NSBStreamIO.h"

namespace
{
// Decides whether a vector maximum counts as a real limit: (0, 0, 1) does, (0, 0, 0) does not. The
// pointer must lead to at least uiCount floats, as null is not checked.
bool AnyNonZero(const float* pfValues, uint32_t uiCount)
{
    for (uint32_t i = 0; i < uiCount; ++i)
        if (pfValues[i] != 0.0f)
            return true;
    return false;
}
} // namespace

// Returns null for a name already present and leaves the existing entry untouched, which the add
// methods report as false. The returned pointer is borrowed: the smart pointer stored in the list
// keeps the entry alive after the local one goes out of scope.
ShaderAttributeInfo* NSBAttributeList::Append(std::string_view kName, bool bHidden)
{
    if (FindAttribDesc(kName))
        return nullptr;
    ShaderAttributeInfoPtr spInfo = new ShaderAttributeInfo;
    spInfo->SetName(kName);
    spInfo->SetHidden(bHidden);
    m_kAttributes.push_back(spInfo);
    return spInfo;
}

bool NSBAttributeList::AddAttribDesc_Bool(std::string_view kName, std::string_view, bool bHidden,
                                          bool bValue)
{
    ShaderAttributeInfo* pkInfo = Append(kName, bHidden);
    if (!pkInfo)
        return false;
    pkInfo->SetValue_Bool(bValue);
    return true;
}

bool NSBAttributeList::AddAttribDesc_String(std::string_view kName, std::string_view,
                                            bool bHidden, std::string_view kValue,
                                            uint32_t uiMaxLength)
{
    ShaderAttributeInfo* pkInfo = Append(kName, bHidden);
    if (!pkInfo)
        return false;
    pkInfo->SetValue_String(kValue);
    // A string has no numeric range, so the unsigned range carries its length limits instead. A
    // maximum of 64 stores 0 to 64 and marks the entry ranged; 0 means no limit.
    pkInfo->SetRange_UnsignedInt(0, uiMaxLength);
    pkInfo->SetRanged(uiMaxLength != 0);
    return true;
}

bool NSBAttributeList::AddAttribDesc_UnsignedInt(std::string_view kName, std::string_view,
                                                 bool bHidden, uint32_t uiValue, uint32_t uiMin,
                                                 uint32_t uiMax)
{
    ShaderAttributeInfo* pkInfo = Append(kName, bHidden);
    if (!pkInfo)
        return false;
    pkInfo->SetValue_UnsignedInt(uiValue);
    pkInfo->SetRange_UnsignedInt(uiMin, uiMax);
    // The maximum alone decides whether the entry is ranged. A maximum of 0 stands for no range,
    // whatever the minimum is.
    pkInfo->SetRanged(uiMax != 0);
    return true;
}

bool NSBAttributeList::AddAttribDesc_Float(std::string_view kName, std::string_view, bool bHidden,
                                           float fValue, float fMin, float fMax)
{
    ShaderAttributeInfo* pkInfo = Append(kName, bHidden);
    if (!pkInfo)
        return false;
    pkInfo->SetValue_Float(fValue);
    pkInfo->SetRange_Float(fMin, fMax);
    pkInfo->SetRanged(fMax != 0.0f);
    return true;
}

bool NSBAttributeList::AddAttribDesc_Point2(std::string_view kName, std::string_view,
                                            bool bHidden, const float* pfValue,
                                            const float* pfMin, const float* pfMax)
{
    ShaderAttributeInfo* pkInfo = Append(kName, bHidden);
    if (!pkInfo)
        return false;
    pkInfo->SetValue_Point2(pfValue);
    pkInfo->SetRange_Point2(pfMin, pfMax);
    // One nonzero component is enough, so a maximum of (0, 1) makes the entry ranged. Both limit
    // pointers are required here, unlike in the colour versions.
    pkInfo->SetRanged(AnyNonZero(pfMax, 2));
    return true;
}

bool NSBAttributeList::AddAttribDesc_Point3(std::string_view kName, std::string_view,
                                            bool bHidden, const float* pfValue,
                                            const float* pfMin, const float* pfMax)
{
    ShaderAttributeInfo* pkInfo = Append(kName, bHidden);
    if (!pkInfo)
        return false;
    pkInfo->SetValue_Point3(pfValue);
    pkInfo->SetRange_Point3(pfMin, pfMax);
    pkInfo->SetRanged(AnyNonZero(pfMax, 3));
    return true;
}

bool NSBAttributeList::AddAttribDesc_Point4(std::string_view kName, std::string_view,
                                            bool bHidden, const float* pfValue,
                                            const float* pfMin, const float* pfMax)
{
    ShaderAttributeInfo* pkInfo = Append(kName, bHidden);
    if (!pkInfo)
        return false;
    pkInfo->SetValue_Point4(pfValue);
    pkInfo->SetRange_Point4(pfMin, pfMax);
    pkInfo->SetRanged(AnyNonZero(pfMax, 4));
    return true;
}

bool NSBAttributeList::AddAttribDesc_Matrix3(std::string_view kName, std::string_view,
                                             bool bHidden, const float* pfValue)
{
    ShaderAttributeInfo* pkInfo = Append(kName, bHidden);
    if (!pkInfo)
        return false;
    // Matrices take no limits, so this method never touches the range or the ranged flag.
    pkInfo->SetValue_Matrix3(pfValue);
    return true;
}

bool NSBAttributeList::AddAttribDesc_Matrix4(std::string_view kName, std::string_view,
                                             bool bHidden, const float* pfValue)
{
    ShaderAttributeInfo* pkInfo = Append(kName, bHidden);
    if (!pkInfo)
        return false;
    pkInfo->SetValue_Matrix4(pfValue);
    return true;
}

bool NSBAttributeList::AddAttribDesc_Color(std::string_view kName, std::string_view,
                                           bool bHidden, const float* pfValue,
                                           const float* pfMin, const float* pfMax)
{
    ShaderAttributeInfo* pkInfo = Append(kName, bHidden);
    if (!pkInfo)
        return false;
    pkInfo->SetValue_Color(pfValue);
    // Colours signal a missing range by null pointers, not by zero values. Both limits are needed;
    // with only one, neither is stored. A maximum of all zeros still counts as a range here.
    if (pfMin && pfMax)
    {
        pkInfo->SetRange_Color(pfMin, pfMax);
        pkInfo->SetRanged(true);
    }
    return true;
}

bool NSBAttributeList::AddAttribDesc_ColorA(std::string_view kName, std::string_view,
                                            bool bHidden, const float* pfValue,
                                            const float* pfMin, const float* pfMax)
{
    ShaderAttributeInfo* pkInfo = Append(kName, bHidden);
    if (!pkInfo)
        return false;
    pkInfo->SetValue_ColorA(pfValue);
    if (pfMin && pfMax)
    {
        pkInfo->SetRange_ColorA(pfMin, pfMax);
        pkInfo->SetRanged(true);
    }
    return true;
}

bool NSBAttributeList::AddAttribDesc_Texture(std::string_view kName, std::string_view,
                                             bool bHidden, uint32_t uiSlot,
                                             std::string_view kDefaultTexture)
{
    ShaderAttributeInfo* pkInfo = Append(kName, bHidden);
    if (!pkInfo)
        return false;
    // The slot and the default texture name together form the value of a texture entry.
    pkInfo->SetValue_Texture(uiSlot, kDefaultTexture);
    return true;
}

// Searches linearly and ignores case, so "Diffuse" finds "diffuse". Append and LoadBinary both
// rely on it to keep names unique.
ShaderAttributeInfo* NSBAttributeList::FindAttribDesc(std::string_view kName) const
{
    for (const ShaderAttributeInfoPtr& spInfo : m_kAttributes)
        if (NSBStreamIO::EqualsNoCase(spInfo->GetName(), kName))
            return spInfo;
    return nullptr;
}

// Rewinds the shared cursor and returns the first entry, or null for an empty list. Starting a
// second walk inside a running one moves the outer walk's position too.
ShaderAttributeInfo* NSBAttributeList::GetFirstAttribute()
{
    m_kCursor = m_kAttributes.begin();
    return GetNextAttribute();
}

ShaderAttributeInfo* NSBAttributeList::GetNextAttribute()
{
    if (m_kCursor == m_kAttributes.end())
        return nullptr;
    // Returns the current entry and then advances, so the cursor always points at the one to be
    // returned next. At the end it stays put, and further calls keep giving null.
    return *(m_kCursor++);
}

void NSBAttributeList::RemoveAll()
{
    m_kAttributes.clear();
    // Clearing leaves the old cursor pointing at a destroyed entry, so it is moved to the end; a
    // following GetNextAttribute then returns null.
    m_kCursor = m_kAttributes.end();
}

// Writes the count first because LoadBinary needs it to know how many entries follow. A failure
// stops at once, leaving whatever was already written in the stream.
bool NSBAttributeList::SaveBinary(BinaryStream& kStream) const
{
    if (!NSBStreamIO::WriteUInt32(kStream, GetCount()))
        return false;
    for (const ShaderAttributeInfoPtr& spInfo : m_kAttributes)
        if (!spInfo->SaveBinary(kStream))
            return false;
    return true;
}

bool NSBAttributeList::LoadBinary(BinaryStream& kStream)
{
    uint32_t uiCount = 0;
    // Name, description, flags and type at least.
    if (!NSBStreamIO::ReadCount(kStream, uiCount, 16))
        return false;
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        ShaderAttributeInfoPtr spInfo = new ShaderAttributeInfo;
        const bool bRead = spInfo->LoadBinary(kStream);
        // The name is compared only after a successful read, since a failed one may not have set
        // it. A clash with an entry held before the load also counts as a duplicate; the new entry
        // is then dropped and the load fails.
        if (bRead && FindAttribDesc(spInfo->GetName()))
            return false;
        // An entry whose read failed is still added before returning false. If the third record
        // fails, the list has gained three entries, the last one only as far as it was read. A
        // caller that needs an empty list after failure must call RemoveAll.
        m_kAttributes.push_back(spInfo);
        if (!bRead)
            return false;
    }
    return true;
}
