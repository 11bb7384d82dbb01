/*
 * Walks down from the target object, drops each branch whose world bound the ray misses, and
 * collects a result for each hit in one owned array. Nodes pass the ray on to their children,
 * switch nodes to the selected child, and triangle geometry is tested in its own model space. When
 * the walk is over, the results are sorted or cut down to the nearest, unless the settings make
 * that pointless. The settings are read during the walk, so they must be set before PickObjects is
 * called.
 */
#include "engine/collision/RayPicker.h"

#include "engine/collision/PickTriangleSource.h"
#include "engine/collision/RayIntersection.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiSwitchNode.h"

RayPicker::RayPicker() : m_kResults(0, 1) {}

RayPicker::~RayPicker()
{
    // The array holds plain pointers, so the results must be deleted before it is emptied.
    ClearResults();
    m_kResults.SetSize(0);
    m_spTarget = nullptr;
}

RayPickResult* RayPicker::GetResultAt(uint32_t uiIndex) const
{
    return uiIndex < m_kResults.GetSize() ? m_kResults.GetAt(uiIndex) : nullptr;
}

void RayPicker::AddResult(RayPickResult* pkResult)
{
    if (!pkResult)
        return;
    m_pkLastResult = pkResult;
    m_kResults.AddFirstEmpty(pkResult);
}

void RayPicker::ClearResults()
{
    for (uint32_t i = 0; i < m_kResults.GetSize(); ++i)
        delete m_kResults.GetAt(i);
    m_kResults.RemoveAll();
    m_pkLastResult = nullptr;
}

bool RayPicker::PickObjects(const NiPoint3& kOrigin, const NiPoint3& kDirection, bool bAppend)
{
    if (!bAppend)
        ClearResults();
    if (!PickObject(kOrigin, kDirection, m_spTarget))
        return false;
    if (m_kResults.GetEffectiveSize() == 0)
        return false;
    // Bound results all keep the distance 0, so there is nothing to order them by.
    if (m_eSortType == NO_SORT || m_eIntersectType == BOUND_INTERSECT ||
        m_kResults.GetEffectiveSize() <= 1)
        return true;
    // FIND_FIRST with SORT has to collect every hit first, because the walk follows the child
    // order and not the distance. Results kept by bAppend compete with the new ones.
    if (m_ePickType == FIND_FIRST)
        KeepNearestOnly();
    else
        SortByDistance();
    return true;
}

void RayPicker::KeepNearestOnly()
{
    // The earlier of equally near results stays.
    RayPickResult* pkKept = nullptr;
    for (uint32_t i = 0; i < m_kResults.GetSize(); ++i)
    {
        RayPickResult* pkResult = m_kResults.GetAt(i);
        if (!pkResult)
            continue;
        // Distances 7, 3, 3: the second replaces and deletes the first, the third is not smaller
        // and is deleted itself.
        if (!pkKept || pkResult->m_fDistance < pkKept->m_fDistance)
        {
            delete pkKept;
            pkKept = pkResult;
        }
        else
        {
            delete pkResult;
        }
    }
    // Every pointer left in the array except pkKept is already deleted, so the array is emptied
    // without another delete. The last result is redirected too, since it may have been one of the
    // deleted ones.
    m_kResults.RemoveAll();
    m_kResults.Add(pkKept);
    m_pkLastResult = pkKept;
}

void RayPicker::SortByDistance()
{
    const uint32_t uiSize = m_kResults.GetSize();
    for (uint32_t i = 0; i < uiSize; ++i)
    {
        if (!m_kResults.GetAt(i))
            continue;
        for (uint32_t j = i + 1; j < uiSize; ++j)
        {
            // Read again in each round, because a swap puts another result at i. Distances 5, 2, 1
            // become 2, 5, 1, then 1, 5, 2, and the next i gives 1, 2, 5. Empty positions stay
            // where they are, and equal distances may change their order.
            RayPickResult* pkI = m_kResults.GetAt(i);
            RayPickResult* pkJ = m_kResults.GetAt(j);
            if (pkJ && pkJ->m_fDistance < pkI->m_fDistance)
            {
                m_kResults.SetAt(i, pkJ);
                m_kResults.SetAt(j, pkI);
            }
        }
    }
}

