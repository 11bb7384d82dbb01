#pragma once
// Extra data holding an array of texts (each may be null).
#include "engine/main/ExtraDataStrings.h"
#include "engine/main/NiExtraData.h"

class NiStringsExtraData : public NiExtraData
{
    NiDeclareRTTI NiDeclareStream

        public : NiStringsExtraData() = default;
    NiStringsExtraData(uint32_t uiCount, const char* const* ppcTexts);
    ~NiStringsExtraData() override;

    uint32_t GetCount() const { return m_kStrings.GetCount(); }
    // Null for an index not below the count.
    const char* GetValue(uint32_t uiIndex) const { return m_kStrings.GetAt(uiIndex); }
    // Copies of the texts; a null array or a count of 0 leaves the data empty.
    void SetArray(uint32_t uiCount, const char* const* ppcTexts);

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    void CopyMembers(NiStringsExtraData* pkDest, CloningProcess& kCloning);

private:
    ExtraDataStrings m_kStrings;
};
