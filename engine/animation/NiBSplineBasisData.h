#pragma once
// The shared cubic basis of the B-spline channels that have the same number of control points,
// with the cache of its last evaluation. Interpolators cloned together share one copy.
#include "engine/animation/BSplineBasis.h"
#include "engine/main/ClassRegistry.h"
#include "engine/main/NiObject.h"

class NiBSplineBasisData : public NiObject
{
    NiDeclareRTTI
    NiDeclareStream

public:
    NiBSplineBasisData();
    explicit NiBSplineBasisData(uint32_t uiControlPoints);
    ~NiBSplineBasisData() override;

    BSplineBasis& GetBasis() { return m_kBasis; }
    const BSplineBasis& GetBasis() const { return m_kBasis; }

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

private:
    BSplineBasis m_kBasis;
};

typedef NiPointer<NiBSplineBasisData> NiBSplineBasisDataPtr;
