#pragma once
// An ordered list of shader attribute descriptors whose names are unique in any letter case:
// the tunable attributes of a binary shader, or those whose values are global constants.
#include "engine/shaders/ShaderAttributeInfo.h"

#include <cstdint>
#include <list>
#include <string_view>

class BinaryStream;

class NSBAttributeList
{
public:
    NSBAttributeList() = default;
    NSBAttributeList(const NSBAttributeList&) = delete;
    NSBAttributeList& operator=(const NSBAttributeList&) = delete;

    // Each adder is false when an attribute of the name (any case) is already in the list.
    // The description is not kept. A range counts as given when the maximum is non-zero (for
    // points: any component), for colours when both range arguments are given.
    bool AddAttribDesc_Bool(std::string_view kName, std::string_view kDescription, bool bHidden,
                            bool bValue);
    bool AddAttribDesc_String(std::string_view kName, std::string_view kDescription,
                              bool bHidden, std::string_view kValue, uint32_t uiMaxLength);
    bool AddAttribDesc_UnsignedInt(std::string_view kName, std::string_view kDescription,
                                   bool bHidden, uint32_t uiValue, uint32_t uiMin, uint32_t uiMax);
    bool AddAttribDesc_Float(std::string_view kName, std::string_view kDescription, bool bHidden,
                             float fValue, float fMin, float fMax);
    bool AddAttribDesc_Point2(std::string_view kName, std::string_view kDescription, bool bHidden,
                              const float* pfValue, const float* pfMin, const float* pfMax);
    bool AddAttribDesc_Point3(std::string_view kName, std::string_view kDescription, bool bHidden,
                              const float* pfValue, const float* pfMin, const float* pfMax);
    bool AddAttribDesc_Point4(std::string_view kName, std::string_view kDescription, bool bHidden,
                              const float* pfValue, const float* pfMin, const float* pfMax);
    bool AddAttribDesc_Matrix3(std::string_view kName, std::string_view kDescription,
                               bool bHidden, const float* pfValue);
    bool AddAttribDesc_Matrix4(std::string_view kName, std::string_view kDescription,
                               bool bHidden, const float* pfValue);
    // Red, green, blue; the range (null for none) likewise.
    bool AddAttribDesc_Color(std::string_view kName, std::string_view kDescription, bool bHidden,
                             const float* pfValue, const float* pfMin = nullptr,
                             const float* pfMax = nullptr);
    bool AddAttribDesc_ColorA(std::string_view kName, std::string_view kDescription,
                              bool bHidden, const float* pfValue, const float* pfMin = nullptr,
                              const float* pfMax = nullptr);
    bool AddAttribDesc_Texture(std::string_view kName, std::string_view kDescription,
                               bool bHidden, uint32_t uiSlot, std::string_view kDefaultTexture);

    // Any letter case.
    ShaderAttributeInfo* FindAttribDesc(std::string_view kName) const;
    uint32_t GetCount() const { return static_cast<uint32_t>(m_kAttributes.size()); }
    ShaderAttributeInfo* GetFirstAttribute();
    ShaderAttributeInfo* GetNextAttribute();
    void RemoveAll();

    // Count, then each descriptor in its stored form. Reading appends; a name already in the
    // list fails the read.
    bool SaveBinary(BinaryStream& kStream) const;
    bool LoadBinary(BinaryStream& kStream);

private:
    // A new descriptor of the name, or null when the name is taken.
    ShaderAttributeInfo* Append(std::string_view kName, bool bHidden);

    std::list<ShaderAttributeInfoPtr> m_kAttributes;
    std::list<ShaderAttributeInfoPtr>::iterator m_kCursor = m_kAttributes.end();
};
