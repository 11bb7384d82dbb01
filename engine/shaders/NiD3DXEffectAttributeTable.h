#pragma once
// The tunable parameters of one effect file, described for tools as attribute descriptors in
// the order the parameters came; names are unique within a table, whatever their letter case.
#include "engine/main/NiPointer.h"

#include <cstdint>
#include <list>
#include <string_view>

class ShaderAttributeInfo;

class NiD3DXEffectAttributeTable
{
public:
    NiD3DXEffectAttributeTable();
    ~NiD3DXEffectAttributeTable();
    NiD3DXEffectAttributeTable(const NiD3DXEffectAttributeTable&) = delete;
    NiD3DXEffectAttributeTable& operator=(const NiD3DXEffectAttributeTable&) = delete;

    // By name, ignoring case; null when absent.
    ShaderAttributeInfo* Find(std::string_view kName) const;
    ShaderAttributeInfo* First();
    ShaderAttributeInfo* Next();
    uint32_t GetCount() const { return uint32_t(m_kAttributes.size()); }
    void RemoveAll();

    // Each adder refuses a name already in the table (false). Ranges are passed as null when
    // there is none; an unsigned or float range whose maximum is 0 is dropped.
    bool AddAttribute_Bool(const char* pcName, bool bHidden, bool bValue);
    bool AddAttribute_String(const char* pcName, bool bHidden, const char* pcValue,
                             uint32_t uiMaxLength);
    bool AddAttribute_UnsignedInt(const char* pcName, bool bHidden, uint32_t uiValue,
                                  const uint32_t* puiMin, const uint32_t* puiMax);
    bool AddAttribute_Float(const char* pcName, bool bHidden, float fValue, const float* pfMin,
                            const float* pfMax);
    // uiComponents 2, 3 or 4.
    bool AddAttribute_Point(const char* pcName, bool bHidden, uint32_t uiComponents,
                            const float* pfValue, const float* pfMin, const float* pfMax);
    // The upper left 3 x 3 of a 4 x 4 value (16 floats, row by row).
    bool AddAttribute_Matrix3(const char* pcName, bool bHidden, const float* pfValue4x4);
    bool AddAttribute_Matrix4(const char* pcName, bool bHidden, const float* pfValue);
    // uiComponents 3 or 4.
    bool AddAttribute_Color(const char* pcName, bool bHidden, uint32_t uiComponents,
                            const float* pfValue, const float* pfMin, const float* pfMax);
    bool AddAttribute_Texture(const char* pcName, bool bHidden, uint32_t uiSlot,
                              const char* pcDefaultFile);

private:
    ShaderAttributeInfo* Begin(const char* pcName, uint32_t uiType, bool bHidden);

    std::list<NiPointer<ShaderAttributeInfo>> m_kAttributes;
    std::list<NiPointer<ShaderAttributeInfo>>::iterator m_kCursor;
};
