/*
 * Holds one typed shader value with an optional range, and copies, saves and loads it. The type
 * tag decides which storage member is meaningful: value setters change the tag, while getters and
 * range calls refuse a tag that does not match. Float-based types share one set of arrays, and
 * FloatCount tells how much of them is in use. A value therefore has to be set before its range,
 * and the stored form depends on both the type and the ranged flag.
 */
#include "engine/shaders/ShaderAttributeInfo.h"

#include "engine/shaders/NSBStreamIO.h"

#include <algorithm>
#include <cstring>

ShaderAttributeInfo::~ShaderAttributeInfo() = default;

// This count drives every float copy and the size of the stored float data, so changing one for an
// existing type changes the binary layout. The largest, 16 for a 4x4 matrix, is also the size of
// the member arrays, and a new float type must not exceed it. Zero makes the copies do nothing.
uint32_t ShaderAttributeInfo::FloatCount(uint32_t uiType)
{
    switch (uiType)
    {
    case ATTRIB_TYPE_FLOAT:
        return 1;
    case ATTRIB_TYPE_POINT2:
        return 2;
    case ATTRIB_TYPE_POINT3:
        return 3;
    case ATTRIB_TYPE_POINT4:
    case ATTRIB_TYPE_COLOR:
        return 4;
    case ATTRIB_TYPE_MATRIX3:
        return 9;
    case ATTRIB_TYPE_MATRIX4:
        return 16;
    default:
        return 0;
    }
}

// The caller's buffer must hold FloatCount(uiType) floats, for example 9 for a 3x3 matrix.
// Elements beyond that count keep their earlier contents, which the type check in the getters
// keeps out of reach.
void ShaderAttributeInfo::SetFloatValue(uint32_t uiType, const float* pfValue)
{
    m_uiType = uiType;
    std::copy_n(pfValue, FloatCount(uiType), m_afValue);
}

bool ShaderAttributeInfo::GetFloatValue(uint32_t uiType, float* pfValue) const
{
    // Types must match exactly, not just in size: a POINT4 request on a COLOR value fails although
    // both use four floats.
    if (m_uiType != uiType)
        return false;
    std::copy_n(m_afValue, FloatCount(uiType), pfValue);
    return true;
}

bool ShaderAttributeInfo::SetFloatRange(uint32_t uiType, const float* pfMin, const float* pfMax)
{
    // The tag is checked but not changed, so a range set before the value is refused on a fresh
    // descriptor, whose type is still undefined.
    if (m_uiType != uiType)
        return false;
    std::copy_n(pfMin, FloatCount(uiType), m_afMin);
    std::copy_n(pfMax, FloatCount(uiType), m_afMax);
    return true;
}

bool ShaderAttributeInfo::GetFloatRange(uint32_t uiType, float* pfMin, float* pfMax) const
{
    // The ranged flag is not consulted here; a matching type with no range set yields the initial
    // zeros.
    if (m_uiType != uiType)
        return false;
    std::copy_n(m_afMin, FloatCount(uiType), pfMin);
    std::copy_n(m_afMax, FloatCount(uiType), pfMax);
    return true;
}

// ---- values ---------------------------------------------------------------------------------

void ShaderAttributeInfo::SetValue_Bool(bool bValue)
{
    m_uiType = ATTRIB_TYPE_BOOL;
    m_bValue = bValue;
}

void ShaderAttributeInfo::SetValue_String(std::string_view kValue)
{
    m_uiType = ATTRIB_TYPE_STRING;
    m_kString = kValue;
}

void ShaderAttributeInfo::SetValue_UnsignedInt(uint32_t uiValue)
{
    m_uiType = ATTRIB_TYPE_UNSIGNEDINT;
    m_uiValue = uiValue;
}

void ShaderAttributeInfo::SetValue_Float(float fValue)
{
    SetFloatValue(ATTRIB_TYPE_FLOAT, &fValue);
}

