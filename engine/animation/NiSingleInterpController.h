#pragma once
// The common interpolator controller: one interpolator, whose value kind the subclass applies
// to its target.
#include "engine/animation/NiInterpController.h"
#include "engine/animation/NiInterpolator.h"

class NiSingleInterpController : public NiInterpController
{
    NiDeclareRTTI

public:
    ~NiSingleInterpController() override;

    virtual bool IsCompatibleTarget(NiObjectNET* pkTarget) const = 0;

    bool HasCompatibleTarget() const override;
    uint16_t GetInterpolatorCount() const override;
    const char* GetInterpolatorID(uint16_t usIndex) override;
    uint16_t GetInterpolatorIndex(const char* pcID) const override;
    NiInterpolator* GetInterpolator(uint16_t usIndex = 0) const override;
    // Replaces the interpolator whatever the index.
    void SetInterpolator(NiInterpolator* pkInterpolator, uint16_t usIndex = 0) override;
    void ResetKeyTimeRange() override;
    void EnsureKeysAtRange(float fStart, float fEnd) override;

    // From 10.1.0.104 the block ends with the interpolator's link.
    void LoadBinary(NifStream& kStream) override;
    void LinkObject(NifStream& kStream) override;
    bool RegisterStreamables(NifStream& kStream) override;
    void SaveBinary(NifStream& kStream) override;
    bool IsEqual(NiObject* pkObject) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;
    void ProcessClone(CloningProcess& kCloning) override;

protected:
    NiSingleInterpController();
    // Copies the controller part and stores a clone of the interpolator.
    void CopyMembers(NiSingleInterpController* pkDest, CloningProcess& kCloning);

    NiInterpolatorPtr m_spInterpolator;
};

typedef NiPointer<NiSingleInterpController> NiSingleInterpControllerPtr;
