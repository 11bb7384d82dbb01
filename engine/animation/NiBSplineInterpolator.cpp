/*
 * Common ground of the spline interpolators: it holds the time range, the pool of control points
 * and the basis, and turns a channel number and a time into floats. A subclass supplies handles
 * and dimensions through virtual methods, and its update passes the result of NormalizedTime to
 * EvaluateChannel, which picks the full-precision or the compact reader. Handles mean something
 * only within the pool held here, so pool and handles have to be changed together. SaveBinary and
 * LoadBinary keep the same member order.
 */
#include "engine/animation/NiBSplineInterpolator.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiBSplineInterpolator, NiInterpolator);

NiBSplineInterpolator::NiBSplineInterpolator() = default;

NiBSplineInterpolator::NiBSplineInterpolator(NiBSplineData* pkData, NiBSplineBasisData* pkBasisData)
    : m_spData(pkData), m_spBasisData(pkBasisData)
{
}

NiBSplineInterpolator::~NiBSplineInterpolator() = default;

uint32_t NiBSplineInterpolator::GetControlPointCount(uint16_t usChannel) const
{
    // The basis is shared by the whole interpolator, so every channel with a curve reports the
    // same count; the channel only decides between that count and 0.
    if (usChannel >= GetChannelCount() || !m_spData || !m_spBasisData ||
        GetControlHandle(usChannel) == INVALID_HANDLE)
        return 0;
    return m_spBasisData->GetBasis().GetControlPointCount();
}

uint32_t NiBSplineInterpolator::GetAllocatedSize(uint16_t usChannel) const
{
    // Components times points times bytes per component. A dimension of 4 with 10 points takes 160
    // bytes as floats and 80 in compact form; a channel without a curve gives 0 through its count.
    return GetDimension(usChannel) * GetControlPointCount(usChannel) *
           (UsesCompactControlPoints() ? 2u : 4u);
}

float NiBSplineInterpolator::GetOffset(uint16_t) const
{
    return FLT_MAX;
}

float NiBSplineInterpolator::GetHalfRange(uint16_t) const
{
    return FLT_MAX;
}

void NiBSplineInterpolator::CollapseKeys() {}

void NiBSplineInterpolator::EnsureKeysAtRange(float, float) {}

NiInterpolator* NiBSplineInterpolator::CopyForTimeRange(float, float)
{
    return nullptr;
}

void NiBSplineInterpolator::GetKeyTimeRange(float& rfBegin, float& rfEnd) const
{
    // The unset range is the inverted pair the members start with. Passed on as it is, it would
    // give callers a begin later than the end.
    if (m_fStartTime == FLT_MAX && m_fEndTime == -FLT_MAX)
    {
        rfBegin = 0.0f;
        rfEnd = 0.0f;
        return;
    }
    rfBegin = m_fStartTime;
    rfEnd = m_fEndTime;
}

void NiBSplineInterpolator::SetTimeRange(float fStart, float fEnd)
{
    m_fStartTime = fStart;
    m_fEndTime = fEnd;
}

void NiBSplineInterpolator::SetData(NiBSplineData* pkData, NiBSplineBasisData* pkBasisData)
{
    // The control handles are not touched, so a subclass that moves to another pool must also set
    // handles that belong to it.
    m_spData = pkData;
    m_spBasisData = pkBasisData;
}

float NiBSplineInterpolator::NormalizedTime(float fTime) const
{
    const float fRange = m_fEndTime - m_fStartTime;
    // Written as a negation so that a NaN range also ends here, along with empty, inverted and
    // unset ranges; the division below then has a positive divisor.
    if (!(fRange > 0.0f))
        return 0.0f;
    const float fT = (fTime - m_fStartTime) / fRange;
    // Only the lower end is clamped. With a range of 2 to 6, time 5 gives 0.75, time 1 gives 0 and
    // time 8 gives 1.5.
    return fT > 0.0f ? fT : 0.0f;
}

