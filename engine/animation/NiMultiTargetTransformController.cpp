/*
 * Evaluates one transform blend interpolator per slot and writes the valid parts of each result
 * into the scene object held in the same slot. Two parallel arrays and one count carry the state;
 * AllocateArrays and FreeArrays change all three together, and the indexed accessors check against
 * the count. Slots are filled by AddTarget, SetTargetAt or loading, and a null target marks a free
 * slot. Cloning takes two passes, first copying the original target pointers and then swapping in
 * the cloned targets. A saved controller holds the target links but none of the blend
 * interpolators.
 */
#include "engine/animation/NiMultiTargetTransformController.h"

#include "engine/animation/NiTransformInterpolator.h"
#include "engine/main/CloningProcess.h"
#include "engine/main/NiAVObject.h"
#include "engine/main/NiText.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

#include <cmath>
#include <cstdio>
#include <cstring>

NiImplementRTTI(NiMultiTargetTransformController, NiInterpController);
NiImplementCreateObject(NiMultiTargetTransformController)

NiMultiTargetTransformController::NiMultiTargetTransformController() = default;

NiMultiTargetTransformController::NiMultiTargetTransformController(uint16_t usNumTargets)
{
    AllocateArrays(usNumTargets);
}

NiMultiTargetTransformController::~NiMultiTargetTransformController()
{
    FreeArrays();
}

// Drops the earlier arrays first, so a second call releases them and loses their targets and blend
// state. With a count of zero both pointers stay null, which the loops tolerate because they run
// on the count.
void NiMultiTargetTransformController::AllocateArrays(uint16_t usNumTargets)
{
    FreeArrays();
    m_usNumInterps = usNumTargets;
    if (!usNumTargets)
        return;
    m_pkBlendInterps = new NiBlendTransformInterpolator[usNumTargets];
    // Must run before any element is handed out: a smart pointer's release could otherwise bring
    // the count to zero and delete memory that is not an allocation of its own.
    for (uint16_t i = 0; i < usNumTargets; ++i)
        m_pkBlendInterps[i].IncRefCount();
    // The trailing () sets the slots to null, which AddTarget reads as free.
    m_ppkTargets = new NiAVObject*[usNumTargets]();
}

// Frees the array of target pointers but not the scene objects, which this controller does not
// own. Deleting null is harmless, so this also works before anything is allocated. Pointers
// obtained from GetBlendInterpolatorAt dangle afterwards.
void NiMultiTargetTransformController::FreeArrays()
{
    delete[] m_pkBlendInterps;
    delete[] m_ppkTargets;
    m_pkBlendInterps = nullptr;
    m_ppkTargets = nullptr;
    m_usNumInterps = 0;
}

// With slots A, null, C it fills slot 1 and returns 1. The arrays do not grow, so the allocated
// count is the limit, and an object added twice takes two slots.
uint16_t NiMultiTargetTransformController::AddTarget(NiAVObject* pkTarget)
{
    for (uint16_t i = 0; i < m_usNumInterps; ++i)
    {
        if (!m_ppkTargets[i])
        {
            m_ppkTargets[i] = pkTarget;
            return i;
        }
    }
    return INVALID_INDEX;
}

// An index past the end is ignored; null frees the slot for AddTarget.
void NiMultiTargetTransformController::SetTargetAt(uint16_t usIndex, NiAVObject* pkTarget)
{
    if (usIndex < m_usNumInterps)
        m_ppkTargets[usIndex] = pkTarget;
}

NiAVObject* NiMultiTargetTransformController::GetTargetAt(uint16_t usIndex) const
{
    return usIndex < m_usNumInterps ? m_ppkTargets[usIndex] : nullptr;
}

// Compares pointers and returns the first match, so passing null finds the first free slot.
uint16_t NiMultiTargetTransformController::GetTargetIndex(const NiAVObject* pkTarget) const
{
    for (uint16_t i = 0; i < m_usNumInterps; ++i)
    {
        if (m_ppkTargets[i] == pkTarget)
            return i;
    }
    return INVALID_INDEX;
}

NiBlendTransformInterpolator* NiMultiTargetTransformController::GetBlendInterpolatorAt(uint16_t usIndex) const
{
    return usIndex < m_usNumInterps ? &m_pkBlendInterps[usIndex] : nullptr;
}

// The blend interpolators get fTime as given, with no scaling step here. A slot whose interpolator
// yields nothing leaves its object as it was.
void NiMultiTargetTransformController::Update(float fTime)
{
    for (uint16_t i = 0; i < m_usNumInterps; ++i)
    {
        NiAVObject* pkTarget = m_ppkTargets[i];
        if (!pkTarget || !pkTarget->GetSelectiveUpdate())
            continue;
        NiQuatTransform kValue;
        if (!m_pkBlendInterps[i].UpdateTransform(fTime, pkTarget, kValue))
            continue;
        // Each part is applied on its own, so a blend that supplies just a rotation leaves the
        // object's translation and scale alone.
        if (kValue.IsTranslateValid())
            pkTarget->SetTranslate(kValue.GetTranslate());
        if (kValue.IsRotateValid())
            pkTarget->SetRotate(kValue.GetRotate().ToRotationMatrix());
        // A negative blended scale is applied by its size: -2 becomes 2.
        if (kValue.IsScaleValid())
            pkTarget->SetScale(std::fabs(kValue.GetScale()));
    }
}

