#pragma once
// Extra data holding an array of floats.
#include "engine/main/NiExtraData.h"

#include <cstdint>
#include <memory>

class NiFloatsExtraData : public NiExtraData
{
    NiDeclareRTTI NiDeclareStream

        public : NiFloatsExtraData() = default;
    NiFloatsExtraData(uint32_t uiCount, const float* pfValues);
    ~NiFloatsExtraData() override;

    uint32_t GetCount() const { return m_uiCount; }
    const float* GetArray() const { return m_pfValues.get(); }
    // A copy of the values; a null array or a count of 0 leaves the data empty.
    void SetArray(uint32_t uiCount, const float* pfValues);
    // False when the index is not below the count.
    bool SetValue(uint32_t uiIndex, float fValue);
    // 0 when the index is not below the count.
    float GetValue(uint32_t uiIndex) const;

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    void CopyMembers(NiFloatsExtraData* pkDest, CloningProcess& kCloning);

private:
    uint32_t m_uiCount = 0;
    std::unique_ptr<float[]> m_pfValues;
};
