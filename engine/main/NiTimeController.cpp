/*
 * Turns application time into key time for concrete animation controllers, and links, streams and
 * clones controller chains. CanSkipUpdate drives the timing: it calls ComputeScaledTime, which
 * adds each time step to a running total and fits the result into the key range. A last time of
 * -FLT_MAX means that no step has been taken yet; Start and Stop restore it so that the total
 * begins again. The latest fitted result sits in one cache shared by the whole process, guarded by
 * a lock. Loading takes two passes, and LinkObject must resolve links in the order LoadBinary read
 * them.
 */
#include "engine/main/NiTimeController.h"

#include "engine/main/CloningProcess.h"
#include "engine/main/NiAVObject.h"
#include "engine/main/NiGeometry.h"
#include "engine/main/NiGeometryData.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiObjectNET.h"
#include "engine/main/NiProperty.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"
#include "engine/system/EngineCriticalSection.h"

#include <cmath>

NiImplementRTTI(NiTimeController, NiObject);

namespace
{
// File versions at which the handling of loaded data changes. LoadBinary tests the ones for flags,
// LinkObject the one for vertex controllers.
constexpr uint32_t kVersionBackwardsByte = NifStream::MakeVersion(10, 0, 1, 1);
constexpr uint32_t kVersionFullFlags = NifStream::MakeVersion(10, 0, 1, 2);
constexpr uint32_t kVersionVertexLink = NifStream::MakeVersion(10, 0, 1, 16);
constexpr uint32_t kVersionAnimationFlag = NifStream::MakeVersion(10, 1, 0, 109);

// The last scaled-time computation of the process, shared by every controller.
struct ScaledTimeCache
{
    // The starting values form a valid entry: input 0 in the range 0 to 0 with cycle type 3 does
    // give 0. No separate empty mark is needed.
    float fLoKeyTime = 0.0f;
    float fHiKeyTime = 0.0f;
    float fInput = 0.0f;
    uint16_t usCycleType = 3;
    bool bBackwards = false;
    float fResult = 0.0f;
};

ScaledTimeCache g_kScaledTimeCache;

EngineCriticalSection& ScaledTimeLock()
{
    // Built on first use, so it is ready even if a controller is used during static
    // initialisation.
    static EngineCriticalSection s_kLock;
    return s_kLock;
}
} // namespace

NiTimeController::NiTimeController() = default;

NiTimeController::~NiTimeController() = default;

void NiTimeController::Start(float fTime)
{
    SetActive(true);
    // Makes the next ComputeScaledTime reset its running total instead of adding the time that
    // passed while stopped.
    m_fLastTime = -FLT_MAX;
    if (GetAnimType() == APP_INIT)
        m_fStartTime = fTime;
}

void NiTimeController::Stop()
{
    SetActive(false);
    m_fLastTime = -FLT_MAX;
    if (GetAnimType() == APP_INIT)
        m_fStartTime = -FLT_MAX;
}

void NiTimeController::SetAnimType(AnimType eType)
{
    // APP_INIT has the value 1, the same as the mask, so the bit read back is the enum value
    // itself.
    SetBit(ANIMTYPE_MASK, eType == APP_INIT);
    SetActive(eType == APP_TIME);
}

void NiTimeController::SetCycleType(CycleType eType)
{
    // The mask keeps an oversized value from spilling into the active bit. With the default flags
    // 0x000C, REVERSE gives 0x0008 | 0x0002 = 0x000A.
    m_usFlags = static_cast<uint16_t>((m_usFlags & ~CYCLETYPE_MASK) |
                                      ((eType << CYCLETYPE_POS) & CYCLETYPE_MASK));
}

void NiTimeController::SetNext(NiTimeController* pkNext)
{
    m_spNext = pkNext;
}

