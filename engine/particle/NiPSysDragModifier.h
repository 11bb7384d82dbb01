/*
 * Declares a force modifier whose settings can be changed at any time, since Update reads them
 * afresh on each call and keeps no results between calls.
 */
#pragma once
// Damps the velocity component along an axis of a scene object, fully within the range and
// fading out to the range falloff.
#include "engine/main/NiPoint3.h"
#include "engine/particle/NiPSysModifier.h"

class NiAVObject;

class NiPSysDragModifier : public NiPSysModifier
{
    NiDeclareRTTI NiDeclareStream

        public : NiPSysDragModifier();
    NiPSysDragModifier(const char* pcName, NiAVObject* pkDragObj, const NiPoint3& kDragAxis,
                       float fPercentage, float fRange, float fRangeFalloff);
    ~NiPSysDragModifier() override;

    NiAVObject* GetDragObj() const { return m_pkDragObj; }
    void SetDragObj(NiAVObject* pk) { m_pkDragObj = pk; }
    const NiPoint3& GetDragAxis() const { return m_kDragAxis; }
    void SetDragAxis(const NiPoint3& k) { m_kDragAxis = k; }
    float GetPercentage() const { return m_fPercentage; }
    void SetPercentage(float f) { m_fPercentage = f; }
    float GetRange() const { return m_fRange; }
    void SetRange(float f) { m_fRange = f; }
    float GetRangeFalloff() const { return m_fRangeFalloff; }
    void SetRangeFalloff(float f) { m_fRangeFalloff = f; }

    void Update(float fTime, NiPSysData* pkData) override;

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void ProcessClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    // Whoever sets this must keep the object alive or clear the pointer. Null makes Update do
    // nothing.
    NiAVObject* m_pkDragObj = nullptr; // not counted
    // Given in the drag object's own frame. Update rotates and normalizes it, so its length does
    // not matter.
    NiPoint3 m_kDragAxis = NiPoint3(1.0f, 0.0f, 0.0f);
    // Share of the axis component removed per thirtieth of a second.
    float m_fPercentage = 0.05f;
    // The largest float, so by default the drag has full strength at practically any distance and
    // the fade does not come into play.
    float m_fRange = 3.4028235e38f;
    float m_fRangeFalloff = 3.4028235e38f;
};

typedef NiPointer<NiPSysDragModifier> NiPSysDragModifierPtr;
