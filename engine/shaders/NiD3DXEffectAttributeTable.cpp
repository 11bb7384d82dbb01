/*
 * Builds a list of attribute descriptors, one per effect parameter, and lets tools search or walk
 * it. Each adder gets a fresh, already listed descriptor from Begin, or null when the name is
 * refused, and then fills in the value and, where it applies, the range. The list owns the
 * descriptors through its smart pointers; the pointers given out are plain ones and do not keep a
 * descriptor alive. First and Next share a single cursor stored in the table, so two walks cannot
 * be nested.
 */
#include "engine/shaders/NiD3DXEffectAttributeTable.h"

#include "engine/shaders/ShaderAttributeInfo.h"

#include <string>
#include <strings.h>

// The cursor starts at the end, so Next called before First returns null. This relies on the list
// being declared before the cursor, as members are initialised in declaration order.
NiD3DXEffectAttributeTable::NiD3DXEffectAttributeTable() : m_kCursor(m_kAttributes.end()) {}

NiD3DXEffectAttributeTable::~NiD3DXEffectAttributeTable() = default;

ShaderAttributeInfo* NiD3DXEffectAttributeTable::Find(std::string_view kName) const
{
    // strcasecmp needs terminated text, which a string_view does not promise, hence the copy. The
    // search is linear.
    const std::string kText(kName);
    for (const NiPointer<ShaderAttributeInfo>& spInfo : m_kAttributes)
        if (strcasecmp(spInfo->GetName().c_str(), kText.c_str()) == 0)
            return spInfo;
    return nullptr;
}

ShaderAttributeInfo* NiD3DXEffectAttributeTable::First()
{
    // Going through Next after the rewind lets an empty table return null without a test of its
    // own.
    m_kCursor = m_kAttributes.begin();
    return Next();
}

ShaderAttributeInfo* NiD3DXEffectAttributeTable::Next()
{
    if (m_kCursor == m_kAttributes.end())
        return nullptr;
    ShaderAttributeInfo* pkInfo = *m_kCursor;
    // The cursor moves on before the descriptor is returned, so it already stands on the following
    // one. Adding entries does not invalidate it, but once it has reached the end, an entry added
    // later is seen only after another First.
    ++m_kCursor;
    return pkInfo;
}

void NiD3DXEffectAttributeTable::RemoveAll()
{
    m_kAttributes.clear();
    // Clearing the list invalidates a cursor that stood on an element; at the end position, Next
    // returns null again.
    m_kCursor = m_kAttributes.end();
}

ShaderAttributeInfo* NiD3DXEffectAttributeTable::Begin(const char* pcName, uint32_t uiType,
                                                       bool bHidden)
{
    // Null, empty and already used names are refused before anything is allocated, so a refused
    // call leaves the table unchanged. With "Gloss" in the table, "gloss" is refused too.
    if (!pcName || !*pcName || Find(pcName))
        return nullptr;
    ShaderAttributeInfo* pkInfo = new ShaderAttributeInfo;
    pkInfo->SetName(pcName);
    pkInfo->SetType(uiType);
    pkInfo->SetHidden(bHidden);
    m_kAttributes.emplace_back(pkInfo);
    return pkInfo;
}

bool NiD3DXEffectAttributeTable::AddAttribute_Bool(const char* pcName, bool bHidden, bool bValue)
{
    ShaderAttributeInfo* pkInfo = Begin(pcName, ShaderAttributeInfo::ATTRIB_TYPE_BOOL, bHidden);
    if (!pkInfo)
        return false;
    pkInfo->SetValue_Bool(bValue);
    return true;
}

bool NiD3DXEffectAttributeTable::AddAttribute_String(const char* pcName, bool bHidden,
                                                     const char* pcValue, uint32_t uiMaxLength)
{
    ShaderAttributeInfo* pkInfo = Begin(pcName, ShaderAttributeInfo::ATTRIB_TYPE_STRING, bHidden);
    if (!pkInfo)
        return false;
    pkInfo->SetValue_String(pcValue ? pcValue : "");
    // A maximum length of 0 means no limit. Otherwise the limit is stored as an unsigned range, so
    // 64 becomes the range 0 to 64 on a string attribute.
    if (uiMaxLength)
    {
        pkInfo->SetRange_UnsignedInt(0, uiMaxLength);
        pkInfo->SetRanged(true);
    }
    return true;
}

bool NiD3DXEffectAttributeTable::AddAttribute_UnsignedInt(const char* pcName, bool bHidden,
                                                          uint32_t uiValue, const uint32_t* puiMin,
                                                          const uint32_t* puiMax)
{
    ShaderAttributeInfo* pkInfo =
        Begin(pcName, ShaderAttributeInfo::ATTRIB_TYPE_UNSIGNEDINT, bHidden);
    if (!pkInfo)
        return false;
    pkInfo->SetValue_UnsignedInt(uiValue);
    // Both bounds must be given; one alone leaves the attribute without a range.
    if (puiMin && puiMax && *puiMax != 0)
    {
        pkInfo->SetRange_UnsignedInt(*puiMin, *puiMax);
        pkInfo->SetRanged(true);
    }
    return true;
}

