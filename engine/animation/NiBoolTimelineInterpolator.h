#pragma once
// A bool interpolator that never misses a short switch: when the value at the new time equals
// the value at the previous update but a key of the opposite value was passed over in between,
// the opposite value is produced for this one update.
#include "engine/animation/NiBoolInterpolator.h"

class NiBoolTimelineInterpolator : public NiBoolInterpolator
{
    NiDeclareRTTI

public:
    static NiObject* CreateObject();

    NiBoolTimelineInterpolator();
    explicit NiBoolTimelineInterpolator(NiBoolData* pkData);
    explicit NiBoolTimelineInterpolator(bool bPoseValue);
    ~NiBoolTimelineInterpolator() override;

    bool UpdateBool(float fTime, NiObjectNET* pkTarget, bool& rbValue) override;

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

private:
    uint32_t m_uiPreviousIdx = 0;
    uint8_t m_bPreviousValue = 0;
};

typedef NiPointer<NiBoolTimelineInterpolator> NiBoolTimelineInterpolatorPtr;
