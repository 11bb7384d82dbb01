#pragma once
// Extra data holding raw bytes.
#include "engine/main/NiExtraData.h"

#include <cstdint>
#include <memory>

class NiBinaryExtraData : public NiExtraData
{
    NiDeclareRTTI NiDeclareStream

        public : NiBinaryExtraData() = default;
    // A copy of the bytes.
    NiBinaryExtraData(uint32_t uiSize, const uint8_t* pucData);
    ~NiBinaryExtraData() override;

    uint32_t GetSize() const { return m_uiSize; }
    const uint8_t* GetData() const { return m_pucData.get(); }
    // A copy of the bytes (none for a null array or a size of 0).
    void SetData(uint32_t uiSize, const uint8_t* pucData);
    // Takes the bytes over.
    void SetData(uint32_t uiSize, std::unique_ptr<uint8_t[]> spData);

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    void CopyMembers(NiBinaryExtraData* pkDest, CloningProcess& kCloning);

private:
    std::unique_ptr<uint8_t[]> m_pucData;
    uint32_t m_uiSize = 0;
};
