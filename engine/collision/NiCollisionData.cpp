/*
 * Holds what one scene object brings to collision tests and carries it into world space as the
 * object moves. A transform change recomputes the world volume at once but only flags the vertex
 * and normal arrays, which their update methods refill when next called. The oriented-box tree
 * refers into the vertex array, so code that replaces or frees that array drops the tree first.
 * Loading reads the modes and the volume before linking supplies the scene object, and propagation
 * numbers from old files are mapped after that. A pair of objects gets its test kind from both
 * collision modes.
 */
#include "engine/collision/NiCollisionData.h"

#include "engine/collision/BoundingVolume.h"
#include "engine/collision/OrientedBoxTree.h"
#include "engine/main/CloningProcess.h"
#include "engine/main/NiAVObject.h"
#include "engine/main/NiGeometry.h"
#include "engine/main/NiGeometryData.h"
#include "engine/main/NiTriBasedGeom.h"
#include "engine/main/NiTriBasedGeomData.h"
#include "engine/main/NiTriShape.h"
#include "engine/main/NiTriShapeData.h"
#include "engine/main/NiTriStrips.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

#include <vector>

NiImplementRTTI(NiCollisionData, NiCollisionObject);
NiImplementCreateObject(NiCollisionData)

    namespace
{
    constexpr uint32_t kVersion10_0_1_6 = MakeNifVersion(10, 0, 1, 6);
    constexpr uint32_t kVersion10_0_1_16 = MakeNifVersion(10, 0, 1, 16);

    // Keep bits that leave positions, normals and the triangle indices with the data after the
    // renderer has prepared it.
    constexpr uint8_t kKeepForCollision = 0x01 | 0x02 | 0x10 | 0x20;

    // The kind check makes the static_cast valid; an object that is not geometry gives null, which
    // the callers treat as nothing to do.
    NiGeometryData* ModelDataOf(const NiAVObject* pkObject)
    {
        if (!NiIsKindOf(NiGeometry, pkObject))
            return nullptr;
        return static_cast<const NiGeometry*>(pkObject)->GetModelData();
    }

    NiTriBasedGeomData* TriDataOf(const NiAVObject* pkObject)
    {
        if (!NiIsKindOf(NiTriBasedGeom, pkObject))
            return nullptr;
        return static_cast<const NiTriBasedGeom*>(pkObject)->GetTriData();
    }

    bool IsTriangleMode(int32_t eMode)
    {
        return eMode == NiCollisionData::USE_OBB || eMode == NiCollisionData::USE_TRI;
    }
} // namespace

NiCollisionData::NiCollisionData() = default;

NiCollisionData::NiCollisionData(NiAVObject* pkSceneObject)
{
    // Virtual dispatch inside a constructor stops at this class, and the qualified call says so.
    // The mode is still NOTEST here, so no keep flags are set until SetCollisionMode picks a
    // triangle mode.
    if (pkSceneObject)
        NiCollisionData::SetSceneObject(pkSceneObject);
}

// The tree goes first: its leaves point into the world vertex array.
NiCollisionData::~NiCollisionData()
{
    m_pkOBBTree.reset();
}

NiCollisionData* NiCollisionData::Of(const NiAVObject* pkObject)
{
    if (!pkObject)
        return nullptr;
    return NiDynamicCast(NiCollisionData, pkObject->GetCollisionObject());
}

// ---- modes and volumes -----------------------------------------------------------------------

void NiCollisionData::SetCollisionMode(int32_t eMode)
{
    // The keep flags are set along with the mode, so that the geometry still has its vertices,
    // normals and indices when the world arrays and the tree are built from them later.
    m_eCollisionMode = eMode;
    KeepGeometryDataForCollision(GetSceneObject(), eMode);
}

void NiCollisionData::SetModelABV(BoundingVolume* pkVolume)
{
    // The world volume goes with the model volume it was derived from, so a null argument leaves
    // neither behind.
    m_pkWorldABV.reset();
    m_pkModelABV.reset(pkVolume);
    if (!pkVolume)
        return;
    // CreateDefault gives an empty volume of the same kind as the model volume. UpdateWorldData
    // relies on that match: a half-space, for one, ignores a model volume of another kind. Without
    // a scene object the world volume keeps its default values until a later refresh.
    m_pkWorldABV.reset(pkVolume->CreateDefault());
    if (GetSceneObject())
        RefreshWorldABV();
}

