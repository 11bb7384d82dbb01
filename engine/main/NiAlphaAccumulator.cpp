/*
 * Picks out blended geometry during a pass and later orders it by depth. RegisterObject decides
 * from the geometry's property state whether to keep it or hand it back with false, and Sort turns
 * the kept list into arrays before ordering them. Two switches steer this, and both travel with a
 * clone.
 */
#include "engine/main/NiAlphaAccumulator.h"

#include "engine/main/NiAlphaProperty.h"
#include "engine/main/NiGeometry.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/RenderPropertyState.h"

NiImplementRTTI(NiAlphaAccumulator, NiBackToFrontAccumulator);

NiObject* NiAlphaAccumulator::CreateObject()
{
    return new NiAlphaAccumulator;
}

NiAlphaAccumulator::NiAlphaAccumulator() = default;

NiAlphaAccumulator::~NiAlphaAccumulator() = default;

bool NiAlphaAccumulator::RegisterObject(NiGeometry* pkGeometry)
{
    // Geometry that the property pass has not reached yet has no state to judge by: it is
    // drawn at once, like opaque geometry.
    RenderPropertyState* pkState = pkGeometry ? pkGeometry->GetPropertyState() : nullptr;
    NiAlphaProperty* pkAlpha =
        pkState ? static_cast<NiAlphaProperty*>(pkState->GetProperty(NiProperty::ALPHA)) : nullptr;
    // A missing alpha property counts as opaque, the same as blending switched off.
    if (!pkAlpha || !pkAlpha->GetAlphaBlending())
        return false;
    if (m_bObserveNoSortHint && pkAlpha->GetNoSorter())
        return false;
    m_kItems.AddHead(pkGeometry);
    return true;
}

void NiAlphaAccumulator::Sort()
{
    // The arrays have to be filled first, since the depth sort works on an inclusive index range:
    // five items give 0 to 4, while none or one needs no sorting.
    FillArrays(m_bSortByClosestPoint);
    if (m_uiNumItems > 1)
        SortObjectsByDepth(0, static_cast<int32_t>(m_uiNumItems) - 1);
}

NiObject* NiAlphaAccumulator::CreateClone(CloningProcess& kCloning)
{
    NiAlphaAccumulator* pkClone = new NiAlphaAccumulator;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiAlphaAccumulator::CopyMembers(NiAlphaAccumulator* pkDest, CloningProcess& kCloning)
{
    NiBackToFrontAccumulator::CopyMembers(pkDest, kCloning);
    pkDest->m_bObserveNoSortHint = m_bObserveNoSortHint;
    pkDest->m_bSortByClosestPoint = m_bSortByClosestPoint;
}

void NiAlphaAccumulator::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiBackToFrontAccumulator::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiAlphaAccumulator::ms_RTTI.GetName()));
}