bool NiD3DXEffectAttributeTable::AddAttribute_Float(const char* pcName, bool bHidden, float fValue,
                                                    const float* pfMin, const float* pfMax)
{
    ShaderAttributeInfo* pkInfo = Begin(pcName, ShaderAttributeInfo::ATTRIB_TYPE_FLOAT, bHidden);
    if (!pkInfo)
        return false;
    pkInfo->SetValue_Float(fValue);
    // Only the maximum is tested, so a range from -1 to 0 is dropped while one from 0 to 1 is
    // kept.
    if (pfMin && pfMax && *pfMax != 0.0f)
    {
        pkInfo->SetRange_Float(*pfMin, *pfMax);
        pkInfo->SetRanged(true);
    }
    return true;
}

bool NiD3DXEffectAttributeTable::AddAttribute_Point(const char* pcName, bool bHidden,
                                                    uint32_t uiComponents, const float* pfValue,
                                                    const float* pfMin, const float* pfMax)
{
    // Any count other than 2 or 3 is handled as 4, here and in the branches below, so the value
    // and the bounds must then hold four floats.
    const uint32_t uiType = uiComponents == 2   ? ShaderAttributeInfo::ATTRIB_TYPE_POINT2
                            : uiComponents == 3 ? ShaderAttributeInfo::ATTRIB_TYPE_POINT3
                                                : ShaderAttributeInfo::ATTRIB_TYPE_POINT4;
    ShaderAttributeInfo* pkInfo = Begin(pcName, uiType, bHidden);
    if (!pkInfo)
        return false;
    // Bounds are used whenever both are given; unlike the single float, a maximum of 0 does not
    // drop them.
    const bool bRange = pfMin && pfMax;
    if (uiComponents == 2)
    {
        pkInfo->SetValue_Point2(pfValue);
        if (bRange)
            pkInfo->SetRange_Point2(pfMin, pfMax);
    }
    else if (uiComponents == 3)
    {
        pkInfo->SetValue_Point3(pfValue);
        if (bRange)
            pkInfo->SetRange_Point3(pfMin, pfMax);
    }
    else
    {
        pkInfo->SetValue_Point4(pfValue);
        if (bRange)
            pkInfo->SetRange_Point4(pfMin, pfMax);
    }
    if (bRange)
        pkInfo->SetRanged(true);
    return true;
}

bool NiD3DXEffectAttributeTable::AddAttribute_Matrix3(const char* pcName, bool bHidden,
                                                      const float* pfValue4x4)
{
    ShaderAttributeInfo* pkInfo = Begin(pcName, ShaderAttributeInfo::ATTRIB_TYPE_MATRIX3, bHidden);
    if (!pkInfo)
        return false;
    // The source has four floats per row and the result three, so the fourth column and the fourth
    // row fall away. Row 1, column 2 is read from index 6 and written to index 5.
    float afValue[9];
    for (uint32_t r = 0; r < 3; ++r)
        for (uint32_t c = 0; c < 3; ++c)
            afValue[r * 3 + c] = pfValue4x4[r * 4 + c];
    pkInfo->SetValue_Matrix3(afValue);
    pkInfo->SetRanged(false);
    return true;
}

bool NiD3DXEffectAttributeTable::AddAttribute_Matrix4(const char* pcName, bool bHidden,
                                                      const float* pfValue)
{
    ShaderAttributeInfo* pkInfo = Begin(pcName, ShaderAttributeInfo::ATTRIB_TYPE_MATRIX4, bHidden);
    if (!pkInfo)
        return false;
    pkInfo->SetValue_Matrix4(pfValue);
    pkInfo->SetRanged(false);
    return true;
}

bool NiD3DXEffectAttributeTable::AddAttribute_Color(const char* pcName, bool bHidden,
                                                    uint32_t uiComponents, const float* pfValue,
                                                    const float* pfMin, const float* pfMax)
{
    // Three and four components share one attribute type; only the setters differ, the
    // four-component ones taking alpha as well. A count other than 3 is read as four floats.
    ShaderAttributeInfo* pkInfo = Begin(pcName, ShaderAttributeInfo::ATTRIB_TYPE_COLOR, bHidden);
    if (!pkInfo)
        return false;
    const bool bRange = pfMin && pfMax;
    if (uiComponents == 3)
    {
        pkInfo->SetValue_Color(pfValue);
        if (bRange)
            pkInfo->SetRange_Color(pfMin, pfMax);
    }
    else
    {
        pkInfo->SetValue_ColorA(pfValue);
        if (bRange)
            pkInfo->SetRange_ColorA(pfMin, pfMax);
    }
    if (bRange)
        pkInfo->SetRanged(true);
    return true;
}

bool NiD3DXEffectAttributeTable::AddAttribute_Texture(const char* pcName, bool bHidden,
                                                      uint32_t uiSlot, const char* pcDefaultFile)
{
    ShaderAttributeInfo* pkInfo = Begin(pcName, ShaderAttributeInfo::ATTRIB_TYPE_TEXTURE, bHidden);
    if (!pkInfo)
        return false;
    // The slot is stored even without a default file; a null file name becomes empty text.
    pkInfo->SetValue_Texture(uiSlot, pcDefaultFile ? pcDefaultFile : "");
    return true;
}
