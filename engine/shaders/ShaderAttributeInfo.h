#pragma once
// One tunable value of a shader: its type, default value, optional range, whether artists see
// it, and its stored form (name, description, flags, type, then the value and - for a ranged
// descriptor of a type with a range - the range).
#include "engine/shaders/ShaderInfoBase.h"

#include <cstdint>
#include <string>
#include <string_view>

class ShaderAttributeInfo : public ShaderInfoBase
{
public:
    enum AttributeType : uint32_t
    {
        ATTRIB_TYPE_UNDEFINED = 0,
        ATTRIB_TYPE_BOOL = 1,
        ATTRIB_TYPE_STRING = 2,
        ATTRIB_TYPE_UNSIGNEDINT = 3,
        ATTRIB_TYPE_FLOAT = 4,
        ATTRIB_TYPE_POINT2 = 5,
        ATTRIB_TYPE_POINT3 = 6,
        ATTRIB_TYPE_POINT4 = 7,
        ATTRIB_TYPE_MATRIX3 = 8,
        ATTRIB_TYPE_MATRIX4 = 9,
        ATTRIB_TYPE_COLOR = 10,
        ATTRIB_TYPE_TEXTURE = 11,
    };
    static constexpr uint32_t FLAG_RANGED = 0x1;
    static constexpr uint32_t FLAG_HIDDEN = 0x2;

    ShaderAttributeInfo() = default;
    ~ShaderAttributeInfo() override;

    virtual void CopyFrom(const ShaderAttributeInfo& kOther);
    bool SaveBinary(BinaryStream& kStream) override;
    bool LoadBinary(BinaryStream& kStream) override;

    uint32_t GetType() const { return m_uiType; }
    void SetType(uint32_t uiType) { m_uiType = uiType; }
    uint32_t GetFlags() const { return m_uiFlags; }
    void SetFlags(uint32_t uiFlags) { m_uiFlags = uiFlags; }
    bool IsRanged() const { return (m_uiFlags & FLAG_RANGED) != 0; }
    void SetRanged(bool bRanged) { SetFlag(FLAG_RANGED, bRanged); }
    bool IsHidden() const { return (m_uiFlags & FLAG_HIDDEN) != 0; }
    void SetHidden(bool bHidden) { SetFlag(FLAG_HIDDEN, bHidden); }

    // Value setters; each also sets the type.
    void SetValue_Bool(bool bValue);
    void SetValue_String(std::string_view kValue);
    void SetValue_UnsignedInt(uint32_t uiValue);
    void SetValue_Float(float fValue);
    void SetValue_Point2(const float* pfValue);
    void SetValue_Point3(const float* pfValue);
    void SetValue_Point4(const float* pfValue);
    void SetValue_Matrix3(const float* pfValue); // 9 floats, row by row
    void SetValue_Matrix4(const float* pfValue); // 16 floats, row by row
    // Red, green, blue with alpha 1.
    void SetValue_Color(const float* pfValue);
    void SetValue_ColorA(const float* pfValue);
    void SetValue_Texture(uint32_t uiSlot, std::string_view kTextureName);

    // Value getters: false (output untouched) when the descriptor is of another type.
    bool GetValue_Bool(bool& rbValue) const;
    bool GetValue_String(std::string& rkValue) const;
    bool GetValue_UnsignedInt(uint32_t& ruiValue) const;
    bool GetValue_Float(float& rfValue) const;
    bool GetValue_Point2(float* pfValue) const;
    bool GetValue_Point3(float* pfValue) const;
    bool GetValue_Point4(float* pfValue) const;
    bool GetValue_Matrix3(float* pfValue) const;
    bool GetValue_Matrix4(float* pfValue) const;
    bool GetValue_Color(float* pfValue) const;
    bool GetValue_ColorA(float* pfValue) const;
    bool GetValue_Texture(uint32_t& ruiSlot, std::string& rkTextureName) const;

    // Ranges: false when the descriptor is of another type. Setting a range leaves the ranged
    // flag alone. The unsigned-int range also serves strings (0 to the maximum length); its
    // getter also needs the ranged flag.
    bool SetRange_UnsignedInt(uint32_t uiMin, uint32_t uiMax);
    bool GetRange_UnsignedInt(uint32_t& ruiMin, uint32_t& ruiMax) const;
    bool SetRange_Float(float fMin, float fMax);
    bool GetRange_Float(float& rfMin, float& rfMax) const;
    bool SetRange_Point2(const float* pfMin, const float* pfMax);
    bool GetRange_Point2(float* pfMin, float* pfMax) const;
    bool SetRange_Point3(const float* pfMin, const float* pfMax);
    bool GetRange_Point3(float* pfMin, float* pfMax) const;
    bool SetRange_Point4(const float* pfMin, const float* pfMax);
    bool GetRange_Point4(float* pfMin, float* pfMax) const;
    // The component count must be 4.
    bool SetRange_Point4(const float* pfMin, const float* pfMax, uint32_t uiComponents);
    bool GetRange_Point4(float* pfMin, float* pfMax, uint32_t uiComponents) const;
    // Three components each, alphas 1.
    bool SetRange_Color(const float* pfMin, const float* pfMax);
    bool GetRange_Color(float* pfMin, float* pfMax) const;
    bool SetRange_ColorA(const float* pfMin, const float* pfMax);
    bool GetRange_ColorA(float* pfMin, float* pfMax) const;

    // Floats of a type's value and range (0 for types without float values).
    static uint32_t FloatCount(uint32_t uiType);

private:
    void SetFlag(uint32_t uiFlag, bool bSet)
    {
        m_uiFlags = bSet ? (m_uiFlags | uiFlag) : (m_uiFlags & ~uiFlag);
    }
    void SetFloatValue(uint32_t uiType, const float* pfValue);
    bool GetFloatValue(uint32_t uiType, float* pfValue) const;
    bool SetFloatRange(uint32_t uiType, const float* pfMin, const float* pfMax);
    bool GetFloatRange(uint32_t uiType, float* pfMin, float* pfMax) const;

    uint32_t m_uiType = ATTRIB_TYPE_UNDEFINED;
    uint32_t m_uiFlags = 0;
    bool m_bValue = false;
    uint32_t m_uiValue = 0; // unsigned int, texture slot
    float m_afValue[16] = {};
    uint32_t m_uiMin = 0;
    uint32_t m_uiMax = 0; // also a string's maximum length
    float m_afMin[16] = {};
    float m_afMax[16] = {};
    std::string m_kString;      // a string's value
    std::string m_kTextureName; // a texture's default file
};

typedef NiPointer<ShaderAttributeInfo> ShaderAttributeInfoPtr;