void NiCollisionData::RefreshWorldABV()
{
    NiAVObject* pkObject = GetSceneObject();
    if (m_pkModelABV && m_pkWorldABV && pkObject)
        m_pkWorldABV->UpdateWorldData(*m_pkModelABV, pkObject->GetWorldTransform());
}

NiGeometryData* NiCollisionData::KeepGeometryDataForCollision(NiAVObject* pkObject, int32_t eMode)
{
    NiGeometryData* pkData = ModelDataOf(pkObject);
    // Bits are only added: flags 0x04 become 0x37, and a later change to a mode without triangles
    // does not take them away. The data is returned in either case.
    if (pkData && IsTriangleMode(eMode))
        pkData->SetKeepFlags(static_cast<uint8_t>(pkData->GetKeepFlags() | kKeepForCollision));
    return pkData;
}

// ---- world vertices and normals ----------------------------------------------------------------

void NiCollisionData::CreateWorldVertices()
{
    // An existing array is kept even when its length no longer fits; FitWorldArrays frees it first
    // when it needs a new one.
    if (m_pkWorldVertex)
        return;
    const NiTriBasedGeomData* pkData = TriDataOf(GetSceneObject());
    if (!pkData || !pkData->GetVertices() || pkData->GetVertexCount() == 0)
        return;
    m_usVertexCount = pkData->GetVertexCount();
    m_usTriangleCount = pkData->GetTriangleCount();
    // This only allocates. The changed flag below makes the next UpdateWorldVertices fill the
    // array, so its contents must not be used before that.
    m_pkWorldVertex.reset(new NiPoint3[m_usVertexCount]);
    m_bWorldVerticesChanged = true;
}

void NiCollisionData::FitWorldArrays()
{
    const NiGeometryData* pkData = ModelDataOf(GetSceneObject());
    // Without geometry data there is no count to compare with, so the arrays stay as they are.
    if (!pkData)
        return;
    const uint16_t usVertices = pkData->GetVertexCount();
    if (m_pkWorldVertex && usVertices != m_usVertexCount)
    {
        // The tree's leaves point into the old array.
        m_pkOBBTree.reset();
        // The array must be null before CreateWorldVertices, which returns early otherwise. The
        // count is cleared too, so if the new data has no vertices the result is a null array with
        // count 0. Going from 100 to 120 vertices leaves a fresh array of 120, flagged for
        // refilling, and no tree.
        m_pkWorldVertex.reset();
        m_usVertexCount = 0;
        CreateWorldVertices();
    }
    // Normals have their own count because either array can exist without the other. The tree is
    // built from vertices alone, so it need not be dropped here.
    if (m_pkWorldNormal && usVertices != m_usNormalCount)
    {
        m_pkWorldNormal.reset();
        m_usNormalCount = 0;
        CreateWorldNormals();
    }
}

void NiCollisionData::UpdateWorldVertices()
{
    // The lengths are settled before the flag is tested, since a remade array sets the flag and
    // must be filled in this same call.
    FitWorldArrays();
    const NiGeometryData* pkData = ModelDataOf(GetSceneObject());
    if (!pkData || !m_pkWorldVertex || !m_bWorldVerticesChanged)
        return;
    const NiPoint3* pkModel = pkData->GetVertices();
    // Leaving here keeps the changed flag set, so a later call tries again once the model vertices
    // are there.
    if (!pkModel)
        return;
    // The loop reads the model array and writes the world array, so the count is held to the
    // length of both. With 80 active vertices out of 100, entries 80 to 99 keep what they held.
    uint16_t usCount = pkData->GetActiveVertexCount();
    if (usCount > m_usVertexCount)
        usCount = m_usVertexCount;
    if (usCount > pkData->GetVertexCount())
        usCount = pkData->GetVertexCount();
    const SpatialTransform& kWorld = GetSceneObject()->GetWorldTransform();
    for (uint16_t i = 0; i < usCount; ++i)
        m_pkWorldVertex[i] = kWorld * pkModel[i];
    m_bWorldVerticesChanged = false;
}

void NiCollisionData::DestroyWorldVertices()
{
    // The tree goes before the array its leaves point into.
    m_pkOBBTree.reset();
    m_pkWorldVertex.reset();
    m_usVertexCount = 0;
    m_bWorldVerticesChanged = false;
}

