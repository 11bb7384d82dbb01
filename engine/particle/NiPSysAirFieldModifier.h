/*
 * Holds the settings of an air field and the state it carries between updates. The direction is
 * stored twice, as given and as a unit vector, so it has to be changed through SetDirection. Air
 * friction, inherited velocity and spread also have setters that do more than store, while the
 * flags are assigned directly. Update is the per-step entry point and overrides the one inherited
 * from the field modifier.
 */
#pragma once
// Wind: brings particles up to the wind's speed along it, optionally spreading outward from the
// field object within a cone and adding the field object's own velocity.
#include "engine/particle/NiPSysFieldModifier.h"

class NiPSysAirFieldModifier : public NiPSysFieldModifier
{
    NiDeclareRTTI NiDeclareStream

        public : NiPSysAirFieldModifier();
    NiPSysAirFieldModifier(const char* pcName, NiAVObject* pkFieldObj, float fMagnitude,
                           float fAttenuation, bool bUseMaxDistance, float fMaxDistance,
                           const NiPoint3& kDirection, float fAirFriction, float fInheritVelocity,
                           bool bInheritRotation, bool bComponentOnly, bool bEnableSpread,
                           float fSpread);
    ~NiPSysAirFieldModifier() override;
    const NiPoint3& GetDirection() const { return m_kDirection; }
    // Also derives the unit direction ((1, 0, 0) for the zero vector).
    void SetDirection(const NiPoint3& kDirection);
    const NiPoint3& GetUnitDirection() const { return m_kUnitDirection; }
    float GetAirFriction() const { return m_fAirFriction; }
    // The three settings below are kept within 0..1.
    void SetAirFriction(float fValue);
    float GetInheritVelocity() const { return m_fInheritVelocity; }
    void SetInheritVelocity(float fValue);
    float GetSpread() const { return m_fSpread; }
    void SetSpread(float fValue);
    bool GetInheritRotation() const { return m_bInheritRotation; }
    void SetInheritRotation(bool b) { m_bInheritRotation = b; }
    bool GetComponentOnly() const { return m_bComponentOnly; }
    void SetComponentOnly(bool b) { m_bComponentOnly = b; }
    bool GetEnableSpread() const { return m_bEnableSpread; }
    // Leaves the spread amount as it is, so turning the flag off and on again keeps it.
    void SetEnableSpread(bool b) { m_bEnableSpread = b; }
    void Update(float fTime, NiPSysData* pkData) override;

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    // Largest finite float, used as the mark for a last position or time that has not been
    // recorded yet.
    static constexpr float UNSET = 3.4028235e38f;

    NiPoint3 m_kLastFieldPosition = NiPoint3(UNSET, UNSET, UNSET);
    float m_fLastUpdateTime = UNSET;
    NiPoint3 m_kDirection = NiPoint3(-1.0f, 0.0f, 0.0f);
    // Must stay the normalised form of m_kDirection: for (0, 3, 4) it is (0, 0.6, 0.8). The two
    // defaults already agree.
    NiPoint3 m_kUnitDirection = NiPoint3(-1.0f, 0.0f, 0.0f);
    float m_fAirFriction = 0.0f;
    float m_fInheritVelocity = 0.0f;
    bool m_bInheritRotation = false;
    bool m_bComponentOnly = false;
    bool m_bEnableSpread = false;
    float m_fSpread = 0.0f;
};

typedef NiPointer<NiPSysAirFieldModifier> NiPSysAirFieldModifierPtr;