void NiTimeController::SetTarget(NiObjectNET* pkTarget)
{
    if (m_pkTarget == pkTarget)
        return;

    // Held across the move: the old target's chain may hold the only reference.
    NiTimeControllerPtr spThis = this;
    if (m_pkTarget && m_pkTarget->GetControllers())
        m_pkTarget->RemoveController(this);
    // Stored before the chain is changed, so a nested SetTarget call with the same object returns
    // at the first test.
    m_pkTarget = pkTarget;
    if (!pkTarget)
        return;

    // A controller already in the chain must not be put in front again: its next pointer would be
    // overwritten and the chain could loop.
    for (NiTimeController* pkController = pkTarget->GetControllers(); pkController;
         pkController = pkController->GetNext())
    {
        if (pkController == this)
            return;
    }
    pkTarget->PrependController(this);
    if (IsVertexController())
        MarkTargetDataVolatile();
}

void NiTimeController::MarkTargetDataVolatile()
{
    // The data changes every frame.
    NiObjectNET* pkTarget = GetTarget();
    if (pkTarget && pkTarget->IsKindOf(&NiGeometry::ms_RTTI))
    {
        if (NiGeometryData* pkData = static_cast<NiGeometry*>(pkTarget)->GetModelData())
            pkData->SetConsistency(NiGeometryData::CONSISTENCY_VOLATILE);
    }
}

float NiTimeController::ComputeScaledTime(float fTime)
{
    // After a Start without a time, or with none at all, the first computed time becomes the start
    // time.
    if (m_fStartTime == -FLT_MAX)
        m_fStartTime = fTime;

    float fStep;
    // The first step depends on the animation type. At time 3 with frequency 2, APP_TIME starts
    // the total at 6 and APP_INIT at 0; a next call at 3.5 adds 1 to either.
    if (m_fLastTime == -FLT_MAX)
    {
        m_fWeightedLastTime = 0.0f;
        fStep = GetAnimType() == APP_INIT ? 0.0f : fTime;
    }
    else
    {
        fStep = fTime - m_fLastTime;
    }
    // Adding up weighted steps, rather than multiplying the whole time, lets the frequency change
    // during play without a jump: only later steps use the new value.
    m_fWeightedLastTime += fStep * m_fFrequency;
    m_fLastTime = fTime;
    const float fScaled = m_fWeightedLastTime + m_fPhase;

    const uint16_t usCycle = static_cast<uint16_t>((m_usFlags & CYCLETYPE_MASK) >> CYCLETYPE_POS);
    const bool bBackwards = GetPlayBackwards();

    // Held from the comparison to the final store, so that no thread sees a key from one
    // computation with the result of another. The controller's own fields were changed before this
    // and are not covered.
    EngineLockGuard kLock(ScaledTimeLock());
    ScaledTimeCache& kCache = g_kScaledTimeCache;
    if (kCache.fLoKeyTime == m_fLoKeyTime && kCache.fHiKeyTime == m_fHiKeyTime &&
        kCache.fInput == fScaled && kCache.usCycleType == usCycle &&
        kCache.bBackwards == bBackwards)
    {
        return kCache.fResult;
    }

    const float fSpan = m_fHiKeyTime - m_fLoKeyTime;
    float fResult;
    switch (usCycle)
    {
    case LOOP:
        // An empty range would make fmod divide by zero and yield NaN.
        if (fSpan == 0.0f)
        {
            fResult = m_fLoKeyTime;
        }
        else
        {
            fResult = m_fLoKeyTime + std::fmod(fScaled - m_fLoKeyTime, fSpan);
            // fmod keeps the sign of its first argument, so times before the low key need one more
            // span. With the range 1 to 3 and input 0, fmod(-1, 2) is -1, which gives 0 and then
            // 2.
            if (fResult < m_fLoKeyTime)
                fResult += fSpan;
        }
        break;
    case REVERSE:
        if (fSpan == 0.0f)
        {
            fResult = m_fLoKeyTime;
        }
        else
        {
            // One full cycle runs forth and back, twice the span. With the range 0 to 2 and input
            // 3, the remainder 3 lies on the way back and gives 4 - 3 = 1.
            const float fDouble = 2.0f * fSpan;
            float fMod = std::fmod(fScaled, fDouble);
            if (fMod < 0.0f)
                fMod += fDouble;
            fResult = fMod <= fSpan ? m_fLoKeyTime + fMod : m_fLoKeyTime + (fDouble - fMod);
        }
        break;
    // Clamping needs no work of its own here, because the bounds test below limits the result for
    // every cycle type.
    default:
        fResult = fScaled;
        break;
    }

    // The high bound is tested first: with the default range (low above high) every time
    // yields the high bound.
    if (fResult > m_fHiKeyTime)
        fResult = m_fHiKeyTime;
    else if (fResult < m_fLoKeyTime)
        fResult = m_fLoKeyTime;
    // Mirrors the time within the range, after clamping so that it stays inside: with 1 to 3, the
    // time 1.5 becomes 2.5.
    if (bBackwards)
        fResult = m_fHiKeyTime - (fResult - m_fLoKeyTime);

    kCache.fLoKeyTime = m_fLoKeyTime;
    kCache.fHiKeyTime = m_fHiKeyTime;
    kCache.fInput = fScaled;
    kCache.usCycleType = usCycle;
    kCache.bBackwards = bBackwards;
    kCache.fResult = fResult;
    return fResult;
}