void NiCollisionData::CreateWorldNormals()
{
    if (m_pkWorldNormal)
        return;
    const NiTriBasedGeomData* pkData = TriDataOf(GetSceneObject());
    if (!pkData || !pkData->GetNormals() || pkData->GetVertexCount() == 0)
        return;
    // The vertex count is also the normal count, as there is one normal per vertex.
    m_usNormalCount = pkData->GetVertexCount();
    m_pkWorldNormal.reset(new NiPoint3[m_usNormalCount]);
    m_bWorldNormalsChanged = true;
}

void NiCollisionData::UpdateWorldNormals()
{
    FitWorldArrays();
    const NiGeometryData* pkData = ModelDataOf(GetSceneObject());
    if (!pkData || !m_pkWorldNormal || !m_bWorldNormalsChanged)
        return;
    const NiPoint3* pkModel = pkData->GetNormals();
    if (!pkModel)
        return;
    uint16_t usCount = pkData->GetActiveVertexCount();
    if (usCount > m_usNormalCount)
        usCount = m_usNormalCount;
    if (usCount > pkData->GetVertexCount())
        usCount = pkData->GetVertexCount();
    // Normals are directions, so they take the rotation alone. The translation would bend them and
    // the scale would change their length.
    const Matrix33& kRotate = GetSceneObject()->GetWorldRotate();
    for (uint16_t i = 0; i < usCount; ++i)
        m_pkWorldNormal[i] = kRotate * pkModel[i];
    m_bWorldNormalsChanged = false;
}

void NiCollisionData::DestroyWorldNormals()
{
    m_pkWorldNormal.reset();
    m_usNormalCount = 0;
    m_bWorldNormalsChanged = false;
}

uint16_t NiCollisionData::GetTriangleCount() const
{
    const NiTriBasedGeomData* pkData = TriDataOf(GetSceneObject());
    return pkData ? pkData->GetTriangleCount() : 0;
}

bool NiCollisionData::GetWorldTriangle(uint16_t usTriangle, const NiPoint3*& rpkP0,
                                       const NiPoint3*& rpkP1, const NiPoint3*& rpkP2) const
{
    // The outputs are cleared first, so a false return never leaves the pointers of an earlier
    // triangle in the caller's hands.
    rpkP0 = rpkP1 = rpkP2 = nullptr;
    const NiTriBasedGeomData* pkData = TriDataOf(GetSceneObject());
    if (!m_pkWorldVertex || !pkData || usTriangle >= pkData->GetTriangleCount())
        return false;
    uint16_t us0, us1, us2;
    pkData->GetTriangleIndices(usTriangle, us0, us1, us2);
    // A triangle that repeats an index has no area and so no usable plane; strips contain such
    // triangles where they are joined.
    if (us0 == us1 || us0 == us2 || us1 == us2)
        return false;
    // The indices come from the current geometry data but the array may date from an earlier
    // vertex count, so they are checked against the array's own length. The pointers returned hold
    // until the array is remade or destroyed.
    if (us0 >= m_usVertexCount || us1 >= m_usVertexCount || us2 >= m_usVertexCount)
        return false;
    rpkP0 = &m_pkWorldVertex[us0];
    rpkP1 = &m_pkWorldVertex[us1];
    rpkP2 = &m_pkWorldVertex[us2];
    return true;
}

// ---- oriented-box tree -------------------------------------------------------------------------

