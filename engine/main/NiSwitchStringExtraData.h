#pragma once
// Extra data holding an array of texts (each may be null) and the index of the chosen one
// (-1 for none).
#include "engine/main/ExtraDataStrings.h"
#include "engine/main/NiExtraData.h"

#include <cstdint>

class NiSwitchStringExtraData : public NiExtraData
{
    NiDeclareRTTI NiDeclareStream

        public : NiSwitchStringExtraData() = default;
    NiSwitchStringExtraData(uint32_t uiCount, const char* const* ppcTexts, int32_t iIndex);
    ~NiSwitchStringExtraData() override;

    uint32_t GetCount() const { return m_kStrings.GetCount(); }
    const char* GetValue(uint32_t uiIndex) const { return m_kStrings.GetAt(uiIndex); }
    int32_t GetIndex() const { return m_iIndex; }
    // Copies of the texts; a null array or a count of 0 leaves the data empty. The index is
    // kept only when 0 <= index < count, else it becomes -1.
    void SetArray(uint32_t uiCount, const char* const* ppcTexts, int32_t iIndex);

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    void CopyMembers(NiSwitchStringExtraData* pkDest, CloningProcess& kCloning);

private:
    void SetIndex(int32_t iIndex);

    ExtraDataStrings m_kStrings;
    int32_t m_iIndex = -1;
};