bool NiTimeController::CanSkipUpdate(float fTime)
{
    // Tested before the forced flag, so a forced update on an inactive controller stays pending
    // until it is active again.
    if (!GetActive())
        return true;
    if (fTime == m_fLastTime && !m_bForceUpdate)
        return true;
    if (m_bComputeScaledTime)
    {
        // This call also moves the last time and the running total forward, even when the
        // unchanged result then lets the update be skipped.
        const float fScaled = ComputeScaledTime(fTime);
        if (fScaled == m_fScaledTime && !m_bForceUpdate)
            return true;
        m_fScaledTime = fScaled;
    }
    m_bForceUpdate = false;
    return false;
}

namespace
{
// The properties of a scene object (entries may be null) and the children of a node.
template <class F> void ForEachAnimatedChild(NiObjectNET* pkObject, F&& fnVisit)
{
    // Objects that are not scene objects end the recursion here, after their own controllers have
    // been handled.
    if (!pkObject->IsKindOf(&NiAVObject::ms_RTTI))
        return;
    NiAVObject* pkAV = static_cast<NiAVObject*>(pkObject);
    const NiAVObject::PropertyList& kList = pkAV->GetPropertyList();
    for (NiTListIterator pos = kList.GetHeadPos(); pos;)
    {
        // GetNext also advances pos, so it must run once in each pass, before the null test.
        NiProperty* pkProperty = kList.GetNext(pos);
        if (pkProperty)
            fnVisit(pkProperty);
    }
    if (pkAV->IsKindOf(&NiNode::ms_RTTI))
    {
        NiNode* pkNode = static_cast<NiNode*>(pkAV);
        for (uint32_t i = 0; i < pkNode->GetChildCount(); ++i)
        {
            if (NiAVObject* pkChild = pkNode->GetChildAt(i))
                fnVisit(pkChild);
        }
    }
}
} // namespace

void NiTimeController::StartAnimations(NiObjectNET* pkObject, float fTime)
{
    if (!pkObject)
        return;
    for (NiTimeController* pkController = pkObject->GetControllers(); pkController;
         pkController = pkController->GetNext())
    {
        pkController->Start(fTime);
    }
    // A property shared by several objects is visited once for each of them; with the same time,
    // the base Start leaves the same state each time.
    ForEachAnimatedChild(pkObject, [fTime](NiObjectNET* pkChild) { StartAnimations(pkChild, fTime); });
}

void NiTimeController::StopAnimations(NiObjectNET* pkObject)
{
    if (!pkObject)
        return;
    for (NiTimeController* pkController = pkObject->GetControllers(); pkController;
         pkController = pkController->GetNext())
    {
        pkController->Stop();
    }
    ForEachAnimatedChild(pkObject, [](NiObjectNET* pkChild) { StopAnimations(pkChild); });
}

