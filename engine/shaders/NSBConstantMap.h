#pragma once
// The description of the shader constants one pixel or vertex program receives: a common entry
// list and one list per platform ("DX8", "DX9", "XBOX"), each keyed case-sensitively. Building
// a Direct3D shader turns it into an NiD3DShaderConstantMap (common and "DX9" entries).
#include "engine/dx9/NiD3DShaderConstantMapEntry.h"
#include "engine/main/NiPointer.h"
#include "engine/main/NiRefObject.h"

#include <cstdint>
#include <string_view>
#include <vector>

class BinaryStream;
class NiD3DShaderConstantMap;
class NiDX9Renderer;
class ShaderInfo;

class NSBConstantMap : public NiRefObject
{
public:
    // Program types.
    static constexpr uint32_t NSBCM_PIXEL = 1;
    static constexpr uint32_t NSBCM_VERTEX = 2;
    // Platform bits of the platform lists, in list order.
    static constexpr uint32_t PLATFORM_DX8 = 0x1;
    static constexpr uint32_t PLATFORM_DX9 = 0x2;
    static constexpr uint32_t PLATFORM_XBOX = 0x4;

    explicit NSBConstantMap(uint32_t uiProgramType = 0);
    NSBConstantMap(const NSBConstantMap&) = delete;
    NSBConstantMap& operator=(const NSBConstantMap&) = delete;
    ~NSBConstantMap() override;

    uint32_t GetProgramType() const { return m_uiProgramType; }
    void SetProgramType(uint32_t uiType) { m_uiProgramType = uiType; }

    // A key already in the common list is reported and refused. With bCopy the data is copied
    // into the entry, else the pointer is kept.
    virtual bool AddEntry(const char* pcKey, uint32_t uiFlags, uint32_t uiExtra,
                          uint32_t uiRegister, uint32_t uiCount, const char* pcVariable,
                          uint32_t uiSize, uint32_t uiStride, const void* pvData, bool bCopy);
    // Adds the entry to each platform list of the mask (DX8, DX9, XBOX); a list that already
    // holds the key is skipped silently. True when every requested platform took it.
    virtual bool AddPlatformSpecificEntry(uint32_t uiPlatforms, const char* pcKey,
                                          uint32_t uiFlags, uint32_t uiExtra,
                                          uint32_t uiRegister, uint32_t uiCount,
                                          const char* pcVariable, uint32_t uiSize,
                                          uint32_t uiStride, const void* pvData, bool bCopy);

    // The Direct3D maps: null without a renderer, for the other program type, or when all four
    // lists are empty. Entries that cannot be added are reported and skipped.
    virtual NiD3DShaderConstantMap* GetD3DSCM_Pixel(NiDX9Renderer* pkRenderer,
                                                    ShaderInfo* pkShaderDesc);
    virtual NiD3DShaderConstantMap* GetD3DSCM_Vertex(NiDX9Renderer* pkRenderer,
                                                     ShaderInfo* pkShaderDesc);

    // Program type, then the entries.
    virtual bool SaveBinary(BinaryStream& kStream);
    virtual bool LoadBinary(BinaryStream& kStream);
    // The common list, then (from file version 0x00010004) the DX8, DX9 and XBOX lists.
    virtual bool SaveEntries(BinaryStream& kStream);
    virtual bool LoadEntries(BinaryStream& kStream);

    // ---- look-ups ------------------------------------------------------------------------
    NiD3DShaderConstantMapEntry* GetEntryByKey(std::string_view kKey) const;
    // 0xFFFFFFFF when absent.
    uint32_t GetEntryIndexByKey(std::string_view kKey) const;
    uint32_t GetEntryCount() const { return ListSize(0); }
    // Platform 1, 2 or 4; another value gives null (or 0 for the index and the count).
    NiD3DShaderConstantMapEntry* GetPlatformSpecificEntryByKey(uint32_t uiPlatform,
                                                               std::string_view kKey) const;
    uint32_t GetPlatformSpecificEntryIndexByKey(uint32_t uiPlatform, std::string_view kKey) const;
    uint32_t GetPlatformSpecificEntryCount(uint32_t uiPlatform) const;
    // The four lists together.
    uint32_t GetTotalEntryCount() const;
    NiD3DShaderConstantMapEntry* GetFirstEntry();
    NiD3DShaderConstantMapEntry* GetNextEntry();
    NiD3DShaderConstantMapEntry* GetFirstPlatformSpecificEntry(uint32_t uiPlatform);
    NiD3DShaderConstantMapEntry* GetNextPlatformSpecificEntry(uint32_t uiPlatform);

    // 1..3 for the platform bits, 0 for anything else (the common list is 0 too).
    static uint32_t PlatformList(uint32_t uiPlatform);

protected:
    using EntryList = std::vector<NiD3DShaderConstantMapEntryPtr>;

    static NiD3DShaderConstantMapEntry* CreateEntry(const char* pcKey, uint32_t uiFlags,
                                                    uint32_t uiExtra, uint32_t uiRegister,
                                                    uint32_t uiCount, const char* pcVariable,
                                                    uint32_t uiSize, uint32_t uiStride,
                                                    const void* pvData, bool bCopy);
    static uint32_t FindInList(const EntryList& kList, std::string_view kKey);
    uint32_t ListSize(uint32_t uiList) const { return static_cast<uint32_t>(m_akLists[uiList].size()); }
    NiD3DShaderConstantMapEntry* NextInList(uint32_t uiList);
    static bool SaveList(BinaryStream& kStream, const EntryList& kList);
    static bool LoadList(BinaryStream& kStream, EntryList& kList);
    NiD3DShaderConstantMap* BuildD3DMap(NiD3DShaderConstantMap* pkMap, ShaderInfo* pkShaderDesc,
                                        bool bVertex);

    uint32_t m_uiProgramType;
    // 0 common, 1 DX8, 2 DX9, 3 XBOX.
    EntryList m_akLists[4];
    uint32_t m_auiCursors[4] = {};
};

typedef NiPointer<NSBConstantMap> NSBConstantMapPtr;
