/*
 * Declares extra data whose value is read as a pointer to four floats and replaced as a whole
 * through SetValue.
 */
#pragma once
// Extra data holding a vector of four floats.
#include "engine/main/NiExtraData.h"

class NiVectorExtraData : public NiExtraData
{
    NiDeclareRTTI NiDeclareStream

        public : NiVectorExtraData() = default;
    NiVectorExtraData(float fX, float fY, float fZ, float fW);
    // The fourth component 0.
    NiVectorExtraData(float fX, float fY, float fZ);
    ~NiVectorExtraData() override;

    // Points into the object itself: it holds four floats, shows later SetValue calls and ends
    // with the object.
    const float* GetValue() const { return m_afVector; }
    void SetValue(float fX, float fY, float fZ, float fW);

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    void CopyMembers(NiVectorExtraData* pkDest, CloningProcess& kCloning);

private:
    float m_afVector[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};
