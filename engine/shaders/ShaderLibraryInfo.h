#pragma once
// The description of one shader library: the descriptions of its shaders, with the library's
// own requirement ranges widened by the library as it adds them.
#include "engine/shaders/ShaderInfo.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class ShaderLibraryInfo : public ShaderRequirementsInfo
{
public:
    ShaderLibraryInfo() = default;
    ~ShaderLibraryInfo() override;

    // False for null; otherwise the first empty slot or a new one takes a counted reference.
    bool AddShaderInfo(ShaderInfo* pkInfo);
    // Non-empty slots.
    uint32_t GetShaderInfoCount() const;
    ShaderInfo* GetShaderInfoAt(uint32_t uiIndex) const;
    // "" for an empty or missing slot.
    std::string GetShaderInfoNameAt(uint32_t uiIndex) const;
    // By name, byte for byte.
    ShaderInfo* FindShaderInfo(std::string_view kName) const;

private:
    std::vector<ShaderInfoPtr> m_kShaders;
};

typedef NiPointer<ShaderLibraryInfo> ShaderLibraryInfoPtr;