void ShaderAttributeInfo::SetValue_Point2(const float* pfValue)
{
    SetFloatValue(ATTRIB_TYPE_POINT2, pfValue);
}

void ShaderAttributeInfo::SetValue_Point3(const float* pfValue)
{
    SetFloatValue(ATTRIB_TYPE_POINT3, pfValue);
}

void ShaderAttributeInfo::SetValue_Point4(const float* pfValue)
{
    SetFloatValue(ATTRIB_TYPE_POINT4, pfValue);
}

void ShaderAttributeInfo::SetValue_Matrix3(const float* pfValue)
{
    SetFloatValue(ATTRIB_TYPE_MATRIX3, pfValue);
}

void ShaderAttributeInfo::SetValue_Matrix4(const float* pfValue)
{
    SetFloatValue(ATTRIB_TYPE_MATRIX4, pfValue);
}

void ShaderAttributeInfo::SetValue_Color(const float* pfValue)
{
    // The caller passes only three floats, so the fourth is filled in before the shared four-float
    // copy: 0.2, 0.4, 0.6 is stored as 0.2, 0.4, 0.6, 1.
    const float afColor[4] = {pfValue[0], pfValue[1], pfValue[2], 1.0f};
    SetFloatValue(ATTRIB_TYPE_COLOR, afColor);
}

void ShaderAttributeInfo::SetValue_ColorA(const float* pfValue)
{
    // Unlike SetValue_Color, this reads four floats from the caller, alpha included.
    SetFloatValue(ATTRIB_TYPE_COLOR, pfValue);
}

void ShaderAttributeInfo::SetValue_Texture(uint32_t uiSlot, std::string_view kTextureName)
{
    m_uiType = ATTRIB_TYPE_TEXTURE;
    // The slot shares its member with the unsigned-int value; the type tag keeps
    // GetValue_UnsignedInt from returning a slot as a number.
    m_uiValue = uiSlot;
    m_kTextureName = kTextureName;
}

bool ShaderAttributeInfo::GetValue_Bool(bool& rbValue) const
{
    if (m_uiType != ATTRIB_TYPE_BOOL)
        return false;
    rbValue = m_bValue;
    return true;
}

bool ShaderAttributeInfo::GetValue_String(std::string& rkValue) const
{
    if (m_uiType != ATTRIB_TYPE_STRING)
        return false;
    rkValue = m_kString;
    return true;
}

bool ShaderAttributeInfo::GetValue_UnsignedInt(uint32_t& ruiValue) const
{
    if (m_uiType != ATTRIB_TYPE_UNSIGNEDINT)
        return false;
    ruiValue = m_uiValue;
    return true;
}

bool ShaderAttributeInfo::GetValue_Float(float& rfValue) const
{
    return GetFloatValue(ATTRIB_TYPE_FLOAT, &rfValue);
}

bool ShaderAttributeInfo::GetValue_Point2(float* pfValue) const
{
    return GetFloatValue(ATTRIB_TYPE_POINT2, pfValue);
}

bool ShaderAttributeInfo::GetValue_Point3(float* pfValue) const
{
    return GetFloatValue(ATTRIB_TYPE_POINT3, pfValue);
}

bool ShaderAttributeInfo::GetValue_Point4(float* pfValue) const
{
    return GetFloatValue(ATTRIB_TYPE_POINT4, pfValue);
}

bool ShaderAttributeInfo::GetValue_Matrix3(float* pfValue) const
{
    return GetFloatValue(ATTRIB_TYPE_MATRIX3, pfValue);
}

bool ShaderAttributeInfo::GetValue_Matrix4(float* pfValue) const
{
    return GetFloatValue(ATTRIB_TYPE_MATRIX4, pfValue);
}

bool ShaderAttributeInfo::GetValue_Color(float* pfValue) const
{
    if (m_uiType != ATTRIB_TYPE_COLOR)
        return false;
    // Copies three floats directly, because GetFloatValue would write four and overrun a caller's
    // three-float buffer. The alpha is dropped.
    std::copy_n(m_afValue, 3, pfValue);
    return true;
}

