#pragma once
// A time controller that owns one or more interpolators, asks them for values each frame and
// writes the values into its target. Sequences and the controller manager put blend
// interpolators in place of a controller's interpolators and mark the controller manager
// controlled (flag bit 5): such a controller takes its value from the blend interpolator, which
// uses the times the sequences gave it.
//
// Update contract of every concrete controller (see BeginUpdate):
//   manager controlled: the scaled time becomes -FLT_MAX and the update goes on;
//   otherwise CanSkipUpdate decides, unless the interpolator needs an update every frame;
//   then the interpolator's update of the controller's value kind runs with the scaled time,
//   and only a true answer writes the value into the target.
#include "engine/main/ClassRegistry.h"
#include "engine/main/NiTimeController.h"

#include <cstdint>

class NiBlendInterpolator;
class NiInterpolator;

class NiInterpController : public NiTimeController
{
    NiDeclareRTTI

public:
    static constexpr uint16_t INVALID_INDEX = 0xFFFF;

    ~NiInterpController() override;

    virtual bool HasCompatibleTarget() const = 0;
    virtual uint16_t GetInterpolatorCount() const = 0;
    // Names what the interpolator at the index animates; null when nothing needs a name.
    virtual const char* GetInterpolatorID(uint16_t usIndex) = 0;
    // INVALID_INDEX when no interpolator has that ID.
    virtual uint16_t GetInterpolatorIndex(const char* pcID) const = 0;
    virtual NiInterpolator* GetInterpolator(uint16_t usIndex) const = 0;
    virtual void SetInterpolator(NiInterpolator* pkInterpolator, uint16_t usIndex) = 0;
    // Low and high key time from the interpolators (0, 0 in the base).
    virtual void ResetKeyTimeRange();
    // Tells this controller apart from others of its class on the same target; null in the base.
    virtual const char* GetControllerID();
    // A new interpolator holding the target's present value for the index.
    virtual NiInterpolator* CreatePoseInterpolator(uint16_t usIndex) = 0;
    virtual void SyncPoseInterpolator(NiInterpolator* pkInterpolator, uint16_t usIndex) = 0;
    // A new blend interpolator of the index's value kind.
    virtual NiBlendInterpolator* CreateBlendInterpolator(uint16_t usIndex, bool bManagerControlled,
                                                         bool bAccumulate, float fWeightThreshold,
                                                         uint8_t ucArraySize) = 0;
    virtual void EnsureKeysAtRange(float fStart, float fEnd) = 0;
    virtual bool IsCompatibleInterpolator(NiInterpolator* pkInterpolator, uint16_t usIndex) const = 0;

    bool TargetIsRequiredType() const override { return HasCompatibleTarget(); }

    void SetManagerControlled(bool bManagerControlled);
    bool IsManagerControlled() const { return (GetFlags() & ANIMATION_LIBRARY_MASK) != 0; }

    // Files 10.1.0.104 to 10.1.0.108 add the manager-controlled byte; it is never written.
    void LoadBinary(NifStream& kStream) override;
    void LinkObject(NifStream& kStream) override;
    bool RegisterStreamables(NifStream& kStream) override;
    void SaveBinary(NifStream& kStream) override;
    bool IsEqual(NiObject* pkObject) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    NiInterpController();
    void CopyMembers(NiInterpController* pkDest, CloningProcess& kCloning);

    // The start of every update: false when the update stops here. The interpolator is the one
    // whose NeedsUpdateEveryFrame may force the update.
    bool BeginUpdate(float fTime, NiInterpolator* pkInterpolator);
};

typedef NiPointer<NiInterpController> NiInterpControllerPtr;
