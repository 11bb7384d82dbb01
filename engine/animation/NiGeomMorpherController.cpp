/*
 * Blends the vertex positions of a geometry from weighted morph targets. The work is split in two:
 * Update only marks the controller as pending, and PreDisplay evaluates one interpolator per
 * target, stores the results as weights in the NiMorphData and rebuilds the positions from them.
 * The interpolator slots run parallel to the morph targets, so replacing the data through
 * SetMorphData resizes and empties them, and interpolators have to be set afterwards. Loading
 * follows the same order: the morph data is resolved first, then the slots are sized, then filled
 * from the file's link list or, for older files, from the targets themselves.
 */
#include "engine/animation/NiGeomMorpherController.h"

#include "engine/animation/NiBlendFloatInterpolator.h"
#include "engine/animation/NiFloatInterpolator.h"
#include "engine/main/BoundingSphere.h"
#include "engine/main/NiGeometry.h"
#include "engine/main/NiGeometryData.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

#include <algorithm>
#include <strings.h>

NiImplementRTTI(NiGeomMorpherController, NiInterpController);
NiImplementCreateObject(NiGeomMorpherController)

    namespace
{
    constexpr uint32_t kVersionAlwaysUpdate = NifStream::MakeVersion(4, 0, 0, 2);
    constexpr uint32_t kVersionEnsureKeys = NifStream::MakeVersion(4, 1, 0, 12);
    constexpr uint32_t kVersionOwnFlags = NifStream::MakeVersion(10, 0, 1, 2);
    constexpr uint32_t kVersionInterpolators = NifStream::MakeVersion(10, 1, 0, 104);

    // Null when the target is missing or is no geometry, which lets callers make a single check.
    NiGeometryData* DataOf(NiObjectNET * pkTarget)
    {
        NiGeometry* pkGeometry = NiDynamicCast(NiGeometry, pkTarget);
        return pkGeometry ? pkGeometry->GetModelData() : nullptr;
    }
} // namespace

NiGeomMorpherController::NiGeomMorpherController() = default;

NiGeomMorpherController::NiGeomMorpherController(NiMorphData* pkData)
{
    // No bound update, because there is no target geometry yet. SetTarget does it once one
    // arrives.
    SetMorphData(pkData, false);
}

NiGeomMorpherController::~NiGeomMorpherController() = default;

void NiGeomMorpherController::SetUpdateNormals(bool bUpdate)
{
    m_usMorphFlags = static_cast<uint16_t>(bUpdate ? (m_usMorphFlags | UPDATE_NORMALS_MASK)
                                                   : (m_usMorphFlags & ~UPDATE_NORMALS_MASK));
}

void NiGeomMorpherController::SetMorphData(NiMorphData* pkData, bool bUpdateBound)
{
    m_spMorphData = pkData;
    // Old interpolators are released even when the new data has as many targets, as they belonged
    // to the former targets.
    m_kInterpolators.assign(pkData ? pkData->GetNumTargets() : 0, nullptr);
    if (bUpdateBound)
        UpdateBound();
}

void NiGeomMorpherController::SetMorphTargets(std::vector<NiMorphData::MorphTarget> kTargets,
                                              uint32_t uiVertices, bool bUpdateBound)
{
    if (!m_spMorphData)
        m_spMorphData = new NiMorphData;
    m_spMorphData->ReplaceTargets(std::move(kTargets), uiVertices);
    // Passes the data it already holds back in, to size the slots for the new targets and refresh
    // the bound if asked.
    SetMorphData(m_spMorphData, bUpdateBound);
}

NiPoint3* NiGeomMorpherController::GetTargetVertices() const
{
    NiGeometryData* pkData = DataOf(GetTarget());
    return pkData ? pkData->GetVertices() : nullptr;
}

