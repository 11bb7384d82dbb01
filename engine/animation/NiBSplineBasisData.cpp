/*
 * Wraps a BSplineBasis as a streamable object. The control point count is all that is written to
 * the stream, read back, compared and shown in the viewer; the rest of the basis is working state
 * that follows from its use.
 */
#include "engine/animation/NiBSplineBasisData.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiBSplineBasisData, NiObject);
NiImplementCreateObject(NiBSplineBasisData)

    NiBSplineBasisData::NiBSplineBasisData() = default;

NiBSplineBasisData::NiBSplineBasisData(uint32_t uiControlPoints) : m_kBasis(uiControlPoints) {}

NiBSplineBasisData::~NiBSplineBasisData() = default;

NiObject* NiBSplineBasisData::CreateClone(CloningProcess& kCloning)
{
    NiBSplineBasisData* pkClone = new NiBSplineBasisData;
    CopyMembers(pkClone, kCloning);
    // Copies the whole basis, cached evaluation included, not just the count.
    pkClone->m_kBasis = m_kBasis;
    return pkClone;
}

void NiBSplineBasisData::LoadBinary(NifStream& kStream)
{
    NiObject::LoadBinary(kStream);
    uint32_t uiCount = 0;
    kStream.ReadValue(uiCount);
    // Goes through the setter, so the basis learns of the new count instead of having a field
    // overwritten.
    m_kBasis.SetControlPointCount(uiCount);
}

void NiBSplineBasisData::LinkObject(NifStream& kStream)
{
    NiObject::LinkObject(kStream);
}

bool NiBSplineBasisData::RegisterStreamables(NifStream& kStream)
{
    return NiObject::RegisterStreamables(kStream);
}

void NiBSplineBasisData::SaveBinary(NifStream& kStream)
{
    NiObject::SaveBinary(kStream);
    kStream.WriteValue(m_kBasis.GetControlPointCount());
}

bool NiBSplineBasisData::IsEqual(NiObject* pkObject)
{
    if (!NiObject::IsEqual(pkObject))
        return false;
    // Two objects with equal counts match even if they were last evaluated at different times.
    return m_kBasis.GetControlPointCount() ==
           static_cast<NiBSplineBasisData*>(pkObject)->m_kBasis.GetControlPointCount();
}

void NiBSplineBasisData::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiObject::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiBSplineBasisData::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerUnsigned("m_uiNumControlPoints", m_kBasis.GetControlPointCount()));
}