void NiCollisionData::CreateOBBTree(int32_t iBinSize)
{
    NiAVObject* pkObject = GetSceneObject();
    // An existing tree is kept whatever bin size is asked for; DestroyOBBTree must run first to
    // get a different one.
    if (m_pkOBBTree || !pkObject)
        return;
    const bool bShape = NiIsKindOf(NiTriShape, pkObject);
    const bool bStrips = NiIsKindOf(NiTriStrips, pkObject);
    if (!bShape && !bStrips)
        return;
    NiTriBasedGeomData* pkData = TriDataOf(pkObject);
    if (!pkData || !pkData->GetVertices())
        return;

    // The order matters: the array has to exist and have its final length before its address goes
    // to the tree. UpdateWorldVertices may still replace an array of the wrong length, so the
    // pointer is read only after both calls.
    CreateWorldVertices();
    UpdateWorldVertices();
    if (!m_pkWorldVertex)
        return;

    // Only triangles whose indices all differ; a list that refers past the vertices is
    // refused as a whole.
    const uint16_t usVertices =
        pkData->GetVertexCount() < m_usVertexCount ? pkData->GetVertexCount() : m_usVertexCount;
    const uint16_t usTriangles = pkData->GetTriangleCount();
    std::vector<uint16_t> kList;
    if (bShape)
    {
        // The length test guards the copy below, which reads three indices per triangle: 12
        // triangles need at least 36 entries.
        const NiTriShapeData* pkShapeData = NiDynamicCast(NiTriShapeData, pkData);
        if (!pkShapeData || !pkShapeData->GetTriList() ||
            pkShapeData->GetTriListLength() < 3u * usTriangles)
            return;
        const uint16_t* pusList = pkShapeData->GetTriList();
        kList.assign(pusList, pusList + 3u * usTriangles);
    }
    else
    {
        kList.reserve(3u * usTriangles);
        for (uint16_t t = 0; t < usTriangles; ++t)
        {
            uint16_t us0, us1, us2;
            pkData->GetTriangleIndices(t, us0, us1, us2);
            // Joins between strips show up as triangles with a repeated index. They are left out
            // here, so the list may end up shorter than the space reserved.
            if (us0 == us1 || us0 == us2 || us1 == us2)
                continue;
            kList.push_back(us0);
            kList.push_back(us1);
            kList.push_back(us2);
        }
    }
    for (uint16_t usIndex : kList)
    {
        if (usIndex >= usVertices)
            return;
    }
    if (kList.empty())
        return;
    // The list holds at most three indices for each counted triangle, so its size divided by 3
    // fits in 16 bits. The tree is given both the model and the world vertices, which is why the
    // indices were checked against the smaller of the two counts.
    m_pkOBBTree.reset(new OrientedBoxTree(static_cast<uint16_t>(kList.size() / 3), kList.data(),
                                          pkData->GetVertices(), m_pkWorldVertex.get(), iBinSize));
}

void NiCollisionData::DestroyOBBTree()
{
    m_pkOBBTree.reset();
}

namespace
{
// Gives a tree the state of its owner for one test. Without a scene object the transform is not
// set and the tree keeps the one it had.
void PrepareTree(OrientedBoxTree& kTree, float fDeltaTime, const NiCollisionData& kData)
{
    kTree.SetTimeStep(fDeltaTime);
    kTree.SetWorldVelocity(kData.GetWorldVelocity());
    if (kData.GetSceneObject())
        kTree.SetWorldTransform(kData.GetSceneObject()->GetWorldTransform());
}
} // namespace

bool NiCollisionData::TestOBBTrees(float fDeltaTime, NiCollisionData* pkOther, int32_t iDepthA,
                                   int32_t iDepthB)
{
    if (!pkOther || !m_pkOBBTree || !pkOther->m_pkOBBTree)
        return false;
    // Both trees are prepared on each call, since velocity and transform may have changed since
    // the last one. The world vertices are not recomputed here; the leaves see what the last
    // UpdateWorldVertices wrote.
    PrepareTree(*m_pkOBBTree, fDeltaTime, *this);
    PrepareTree(*pkOther->m_pkOBBTree, fDeltaTime, *pkOther);
    return m_pkOBBTree->TestIntersect(pkOther->m_pkOBBTree.get(), GetSceneObject(),
                                      pkOther->GetSceneObject(), iDepthA, iDepthB);
}

int32_t NiCollisionData::FindOBBTrees(float fDeltaTime, NiCollisionData* pkOther,
                                      NiAVObject* pkRootA, NiAVObject* pkRootB, int32_t iDepthA,
                                      int32_t iDepthB, bool& rbCollided)
{
    // This exit does not write rbCollided, so the caller has to give it a value beforehand.
    if (!pkOther || !m_pkOBBTree || !pkOther->m_pkOBBTree)
        return 0;
    PrepareTree(*m_pkOBBTree, fDeltaTime, *this);
    PrepareTree(*pkOther->m_pkOBBTree, fDeltaTime, *pkOther);
    return m_pkOBBTree->FindIntersect(pkOther->m_pkOBBTree.get(), pkRootA, pkRootB,
                                      GetSceneObject(), pkOther->GetSceneObject(), iDepthA, iDepthB,
                                      rbCollided);
}

// ---- callbacks and test kinds ------------------------------------------------------------------