void NiGeomMorpherController::UpdateBound()
{
    NiGeometryData* pkData = DataOf(GetTarget());
    if (!pkData)
        return;
    // Stays a zero sphere at the origin when no target has vertices, and that is then what the
    // geometry gets.
    BoundingSphere kBound(NiPoint3(0.0f, 0.0f, 0.0f), 0.0f);
    bool bFirst = true;
    const uint32_t uiTargets = m_spMorphData ? m_spMorphData->GetNumTargets() : 0;
    for (uint32_t t = 0; t < uiTargets; ++t)
    {
        const NiPoint3* pkVertices = m_spMorphData->GetTarget(t)->GetTargetVerts();
        if (!pkVertices)
            continue;
        BoundingSphere kTarget;
        kTarget.ComputeFromPoints(m_spMorphData->GetNumVertsPerTarget(), pkVertices);
        // The first sphere replaces the starting one instead of merging with it. Merging would
        // pull the origin into the bound: a lone target around (10, 0, 0) would get a sphere
        // reaching back to 0.
        if (bFirst)
            kBound = kTarget;
        else
            kBound.Merge(kTarget);
        bFirst = false;
    }
    pkData->SetBound(kBound);
}

void NiGeomMorpherController::SetTarget(NiObjectNET* pkTarget)
{
    if (!NiIsKindOf(NiGeometry, pkTarget))
    {
        // The base is still called, with null, so that an earlier target does not stay attached.
        NiInterpController::SetTarget(nullptr);
        return;
    }
    NiInterpController::SetTarget(pkTarget);
    if (m_spMorphData)
        UpdateBound();
}

// Evaluates no interpolator and touches no vertex. However many updates come before a draw,
// PreDisplay does the work once.
void NiGeomMorpherController::Update(float fTime)
{
    if (!m_spMorphData)
        return;
    if (IsManagerControlled())
    {
        // Under a manager the controller's own time is not used. PreDisplay hands this -FLT_MAX to
        // the interpolators, and the update is always marked as pending.
        SetScaledTime(-FLT_MAX);
        m_bUpdatePending = true;
        return;
    }
    // CanSkipUpdate stands first so that it is called even when m_bAlwaysUpdate is set. It is the
    // only call here that receives fTime, and PreDisplay later reads the scaled time.
    if (!CanSkipUpdate(fTime) || m_bAlwaysUpdate)
        m_bUpdatePending = true;
}

// Works in two passes, weights first and then positions, since the sum reads the weights back from
// the targets. Without a geometry or positions the weights are still refreshed and the pending
// mark is still cleared.
void NiGeomMorpherController::PreDisplay()
{
    if (!m_bUpdatePending || !m_spMorphData)
        return;
    NiGeometryData* pkData = DataOf(GetTarget());
    NiPoint3* pkVertices = pkData ? pkData->GetVertices() : nullptr;
    const uint32_t uiTargets = m_spMorphData->GetNumTargets();

    // New weights; a target whose interpolator gives none keeps its weight.
    const float fTime = GetScaledTime();
    for (uint32_t t = 0; t < uiTargets; ++t)
    {
        NiMorphData::MorphTarget* pkTarget = m_spMorphData->GetTarget(t);
        // With relative targets, target 0 is the base shape and the others are offsets from it, so
        // its weight is fixed at 1 and its interpolator is ignored. A base x of 2.0 and an offset
        // of 0.5 at weight 0.4 give 2.0 + 0.2 = 2.2.
        if (t == 0 && m_spMorphData->GetRelativeTargets())
        {
            pkTarget->SetWeight(1.0f);
            continue;
        }
        float fWeight = 0.0f;
        // The morph data can be shared and gain targets without this controller resizing its
        // slots, so the index is checked.
        NiInterpolator* pkInterpolator =
            t < m_kInterpolators.size() ? m_kInterpolators[t] : nullptr;
        if (pkInterpolator && pkInterpolator->UpdateFloat(fTime, GetTarget(), fWeight))
            pkTarget->SetWeight(fWeight);
    }

    if (pkVertices)
    {
        // Targets are read only as far as both the geometry and the morph data reach.
        const uint32_t uiGeometryVertices = pkData->GetVertexCount();
        const uint32_t uiCount =
            std::min(uiGeometryVertices, m_spMorphData->GetNumVertsPerTarget());
        // The positions are built up by adding, so they must start at zero. Otherwise the previous
        // frame's result would be added in again.
        std::fill(pkVertices, pkVertices + uiGeometryVertices, NiPoint3(0.0f, 0.0f, 0.0f));
        for (uint32_t t = 0; t < uiTargets; ++t)
        {
            const NiMorphData::MorphTarget* pkTarget = m_spMorphData->GetTarget(t);
            const float fWeight = pkTarget->GetWeight();
            // A weight of 0.0005 is skipped, while exactly 0.001 or -0.001 is still added.
            // Negative weights are valid and push away from the target.
            if ((fWeight < WEIGHT_THRESHOLD && fWeight > -WEIGHT_THRESHOLD) ||
                !pkTarget->GetTargetVerts())
                continue;
            NiPoint3::AddScaledArray(pkVertices, fWeight, pkTarget->GetTargetVerts(), uiCount);
        }
        pkData->FlagAsChanged(NiGeometryData::VERTEX_MASK);
        // Normals follow from the positions, so they are recomputed only after the whole sum is
        // done.
        if (GetUpdateNormals() && pkData->GetNormals())
            pkData->CalculateNormals();
    }
    m_bUpdatePending = false;
}

