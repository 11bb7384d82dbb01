/*
 * Declares the colour blend and its cache. UpdateColor is the entry point; UpdateSingle and
 * BlendValues are its two routes, and both leave their result in the members that GetValue and the
 * streaming methods read.
 */
#pragma once
// Mixes colour sources: the weighted sum, re-normalised over the sources that produced a value.
#include "engine/animation/NiBlendInterpolator.h"
#include "engine/main/ClassRegistry.h"
#include "engine/main/NiColor.h"

class NiBlendColorInterpolator : public NiBlendInterpolator
{
    NiDeclareRTTI
    NiDeclareStream

public:
    NiBlendColorInterpolator();
    NiBlendColorInterpolator(bool bManagerControlled, float fWeightThreshold, uint8_t ucArraySize);
    ~NiBlendColorInterpolator() override;

    bool UpdateColor(float fTime, NiObjectNET* pkTarget, NiColorA& rkValue) override;
    bool SupportsColor() const override { return true; }
    bool IsCompatibleInterpolator(NiInterpolator* pkInterpolator) const override;
    // Gives the last cached colour without updating anything; while there is no result every
    // channel is -FLT_MAX.
    const NiColorA& GetValue() const { return m_kColorValue; }

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    void CopyMembers(NiBlendColorInterpolator* pkDest, CloningProcess& kCloning);
    bool UpdateSingle(float fTime, NiObjectNET* pkTarget, NiColorA& rkValue);
    bool BlendValues(float fTime, NiObjectNET* pkTarget, NiColorA& rkValue);

    NiColorA m_kColorValue = NiColorA(-FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX);
    // Set together with m_kColorValue on each completed update; not written to the file.
    bool m_bValidValue = false;
};

typedef NiPointer<NiBlendColorInterpolator> NiBlendColorInterpolatorPtr;
