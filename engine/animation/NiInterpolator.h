#pragma once
// The value producers of the animation library. An interpolator computes a value of one of six
// kinds (transform, colour, point, rotation, float, bool) for a time; controllers ask it for
// that value each frame and write it into their targets. An update writes its output and
// answers true only when it produced a usable value.
#include "engine/main/NiObject.h"

#include <cfloat>
#include <cstdint>

class NiAVObjectPalette;
class NiColorA;
class NiObjectNET;
class NiPoint3;
class NiQuatTransform;
class Quaternion;

class NiInterpolator : public NiObject
{
    NiDeclareRTTI

public:
    ~NiInterpolator() override;

    // ---- values (the base produces none) -------------------------------------------------
    virtual bool UpdateTransform(float fTime, NiObjectNET* pkTarget, NiQuatTransform& rkValue);
    virtual bool UpdateColor(float fTime, NiObjectNET* pkTarget, NiColorA& rkValue);
    virtual bool UpdatePoint3(float fTime, NiObjectNET* pkTarget, NiPoint3& rkValue);
    virtual bool UpdateQuaternion(float fTime, NiObjectNET* pkTarget, Quaternion& rkValue);
    virtual bool UpdateFloat(float fTime, NiObjectNET* pkTarget, float& rfValue);
    virtual bool UpdateBool(float fTime, NiObjectNET* pkTarget, bool& rbValue);

    virtual bool SupportsBool() const;
    virtual bool SupportsFloat() const;
    virtual bool SupportsQuaternion() const;
    virtual bool SupportsPoint3() const;
    virtual bool SupportsColor() const;
    virtual bool SupportsTransform() const;

    // ---- key data ------------------------------------------------------------------------
    // Replaces key data whose keys are all equal by a constant pose.
    virtual void CollapseKeys();
    // First and last key time (0, 0 in the base).
    virtual void GetKeyTimeRange(float& rfBegin, float& rfEnd) const;
    virtual void EnsureKeysAtRange(float fStart, float fEnd);
    // A new interpolator restricted to the range (the base: a clone after StoreTargetNames).
    virtual NiInterpolator* CopyForTimeRange(float fStart, float fEnd);

    // ---- named targets -------------------------------------------------------------------
    virtual bool BindNamedTargets(NiAVObjectPalette* pkPalette);
    virtual bool StoreTargetNames();
    // True when the value may change while the time stands still.
    virtual bool NeedsUpdateEveryFrame() const;

    float GetLastTime() const { return m_fLastTime; }
    void SetLastTime(float fTime) { m_fLastTime = fTime; }

    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    NiInterpolator();
    // Registers the clone; the last time is not copied (a clone starts at -FLT_MAX).
    void CopyMembers(NiInterpolator* pkDest, CloningProcess& kCloning);

    float m_fLastTime = -FLT_MAX;
};

typedef NiPointer<NiInterpolator> NiInterpolatorPtr;
