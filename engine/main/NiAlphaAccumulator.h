#pragma once
// The sorter the game installs on the renderer: it takes only alpha-blended geometry, so that
// transparent objects are drawn after the opaque scene, farthest first.
#include "engine/main/NiBackToFrontAccumulator.h"

class NiAlphaAccumulator : public NiBackToFrontAccumulator
{
    NiDeclareRTTI

        public : NiAlphaAccumulator();
    ~NiAlphaAccumulator() override;

    static NiObject* CreateObject();

    // Refuses geometry whose alpha property has blending off, and, while the no-sort flag is
    // observed, geometry whose alpha property asks not to be sorted.
    bool RegisterObject(NiGeometry* pkGeometry) override;
    // Keys by the nearest point of each bound when asked.
    void Sort() override;

    void SetObserveNoSortHint(bool bObserve) { m_bObserveNoSortHint = bObserve; }
    bool GetObserveNoSortHint() const { return m_bObserveNoSortHint; }
    void SetSortByClosestPoint(bool bClosest) { m_bSortByClosestPoint = bClosest; }
    bool GetSortByClosestPoint() const { return m_bSortByClosestPoint; }

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    void CopyMembers(NiAlphaAccumulator* pkDest, CloningProcess& kCloning);

private:
    bool m_bObserveNoSortHint = true;
    bool m_bSortByClosestPoint = false;
};

typedef NiPointer<NiAlphaAccumulator> NiAlphaAccumulatorPtr;