bool NiGeomMorpherController::HasCompatibleTarget() const
{
    return NiIsKindOf(NiGeometry, GetTarget());
}

uint16_t NiGeomMorpherController::GetInterpolatorCount() const
{
    return m_spMorphData ? static_cast<uint16_t>(m_spMorphData->GetNumTargets()) : 0;
}

const char* NiGeomMorpherController::GetInterpolatorID(uint16_t usIndex)
{
    NiMorphData::MorphTarget* pkTarget =
        m_spMorphData ? m_spMorphData->GetTarget(usIndex) : nullptr;
    return pkTarget ? pkTarget->GetName() : nullptr;
}

uint16_t NiGeomMorpherController::GetInterpolatorIndex(const char* pcID) const
{
    // Several targets may carry the same name; the lowest index wins. Targets without a name are
    // passed over.
    if (!pcID || !m_spMorphData)
        return INVALID_INDEX;
    // Stops short of INVALID_INDEX, so that a found index can never be mistaken for the failure
    // result.
    const uint32_t uiTargets = std::min<uint32_t>(m_spMorphData->GetNumTargets(), INVALID_INDEX);
    for (uint32_t t = 0; t < uiTargets; ++t)
    {
        const char* pcName = m_spMorphData->GetTarget(t)->GetName();
        if (pcName && strcasecmp(pcName, pcID) == 0)
            return static_cast<uint16_t>(t);
    }
    return INVALID_INDEX;
}

NiInterpolator* NiGeomMorpherController::GetInterpolator(uint16_t usIndex) const
{
    return usIndex < m_kInterpolators.size() ? m_kInterpolators[usIndex] : nullptr;
}

void NiGeomMorpherController::SetInterpolator(NiInterpolator* pkInterpolator, uint16_t usIndex)
{
    // An index beyond the slots is ignored without notice, so the morph data has to be set before
    // its interpolators.
    if (usIndex < m_kInterpolators.size())
        m_kInterpolators[usIndex] = pkInterpolator;
}

void NiGeomMorpherController::ResetKeyTimeRange()
{
    // Starts inverted so that the first interpolator sets both ends. Ranges 0.5 to 2 and 1 to 3
    // give 0.5 to 3. With no interpolators the range stays inverted, its low end above its high
    // end.
    float fLo = FLT_MAX;
    float fHi = -FLT_MAX;
    for (NiInterpolator* pkInterpolator : m_kInterpolators)
    {
        if (!pkInterpolator)
            continue;
        float fBegin = 0.0f;
        float fEnd = 0.0f;
        pkInterpolator->GetKeyTimeRange(fBegin, fEnd);
        fLo = std::min(fLo, fBegin);
        fHi = std::max(fHi, fEnd);
    }
    SetLoKeyTime(fLo);
    SetHiKeyTime(fHi);
}

// The pose starts from the target's current weight, or 0.0 when there is no such target.
NiInterpolator* NiGeomMorpherController::CreatePoseInterpolator(uint16_t usIndex)
{
    NiMorphData::MorphTarget* pkTarget =
        m_spMorphData ? m_spMorphData->GetTarget(usIndex) : nullptr;
    return new NiFloatInterpolator(pkTarget ? pkTarget->GetWeight() : 0.0f);
}

