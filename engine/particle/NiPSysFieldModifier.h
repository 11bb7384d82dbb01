#pragma once
// The common part of the field modifiers: a force whose place and orientation come from a scene
// object (the field object), with a magnitude, an attenuation over distance and an optional
// maximum distance. Each update expresses the field object in the system's space.
#include "engine/main/NiPoint3.h"
#include "engine/main/SpatialTransform.h"
#include "engine/particle/NiPSysModifier.h"

class NiAVObject;

class NiPSysFieldModifier : public NiPSysModifier
{
    NiDeclareRTTI

        public : ~NiPSysFieldModifier() override;

    NiAVObject* GetFieldObj() const { return m_pkFieldObj; }
    void SetFieldObj(NiAVObject* pkObject) { m_pkFieldObj = pkObject; }
    float GetMagnitude() const { return m_fMagnitude; }
    void SetMagnitude(float fMagnitude) { m_fMagnitude = fMagnitude; }
    float GetAttenuation() const { return m_fAttenuation; }
    void SetAttenuation(float fAttenuation) { m_fAttenuation = fAttenuation; }
    bool GetUseMaxDistance() const { return m_bUseMaxDistance; }
    void SetUseMaxDistance(bool bUse) { m_bUseMaxDistance = bUse; }
    float GetMaxDistance() const { return m_fMaxDistance; }
    float GetMaxDistanceSqr() const { return m_fMaxDistanceSqr; }
    // Keeps the squared distance with it.
    void SetMaxDistance(float fMaxDistance)
    {
        m_fMaxDistance = fMaxDistance;
        m_fMaxDistanceSqr = fMaxDistance * fMaxDistance;
    }

    // Below 0 gives 0, above 1 gives 1, anything else (NaN included) stays.
    static float ClampUnit(float fValue)
    {
        return fValue < 0.0f ? 0.0f : (fValue > 1.0f ? 1.0f : fValue);
    }

    void LoadBinary(NifStream& kStream) override;
    void LinkObject(NifStream& kStream) override;
    bool RegisterStreamables(NifStream& kStream) override;
    void SaveBinary(NifStream& kStream) override;
    bool IsEqual(NiObject* pkObject) override;
    void ProcessClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    NiPSysFieldModifier();
    NiPSysFieldModifier(const char* pcName, NiAVObject* pkFieldObj, float fMagnitude,
                        float fAttenuation, bool bUseMaxDistance, float fMaxDistance);
    void CopyMembers(NiPSysFieldModifier* pkDest, CloningProcess& kCloning);
    // The field object's frame in the system's space.
    SpatialTransform FieldFrame() const;

    NiAVObject* m_pkFieldObj = nullptr; // not counted
    float m_fMagnitude = 0.0f;
    float m_fAttenuation = 0.0f;
    bool m_bUseMaxDistance = false;
    float m_fMaxDistance = 0.0f;
    float m_fMaxDistanceSqr = 0.0f;
};

typedef NiPointer<NiPSysFieldModifier> NiPSysFieldModifierPtr;