bool RayPicker::PickObject(const NiPoint3& kOrigin, const NiPoint3& kDirection,
                           NiAVObject* pkObject)
{
    if (!pkObject)
        return false;
    if (m_bObserveAppCullFlag && pkObject->GetAppCulled())
        return false;
    if (!RayHitsBound(pkObject->GetWorldBound(), kOrigin, kDirection))
        return false;
    if (NiNode* pkNode = NiDynamicCast(NiNode, pkObject))
        return PickNode(kOrigin, kDirection, pkNode);
    // An object that is neither a node nor a triangle source gives no result, not even for a bound
    // pick.
    if (const PickTriangleSource* pkSource = GetPickTriangleSource(pkObject))
        return PickTriangles(kOrigin, kDirection, pkObject, *pkSource);
    return false;
}

bool RayPicker::PickNode(const NiPoint3& kOrigin, const NiPoint3& kDirection, NiNode* pkNode)
{
    // The first bound hit is the node itself and its children are not visited. With FIND_ALL a
    // node adds no result of its own; only the geometry below it does.
    if (m_eIntersectType == BOUND_INTERSECT && m_ePickType == FIND_FIRST)
    {
        AddBoundResult(pkNode);
        return true;
    }
    if (NiSwitchNode* pkSwitch = NiDynamicCast(NiSwitchNode, pkNode))
        return PickSwitchNode(kOrigin, kDirection, pkSwitch);

    bool bFound = false;
    // The child count is read again after every child.
    for (uint32_t i = 0; i < pkNode->GetChildCount(); ++i)
    {
        // Checked before each child, so a hit in one child keeps the later ones from being
        // visited. Results kept by bAppend count as well.
        if (StopsAtFirstResult() && m_kResults.GetEffectiveSize() > 0)
            return true;
        if (NiAVObject* pkChild = pkNode->GetChildAt(i))
        {
            if (PickObject(kOrigin, kDirection, pkChild))
                bFound = true;
        }
    }
    return bFound;
}

bool RayPicker::PickSwitchNode(const NiPoint3& kOrigin, const NiPoint3& kDirection,
                               NiSwitchNode* pkSwitch)
{
    const int32_t iIndex = pkSwitch->GetIndex();
    // A negative index selects no child, so nothing below the switch can be hit.
    if (iIndex < 0)
        return false;
    if (StopsAtFirstResult() && m_kResults.GetEffectiveSize() > 0)
        return true;
    NiAVObject* pkChild = pkSwitch->GetChildAt(static_cast<uint32_t>(iIndex));
    return pkChild && PickObject(kOrigin, kDirection, pkChild);
}

void RayPicker::AddBoundResult(NiAVObject* pkObject)
{
    RayPickResult* pkResult = new RayPickResult;
    pkResult->m_spObject = pkObject;
    AddResult(pkResult);
}