void NiGeomMorpherController::SyncPoseInterpolator(NiInterpolator* pkInterpolator, uint16_t usIndex)
{
    NiFloatInterpolator* pkPose = NiDynamicCast(NiFloatInterpolator, pkInterpolator);
    if (!pkPose)
        return;
    NiMorphData::MorphTarget* pkTarget =
        m_spMorphData ? m_spMorphData->GetTarget(usIndex) : nullptr;
    // Releases any key data the interpolator holds, so call this only on interpolators meant as
    // poses.
    pkPose->SetPoseValue(pkTarget ? pkTarget->GetWeight() : 0.0f);
}

NiBlendInterpolator* NiGeomMorpherController::CreateBlendInterpolator(uint16_t,
                                                                      bool bManagerControlled, bool,
                                                                      float fWeightThreshold,
                                                                      uint8_t ucArraySize)
{
    return new NiBlendFloatInterpolator(bManagerControlled, fWeightThreshold, ucArraySize);
}

void NiGeomMorpherController::EnsureKeysAtRange(float fStart, float fEnd)
{
    for (NiInterpolator* pkInterpolator : m_kInterpolators)
    {
        if (pkInterpolator)
            pkInterpolator->EnsureKeysAtRange(fStart, fEnd);
    }
}

bool NiGeomMorpherController::IsCompatibleInterpolator(NiInterpolator* pkInterpolator,
                                                       uint16_t) const
{
    return pkInterpolator && pkInterpolator->SupportsFloat();
}

NiObject* NiGeomMorpherController::CreateClone(CloningProcess& kCloning)
{
    NiGeomMorpherController* pkClone = new NiGeomMorpherController;
    CopyMembers(pkClone, kCloning);
    pkClone->m_usMorphFlags = m_usMorphFlags;
    pkClone->m_bAlwaysUpdate = m_bAlwaysUpdate;
    // The clone shares the morph data, and with it the weights stored in the targets. This call
    // also creates the empty slots, so it must come before the loop that fills them. The bound is
    // refreshed only if the clone already has a target.
    pkClone->SetMorphData(m_spMorphData, pkClone->GetTarget() != nullptr);
    for (size_t i = 0; i < m_kInterpolators.size() && i < pkClone->m_kInterpolators.size(); ++i)
    {
        if (m_kInterpolators[i])
            pkClone->m_kInterpolators[i] =
                static_cast<NiInterpolator*>(m_kInterpolators[i]->CreateClone(kCloning));
    }
    return pkClone;
}

void NiGeomMorpherController::ProcessClone(CloningProcess& kCloning)
{
    NiInterpController::ProcessClone(kCloning);
    // The interpolators were cloned under the same CloningProcess, so they need this second step
    // as well.
    for (NiInterpolator* pkInterpolator : m_kInterpolators)
    {
        if (pkInterpolator)
            pkInterpolator->ProcessClone(kCloning);
    }
}

void NiGeomMorpherController::LoadBinary(NifStream& kStream)
{
    NiInterpController::LoadBinary(kStream);
    const uint32_t uiVersion = kStream.GetFileVersion();
    if (uiVersion >= kVersionOwnFlags)
        kStream.ReadValue(m_usMorphFlags);
    else
        m_usMorphFlags = static_cast<uint16_t>((kStream.GetLegacyControllerFlags() >> 5) & 0x3F);
    // Link IDs are read in the order LinkObject resolves them: the base's, the morph data, then
    // the interpolator list.
    kStream.ReadLinkID(); // morph data
    if (uiVersion >= kVersionAlwaysUpdate)
        kStream.ReadBool(m_bAlwaysUpdate);
    if (uiVersion >= kVersionInterpolators)
        kStream.ReadLinkIDList();
}