NiTimeController* NiTimeController::GetNextStreamable() const
{
    NiTimeController* pkNext = m_spNext;
    // Saving and registering both use this search, so the link that is written names the same
    // controller that was registered.
    while (pkNext && !pkNext->IsStreamable())
        pkNext = pkNext->GetNext();
    return pkNext;
}

// ---- streaming ---------------------------------------------------------------------------

void NiTimeController::LoadBinary(NifStream& kStream)
{
    NiObject::LoadBinary(kStream);
    kStream.ReadLinkID(); // next controller
    kStream.ReadValue(m_usFlags);
    // The same defaults as the members have. The four values are read as one block, in the order
    // SaveBinary writes them.
    float afTiming[4] = {1.0f, 0.0f, FLT_MAX, -FLT_MAX};
    kStream.ReadValues(afTiming, 4);
    m_fFrequency = afTiming[0];
    m_fPhase = afTiming[1];
    m_fLoKeyTime = afTiming[2];
    m_fHiKeyTime = afTiming[3];
    kStream.ReadLinkID(); // target

    const uint32_t uiVersion = kStream.GetFileVersion();
    if (uiVersion == kVersionBackwardsByte)
    {
        uint8_t ucBackwards = 0;
        kStream.ReadValue(ucBackwards);
        SetPlayBackwards(ucBackwards != 0);
    }
    // Older flags have no direction bit, so bits 4 and up move one place left to make room and bit
    // 4 ends up clear, meaning forwards. For example, 0x001C becomes 0x0020 | 0x000C = 0x002C.
    if (uiVersion < kVersionBackwardsByte)
        m_usFlags = static_cast<uint16_t>(((m_usFlags & 0xFFF0) << 1) | (m_usFlags & 0x000F));
    if (uiVersion < kVersionFullFlags)
    {
        // The stream must get the flags before the next line cuts them to the five bits for
        // animation type, cycle type, activity and direction.
        kStream.SetLegacyControllerFlags(m_usFlags);
        m_usFlags &= 0x001F;
    }
    if (uiVersion < kVersionAnimationFlag)
        m_usFlags &= static_cast<uint16_t>(~ANIMATION_LIBRARY_MASK);
}

void NiTimeController::LinkObject(NifStream& kStream)
{
    NiObject::LinkObject(kStream);
    NiTimeController* pkNext =
        static_cast<NiTimeController*>(kStream.ResolveNextLink(&NiTimeController::ms_RTTI));
    // A controller that follows itself would keep every walk along the chain from ending, so the
    // link is reported and dropped.
    if (pkNext == this)
    {
        kStream.ReportBadData("a controller is its own successor");
        pkNext = nullptr;
    }
    m_spNext = pkNext;
    m_pkTarget = static_cast<NiObjectNET*>(kStream.ResolveNextLink(&NiObjectNET::ms_RTTI));
    // Loading sets the target directly, without SetTarget, so for these older files the geometry
    // data has to be marked here.
    if (kStream.GetFileVersion() < kVersionVertexLink && m_pkTarget && IsVertexController())
        MarkTargetDataVolatile();
}

bool NiTimeController::RegisterStreamables(NifStream& kStream)
{
    if (!NiObject::RegisterStreamables(kStream))
        return false;
    // Each controller registers its successor, so one call on the first covers the rest of the
    // chain. The walk stops where the base class answers false.
    if (NiTimeController* pkNext = GetNextStreamable())
        pkNext->RegisterStreamables(kStream);
    return true;
}

void NiTimeController::SaveBinary(NifStream& kStream)
{
    NiObject::SaveBinary(kStream);
    kStream.SaveLinkID(GetNextStreamable());
    kStream.WriteValue(m_usFlags);
    const float afTiming[4] = {m_fFrequency, m_fPhase, m_fLoKeyTime, m_fHiKeyTime};
    kStream.WriteValues(afTiming, 4);
    kStream.SaveLinkID(m_pkTarget);
}