bool RayPicker::PickTriangles(const NiPoint3& kOrigin, const NiPoint3& kDirection,
                              NiAVObject* pkGeometry, const PickTriangleSource& kSource)
{
    if (m_eIntersectType == BOUND_INTERSECT)
    {
        AddBoundResult(pkGeometry);
        return true;
    }

    // The ray in the geometry's model space; its parameter t is the same in both spaces.
    const SpatialTransform& kWorld = pkGeometry->GetWorldTransform();
    // A scale of 0 has no inverse, and the geometry is shrunk to a point.
    if (kWorld.m_fScale == 0.0f)
        return false;
    const float fInvScale = 1.0f / kWorld.m_fScale;
    const NiPoint3 kModelOrigin =
        kWorld.m_Rotate.MultiplyVectorByMatrix(kOrigin - kWorld.m_Translate) * fInvScale;
    // The direction is scaled like the origin and not normalised, which keeps t equal in both
    // spaces. Scale 2, origin 10 above the geometry, direction (0, 0, -1): the model ray starts at
    // 5 and moves 0.5 per unit, so it reaches height 0 at t = 10, as in the world.
    const NiPoint3 kModelDirection = kWorld.m_Rotate.MultiplyVectorByMatrix(kDirection) * fInvScale;

    const NiPoint3* pkVertices = kSource.GetVertices();
    if (!pkVertices)
        return false;
    const uint16_t usVertexCount = kSource.GetVertexCount();
    const NiPoint3* pkNormals = kSource.GetNormals();
    const NiColorA* pkColors = kSource.GetColors();
    const float* pfTexture = kSource.GetTextureCoordinates();
    const bool bWorld = m_eCoordinateType == WORLD_COORDINATES;

    bool bFound = false;
    const uint16_t usTriangles = kSource.GetTriangleCount();
    for (uint16_t usTriangle = 0; usTriangle < usTriangles; ++usTriangle)
    {
        uint16_t ausIndex[3] = {0, 0, 0};
        kSource.GetTriangleIndices(usTriangle, ausIndex[0], ausIndex[1], ausIndex[2]);
        // An index beyond the vertex array names no vertex: the triangle is skipped.
        if (ausIndex[0] >= usVertexCount || ausIndex[1] >= usVertexCount ||
            ausIndex[2] >= usVertexCount)
            continue;
        const NiPoint3& kV0 = pkVertices[ausIndex[0]];
        const NiPoint3& kV1 = pkVertices[ausIndex[1]];
        const NiPoint3& kV2 = pkVertices[ausIndex[2]];

        NiPoint3 kPoint;
        float fT = 0.0f, fU = 0.0f, fV = 0.0f;
        if (!RayTriangleIntersect(kModelOrigin, kModelDirection, kV0, kV1, kV2, m_bFrontOnly,
                                  kPoint, fT, fU, fV))
            continue;

        RayPickResult* pkResult = new RayPickResult;
        pkResult->m_spObject = pkGeometry;
        pkResult->m_kPoint =
            bWorld ? (kWorld.m_Rotate * kPoint) * kWorld.m_fScale + kWorld.m_Translate : kPoint;
        pkResult->m_fDistance = fT;
        pkResult->m_usTriangle = usTriangle;
        for (int i = 0; i < 3; ++i)
            pkResult->m_ausVertex[i] = ausIndex[i];

        // The weights add up to 1. With u = 0.25 and v = 0.5 they are 0.25, 0.25 and 0.5, so
        // texture values 0, 1, 1 at the corners give 0.75.
        const float afWeight[3] = {1.0f - (fU + fV), fU, fV};
        if (m_bReturnTexture && pfTexture)
        {
            for (int i = 0; i < 3; ++i)
            {
                pkResult->m_afTexture[0] += afWeight[i] * pfTexture[2 * ausIndex[i]];
                pkResult->m_afTexture[1] += afWeight[i] * pfTexture[2 * ausIndex[i] + 1];
            }
        }
        if (m_bReturnNormal)
        {
            NiPoint3 kNormal;
            if (m_bReturnSmoothNormal && pkNormals)
            {
                for (int i = 0; i < 3; ++i)
                    kNormal += pkNormals[ausIndex[i]] * afWeight[i];
            }
            else
            {
                kNormal = (kV1 - kV0).Cross(kV2 - kV0);
            }
            // Needed in both cases: the cross product is as long as twice the triangle's area, and
            // a blend of unit normals is usually shorter than 1. The scale is uniform, so the
            // rotation alone takes the normal to world space.
            kNormal.Normalize();
            pkResult->m_kNormal = bWorld ? kWorld.m_Rotate * kNormal : kNormal;
        }
        if (m_bReturnColor && pkColors)
        {
            for (int i = 0; i < 3; ++i)
                pkResult->m_kColor += pkColors[ausIndex[i]] * afWeight[i];
        }
        else
        {
            pkResult->m_kColor = NiColorA(1.0f, 1.0f, 1.0f, 1.0f);
        }

        AddResult(pkResult);
        bFound = true;
        // In the other modes the loop goes on, so one geometry can add several results.
        if (StopsAtFirstResult())
            return true;
    }
    return bFound;
}