void NiGeomMorpherController::LinkObject(NifStream& kStream)
{
    NiInterpController::LinkObject(kStream);
    NiMorphData* pkData = static_cast<NiMorphData*>(kStream.ResolveNextLink(&NiMorphData::ms_RTTI));
    m_spMorphData = pkData;
    m_kInterpolators.assign(pkData ? pkData->GetNumTargets() : 0, nullptr);
    const uint32_t uiVersion = kStream.GetFileVersion();
    if (uiVersion >= kVersionInterpolators)
    {
        // Every listed link is resolved; those beyond the targets are not kept.
        const uint32_t uiCount = kStream.NextLinkCount();
        for (uint32_t i = 0; i < uiCount; ++i)
        {
            // Resolved even when there is no slot for it, since each call moves on to the next
            // link and skipping one would shift those that follow.
            NiInterpolator* pkInterpolator =
                static_cast<NiInterpolator*>(kStream.ResolveNextLink(&NiInterpolator::ms_RTTI));
            if (i < m_kInterpolators.size())
                m_kInterpolators[i] = pkInterpolator;
        }
        return;
    }
    // Without morph data there are no slots, so the loop does not run and the null pkData is not
    // used.
    for (uint32_t t = 0; t < m_kInterpolators.size(); ++t)
        m_kInterpolators[t] = pkData->GetTarget(t)->GetLegacyInterpolator();
    // Needs both the interpolators from the loop above and the key times loaded with the base.
    if (uiVersion <= kVersionEnsureKeys)
        EnsureKeysAtRange(GetLoKeyTime(), GetHiKeyTime());
}

bool NiGeomMorpherController::RegisterStreamables(NifStream& kStream)
{
    // When the base returns false, the morph data and interpolators are not registered either.
    if (!NiInterpController::RegisterStreamables(kStream))
        return false;
    if (m_spMorphData)
        m_spMorphData->RegisterStreamables(kStream);
    for (NiInterpolator* pkInterpolator : m_kInterpolators)
    {
        if (pkInterpolator)
            pkInterpolator->RegisterStreamables(kStream);
    }
    return true;
}

// Writes one fixed layout without version tests, in the field order LoadBinary reads for files
// from kVersionInterpolators on. The list is preceded by its count, and empty slots are written
// too, so that positions keep matching the targets.
void NiGeomMorpherController::SaveBinary(NifStream& kStream)
{
    NiInterpController::SaveBinary(kStream);
    kStream.WriteValue(m_usMorphFlags);
    kStream.SaveLinkID(m_spMorphData);
    kStream.WriteBool(m_bAlwaysUpdate);
    kStream.WriteValue(static_cast<uint32_t>(m_kInterpolators.size()));
    for (NiInterpolator* pkInterpolator : m_kInterpolators)
        kStream.SaveLinkID(pkInterpolator);
}

bool NiGeomMorpherController::IsEqual(NiObject* pkObject)
{
    if (!NiInterpController::IsEqual(pkObject))
        return false;
    const NiGeomMorpherController* pkOther = static_cast<NiGeomMorpherController*>(pkObject);
    // Two missing morph data objects count as equal, one missing does not. The slots below follow
    // the same rule.
    if (!m_spMorphData || !pkOther->m_spMorphData)
    {
        if (m_spMorphData || pkOther->m_spMorphData)
            return false;
    }
    else if (!m_spMorphData->IsEqual(pkOther->m_spMorphData))
        return false;
    if (m_kInterpolators.size() != pkOther->m_kInterpolators.size())
        return false;
    // Slots are compared by position, so the same interpolators in another order are not equal.
    for (size_t i = 0; i < m_kInterpolators.size(); ++i)
    {
        NiInterpolator* pkA = m_kInterpolators[i];
        NiInterpolator* pkB = pkOther->m_kInterpolators[i];
        if (!pkA || !pkB)
        {
            if (pkA || pkB)
                return false;
        }
        else if (!pkA->IsEqual(pkB))
            return false;
    }
    return true;
}

void NiGeomMorpherController::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiInterpController::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiGeomMorpherController::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerBool("Update Normals", GetUpdateNormals()));
    pkStrings->Add(FormatViewerBool("Always Update", m_bAlwaysUpdate));
    pkStrings->Add(
        FormatViewerUnsigned("Interpolator Count", static_cast<uint32_t>(m_kInterpolators.size())));
}
