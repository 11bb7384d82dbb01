#pragma once
// Turns one axis of its object towards another scene object. Optional tracks give the
// translation (point kind), a roll about the looking axis and the scale (float kind).
#include "engine/animation/NiInterpolator.h"
#include "engine/animation/NiQuatTransform.h"
#include "engine/main/ClassRegistry.h"
#include "engine/main/Matrix33.h"

#include <array>
#include <memory>

class NiAVObject;

class NiLookAtInterpolator : public NiInterpolator
{
    NiDeclareRTTI
    NiDeclareStream

public:
    enum Axis : uint16_t
    {
        X = 0,
        Y = 1,
        Z = 2,
    };
    enum : uint16_t
    {
        FLIP_MASK = 0x0001,
        AXIS_MASK = 0x0006,
        AXIS_POS = 1,
    };

    NiLookAtInterpolator();
    NiLookAtInterpolator(NiAVObject* pkLookAt, uint16_t usAxis, bool bFlip);
    ~NiLookAtInterpolator() override;

    bool UpdateTransform(float fTime, NiObjectNET* pkTarget, NiQuatTransform& rkValue) override;
    bool SupportsTransform() const override { return true; }

    uint16_t GetFlags() const { return m_usFlags; }
    void SetFlags(uint16_t usFlags) { m_usFlags = usFlags; }
    void SetFlags(uint16_t usValue, uint16_t usMask, uint16_t usPos)
    {
        m_usFlags = static_cast<uint16_t>((m_usFlags & ~usMask) | ((usValue << usPos) & usMask));
    }
    bool GetFlip() const { return (m_usFlags & FLIP_MASK) != 0; }
    void SetFlip(bool bFlip) { SetFlags(bFlip ? 1 : 0, FLIP_MASK, 0); }
    uint16_t GetAxis() const { return static_cast<uint16_t>((m_usFlags & AXIS_MASK) >> AXIS_POS); }
    void SetAxis(uint16_t usAxis) { SetFlags(usAxis, AXIS_MASK, AXIS_POS); }

    NiAVObject* GetLookAt() const { return m_pkLookAt; }
    // Sets the object and forgets a stored name.
    void SetLookAt(NiAVObject* pkLookAt);
    const char* GetLookAtName() const { return m_pcLookAtName.get(); }

    NiInterpolator* GetTranslateInterpolator() const { return m_spTranslate; }
    NiInterpolator* GetRollInterpolator() const { return m_spRoll; }
    NiInterpolator* GetScaleInterpolator() const { return m_spScale; }
    void SetTranslateInterpolator(NiInterpolator* pk) { m_spTranslate = pk; }
    void SetRollInterpolator(NiInterpolator* pk) { m_spRoll = pk; }
    void SetScaleInterpolator(NiInterpolator* pk) { m_spScale = pk; }
    const NiQuatTransform& GetCurrentValue() const { return m_kTransformValue; }

    void CollapseKeys() override;
    void GetKeyTimeRange(float& rfBegin, float& rfEnd) const override;
    void EnsureKeysAtRange(float fStart, float fEnd) override;
    NiInterpolator* CopyForTimeRange(float fStart, float fEnd) override;
    bool BindNamedTargets(NiAVObjectPalette* pkPalette) override;
    bool StoreTargetNames() override;
    bool NeedsUpdateEveryFrame() const override { return true; }

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void ProcessClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

    // The rotation that turns the axis (0 X, 1 Y, 2 Z) from a point towards another; the
    // identity when the points nearly coincide. bDownUp takes (0, 1, 0) as the up axis for a
    // direction straight down as well as straight up.
    static Matrix33 LookAtRotation(const NiPoint3& kFrom, const NiPoint3& kTo, uint16_t usAxis, bool bFlip,
                                   bool bDownUp);

protected:
    void CopyMembers(NiLookAtInterpolator* pkDest, CloningProcess& kCloning);
    std::array<NiInterpolator*, 3> Tracks() const { return {m_spTranslate, m_spRoll, m_spScale}; }

    uint16_t m_usFlags = 0;
    NiAVObject* m_pkLookAt = nullptr;
    std::unique_ptr<char[]> m_pcLookAtName;
    NiQuatTransform m_kTransformValue;
    NiInterpolatorPtr m_spTranslate;
    NiInterpolatorPtr m_spRoll;
    NiInterpolatorPtr m_spScale;
};

typedef NiPointer<NiLookAtInterpolator> NiLookAtInterpolatorPtr;
