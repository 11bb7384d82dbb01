#pragma once
// An old controller that turns one axis of its scene object towards another object, writing
// the object's local rotation directly. Files before 10.1.0.104 hold it; loading turns it into
// a transform controller with a look-at interpolator.
#include "engine/main/NiTimeController.h"

class NiAVObject;

class NiLookAtController : public NiTimeController
{
    NiDeclareRTTI
    NiDeclareStream

public:
    enum : uint16_t
    {
        FLIP_MASK = 0x0001,
        AXIS_MASK = 0x0006,
        AXIS_POS = 1,
    };

    NiLookAtController();
    ~NiLookAtController() override;

    void Update(float fTime) override;
    bool IsTransformController() const override { return true; }
    bool TargetIsRequiredType() const override;

    uint16_t GetLookAtFlags() const { return m_usLookAtFlags; }
    void SetLookAtFlags(uint16_t usFlags) { m_usLookAtFlags = usFlags; }
    bool GetFlip() const { return (m_usLookAtFlags & FLIP_MASK) != 0; }
    uint16_t GetAxis() const { return static_cast<uint16_t>((m_usLookAtFlags & AXIS_MASK) >> AXIS_POS); }
    NiAVObject* GetLookAt() const { return m_pkLookAt; }
    void SetLookAt(NiAVObject* pkLookAt) { m_pkLookAt = pkLookAt; }

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void ProcessClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

private:
    uint16_t m_usLookAtFlags = 0;
    NiAVObject* m_pkLookAt = nullptr; // not counted
};

typedef NiPointer<NiLookAtController> NiLookAtControllerPtr;
