#pragma once
// The transform blend of a character's accumulation root: it keeps the root motion going when a
// looping sequence wraps or when sequences change, instead of snapping back to the start of the
// clip. The accumulated transform carries the motion done so far; every item has a record of
// its source's last value and of the motion (delta) since then.
#include "engine/animation/NiBlendInterpolator.h"
#include "engine/animation/NiQuatTransform.h"
#include "engine/main/ClassRegistry.h"
#include "engine/main/Matrix33.h"

class NiBlendAccumTransformInterpolator : public NiBlendInterpolator
{
    NiDeclareRTTI
    NiDeclareStream

public:
    struct AccumRecord
    {
        float m_fLastTime = -FLT_MAX;
        NiQuatTransform m_kLastValue;
        // One full cycle's motion (single item) or the motion since the previous update.
        NiQuatTransform m_kDeltaValue;
        Matrix33 m_kRefFrame = Matrix33::IDENTITY;

        void Reset() { *this = AccumRecord(); }
    };

    NiBlendAccumTransformInterpolator();
    NiBlendAccumTransformInterpolator(bool bManagerControlled, float fWeightThreshold,
                                      uint8_t ucArraySize);
    ~NiBlendAccumTransformInterpolator() override;

    uint8_t AddInterpInfo(NiInterpolator* pkInterpolator, float fWeight, int8_t cPriority = 0,
                          float fEaseSpinner = 1.0f) override;
    NiInterpolatorPtr RemoveInterpInfo(uint8_t ucIndex) override;
    bool ReallocateArrays() override;

    bool UpdateTransform(float fTime, NiObjectNET* pkTarget, NiQuatTransform& rkValue) override;
    bool SupportsTransform() const override { return true; }
    bool IsCompatibleInterpolator(NiInterpolator* pkInterpolator) const override;

    // False when nothing has accumulated yet.
    virtual bool GetAccumulatedTransform(NiQuatTransform& rkValue) const;

    const NiQuatTransform& GetAccumulatedValue() const { return m_kAccumulatedTransform; }
    void SetAccumulatedValue(const NiQuatTransform& kValue) { m_kAccumulatedTransform = kValue; }
    // The next update starts the accumulation afresh from the sources' present values.
    void RequestReset() { m_bReset = true; }
    bool IsResetRequested() const { return m_bReset; }
    const AccumRecord& GetRecord(uint8_t ucIndex) const { return m_pkAccumArray[ucIndex]; }

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    void CopyMembers(NiBlendAccumTransformInterpolator* pkDest, CloningProcess& kCloning);

    bool UpdateSingle(float fTime, NiObjectNET* pkTarget, NiQuatTransform& rkValue);
    bool BlendValues(float fTime, NiObjectNET* pkTarget, NiQuatTransform& rkValue);
    void AdvanceRecord(uint8_t ucIndex, float fTime, NiObjectNET* pkTarget);

    NiQuatTransform m_kAccumulatedTransform;
    std::unique_ptr<AccumRecord[]> m_pkAccumArray;
    bool m_bReset = false;
};

typedef NiPointer<NiBlendAccumTransformInterpolator> NiBlendAccumTransformInterpolatorPtr;