bool NiCollisionData::CallbacksApply(int32_t ePropagationA, int32_t ePropagationB)
{
    // With PROPAGATE_ON_SUCCESS or PROPAGATE_ON_FAILURE on either side, the pair's result still
    // decides whether the test goes on below, and no callback is made.
    auto Final = [](int32_t e) { return e == PROPAGATE_ALWAYS || e == PROPAGATE_NEVER; };
    return Final(ePropagationA) && Final(ePropagationB);
}

namespace
{
// Object A's callback, else root A's when object A's data has none; 0 without either.
int32_t CallSideA(ContactRecord& kRecord)
{
    // The root is asked only when object A has collision data without a callback. An object with
    // no data at all answers 0 at once.
    NiCollisionData* pkData = NiCollisionData::Of(kRecord.m_pkObjectA);
    if (!pkData)
        return 0;
    if (!pkData->GetContactCallback())
    {
        pkData = NiCollisionData::Of(kRecord.m_pkRootA);
        if (!pkData || !pkData->GetContactCallback())
            return 0;
    }
    return pkData->GetContactCallback()(kRecord);
}
} // namespace

int32_t NiCollisionData::InvokeContactCallbacks(ContactRecord& kRecord, int32_t ePropagationA,
                                                int32_t ePropagationB)
{
    if (!CallbacksApply(ePropagationA, ePropagationB))
        return 0;
    // Both sides are called even when the first one ends the walk. Swapping lets each callback
    // find its own object on side A, and the second swap gives the caller the record back in its
    // original order.
    const int32_t iFirst = CallSideA(kRecord);
    kRecord.SwapSides();
    const int32_t iSecond = CallSideA(kRecord);
    kRecord.SwapSides();
    // Ending the walk outranks ending the pair, whichever side asks for it. Answers 2 and 0 give
    // 2, answers 2 and 1 give 1, and any other non-zero answer, such as 5 with 0, counts as ending
    // the pair.
    if (iFirst == CONTACT_END_WALK)
        return CONTACT_END_WALK;
    if (iFirst == 0 && iSecond == 0)
        return CONTACT_CONTINUE;
    return iSecond == CONTACT_END_WALK ? CONTACT_END_WALK : CONTACT_END_PAIR;
}

int32_t NiCollisionData::PairTestKind(int32_t eModeA, int32_t eModeB)
{
    if (eModeA == NOTEST || eModeB == NOTEST)
        return NO_TEST;
    // Ordering the two modes makes the result the same whichever object comes first, so only
    // combinations with the lower mode in front need a case.
    const int32_t iLo = eModeA < eModeB ? eModeA : eModeB;
    const int32_t iHi = eModeA < eModeB ? eModeB : eModeA;
    // The pair becomes one number, with the lower mode counted in steps of 5. USE_ABV (2) against
    // USE_TRI (1) gives 2 + 5 * 1 = 7 and so kind 5. Two USE_OBB objects give 0, which has no case
    // of its own and falls to the default.
    switch (iHi + 5 * iLo)
    {
    case 1:
        return 1;
    case 2:
        return 2;
    case 4:
        return 3;
    case 6:
        return 4;
    case 7:
        return 5;
    case 9:
        return 6;
    case 12:
        return 7;
    case 14:
        return 8;
    case 24:
        return 9;
    default:
        return 0;
    }
}

int32_t NiCollisionData::PairTestKind(const NiAVObject* pkA, const NiAVObject* pkB)
{
    const NiCollisionData* pkDataA = Of(pkA);
    const NiCollisionData* pkDataB = Of(pkB);
    if (!pkDataA || !pkDataB)
        return NO_TEST;
    return PairTestKind(pkDataA->m_eCollisionMode, pkDataB->m_eCollisionMode);
}

const char* NiCollisionData::CollisionModeName(int32_t eMode)
{
    // Indexed by the enum value, so the names must stay in the order of CollisionMode, and the
    // upper bound below must grow with the list.
    static const char* const s_apcNames[] = {"USE_OBB", "USE_TRI", "USE_ABV", "NOTEST",
                                             "USE_NIBOUND"};
    return (eMode >= 0 && eMode <= 4) ? s_apcNames[eMode] : "UNKNOWN!!!";
}

const char* NiCollisionData::PropagationModeName(int32_t eMode)
{
    static const char* const s_apcNames[] = {"PROPAGATE_ON_SUCCESS", "PROPAGATE_ON_FAILURE",
                                             "PROPAGATE_ALWAYS", "PROPAGATE_NEVER"};
    return (eMode >= 0 && eMode <= 3) ? s_apcNames[eMode] : "UNKNOWN!!!";
}

