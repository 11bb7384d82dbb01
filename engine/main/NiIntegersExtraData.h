#pragma once
// Extra data holding an array of signed 32-bit integers.
#include "engine/main/NiExtraData.h"

#include <cstdint>
#include <memory>

class NiIntegersExtraData : public NiExtraData
{
    NiDeclareRTTI NiDeclareStream

        public : NiIntegersExtraData() = default;
    NiIntegersExtraData(uint32_t uiCount, const int32_t* piValues);
    ~NiIntegersExtraData() override;

    uint32_t GetCount() const { return m_uiCount; }
    const int32_t* GetArray() const { return m_piValues.get(); }
    // A copy of the values; a null array or a count of 0 leaves the data empty.
    void SetArray(uint32_t uiCount, const int32_t* piValues);
    // False when the index is not below the count.
    bool SetValue(uint32_t uiIndex, int32_t iValue);
    // 0 when the index is not below the count.
    int32_t GetValue(uint32_t uiIndex) const;

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    void CopyMembers(NiIntegersExtraData* pkDest, CloningProcess& kCloning);

private:
    uint32_t m_uiCount = 0;
    std::unique_ptr<int32_t[]> m_piValues;
};