bool NiMultiTargetTransformController::HasCompatibleTarget() const
{
    return NiIsKindOf(NiAVObject, GetTarget());
}

const char* NiMultiTargetTransformController::GetInterpolatorID(uint16_t usIndex)
{
    NiAVObject* pkTarget = GetTargetAt(usIndex);
    return pkTarget ? pkTarget->GetName() : nullptr;
}

// Exact, case-sensitive match on the targets' current names. Free slots and unnamed targets are
// passed over, and with duplicate names the lowest index wins.
uint16_t NiMultiTargetTransformController::GetInterpolatorIndex(const char* pcID) const
{
    if (!pcID)
        return INVALID_INDEX;
    for (uint16_t i = 0; i < m_usNumInterps; ++i)
    {
        if (m_ppkTargets[i] && m_ppkTargets[i]->GetName() &&
            std::strcmp(m_ppkTargets[i]->GetName(), pcID) == 0)
            return i;
    }
    return INVALID_INDEX;
}

NiInterpolator* NiMultiTargetTransformController::GetInterpolator(uint16_t usIndex) const
{
    return GetBlendInterpolatorAt(usIndex);
}

void NiMultiTargetTransformController::SetInterpolator(NiInterpolator*, uint16_t) {}

// Takes the union of the blend interpolators' ranges: 0.5 to 2 and 1 to 4 give 0.5 to 4.
void NiMultiTargetTransformController::ResetKeyTimeRange()
{
    float fLo = FLT_MAX;
    float fHi = -FLT_MAX;
    for (uint16_t i = 0; i < m_usNumInterps; ++i)
    {
        // Starts inverted, so an interpolator that leaves both values untouched does not widen the
        // result.
        float fBegin = FLT_MAX;
        float fEnd = -FLT_MAX;
        m_pkBlendInterps[i].GetKeyTimeRange(fBegin, fEnd);
        if (fBegin < fLo)
            fLo = fBegin;
        if (fEnd > fHi)
            fHi = fEnd;
    }
    // Still inverted means that no interpolator supplied a range, or that there are none; 0 to 0
    // then replaces the two extremes.
    if (fLo == FLT_MAX && fHi == -FLT_MAX)
    {
        fLo = 0.0f;
        fHi = 0.0f;
    }
    SetLoKeyTime(fLo);
    SetHiKeyTime(fHi);
}

// Freezes the target's present local transform into a new interpolator. A free slot or an index
// past the end gives a default-constructed one instead of null.
NiInterpolator* NiMultiTargetTransformController::CreatePoseInterpolator(uint16_t usIndex)
{
    const NiAVObject* pkTarget = GetTargetAt(usIndex);
    if (!pkTarget)
        return new NiTransformInterpolator;
    Quaternion kRotate;
    kRotate.FromRotation(pkTarget->GetRotate());
    return new NiTransformInterpolator(
        NiQuatTransform(pkTarget->GetTranslate(), kRotate, pkTarget->GetScale()));
}

void NiMultiTargetTransformController::SyncPoseInterpolator(NiInterpolator*, uint16_t) {}

// The settings passed in are ignored. The result points into the controller's own array and lives
// no longer than that array.
NiBlendInterpolator* NiMultiTargetTransformController::CreateBlendInterpolator(uint16_t usIndex, bool,
                                                                               bool, float, uint8_t)
{
    return GetBlendInterpolatorAt(usIndex);
}

void NiMultiTargetTransformController::EnsureKeysAtRange(float fStart, float fEnd)
{
    for (uint16_t i = 0; i < m_usNumInterps; ++i)
        m_pkBlendInterps[i].EnsureKeysAtRange(fStart, fEnd);
}

bool NiMultiTargetTransformController::IsCompatibleInterpolator(NiInterpolator* pkInterpolator,
                                                                uint16_t) const
{
    return pkInterpolator && pkInterpolator->SupportsTransform();
}

// ---- cloning ---------------------------------------------------------------------------------

