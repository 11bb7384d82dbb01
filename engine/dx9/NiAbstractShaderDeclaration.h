#pragma once
// What vertex data a shader program reads: per vertex stream a fixed number of entries, each
// naming the engine data it packs (position, normal, colour, texture set, blend weights or
// indices, tangent, binormal, or an extra data stream), the declared data type, method, usage
// and usage index. Offsets and strides follow from the entries.
#include "engine/main/NiObject.h"
#include "engine/main/NiSkinPartition.h"

#include <cstdint>

class NiDX9Renderer;
class NiDX9VertexBufferManager;
class NiDX9VertexRange;
class NiGeometryData;
class NiSkinInstance;
namespace platform
{
class IDirect3DDevice9;
class IDirect3DVertexDeclaration9;
} // namespace platform

// Answers the extra data streams of a geometry by stream index.
class NiShaderDeclarationDataSource
{
public:
    virtual ~NiShaderDeclarationDataSource() = default;
    virtual const void* GetStreamData(uint32_t uiStream) const = 0;
    virtual uint32_t GetStreamElementSize(uint32_t uiStream) const = 0;
    virtual uint32_t GetStreamStride(uint32_t uiStream) const = 0;
    // One of the source types of NiAbstractShaderDeclaration.
    virtual uint32_t GetStreamSourceType(uint32_t uiStream) const = 0;
};

class NiAbstractShaderDeclaration : public NiObject
{
public:
    using Partition = NiSkinPartition::SkinPartitionRecord;

    // Shader parameters (what an entry packs).
    enum : uint32_t
    {
        SHADERPARAM_INVALID = 0xFFFFFFFF,
        SHADERPARAM_NI_POSITION = 0,
        SHADERPARAM_NI_BLENDWEIGHT = 1,
        SHADERPARAM_NI_BLENDINDICES = 2,
        SHADERPARAM_NI_NORMAL = 3,
        SHADERPARAM_NI_COLOR = 4,
        SHADERPARAM_NI_TEXCOORD0 = 5,
        SHADERPARAM_NI_TEXCOORD7 = 12,
        SHADERPARAM_NI_TANGENT = 13,
        SHADERPARAM_NI_BINORMAL = 14,
        SHADERPARAM_EXTRA_DATA_MASK = 0x80000000,
    };
    // Declared data types: the 17 Direct3D declaration types and none.
    static constexpr uint32_t SPTYPE_NONE = 17;
    static constexpr uint32_t SPTYPE_COUNT = 18;

    // Source types: 0 nothing; families of four component counts (1 to 4).
    enum : uint32_t
    {
        SOURCE_NONE = 0,
        SOURCE_FLOAT1 = 1,        // 1-4 floats
        SOURCE_INT_SBIAS1 = 5,    // 5-8 signed 32-bit, value x 2^-31 - 1
        SOURCE_INT_SCALE1 = 9,    // 9-12 signed 32-bit, value x 2^-32
        SOURCE_SHORT_BIAS1 = 13,  // 13-16 signed 16-bit, value / 32767 - 1
        SOURCE_SHORT_SCALE1 = 17, // 17-20 signed 16-bit, value / 65535
        SOURCE_BYTE_BIAS1 = 21,   // 21-24 unsigned bytes, value / 127 - 1
        SOURCE_BYTE_SCALE1 = 25,  // 25-28 unsigned bytes, value / 255
        SOURCE_COLOR1 = 29,       // 29-32 float colour channels
        SOURCE_COUNT = 33,
    };

    // Pack flags (as the vertex buffer manager's).
    static constexpr uint32_t PACK_POSITIONS = 0x1;
    static constexpr uint32_t PACK_NORMALS = 0x2;
    static constexpr uint32_t PACK_COLORS = 0x4;
    static constexpr uint32_t PACK_TEXTURES = 0x8;

    struct ShaderRegisterEntry
    {
        uint32_t m_uiPackingOffset = 0;
        uint32_t m_uiInput = SHADERPARAM_INVALID; // parameter
        uint32_t m_uiType = SPTYPE_NONE;
        uint32_t m_uiMethod = 0;
        uint32_t m_uiUsage = 0;
        uint32_t m_uiUsageIndex = 0;
    };
    struct ShaderRegisterStream
    {
        bool m_bValid = false;
        uint32_t m_uiReserved = 0;
        ShaderRegisterEntry* m_pkEntries = nullptr;
        uint32_t m_uiStride = 0;
    };

    ~NiAbstractShaderDeclaration() override;

    virtual bool SetEntry(uint32_t uiStream, uint32_t uiEntry, uint32_t uiRegister,
                          uint32_t uiParameter, uint32_t uiType, uint32_t uiUsage,
                          uint32_t uiUsageIndex, uint32_t uiMethod) = 0;
    virtual bool SetEntryByParameter(uint32_t uiEntry, uint32_t uiRegister, uint32_t uiParameter,
                                     uint32_t uiType, uint32_t uiStream) = 0;
    virtual bool RemoveEntry(uint32_t uiEntry, uint32_t uiStream) = 0;
    virtual bool SetConstantData(uint32_t uiA, uint32_t uiB, uint32_t uiC);
    virtual bool ClearStream(uint32_t uiStream) = 0;
    virtual uint32_t GetStreamStride(uint32_t uiStream) = 0;
    virtual void SetSoftwareProcessing(bool bSoftware);
    virtual bool GetSoftwareProcessing() const;
    virtual NiDX9VertexRange* PackUntransformedVB(NiGeometryData* pkData, NiSkinInstance* pkSkin,
                                                  Partition* pkPartition,
                                                  const NiShaderDeclarationDataSource* pkSource,
                                                  uint32_t uiFlags, NiDX9VertexRange* pkRange,
                                                  uint32_t uiStream, void* pvWrite) = 0;
    virtual bool GetD3DDeclaration(platform::IDirect3DVertexDeclaration9*& rpkDeclaration,
                                   uint32_t& ruiStreamCount) = 0;
    virtual platform::IDirect3DVertexDeclaration9* UpdateDeclaration();

    uint32_t GetEntriesPerStream() const { return m_uiEntriesPerStream; }
    uint32_t GetStreamCount() const { return m_uiStreamCount; }
    const ShaderRegisterEntry* GetEntry(uint32_t uiStream, uint32_t uiEntry) const;
    bool IsDirty() const { return m_bModified; }

protected:
    NiAbstractShaderDeclaration() = default;

    NiDX9Renderer* m_pkRenderer = nullptr;
    NiDX9VertexBufferManager* m_pkVBManager = nullptr;
    platform::IDirect3DDevice9* m_pkDevice = nullptr; // counted
    uint32_t m_uiElementCapacity = 0;
    uint32_t m_uiElementCount = 0;
    uint32_t m_uiEntriesPerStream = 0;
    uint32_t m_uiStreamCount = 0;
    ShaderRegisterStream* m_pkStreams = nullptr;
    bool m_bModified = true;
};
