#pragma once
// "__VAV_SCMData": which of a geometry's extra data feed the attribute entries of its shader's
// constant maps, resolved once when the shader sets the geometry up. One list of (key, extra
// data) pairs for vertex maps and one for pixel maps, each read in order through its cursor at
// draw time. The record is neither saved nor cloned; the extra data it names belong to the same
// geometry and are not counted.
#include "engine/main/NiExtraData.h"

#include <cstdint>
#include <memory>

class NiSCMExtraData : public NiExtraData
{
    NiDeclareRTTI;

public:
    enum ShaderKind : uint32_t
    {
        VERTEX = 0,
        PIXEL = 1
    };

    struct Pair
    {
        uint32_t m_uiKey = 0;
        NiExtraData* m_pkExtraData = nullptr;
    };

    NiSCMExtraData(const char* pcName, uint32_t uiVertexSlots, uint32_t uiPixelSlots);
    ~NiSCMExtraData() override;

    bool IsStreamable() const override { return false; }
    bool IsCloneable() const override { return false; }

    // The pair key: the register with the pass index (0xFF for a shader-wide map) above it.
    static uint32_t MakeKey(uint32_t uiRegister, uint32_t uiPass, bool bGlobal)
    {
        return uiRegister | ((bGlobal ? 0xFFu : uiPass) << 16);
    }

    // Writes the pair at the list's cursor and advances it; false when the list is full.
    bool AddEntry(uint32_t uiRegister, uint32_t uiPass, ShaderKind eKind, NiExtraData* pkData,
                  bool bGlobal);
    // The extra data of the pair at the cursor when its key matches (the cursor advances);
    // otherwise null and the cursor stays.
    NiExtraData* GetEntry(uint32_t uiRegister, uint32_t uiPass, ShaderKind eKind, bool bGlobal);

    uint32_t GetSlotCount(ShaderKind eKind) const { return m_auiSlots[eKind]; }
    uint32_t GetCursor(ShaderKind eKind) const { return m_auiCursor[eKind]; }
    const Pair* GetPairs(ShaderKind eKind) const { return m_apkPairs[eKind].get(); }
    void ResetCursors()
    {
        m_auiCursor[VERTEX] = 0;
        m_auiCursor[PIXEL] = 0;
    }

private:
    uint32_t m_auiSlots[2];
    uint32_t m_auiCursor[2] = {0, 0};
    std::unique_ptr<Pair[]> m_apkPairs[2];
};

typedef NiPointer<NiSCMExtraData> NiSCMExtraDataPtr;