// ---- collision object slots --------------------------------------------------------------------

void NiCollisionData::SetSceneObject(NiAVObject* pkSceneObject)
{
    // The base class takes the object first; then its geometry gets the keep flags that the
    // present mode needs.
    NiCollisionObject::SetSceneObject(pkSceneObject);
    KeepGeometryDataForCollision(pkSceneObject, m_eCollisionMode);
}

void NiCollisionData::UpdateWorldData()
{
    // The volume is brought up to date now, while the arrays are only flagged. Several moves
    // between two tests therefore cost one pass over the vertices, not one for each move.
    RefreshWorldABV();
    m_bWorldVerticesChanged = true;
    m_bWorldNormalsChanged = true;
}

void NiCollisionData::OnModelDataChanged()
{
    KeepGeometryDataForCollision(GetSceneObject(), m_eCollisionMode);
    // The tree is not rebuilt here; CreateOBBTree has to be called again. Arrays whose length no
    // longer fits are replaced at the next update, through FitWorldArrays.
    m_pkOBBTree.reset();
    m_bWorldVerticesChanged = true;
    m_bWorldNormalsChanged = true;
}

void NiCollisionData::ConvertOldBoundingVolume(const OldBoundingVolume& kRecord)
{
    // The scene object comes first so that SetModelABV can compute the world volume straight away.
    SetSceneObject(kRecord.m_pkSceneObject);
    // Still in the old numbering at this point; ConvertOldFlags maps it.
    m_ePropagationMode = static_cast<int32_t>(kRecord.m_uiPropagationMode);
    if (kRecord.m_bHasBoundingVolume && kRecord.m_pkStream)
    {
        BoundingVolume* pkVolume = BoundingVolume::CreateFromStream(*kRecord.m_pkStream);
        if (!pkVolume && !kRecord.m_pkStream->HasLoadFailed())
            kRecord.m_pkStream->ReportBadData("NiCollisionData: unreadable bounding volume");
        SetModelABV(pkVolume);
    }
}

// Maps old propagation numbers to new ones. The two numberings overlap, so it must run once per
// record: old 3 becomes PROPAGATE_ALWAYS, which is 2, and a second run would read that as old 2
// and turn it into PROPAGATE_ON_SUCCESS.
void NiCollisionData::ConvertOldFlags(uint32_t uiFileVersion, uint32_t)
{
    if (uiFileVersion >= kVersion10_0_1_6)
        return;
    int32_t eNew = m_ePropagationMode;
    bool bSetMode = false;
    switch (m_ePropagationMode)
    {
    case 0:
        eNew = PROPAGATE_NEVER;
        bSetMode = true;
        break;
    // Old 1 and 4 map like 0 and 3 but leave the collision mode alone. Files this old store no
    // mode, so a freshly loaded record stays at NOTEST.
    case 1:
        eNew = PROPAGATE_NEVER;
        break;
    case 2:
        eNew = PROPAGATE_ON_SUCCESS;
        bSetMode = true;
        break;
    case 3:
        eNew = PROPAGATE_ALWAYS;
        bSetMode = true;
        break;
    case 4:
        eNew = PROPAGATE_ALWAYS;
        break;
    default:
        break;
    }
    m_ePropagationMode = eNew;
    // The choice depends on whether a volume was read, so the conversion has to come after the
    // volume is loaded.
    if (bSetMode)
        SetCollisionMode(m_pkModelABV ? USE_ABV : USE_OBB);
}

// ---- streaming ---------------------------------------------------------------------------------

void NiCollisionData::LoadBinary(NifStream& kStream)
{
    NiCollisionObject::LoadBinary(kStream);
    kStream.ReadValue(m_ePropagationMode);
    // For older files the mode keeps its present value until ConvertOldFlags chooses one.
    if (kStream.GetFileVersion() >= kVersion10_0_1_6)
        kStream.ReadValue(m_eCollisionMode);
    bool bHasVolume = false;
    kStream.ReadBool(bHasVolume);
    if (bHasVolume && !kStream.HasLoadFailed())
    {
        // A volume that cannot be read leaves the rest of the block out of place: the whole
        // load fails (CreateFromStream has said why).
        BoundingVolume* pkVolume = BoundingVolume::CreateFromStream(kStream);
        if (!pkVolume && !kStream.HasLoadFailed())
            kStream.ReportBadData("NiCollisionData: unreadable bounding volume");
        // The scene object is still only a link id at this stage, so the volumes are set directly
        // and no world update is tried. The world volume holds defaults until UpdateWorldData
        // runs.
        m_pkModelABV.reset(pkVolume);
        m_pkWorldABV.reset(pkVolume ? pkVolume->CreateDefault() : nullptr);
    }
}

