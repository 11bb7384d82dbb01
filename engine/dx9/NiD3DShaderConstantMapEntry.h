#pragma once
// One constant of a shader constant map: its key, how its value is found (the mapping kind in
// the high nibble of the flags), its attribute type (low byte of the flags), the registers it
// fills and its own data (a copied block or a pointer to someone else's storage).
#include "engine/main/NiPointer.h"
#include "engine/main/NiRefObject.h"

#include <cstdint>
#include <memory>

class NiD3DShaderConstantMapEntry : public NiRefObject
{
public:
    // Mapping kinds (bits 28-31 of the flags).
    static constexpr uint32_t SCME_MAP_CONSTANT = 0x10000000;
    static constexpr uint32_t SCME_MAP_DEFINED = 0x20000000;
    static constexpr uint32_t SCME_MAP_ATTRIBUTE = 0x30000000;
    static constexpr uint32_t SCME_MAP_GLOBAL = 0x40000000;
    static constexpr uint32_t SCME_MAP_OPERATOR = 0x50000000;
    static constexpr uint32_t SCME_MAP_MASK = 0xF0000000;
    static constexpr uint32_t SCME_TYPE_MASK = 0x000000FF;
    static constexpr uint32_t SCME_NO_REGISTER = 0xFFFFFFFF;

    // Attribute types (bits 0-7 of the flags).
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
        ATTRIB_TYPE_COUNT = 14
    };

    NiD3DShaderConstantMapEntry();
    ~NiD3DShaderConstantMapEntry() override;

    const char* GetKey() const { return m_pcKey.get(); }
    // A copy; null or empty clears it.
    void SetKey(const char* pcKey);
    uint32_t GetInternal() const { return m_uiInternal; }
    void SetInternal(uint32_t uiInternal) { m_uiInternal = uiInternal; }
    uint32_t GetFlags() const { return m_uiFlags; }
    void SetFlags(uint32_t uiFlags) { m_uiFlags = uiFlags; }
    uint32_t GetExtra() const { return m_uiExtra; }
    void SetExtra(uint32_t uiExtra) { m_uiExtra = uiExtra; }
    uint32_t GetShaderRegister() const { return m_uiRegister; }
    void SetShaderRegister(uint32_t uiRegister) { m_uiRegister = uiRegister; }
    uint32_t GetRegisterCount() const { return m_uiRegisterCount; }
    void SetRegisterCount(uint32_t uiCount) { m_uiRegisterCount = uiCount; }
    const char* GetVariableName() const { return m_pcVariable.get(); }
    void SetVariableName(const char* pcName);

    uint32_t GetDataSize() const { return m_uiDataSize; }
    uint32_t GetDataStride() const { return m_uiDataStride; }
    // Elements of the data (size / stride); 0 without a stride.
    uint32_t GetElementCount() const { return m_uiDataStride ? m_uiDataSize / m_uiDataStride : 0; }
    const void* GetDataSource() const { return m_pvData; }
    bool OwnsData() const { return m_bOwnsData; }
    // With bCopy a block of uiSize bytes is copied and owned; without, the pointer is kept.
    void SetData(uint32_t uiSize, uint32_t uiStride, const void* pvSource, bool bCopy);

    uint32_t GetMapping() const { return m_uiFlags & SCME_MAP_MASK; }
    bool IsConstant() const { return InKind(SCME_MAP_CONSTANT); }
    bool IsDefined() const { return InKind(SCME_MAP_DEFINED); }
    bool IsAttribute() const { return InKind(SCME_MAP_ATTRIBUTE); }
    bool IsGlobal() const { return InKind(SCME_MAP_GLOBAL); }
    bool IsOperator() const { return InKind(SCME_MAP_OPERATOR); }

    AttributeType GetAttributeType() const;
    void SetAttributeType(AttributeType eType)
    {
        m_uiFlags = (m_uiFlags & ~SCME_TYPE_MASK) | (uint32_t(eType) & SCME_TYPE_MASK);
    }
    bool IsBool() const { return GetAttributeType() == ATTRIB_TYPE_BOOL; }
    bool IsString() const { return GetAttributeType() == ATTRIB_TYPE_STRING; }
    bool IsUnsignedInt() const { return GetAttributeType() == ATTRIB_TYPE_UNSIGNEDINT; }
    bool IsFloat() const { return GetAttributeType() == ATTRIB_TYPE_FLOAT; }
    bool IsPoint2() const { return GetAttributeType() == ATTRIB_TYPE_POINT2; }
    bool IsPoint3() const { return GetAttributeType() == ATTRIB_TYPE_POINT3; }
    bool IsPoint4() const { return GetAttributeType() == ATTRIB_TYPE_POINT4; }
    bool IsMatrix3() const { return GetAttributeType() == ATTRIB_TYPE_MATRIX3; }
    bool IsMatrix4() const { return GetAttributeType() == ATTRIB_TYPE_MATRIX4; }
    bool IsColor() const { return GetAttributeType() == ATTRIB_TYPE_COLOR; }
    bool IsTexture() const { return GetAttributeType() == ATTRIB_TYPE_TEXTURE; }

private:
    bool InKind(uint32_t uiKind) const
    {
        return m_uiFlags >= uiKind && m_uiFlags <= (uiKind | 0x0FFFFFFF);
    }

    std::unique_ptr<char[]> m_pcKey;
    uint32_t m_uiInternal = 0;
    uint32_t m_uiFlags = 0;
    uint32_t m_uiExtra = 0;
    uint32_t m_uiRegister = 0;
    uint32_t m_uiRegisterCount = 0;
    std::unique_ptr<char[]> m_pcVariable;
    uint32_t m_uiDataSize = 0;
    uint32_t m_uiDataStride = 0;
    const void* m_pvData = nullptr;
    std::unique_ptr<uint8_t[]> m_pucOwned;
    bool m_bOwnsData = false;
};

typedef NiPointer<NiD3DShaderConstantMapEntry> NiD3DShaderConstantMapEntryPtr;
