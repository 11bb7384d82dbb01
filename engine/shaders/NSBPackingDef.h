#pragma once
// A named vertex packing definition: which engine vertex data goes to which stream and input
// register in which data type. Building a Direct3D shader turns it into an
// NiD3DShaderDeclaration.
#include <cstdint>
#include <list>
#include <string>
#include <string_view>

class BinaryStream;
class NiD3DShaderDeclaration;
class NiDX9Renderer;

class NSBPackingDef
{
public:
    struct NSBPackingEntry
    {
        uint32_t m_uiStream = 0;
        uint32_t m_uiRegister = 0;
        uint32_t m_uiInput = 0xFFFFFFFF;    // engine vertex data; top bit: extra data
        uint32_t m_uiDataType = 0x7FFFFFFF; // packing data type code
        uint32_t m_uiTesselator = 0;        // D3DDECLMETHOD
        uint32_t m_uiUsage = 0;             // D3DDECLUSAGE; USAGE_NONE: none given
        uint32_t m_uiUsageIndex = 0;
    };
    static constexpr uint32_t USAGE_NONE = 14;

    explicit NSBPackingDef(std::string_view kName = {});
    NSBPackingDef(const NSBPackingDef&) = delete;
    NSBPackingDef& operator=(const NSBPackingDef&) = delete;
    ~NSBPackingDef();

    const std::string& GetName() const { return m_kName; }
    void SetName(std::string_view kName) { m_kName = kName; }
    bool GetFixedFunction() const { return m_bFixedFunction; }
    void SetFixedFunction(bool bFixed) { m_bFixedFunction = bFixed; }

    // A record of the same stream and register is overwritten (with a warning), else one is
    // appended.
    bool AddPackingEntry(uint32_t uiStream, uint32_t uiRegister, uint32_t uiInput,
                         uint32_t uiDataType, uint32_t uiTesselator, uint32_t uiUsage,
                         uint32_t uiUsageIndex);
    uint32_t GetEntryCount() const { return static_cast<uint32_t>(m_kEntries.size()); }
    NSBPackingEntry* GetFirstEntry();
    NSBPackingEntry* GetNextEntry();

    // The number of distinct stream numbers and the most records that share one stream.
    void GetStreamInfo(uint32_t& ruiStreamCount, uint32_t& ruiMaxEntriesPerStream) const;
    // The highest stream number plus one (0 without records).
    uint64_t GetStreamSpan() const;

    // A declaration of highest-stream-plus-one streams whose records are numbered per stream
    // in list order; null without a renderer, when the streams exceed the device's limit or
    // the declaration cannot be made.
    NiD3DShaderDeclaration* GetD3DDeclaration(NiDX9Renderer* pkRenderer);

    // Name, fixed-function flag, record count and 7 u32 per record.
    bool SaveBinary(BinaryStream& kStream) const;
    bool LoadBinary(BinaryStream& kStream);

private:
    std::string m_kName;
    bool m_bFixedFunction = false;
    std::list<NSBPackingEntry> m_kEntries;
    std::list<NSBPackingEntry>::iterator m_kCursor = m_kEntries.end();
};
