/*
 * Declares a modifier that holds the settings of a force in plain fields. The accessors read and
 * write those fields directly, without range checks, so a new value is simply what the object
 * holds from then on. NiPSysGravityStrengthCtlr relies on this: it animates the force by calling
 * GetStrength and SetStrength on the modifier. Cloning is split between CreateClone and
 * ProcessClone.
 */
#pragma once
// Accelerates particles along an axis (planar force) or towards a point (spherical force)
// given by a scene object, optionally weaker with distance and with turbulence.
#include "engine/main/NiPoint3.h"
#include "engine/particle/NiPSysModifier.h"

class NiAVObject;

class NiPSysGravityModifier : public NiPSysModifier
{
    NiDeclareRTTI NiDeclareStream

        public : enum ForceType : uint32_t {
            FORCE_PLANAR = 0,
            FORCE_SPHERICAL = 1,
        };

    NiPSysGravityModifier();
    NiPSysGravityModifier(const char* pcName, NiAVObject* pkGravityObj,
                          const NiPoint3& kGravityAxis, float fDecay, float fStrength,
                          uint32_t eForceType, float fTurbulence, float fTurbulenceScale);
    ~NiPSysGravityModifier() override;

    NiAVObject* GetGravityObj() const { return m_pkGravityObj; }
    // Stores the bare pointer and takes no reference, so the caller must keep the object alive for
    // as long as it is set here, or set another one or null first.
    void SetGravityObj(NiAVObject* pk) { m_pkGravityObj = pk; }
    const NiPoint3& GetGravityAxis() const { return m_kGravityAxis; }
    void SetGravityAxis(const NiPoint3& k) { m_kGravityAxis = k; }
    float GetDecay() const { return m_fDecay; }
    void SetDecay(float f) { m_fDecay = f; }
    float GetStrength() const { return m_fStrength; }
    void SetStrength(float f) { m_fStrength = f; }
    uint32_t GetForceType() const { return m_eForceType; }
    // Takes a plain integer, so a value outside ForceType is stored unchanged.
    void SetForceType(uint32_t e) { m_eForceType = e; }
    float GetTurbulence() const { return m_fTurbulence; }
    void SetTurbulence(float f) { m_fTurbulence = f; }
    float GetTurbulenceScale() const { return m_fTurbulenceScale; }
    void SetTurbulenceScale(float f) { m_fTurbulenceScale = f; }

    void Update(float fTime, NiPSysData* pkData) override;

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void ProcessClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    NiAVObject* m_pkGravityObj = nullptr; // not counted
    // A unit vector by default; SetGravityAxis stores its argument without normalizing it.
    NiPoint3 m_kGravityAxis = NiPoint3(1.0f, 0.0f, 0.0f);
    float m_fDecay = 0.0f;
    float m_fStrength = 1.0f;
    uint32_t m_eForceType = FORCE_PLANAR;
    float m_fTurbulence = 0.0f;
    float m_fTurbulenceScale = 1.0f;
};

typedef NiPointer<NiPSysGravityModifier> NiPSysGravityModifierPtr;
