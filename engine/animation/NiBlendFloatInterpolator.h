/*
 * Declares the float blend, whose one member of its own is the last result. UpdateFloat fills it
 * by way of UpdateSingle or BlendValues, and GetValue reads it back without updating.
 */
#pragma once
// Mixes float sources: the weighted sum, re-normalised over the sources that produced a value.
#include "engine/animation/NiBlendInterpolator.h"
#include "engine/main/ClassRegistry.h"

class NiBlendFloatInterpolator : public NiBlendInterpolator
{
    NiDeclareRTTI
    NiDeclareStream

public:
    NiBlendFloatInterpolator();
    NiBlendFloatInterpolator(bool bManagerControlled, float fWeightThreshold, uint8_t ucArraySize);
    ~NiBlendFloatInterpolator() override;

    bool UpdateFloat(float fTime, NiObjectNET* pkTarget, float& rfValue) override;
    bool SupportsFloat() const override { return true; }
    // Accepts a source only if it is non-null and reports float support.
    bool IsCompatibleInterpolator(NiInterpolator* pkInterpolator) const override;
    float GetValue() const { return m_fFloatValue; }

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    void CopyMembers(NiBlendFloatInterpolator* pkDest, CloningProcess& kCloning);
    bool UpdateSingle(float fTime, NiObjectNET* pkTarget, float& rfValue);
    bool BlendValues(float fTime, NiObjectNET* pkTarget, float& rfValue);

    // Starts at -FLT_MAX, the mark for no value, and returns to it when the sources that were
    // asked give none.
    float m_fFloatValue = -FLT_MAX;
};

typedef NiPointer<NiBlendFloatInterpolator> NiBlendFloatInterpolatorPtr;
