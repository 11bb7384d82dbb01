/*
 * Declares the rotation blender, whose single data member is the last blended or passed-through
 * quaternion. UpdateQuaternion refreshes it through either UpdateSingle or BlendValues, and
 * GetValue reads it back without evaluating the sources.
 */
#pragma once
// Mixes rotation sources: a running normalised average, each rotation turned into the
// hemisphere of the sum so far.
#include "engine/animation/NiBlendInterpolator.h"
#include "engine/main/ClassRegistry.h"
#include "engine/main/Quaternion.h"

class NiBlendQuaternionInterpolator : public NiBlendInterpolator
{
    NiDeclareRTTI
    NiDeclareStream

public:
    NiBlendQuaternionInterpolator();
    NiBlendQuaternionInterpolator(bool bManagerControlled, float fWeightThreshold, uint8_t ucArraySize);
    ~NiBlendQuaternionInterpolator() override;

    bool UpdateQuaternion(float fTime, NiObjectNET* pkTarget, Quaternion& rkValue) override;
    bool SupportsQuaternion() const override { return true; }
    bool IsCompatibleInterpolator(NiInterpolator* pkInterpolator) const override;
    // Compare with the -FLT_MAX marker before using this as a rotation, since a failed update
    // stores that marker here.
    const Quaternion& GetValue() const { return m_kQuaternionValue; }

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    void CopyMembers(NiBlendQuaternionInterpolator* pkDest, CloningProcess& kCloning);
    bool UpdateSingle(float fTime, NiObjectNET* pkTarget, Quaternion& rkValue);
    bool BlendValues(float fTime, NiObjectNET* pkTarget, Quaternion& rkValue);

    // The starting value equals kInvalidRotation in the source file, so an object that was never
    // updated looks the same as one whose update failed.
    Quaternion m_kQuaternionValue = Quaternion(-FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX);
};

typedef NiPointer<NiBlendQuaternionInterpolator> NiBlendQuaternionInterpolatorPtr;