bool ShaderAttributeInfo::GetValue_ColorA(float* pfValue) const
{
    return GetFloatValue(ATTRIB_TYPE_COLOR, pfValue);
}

bool ShaderAttributeInfo::GetValue_Texture(uint32_t& ruiSlot, std::string& rkTextureName) const
{
    if (m_uiType != ATTRIB_TYPE_TEXTURE)
        return false;
    ruiSlot = m_uiValue;
    rkTextureName = m_kTextureName;
    return true;
}

// ---- ranges ---------------------------------------------------------------------------------

bool ShaderAttributeInfo::SetRange_UnsignedInt(uint32_t uiMin, uint32_t uiMax)
{
    if (m_uiType != ATTRIB_TYPE_UNSIGNEDINT && m_uiType != ATTRIB_TYPE_STRING)
        return false;
    m_uiMin = uiMin;
    m_uiMax = uiMax;
    return true;
}

bool ShaderAttributeInfo::GetRange_UnsignedInt(uint32_t& ruiMin, uint32_t& ruiMax) const
{
    // An unranged descriptor fails here even when bounds have been stored, so callers can take a
    // true result to mean that the range applies.
    if ((m_uiType != ATTRIB_TYPE_UNSIGNEDINT && m_uiType != ATTRIB_TYPE_STRING) || !IsRanged())
        return false;
    ruiMin = m_uiMin;
    ruiMax = m_uiMax;
    return true;
}

bool ShaderAttributeInfo::SetRange_Float(float fMin, float fMax)
{
    return SetFloatRange(ATTRIB_TYPE_FLOAT, &fMin, &fMax);
}

bool ShaderAttributeInfo::GetRange_Float(float& rfMin, float& rfMax) const
{
    return GetFloatRange(ATTRIB_TYPE_FLOAT, &rfMin, &rfMax);
}

bool ShaderAttributeInfo::SetRange_Point2(const float* pfMin, const float* pfMax)
{
    return SetFloatRange(ATTRIB_TYPE_POINT2, pfMin, pfMax);
}

bool ShaderAttributeInfo::GetRange_Point2(float* pfMin, float* pfMax) const
{
    return GetFloatRange(ATTRIB_TYPE_POINT2, pfMin, pfMax);
}

bool ShaderAttributeInfo::SetRange_Point3(const float* pfMin, const float* pfMax)
{
    return SetFloatRange(ATTRIB_TYPE_POINT3, pfMin, pfMax);
}

bool ShaderAttributeInfo::GetRange_Point3(float* pfMin, float* pfMax) const
{
    return GetFloatRange(ATTRIB_TYPE_POINT3, pfMin, pfMax);
}

bool ShaderAttributeInfo::SetRange_Point4(const float* pfMin, const float* pfMax)
{
    return SetFloatRange(ATTRIB_TYPE_POINT4, pfMin, pfMax);
}

bool ShaderAttributeInfo::GetRange_Point4(float* pfMin, float* pfMax) const
{
    return GetFloatRange(ATTRIB_TYPE_POINT4, pfMin, pfMax);
}

bool ShaderAttributeInfo::SetRange_Point4(const float* pfMin, const float* pfMax,
                                          uint32_t uiComponents)
{
    // The count is tested first, so any other count fails without the pointers being read.
    return uiComponents == 4 && SetRange_Point4(pfMin, pfMax);
}

bool ShaderAttributeInfo::GetRange_Point4(float* pfMin, float* pfMax, uint32_t uiComponents) const
{
    return uiComponents == 4 && GetRange_Point4(pfMin, pfMax);
}

