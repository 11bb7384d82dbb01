#pragma once
// Extra data holding one text (may be null).
#include "engine/main/NiExtraData.h"

#include <memory>

class NiStringExtraData : public NiExtraData
{
    NiDeclareRTTI NiDeclareStream

        public : explicit NiStringExtraData(const char* pcValue = nullptr);
    ~NiStringExtraData() override;

    const char* GetValue() const { return m_pcString.get(); }
    // A copy of the text (null allowed).
    void SetValue(const char* pcValue);

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    void CopyMembers(NiStringExtraData* pkDest, CloningProcess& kCloning);

private:
    std::unique_ptr<char[]> m_pcString;
};