// ---- cloning, equality, viewer -----------------------------------------------------------

void NiTimeController::CopyMembers(NiTimeController* pkDest, CloningProcess& kCloning)
{
    NiObject::CopyMembers(pkDest, kCloning);
    pkDest->m_usFlags = m_usFlags;
    pkDest->m_fFrequency = m_fFrequency;
    pkDest->m_fPhase = m_fPhase;
    pkDest->m_fLoKeyTime = m_fLoKeyTime;
    pkDest->m_fHiKeyTime = m_fHiKeyTime;
    pkDest->m_fStartTime = m_fStartTime;
    pkDest->m_fLastTime = m_fLastTime;
    pkDest->m_fWeightedLastTime = m_fWeightedLastTime;

    NiObject* pkTargetClone = nullptr;
    // The clone gets a target only if the old target already has a clone of exactly the same type
    // in the map. Otherwise the field is left as it was, and the clone never points back at the
    // original's target.
    if (m_pkTarget && kCloning.GetCloneMap().GetAt(m_pkTarget, pkTargetClone) && pkTargetClone &&
        pkTargetClone->GetRTTI() == m_pkTarget->GetRTTI())
    {
        pkDest->m_pkTarget = static_cast<NiObjectNET*>(pkTargetClone);
    }
    if (m_spNext)
        pkDest->m_spNext = static_cast<NiTimeController*>(m_spNext->CreateClone(kCloning));
}

void NiTimeController::ProcessClone(CloningProcess& kCloning)
{
    NiObject::ProcessClone(kCloning);
    if (m_spNext)
        m_spNext->ProcessClone(kCloning);
}

bool NiTimeController::IsEqual(NiObject* pkObject)
{
    if (!NiObject::IsEqual(pkObject))
        return false;
    const NiTimeController* pkOther = static_cast<NiTimeController*>(pkObject);
    // Targets are compared only by whether there is one, so controllers on different objects can
    // be equal. Start time, last time and running total are left out, as is the rest of the chain.
    return m_usFlags == pkOther->m_usFlags && m_fFrequency == pkOther->m_fFrequency &&
           m_fPhase == pkOther->m_fPhase && m_fLoKeyTime == pkOther->m_fLoKeyTime &&
           m_fHiKeyTime == pkOther->m_fHiKeyTime &&
           (m_pkTarget == nullptr) == (pkOther->m_pkTarget == nullptr);
}

void NiTimeController::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    pkStrings->Add(FormatViewerTitle(NiTimeController::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerFloat("m_fFrequency", m_fFrequency));
    pkStrings->Add(FormatViewerFloat("m_fPhase", m_fPhase));
    pkStrings->Add(FormatViewerFloat("m_fLoKeyTime", m_fLoKeyTime));
    pkStrings->Add(FormatViewerFloat("m_fHiKeyTime", m_fHiKeyTime));
    pkStrings->Add(FormatViewerFloat("m_fStartTime", m_fStartTime));
    pkStrings->Add(FormatViewerFloat("m_fLastTime", m_fLastTime));
    pkStrings->Add(FormatViewerPointer("m_pTarget", m_pkTarget));
    pkStrings->Add(
        FormatViewerString("anim type", GetAnimType() == APP_INIT ? "APP_INIT" : "APP_TIME"));
    // Four names because the two-bit field can also hold 3, which is timed like CLAMP.
    static const char* const s_apcCycle[4] = {"LOOP", "REVERSE", "CLAMP", "CLAMP"};
    pkStrings->Add(FormatViewerString("cycle type",
                                      s_apcCycle[(m_usFlags & CYCLETYPE_MASK) >> CYCLETYPE_POS]));
    pkStrings->Add(FormatViewerBool("Active", GetActive()));
    pkStrings->Add(FormatViewerBool("Play Backwards", GetPlayBackwards()));
}