bool ShaderAttributeInfo::SetRange_Color(const float* pfMin, const float* pfMax)
{
    // Both bounds get alpha 1, which pins the alpha range to a single value when it is read back
    // through GetRange_ColorA.
    const float afMin[4] = {pfMin[0], pfMin[1], pfMin[2], 1.0f};
    const float afMax[4] = {pfMax[0], pfMax[1], pfMax[2], 1.0f};
    return SetFloatRange(ATTRIB_TYPE_COLOR, afMin, afMax);
}

bool ShaderAttributeInfo::GetRange_Color(float* pfMin, float* pfMax) const
{
    if (m_uiType != ATTRIB_TYPE_COLOR)
        return false;
    // As with the colour value, only three floats of each bound are written, to fit three-float
    // buffers.
    std::copy_n(m_afMin, 3, pfMin);
    std::copy_n(m_afMax, 3, pfMax);
    return true;
}

bool ShaderAttributeInfo::SetRange_ColorA(const float* pfMin, const float* pfMax)
{
    return SetFloatRange(ATTRIB_TYPE_COLOR, pfMin, pfMax);
}

bool ShaderAttributeInfo::GetRange_ColorA(float* pfMin, float* pfMax) const
{
    return GetFloatRange(ATTRIB_TYPE_COLOR, pfMin, pfMax);
}

// ---- copy and stored form -------------------------------------------------------------------

void ShaderAttributeInfo::CopyFrom(const ShaderAttributeInfo& kOther)
{
    // Name, description, type and flags are copied for every type, and the switch then copies only
    // the members that the type uses. Other members may keep old contents, which the type checks
    // hide from the value getters.
    SetName(kOther.GetName());
    SetDescription(kOther.GetDescription());
    m_uiType = kOther.m_uiType;
    m_uiFlags = kOther.m_uiFlags;
    m_kTextureName.clear();
    switch (m_uiType)
    {
    case ATTRIB_TYPE_BOOL:
        m_bValue = kOther.m_bValue;
        break;
    case ATTRIB_TYPE_STRING:
        // The value goes first because the range setter tests the type. The range is copied
        // whether or not the ranged flag is set, so turning the flag on later exposes the same
        // bounds as in the source.
        SetValue_String(kOther.m_kString);
        SetRange_UnsignedInt(kOther.m_uiMin, kOther.m_uiMax);
        break;
    case ATTRIB_TYPE_UNSIGNEDINT:
        SetValue_UnsignedInt(kOther.m_uiValue);
        SetRange_UnsignedInt(kOther.m_uiMin, kOther.m_uiMax);
        break;
    case ATTRIB_TYPE_FLOAT:
    case ATTRIB_TYPE_POINT2:
    case ATTRIB_TYPE_POINT3:
    case ATTRIB_TYPE_POINT4:
    case ATTRIB_TYPE_COLOR:
        SetFloatValue(m_uiType, kOther.m_afValue);
        SetFloatRange(m_uiType, kOther.m_afMin, kOther.m_afMax);
        break;
    case ATTRIB_TYPE_MATRIX3:
    // Matrices have no range accessors, so only the value is copied.
    case ATTRIB_TYPE_MATRIX4:
        SetFloatValue(m_uiType, kOther.m_afValue);
        break;
    case ATTRIB_TYPE_TEXTURE:
        SetValue_Texture(kOther.m_uiValue, kOther.m_kTextureName);
        break;
    default:
        break;
    }
}

