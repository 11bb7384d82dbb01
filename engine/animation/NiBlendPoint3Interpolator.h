/*
 * Declares the point blender, which keeps its last result between updates as a point plus a flag
 * telling whether that point is real. UpdatePoint3 returns a value and also stores it, so GetValue
 * can hand it out later without asking the sources again.
 */
#pragma once
// Mixes point sources: the weighted sum, re-normalised over the sources that produced a value.
#include "engine/animation/NiBlendInterpolator.h"
#include "engine/main/ClassRegistry.h"
#include "engine/main/NiPoint3.h"

class NiBlendPoint3Interpolator : public NiBlendInterpolator
{
    NiDeclareRTTI
    NiDeclareStream

public:
    NiBlendPoint3Interpolator();
    NiBlendPoint3Interpolator(bool bManagerControlled, float fWeightThreshold, uint8_t ucArraySize);
    ~NiBlendPoint3Interpolator() override;

    bool UpdatePoint3(float fTime, NiObjectNET* pkTarget, NiPoint3& rkValue) override;
    bool SupportsPoint3() const override { return true; }
    bool IsCompatibleInterpolator(NiInterpolator* pkInterpolator) const override;
    // Holds -FLT_MAX in each component until an update or a load supplies a value.
    const NiPoint3& GetValue() const { return m_kPoint3Value; }

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    void CopyMembers(NiBlendPoint3Interpolator* pkDest, CloningProcess& kCloning);
    bool UpdateSingle(float fTime, NiObjectNET* pkTarget, NiPoint3& rkValue);
    bool BlendValues(float fTime, NiObjectNET* pkTarget, NiPoint3& rkValue);

    // Must stay equal to kInvalidPoint in the source file, or a never-updated object would load
    // back as valid.
    NiPoint3 m_kPoint3Value = NiPoint3(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    bool m_bValidValue = false;
};

typedef NiPointer<NiBlendPoint3Interpolator> NiBlendPoint3InterpolatorPtr;
