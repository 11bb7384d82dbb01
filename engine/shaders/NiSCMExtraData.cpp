/*
 * Stores keyed extra data pointers in two fixed-size lists that are filled and read through the
 * same cursors, so ResetCursors must run between filling and reading, and before each new pass
 * over the lists.
 */
#include "engine/shaders/NiSCMExtraData.h"

NiImplementRTTI(NiSCMExtraData, NiExtraData);

NiSCMExtraData::NiSCMExtraData(const char* pcName, uint32_t uiVertexSlots, uint32_t uiPixelSlots)
    : NiExtraData(pcName), m_auiSlots{uiVertexSlots, uiPixelSlots}
{
    // A kind with zero slots gets no array; the cursor checks below then refuse it before any
    // access.
    for (uint32_t k = 0; k < 2; ++k)
        if (m_auiSlots[k])
            m_apkPairs[k].reset(new Pair[m_auiSlots[k]]);
}

NiSCMExtraData::~NiSCMExtraData() = default;

bool NiSCMExtraData::AddEntry(uint32_t uiRegister, uint32_t uiPass, ShaderKind eKind,
                              NiExtraData* pkData, bool bGlobal)
{
    if (eKind > PIXEL || m_auiCursor[eKind] >= m_auiSlots[eKind])
        return false;
    Pair& kPair = m_apkPairs[eKind][m_auiCursor[eKind]++];
    kPair.m_uiKey = MakeKey(uiRegister, uiPass, bGlobal);
    kPair.m_pkExtraData = pkData;
    return true;
}

NiExtraData* NiSCMExtraData::GetEntry(uint32_t uiRegister, uint32_t uiPass, ShaderKind eKind,
                                      bool bGlobal)
{
    if (eKind > PIXEL || m_auiCursor[eKind] >= m_auiSlots[eKind])
        return nullptr;
    const Pair& kPair = m_apkPairs[eKind][m_auiCursor[eKind]];
    // Entries must be requested in the order they were added.
    if (kPair.m_uiKey != MakeKey(uiRegister, uiPass, bGlobal))
        return nullptr;
    ++m_auiCursor[eKind];
    return kPair.m_pkExtraData;
}
