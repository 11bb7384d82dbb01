#pragma once
// The description of one shader handed to the engine: its requirements widened over its
// implementations, one requirement description per implementation (by implementation number)
// and its tunable attributes in insertion order.
#include "engine/shaders/ShaderAttributeInfo.h"
#include "engine/shaders/ShaderRequirementsInfo.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string_view>
#include <vector>

class ShaderInfo : public ShaderRequirementsInfo
{
public:
    ShaderInfo() = default;
    ShaderInfo(const ShaderInfo&) = delete;
    ShaderInfo& operator=(const ShaderInfo&) = delete;
    ~ShaderInfo() override;

    void SetImplementationCount(uint32_t uiCount) { m_uiImplementationCount = uiCount; }
    uint32_t GetImplementationCount() const { return m_uiImplementationCount; }
    // Takes ownership; the slot array grows to index + 1 when needed (a previous info of the
    // slot is deleted).
    void SetImplementationInfo(uint32_t uiIndex, ShaderRequirementsInfo* pkInfo);
    ShaderRequirementsInfo* GetImplementationInfo(uint32_t uiIndex) const;
    // High-water size and non-empty slots of the implementation array.
    uint32_t GetImplementationSlotCount() const { return uint32_t(m_kImplementations.size()); }
    uint32_t GetImplementationInfoCount() const;

    // Appends a counted reference; null is ignored.
    void AddAttributeInfo(ShaderAttributeInfo* pkInfo);
    // By name, byte for byte.
    ShaderAttributeInfo* FindAttributeInfo(std::string_view kName) const;
    uint32_t GetAttributeCount() const { return uint32_t(m_kAttributes.size()); }
    ShaderAttributeInfo* GetFirstAttributeInfo();
    ShaderAttributeInfo* GetNextAttributeInfo();
    // 1 when a descriptor was removed, 0 when nothing matched.
    uint32_t RemoveAttributeInfo(ShaderAttributeInfo* pkInfo);
    uint32_t RemoveAttributeInfo(std::string_view kName);
    void RemoveAllAttributeInfos();

private:
    uint32_t m_uiImplementationCount = 0;
    std::vector<ShaderRequirementsInfoPtr> m_kImplementations;
    std::list<ShaderAttributeInfoPtr> m_kAttributes;
    std::list<ShaderAttributeInfoPtr>::iterator m_kCursor = m_kAttributes.end();
};

typedef NiPointer<ShaderInfo> ShaderInfoPtr;