bool NiBSplineInterpolator::EvaluateChannel(uint16_t usChannel, float fT, float* pfOut) const
{
    // pfOut needs room for GetDimension(usChannel) floats. A channel number out of range is turned
    // away here too, since its handle is INVALID_HANDLE.
    const uint32_t uiHandle = GetControlHandle(usChannel);
    if (uiHandle == INVALID_HANDLE || !m_spData || !m_spBasisData)
        return false;
    BSplineBasis& kBasis = m_spBasisData->GetBasis();
    const uint32_t uiDimension = GetDimension(usChannel);
    if (UsesCompactControlPoints())
        return m_spData->GetCompactValue(fT, pfOut, uiDimension, kBasis, uiHandle,
                                         GetOffset(usChannel), GetHalfRange(usChannel));
    return m_spData->GetValue(fT, pfOut, uiDimension, kBasis, uiHandle);
}

void NiBSplineInterpolator::CopyMembers(NiBSplineInterpolator* pkDest, CloningProcess& kCloning)
{
    NiInterpolator::CopyMembers(pkDest, kCloning);
    pkDest->m_fStartTime = m_fStartTime;
    pkDest->m_fEndTime = m_fEndTime;
    pkDest->m_spData = m_spData;
    if (m_spBasisData)
        pkDest->m_spBasisData =
            static_cast<NiBSplineBasisData*>(m_spBasisData->GetOrCreateClone(kCloning));
}

void NiBSplineInterpolator::LoadBinary(NifStream& kStream)
{
    NiInterpolator::LoadBinary(kStream);
    kStream.ReadValue(m_fStartTime);
    kStream.ReadValue(m_fEndTime);
    NiObject* pkData = kStream.ReadLinkedObject();
    m_spData = NiDynamicCast(NiBSplineData, pkData);
    NiObject* pkBasis = kStream.ReadLinkedObject();
    m_spBasisData = NiDynamicCast(NiBSplineBasisData, pkBasis);
    // A link to nothing is accepted and leaves the pointer null. Only an object that was present
    // but failed the cast is bad data, which is why the uncast pointers are kept until here.
    if ((pkData && !m_spData) || (pkBasis && !m_spBasisData))
        kStream.ReportBadData("a B-spline interpolator's data link names another class");
}

void NiBSplineInterpolator::LinkObject(NifStream& kStream)
{
    NiInterpolator::LinkObject(kStream);
}

bool NiBSplineInterpolator::RegisterStreamables(NifStream& kStream)
{
    if (!NiInterpolator::RegisterStreamables(kStream))
        return false;
    // The results of these two calls are ignored: the return value speaks for this object alone.
    if (m_spData)
        m_spData->RegisterStreamables(kStream);
    if (m_spBasisData)
        m_spBasisData->RegisterStreamables(kStream);
    return true;
}

void NiBSplineInterpolator::SaveBinary(NifStream& kStream)
{
    NiInterpolator::SaveBinary(kStream);
    kStream.WriteValue(m_fStartTime);
    kStream.WriteValue(m_fEndTime);
    kStream.SaveLinkID(m_spData);
    kStream.SaveLinkID(m_spBasisData);
}

bool NiBSplineInterpolator::IsEqual(NiObject* pkObject)
{
    if (!NiInterpolator::IsEqual(pkObject))
        return false;
    const NiBSplineInterpolator* pkOther = static_cast<NiBSplineInterpolator*>(pkObject);
    if (m_fStartTime != pkOther->m_fStartTime || m_fEndTime != pkOther->m_fEndTime)
        return false;
    // Two missing objects count as equal and one missing object does not; two present ones are
    // compared through IsEqual, so separate pools can still match.
    if (!m_spData || !pkOther->m_spData)
    {
        if (m_spData || pkOther->m_spData)
            return false;
    }
    else if (!m_spData->IsEqual(pkOther->m_spData))
        return false;
    if (!m_spBasisData || !pkOther->m_spBasisData)
        return !m_spBasisData && !pkOther->m_spBasisData;
    return m_spBasisData->IsEqual(pkOther->m_spBasisData);
}

void NiBSplineInterpolator::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiInterpolator::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiBSplineInterpolator::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerFloat("m_fStartTime", m_fStartTime));
    pkStrings->Add(FormatViewerFloat("m_fEndTime", m_fEndTime));
    if (m_spData)
        m_spData->GetViewerStrings(pkStrings);
    if (m_spBasisData)
        m_spBasisData->GetViewerStrings(pkStrings);
}