bool ShaderAttributeInfo::SaveBinary(BinaryStream& kStream)
{
    using namespace NSBStreamIO;
    // The base part, flags and type come first because the loader needs the last two to know what
    // follows. Writing stops at the first failure, and whatever was already written stays in the
    // stream. LoadBinary must mirror any change to this order.
    if (!ShaderInfoBase::SaveBinary(kStream) || !WriteUInt32(kStream, m_uiFlags) ||
        !WriteUInt32(kStream, m_uiType))
        return false;
    const bool bRanged = IsRanged();
    switch (m_uiType)
    {
    case ATTRIB_TYPE_BOOL:
        return WriteBool(kStream, m_bValue);
    case ATTRIB_TYPE_STRING:
        // Only the maximum length is stored for a string; the minimum is dropped, so a range of 2
        // to 32 comes back as 0 to 32.
        return WriteString(kStream, m_kString) && (!bRanged || WriteUInt32(kStream, m_uiMax));
    case ATTRIB_TYPE_UNSIGNEDINT:
        return WriteUInt32(kStream, m_uiValue) &&
               (!bRanged || (WriteUInt32(kStream, m_uiMin) && WriteUInt32(kStream, m_uiMax)));
    case ATTRIB_TYPE_FLOAT:
    case ATTRIB_TYPE_POINT2:
    case ATTRIB_TYPE_POINT3:
    case ATTRIB_TYPE_POINT4:
    case ATTRIB_TYPE_COLOR:
    {
        const uint32_t uiCount = FloatCount(m_uiType);
        // A ranged POINT3 writes nine floats, being value, minimum and maximum, while an unranged
        // one writes three.
        return WriteFloats(kStream, m_afValue, uiCount) &&
               (!bRanged ||
                (WriteFloats(kStream, m_afMin, uiCount) && WriteFloats(kStream, m_afMax, uiCount)));
    }
    case ATTRIB_TYPE_MATRIX3:
    case ATTRIB_TYPE_MATRIX4:
        // The ranged flag does not affect a matrix's stored form, even though the flag itself is
        // saved.
        return WriteFloats(kStream, m_afValue, FloatCount(m_uiType));
    case ATTRIB_TYPE_TEXTURE:
        return WriteUInt32(kStream, m_uiValue) && WriteString(kStream, m_kTextureName);
    default:
        return true;
    }
}

bool ShaderAttributeInfo::LoadBinary(BinaryStream& kStream)
{
    using namespace NSBStreamIO;
    // Fields are read straight into the object, so a failure partway leaves those already read
    // changed; a descriptor whose load returned false should not be used.
    if (!ShaderInfoBase::LoadBinary(kStream) || !ReadUInt32(kStream, m_uiFlags) ||
        !ReadUInt32(kStream, m_uiType))
        return false;
    const bool bRanged = IsRanged();
    switch (m_uiType)
    {
    case ATTRIB_TYPE_BOOL:
        return ReadBool(kStream, m_bValue);
    case ATTRIB_TYPE_STRING:
        if (!ReadString(kStream, m_kString))
            return false;
        if (!bRanged)
            return true;
        // The stream carries no minimum for strings, so it is set here to replace any earlier
        // value.
        m_uiMin = 0;
        return ReadUInt32(kStream, m_uiMax);
    case ATTRIB_TYPE_UNSIGNEDINT:
        return ReadUInt32(kStream, m_uiValue) &&
               (!bRanged || (ReadUInt32(kStream, m_uiMin) && ReadUInt32(kStream, m_uiMax)));
    case ATTRIB_TYPE_FLOAT:
    case ATTRIB_TYPE_POINT2:
    case ATTRIB_TYPE_POINT3:
    case ATTRIB_TYPE_POINT4:
    case ATTRIB_TYPE_COLOR:
    {
        // The count comes from the type just read and is at most 4 in this branch, so the reads
        // fit the 16-float arrays.
        const uint32_t uiCount = FloatCount(m_uiType);
        return ReadFloats(kStream, m_afValue, uiCount) &&
               (!bRanged ||
                (ReadFloats(kStream, m_afMin, uiCount) && ReadFloats(kStream, m_afMax, uiCount)));
    }
    case ATTRIB_TYPE_MATRIX3:
    case ATTRIB_TYPE_MATRIX4:
        return ReadFloats(kStream, m_afValue, FloatCount(m_uiType));
    case ATTRIB_TYPE_TEXTURE:
        return ReadUInt32(kStream, m_uiValue) && ReadString(kStream, m_kTextureName);
    // Undefined and unknown types carry no value data, matching SaveBinary, and still count as a
    // successful load.
    default:
        return true;
    }
}
