/*
 * Collects geometry during a pass and draws it in depth order when the pass ends. RegisterObject
 * only lists the objects; FinishAccumulating has Sort copy them into two parallel arrays, keys and
 * objects, sorts both together and draws from the top index down. The camera must still be set at
 * that point, since it supplies both the viewing direction and the renderer.
 */
#include "engine/main/NiBackToFrontAccumulator.h"

#include "engine/main/CloningProcess.h"
#include "engine/main/NiCamera.h"
#include "engine/main/NiGeometry.h"
#include "engine/main/NiViewerStrings.h"

#include <utility>

NiImplementRTTI(NiBackToFrontAccumulator, NiAccumulator);

NiBackToFrontAccumulator::NiBackToFrontAccumulator() = default;

NiBackToFrontAccumulator::~NiBackToFrontAccumulator()
{
    m_kItems.RemoveAll();
}

bool NiBackToFrontAccumulator::RegisterObject(NiGeometry* pkGeometry)
{
    // The list holds plain pointers, so the geometry has to stay alive until the pass is finished.
    m_kItems.AddHead(pkGeometry);
    return true;
}

void NiBackToFrontAccumulator::FinishAccumulating()
{
    if (!m_pkCamera)
        return;
    Sort();
    NiRenderer* pkRenderer = m_pkCamera->GetRenderer();
    // The test comes before the decrement, so 3 items are visited as 2, 1, 0. The counter wraps
    // below zero on leaving the loop, which is why it is set back to 0 afterwards.
    for (m_uiCurrItem = m_uiNumItems; m_uiCurrItem-- > 0;)
    {
        if (NiGeometry* pkGeometry = m_ppkItems[m_uiCurrItem])
            pkGeometry->RenderImmediate(pkRenderer);
    }
    m_uiCurrItem = 0;
    m_kItems.RemoveAll();
    NiAccumulator::FinishAccumulating();
}

void NiBackToFrontAccumulator::Sort()
{
    FillArrays(false);
    if (m_uiNumItems > 1)
        SortObjectsByDepth(0, static_cast<int32_t>(m_uiNumItems) - 1);
}

void NiBackToFrontAccumulator::FillArrays(bool bClosestPoint)
{
    const uint32_t uiCount = m_kItems.GetSize();
    // Cleared before the early return, so an empty pass can't draw the entries of the previous
    // one.
    m_uiNumItems = 0;
    if (uiCount == 0)
        return;
    if (m_uiMaxItems < uiCount)
    {
        m_ppkItems.reset(new NiGeometry*[uiCount]);
        m_pfDepths.reset(new float[uiCount]);
        m_uiMaxItems = uiCount;
    }

    const NiPoint3 kViewDir = m_pkCamera ? m_pkCamera->GetWorldDirection() : NiPoint3::UNIT_X;
    uint32_t i = 0;
    for (NiTListIterator pos = m_kItems.GetHeadPos(); pos; ++i)
    {
        NiGeometry* pkGeometry = m_kItems.GetNext(pos);
        m_ppkItems[i] = pkGeometry;
        float fDepth = 0.0f;
        if (pkGeometry)
        {
            const BoundingSphere& kBound = pkGeometry->GetWorldBound();
            // The camera's position is left out: it would shift each key by the same amount and
            // leave the order unchanged. A centre 10 along the view with radius 2 has key 10, or 8
            // by closest point. Null entries get key 0 and are skipped when drawn.
            fDepth = kViewDir.Dot(kBound.m_Center);
            if (bClosestPoint)
                fDepth -= kBound.m_fRadius;
        }
        m_pfDepths[i] = fDepth;
    }
    m_uiNumItems = uiCount;
}

// Quicksort that recurses into the lower part and loops on the upper one. Objects with equal keys
// may change places.
void NiBackToFrontAccumulator::SortObjectsByDepth(int32_t iLow, int32_t iHigh)
{
    float* pfDepths = m_pfDepths.get();
    NiGeometry** ppkItems = m_ppkItems.get();
    while (iHigh > iLow)
    {
        // Median of the first, middle and last key.
        const float fA = pfDepths[iLow];
        const float fB = pfDepths[(iLow + iHigh) >> 1];
        const float fC = pfDepths[iHigh];
        float fPivot;
        if (fA < fB)
            fPivot = (fB < fC) ? fB : (!(fA < fC) ? fA : fC);
        else
            fPivot = (fA < fC) ? fA : (!(fB < fC) ? fB : fC);

        // The pivot is a key from the range, so both scans stop inside it. Keys 5, 1, 3 give pivot
        // 3; 5 and 3 swap to 3, 1, 5, the scans cross with j = 1, and the parts are 0..1 and 2..2.
        int32_t i = iLow - 1;
        int32_t j = iHigh + 1;
        for (;;)
        {
            do
                --j;
            while (pfDepths[j] > fPivot);
            do
                ++i;
            while (pfDepths[i] < fPivot);
            if (i >= j)
                break;
            std::swap(pfDepths[i], pfDepths[j]);
            std::swap(ppkItems[i], ppkItems[j]);
        }

        // With j still at iHigh the lower part would be the whole range again and the recursion
        // would not end; the last entry is already in place, so it is dropped instead.
        if (j == iHigh)
        {
            iHigh = j - 1;
        }
        else
        {
            SortObjectsByDepth(iLow, j);
            iLow = j + 1;
        }
    }
}

NiObject* NiBackToFrontAccumulator::CreateClone(CloningProcess& kCloning)
{
    NiBackToFrontAccumulator* pkClone = new NiBackToFrontAccumulator;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiBackToFrontAccumulator::CopyMembers(NiBackToFrontAccumulator* pkDest,
                                           CloningProcess& kCloning)
{
    // Items waiting to be drawn and the sort arrays are not copied; the clone starts with none.
    NiAccumulator::CopyMembers(pkDest, kCloning);
}

void NiBackToFrontAccumulator::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiAccumulator::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiBackToFrontAccumulator::ms_RTTI.GetName()));
}
