/*
 * Supplies the defaults that a concrete interpolator keeps until it overrides them: no value of
 * any kind, an empty key range and no named targets. The update methods answer false without
 * touching their output, which tells a controller to leave its target alone. CopyForTimeRange is
 * the default that does real work, chaining the virtual Clone and StoreTargetNames.
 */
#include "engine/animation/NiInterpolator.h"

#include "engine/main/CloningProcess.h"
#include "engine/main/NiViewerStrings.h"

NiImplementRTTI(NiInterpolator, NiObject);

NiInterpolator::NiInterpolator() = default;

NiInterpolator::~NiInterpolator() = default;

bool NiInterpolator::UpdateTransform(float, NiObjectNET*, NiQuatTransform&)
{
    return false;
}
bool NiInterpolator::UpdateColor(float, NiObjectNET*, NiColorA&)
{
    return false;
}
bool NiInterpolator::UpdatePoint3(float, NiObjectNET*, NiPoint3&)
{
    return false;
}
bool NiInterpolator::UpdateQuaternion(float, NiObjectNET*, Quaternion&)
{
    return false;
}
bool NiInterpolator::UpdateFloat(float, NiObjectNET*, float&)
{
    return false;
}
bool NiInterpolator::UpdateBool(float, NiObjectNET*, bool&)
{
    return false;
}

bool NiInterpolator::SupportsBool() const
{
    return false;
}
bool NiInterpolator::SupportsFloat() const
{
    return false;
}
bool NiInterpolator::SupportsQuaternion() const
{
    return false;
}
bool NiInterpolator::SupportsPoint3() const
{
    return false;
}
bool NiInterpolator::SupportsColor() const
{
    return false;
}
bool NiInterpolator::SupportsTransform() const
{
    return false;
}

void NiInterpolator::CollapseKeys() {}

void NiInterpolator::GetKeyTimeRange(float& rfBegin, float& rfEnd) const
{
    rfBegin = 0.0f;
    rfEnd = 0.0f;
}

void NiInterpolator::EnsureKeysAtRange(float, float) {}

NiInterpolator* NiInterpolator::CopyForTimeRange(float, float)
{
    // The range is ignored here, so a copy asked for 2 to 5 seconds still covers everything.
    // StoreTargetNames runs on the copy, leaving this object as it was, and its answer is not
    // looked at.
    NiInterpolator* pkCopy = static_cast<NiInterpolator*>(Clone());
    pkCopy->StoreTargetNames();
    return pkCopy;
}

bool NiInterpolator::BindNamedTargets(NiAVObjectPalette*)
{
    // Having nothing to bind counts as success, not as failure.
    return true;
}

bool NiInterpolator::StoreTargetNames()
{
    return true;
}

bool NiInterpolator::NeedsUpdateEveryFrame() const
{
    // A subclass that answers true makes NiInterpController::BeginUpdate go on even when
    // CanSkipUpdate would stop it.
    return false;
}

void NiInterpolator::CopyMembers(NiInterpolator* pkDest, CloningProcess& kCloning)
{
    NiObject::CopyMembers(pkDest, kCloning);
}

void NiInterpolator::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiObject::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiInterpolator::ms_RTTI.GetName()));
}