void NiCollisionData::LinkObject(NifStream& kStream)
{
    // The base class resolves the scene object's link, and GetSceneObject below depends on it.
    NiCollisionObject::LinkObject(kStream);
    if (kStream.GetFileVersion() < kVersion10_0_1_16)
        KeepGeometryDataForCollision(GetSceneObject(), m_eCollisionMode);
}

bool NiCollisionData::RegisterStreamables(NifStream& kStream)
{
    return NiCollisionObject::RegisterStreamables(kStream);
}

void NiCollisionData::SaveBinary(NifStream& kStream)
{
    NiCollisionObject::SaveBinary(kStream);
    kStream.WriteValue(m_ePropagationMode);
    kStream.WriteValue(m_eCollisionMode);
    kStream.WriteValue(static_cast<uint8_t>(m_pkModelABV ? 1 : 0));
    if (m_pkModelABV)
        m_pkModelABV->SaveBinary(kStream);
}

bool NiCollisionData::IsEqual(NiObject* pkObject)
{
    if (!NiCollisionObject::IsEqual(pkObject))
        return false;
    const NiCollisionData* pkOther = NiDynamicCast(NiCollisionData, pkObject);
    if (!pkOther)
        return false;
    if (m_eCollisionMode != pkOther->m_eCollisionMode ||
        m_ePropagationMode != pkOther->m_ePropagationMode)
        return false;
    // Two volumes are compared by kind, not by contents, so half-spaces with different planes
    // count as equal here. A volume on one side only makes the records differ.
    if (m_pkModelABV && pkOther->m_pkModelABV)
        return m_pkModelABV->Type() == pkOther->m_pkModelABV->Type();
    return !m_pkModelABV && !pkOther->m_pkModelABV;
}

// ---- cloning and viewer ------------------------------------------------------------------------

NiObject* NiCollisionData::CreateClone(CloningProcess& kCloning)
{
    NiCollisionData* pkClone = new NiCollisionData;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiCollisionData::CopyMembers(NiCollisionData* pkDest, CloningProcess& kCloning)
{
    NiCollisionObject::CopyMembers(pkDest, kCloning);
    pkDest->m_ePropagationMode = m_ePropagationMode;
    pkDest->m_eCollisionMode = m_eCollisionMode;
    if (m_pkModelABV)
        pkDest->SetModelABV(m_pkModelABV->Clone());
}

void NiCollisionData::ProcessClone(CloningProcess& kCloning)
{
    NiCollisionObject::ProcessClone(kCloning);
    if (!m_pkOBBTree)
        return;
    // The copy learns its scene object only after it was made; by now it has it.
    NiObject* pkCloneObject = nullptr;
    // The clone map leads from this record to its copy; without an entry there is nothing to build
    // for.
    if (!kCloning.GetCloneMap().GetAt(this, pkCloneObject))
        return;
    NiCollisionData* pkClone = NiDynamicCast(NiCollisionData, pkCloneObject);
    if (!pkClone || pkClone == this || !pkClone->GetSceneObject())
        return;
    pkClone->CreateWorldVertices();
    pkClone->UpdateWorldVertices();
    // The tree is built anew over the copy's own world vertices, since sharing this one would tie
    // it to this record's array. The bin size of the original tree is not stored, so 1 is used.
    pkClone->CreateOBBTree(1);
}

void NiCollisionData::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiCollisionObject::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiCollisionData::ms_RTTI.GetName()));
    pkStrings->Add(
        FormatViewerString("m_ePropagationMode", PropagationModeName(m_ePropagationMode)));
    pkStrings->Add(FormatViewerString("m_eCollisionMode", CollisionModeName(m_eCollisionMode)));
    // The volume writes its own line, and a record without one has no such line in the list.
    if (m_pkModelABV)
        m_pkModelABV->AddViewerStrings("m_pkModelABV->Type", pkStrings);
    pkStrings->Add(m_kLocalVelocity.FormatViewerString("m_kLocalVelocity"));
    pkStrings->Add(m_kWorldVelocity.FormatViewerString("m_kWorldVelocity"));
}