NiObject* NiMultiTargetTransformController::CreateClone(CloningProcess& kCloning)
{
    NiMultiTargetTransformController* pkClone = new NiMultiTargetTransformController;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

// The clone was built empty, so its arrays are allocated before any element is copied. Targets are
// copied as the original's pointers for now; ProcessClone replaces them later.
void NiMultiTargetTransformController::CopyMembers(NiMultiTargetTransformController* pkDest,
                                                   CloningProcess& kCloning)
{
    NiInterpController::CopyMembers(pkDest, kCloning);
    pkDest->AllocateArrays(m_usNumInterps);
    for (uint16_t i = 0; i < m_usNumInterps; ++i)
    {
        m_pkBlendInterps[i].CopyBlendMembers(&pkDest->m_pkBlendInterps[i], kCloning);
        pkDest->m_ppkTargets[i] = m_ppkTargets[i];
    }
}

// Runs on the original, looks up its clone, then looks up the clone of each target. This needs a
// filled clone map, so it cannot be done while CopyMembers is still creating objects. A target
// that was not cloned stays shared with the original.
void NiMultiTargetTransformController::ProcessClone(CloningProcess& kCloning)
{
    NiInterpController::ProcessClone(kCloning);
    NiObject* pkCloneObject = nullptr;
    if (!kCloning.GetCloneMap().GetAt(this, pkCloneObject) || !pkCloneObject)
        return;
    NiMultiTargetTransformController* pkClone = static_cast<NiMultiTargetTransformController*>(pkCloneObject);
    for (uint16_t i = 0; i < m_usNumInterps && i < pkClone->m_usNumInterps; ++i)
    {
        m_pkBlendInterps[i].ProcessClone(kCloning);
        NiObject* pkTargetClone = nullptr;
        if (m_ppkTargets[i] && kCloning.GetCloneMap().GetAt(m_ppkTargets[i], pkTargetClone) &&
            pkTargetClone)
            pkClone->m_ppkTargets[i] = static_cast<NiAVObject*>(pkTargetClone);
    }
}

// ---- streaming -------------------------------------------------------------------------------

void NiMultiTargetTransformController::LoadBinary(NifStream& kStream)
{
    NiInterpController::LoadBinary(kStream);
    uint16_t usCount = 0;
    kStream.ReadValue(usCount);
    // Checks for four bytes per target link before allocating, so a count larger than the file can
    // hold is refused and the arrays stay as they were.
    if (!kStream.GetInput()->HasRemaining(usCount, 4))
    {
        kStream.ReportBadData("multi-target controller targets exceed the file");
        return;
    }
    AllocateArrays(usCount);
    for (uint16_t i = 0; i < usCount; ++i)
    {
        NiObject* pkObject = kStream.ReadLinkedObject();
        // The cast gives null for an object of another kind; that case is reported, while a link
        // that was null to begin with is accepted silently.
        m_ppkTargets[i] = NiDynamicCast(NiAVObject, pkObject);
        if (pkObject && !m_ppkTargets[i])
            kStream.ReportBadData("a multi-target controller's target is not a scene object");
    }
}

// Nothing of its own to resolve here: LoadBinary already obtains the targets as objects.
void NiMultiTargetTransformController::LinkObject(NifStream& kStream)
{
    NiInterpController::LinkObject(kStream);
}

bool NiMultiTargetTransformController::RegisterStreamables(NifStream& kStream)
{
    return NiInterpController::RegisterStreamables(kStream);
}

// Writes one link per slot, free slots included, so that the indices survive a save and load.
void NiMultiTargetTransformController::SaveBinary(NifStream& kStream)
{
    NiInterpController::SaveBinary(kStream);
    kStream.WriteValue(m_usNumInterps);
    for (uint16_t i = 0; i < m_usNumInterps; ++i)
        kStream.SaveLinkID(m_ppkTargets[i]);
}

// Free slots must sit at the same positions in both controllers, and blend interpolators are not
// compared. The cast below relies on the base comparison to turn away objects of another class.
bool NiMultiTargetTransformController::IsEqual(NiObject* pkObject)
{
    if (!NiInterpController::IsEqual(pkObject))
        return false;
    NiMultiTargetTransformController* pkOther = static_cast<NiMultiTargetTransformController*>(pkObject);
    if (m_usNumInterps != pkOther->m_usNumInterps)
        return false;
    for (uint16_t i = 0; i < m_usNumInterps; ++i)
    {
        NiAVObject* a = m_ppkTargets[i];
        NiAVObject* b = pkOther->m_ppkTargets[i];
        if (!a || !b)
        {
            if (a || b)
                return false;
        }
        else if (!NiTextEqual(a->GetName(), b->GetName()))
        {
            // Targets compare by name: comparing whole objects would recurse back into this
            // controller when the model root is one of its own targets.
            return false;
        }
    }
    return true;
}

void NiMultiTargetTransformController::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiInterpController::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiMultiTargetTransformController::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerUShort("m_usNumInterps", m_usNumInterps));
    for (uint16_t i = 0; i < m_usNumInterps; ++i)
    {
        if (!m_ppkTargets[i])
            continue;
        // Sixteen bytes hold the longest label, "Target65534", with its 11 characters and the
        // terminator.
        char acLabel[16];
        std::snprintf(acLabel, sizeof(acLabel), "Target%u", static_cast<unsigned>(i));
        pkStrings->Add(FormatViewerPointer(acLabel, m_ppkTargets[i]));
    }
}
