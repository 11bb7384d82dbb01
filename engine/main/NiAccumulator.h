#pragma once
// The abstract base of the renderer's sorter: during a camera's scene pass it collects
// geometry instead of having it drawn at once, and draws what it collected when the pass
// ends. Idle (no camera) -> StartAccumulating -> RegisterObject... -> FinishAccumulating.
#include "engine/main/NiObject.h"

class NiCamera;
class NiGeometry;

class NiAccumulator : public NiObject
{
    NiDeclareRTTI

        public : ~NiAccumulator() override;

    // False while a pass is in progress; otherwise the camera is stored.
    virtual bool StartAccumulating(const NiCamera* pkCamera);
    // Ends the pass (the base forgets the camera).
    virtual void FinishAccumulating();
    // True when the geometry was taken; false makes the caller draw it at once.
    virtual bool RegisterObject(NiGeometry* pkGeometry) = 0;

    const NiCamera* GetCamera() const { return m_pkCamera; }

protected:
    NiAccumulator();

    const NiCamera* m_pkCamera = nullptr;
};

typedef NiPointer<NiAccumulator> NiAccumulatorPtr;
