#pragma once
// A named block of application data attached to a binary shader, implementation or pass: a
// constant map (program type 0) whose entries the built shader receives unchanged.
#include "engine/shaders/NSBConstantMap.h"

#include <string>
#include <string_view>

class NSBUserDefinedDataBlock : public NSBConstantMap
{
public:
    explicit NSBUserDefinedDataBlock(std::string_view kName = {});
    ~NSBUserDefinedDataBlock() override;

    const std::string& GetName() const { return m_kName; }
    void SetName(std::string_view kName) { m_kName = kName; }

    // Blocks never become Direct3D maps.
    NiD3DShaderConstantMap* GetD3DSCM_Pixel(NiDX9Renderer*, ShaderInfo*) override
    {
        return nullptr;
    }
    NiD3DShaderConstantMap* GetD3DSCM_Vertex(NiDX9Renderer*, ShaderInfo*) override
    {
        return nullptr;
    }
    // The name, then the constant map.
    bool SaveBinary(BinaryStream& kStream) override;
    bool LoadBinary(BinaryStream& kStream) override;

    // A key already in the block is reported and refused.
    virtual bool AddEntry(const char* pcKey, uint32_t uiFlags, uint32_t uiSize,
                          uint32_t uiStride, const void* pvData, bool bCopy);
    using NSBConstantMap::AddEntry;

private:
    std::string m_kName;
};

typedef NiPointer<NSBUserDefinedDataBlock> NSBUserDefinedDataBlockPtr;
