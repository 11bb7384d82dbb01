#pragma once
// One controller on a model root that writes the blended transforms of all the bones that the
// model's sequences animate, instead of one transform controller per bone. It holds one
// transform blend interpolator per target, in one array; the sequences feed them and this
// controller evaluates them and applies the results.
#include "engine/animation/NiBlendTransformInterpolator.h"
#include "engine/animation/NiInterpController.h"

class NiAVObject;

class NiMultiTargetTransformController : public NiInterpController
{
    NiDeclareRTTI
    NiDeclareStream

public:
    NiMultiTargetTransformController();
    explicit NiMultiTargetTransformController(uint16_t usNumTargets);
    ~NiMultiTargetTransformController() override;

    // The first free slot's index, INVALID_INDEX when all are taken.
    uint16_t AddTarget(NiAVObject* pkTarget);
    void SetTargetAt(uint16_t usIndex, NiAVObject* pkTarget);
    NiAVObject* GetTargetAt(uint16_t usIndex) const;
    // INVALID_INDEX when absent.
    uint16_t GetTargetIndex(const NiAVObject* pkTarget) const;
    NiBlendTransformInterpolator* GetBlendInterpolatorAt(uint16_t usIndex) const;
    uint16_t GetNumTargets() const { return m_usNumInterps; }

    void Update(float fTime) override;
    // Drives bone transforms, so that the scene update refreshes the bones below the root.
    bool IsTransformController() const override { return true; }
    bool HasCompatibleTarget() const override;
    uint16_t GetInterpolatorCount() const override { return m_usNumInterps; }
    // The target's name.
    const char* GetInterpolatorID(uint16_t usIndex) override;
    uint16_t GetInterpolatorIndex(const char* pcID) const override;
    NiInterpolator* GetInterpolator(uint16_t usIndex) const override;
    // The blend interpolators are the controller's own: nothing is replaced.
    void SetInterpolator(NiInterpolator* pkInterpolator, uint16_t usIndex) override;
    void ResetKeyTimeRange() override;
    NiInterpolator* CreatePoseInterpolator(uint16_t usIndex) override;
    void SyncPoseInterpolator(NiInterpolator* pkInterpolator, uint16_t usIndex) override;
    // The blend interpolator at the index (nothing is created).
    NiBlendInterpolator* CreateBlendInterpolator(uint16_t usIndex, bool bManagerControlled,
                                                 bool bAccumulate, float fWeightThreshold,
                                                 uint8_t ucArraySize) override;
    void EnsureKeysAtRange(float fStart, float fEnd) override;
    bool IsCompatibleInterpolator(NiInterpolator* pkInterpolator, uint16_t usIndex) const override;

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void ProcessClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    void CopyMembers(NiMultiTargetTransformController* pkDest, CloningProcess& kCloning);
    void AllocateArrays(uint16_t usNumTargets);
    void FreeArrays();

    // Inline array; each element holds one extra reference so that counting never deletes it.
    NiBlendTransformInterpolator* m_pkBlendInterps = nullptr;
    NiAVObject** m_ppkTargets = nullptr;
    uint16_t m_usNumInterps = 0;
};

typedef NiPointer<NiMultiTargetTransformController> NiMultiTargetTransformControllerPtr;
