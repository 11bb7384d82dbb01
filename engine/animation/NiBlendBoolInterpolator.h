#pragma once
// Mixes bool sources: true when the weighted share of true, re-normalised over the sources
// that produced a value, is at least one half. The cached value is a byte: 0, 1, 2 for none.
#include "engine/animation/NiBlendInterpolator.h"
#include "engine/main/ClassRegistry.h"

class NiBlendBoolInterpolator : public NiBlendInterpolator
{
    NiDeclareRTTI
    NiDeclareStream

public:
    NiBlendBoolInterpolator();
    NiBlendBoolInterpolator(bool bManagerControlled, float fWeightThreshold, uint8_t ucArraySize);
    ~NiBlendBoolInterpolator() override;

    bool UpdateBool(float fTime, NiObjectNET* pkTarget, bool& rbValue) override;
    bool SupportsBool() const override { return true; }
    bool IsCompatibleInterpolator(NiInterpolator* pkInterpolator) const override;
    // 0, 1 or 2 (no value).
    uint8_t GetValue() const { return m_bBoolValue; }

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    void CopyMembers(NiBlendBoolInterpolator* pkDest, CloningProcess& kCloning);
    bool UpdateSingle(float fTime, NiObjectNET* pkTarget, bool& rbValue);
    bool BlendValues(float fTime, NiObjectNET* pkTarget, bool& rbValue);

    uint8_t m_bBoolValue = 2;
};

typedef NiPointer<NiBlendBoolInterpolator> NiBlendBoolInterpolatorPtr;
