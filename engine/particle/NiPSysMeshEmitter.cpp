/*
 * Picks a random mesh for each new particle, samples a point and normal on it, and moves both into
 * the particle system's space. PlaceNewParticle leads: it asks EmissionPartition whether the mesh
 * needs skinning, then calls SampleSkinnedMesh or SampleMesh, and finally sets position and
 * velocity. The mesh array and the partition array run in parallel by index, and AddEmitterMesh is
 * the common way in for construction, cloning and loading. Partitions missing at that point are
 * built on first emission and then kept.
 */
#include "engine/particle/NiPSysMeshEmitter.h"

#include "engine/main/NiGeometry.h"
#include "engine/main/NiGeometryData.h"
#include "engine/main/NiLines.h"
#include "engine/main/NiSkinData.h"
#include "engine/main/NiSkinInstance.h"
#include "engine/main/NiSkinPartition.h"
#include "engine/main/NiTriBasedGeom.h"
#include "engine/main/NiTriBasedGeomData.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"
#include "engine/particle/NiPSysParticleRecord.h"
#include "engine/particle/ParticleLinks.h"
#include "engine/particle/ParticleRandom.h"

#include <algorithm>

NiImplementRTTI(NiPSysMeshEmitter, NiPSysEmitter);
NiImplementCreateObject(NiPSysMeshEmitter)

    namespace
{
    constexpr uint8_t kKeepPositionsAndNormals = 0x33;
    constexpr float kThird = 0.33333334f;

    // floor(r * count), at most count - 1.
    uint32_t PickIndex(uint32_t uiCount)
    {
        // With a count of 4 and a draw of 0.6 the index is 2. The minimum covers a product that
        // reaches count. A count of 0 would give index 0, which is no valid element, so callers
        // must rule it out first.
        const uint32_t uiIndex = static_cast<uint32_t>(ParticleRandom::Unit() * uiCount);
        return std::min(uiIndex, uiCount - 1);
    }

    NiPoint3 Normalized(NiPoint3 kVector)
    {
        kVector.Normalize();
        return kVector;
    }
} // namespace

NiPSysMeshEmitter::NiPSysMeshEmitter() : m_kGeomEmitterArray(1, 2), m_kPartitionHolders(1, 1) {}

NiPSysMeshEmitter::NiPSysMeshEmitter(const char* pcName, NiGeometry* pkGeometry,
                                     uint32_t eEmissionType, uint32_t eInitVelocityType,
                                     const NiPoint3& kEmissionAxis, float fSpeed, float fSpeedVar,
                                     float fDeclination, float fDeclinationVar, float fPlanarAngle,
                                     float fPlanarAngleVar, const NiColorA& kInitialColor,
                                     float fInitialRadius, float fLifeSpan, float fLifeSpanVar)
    : NiPSysEmitter(pcName, ORDER_EMITTER, fSpeed, fSpeedVar, fDeclination, fDeclinationVar,
                    fPlanarAngle, fPlanarAngleVar, kInitialColor, fInitialRadius, fLifeSpan,
                    fLifeSpanVar),
      m_kGeomEmitterArray(1, 2), m_kPartitionHolders(1, 1), m_eInitVelocityType(eInitVelocityType),
      m_eEmissionType(eEmissionType), m_kEmissionAxis(kEmissionAxis)
{
    AddEmitterMesh(pkGeometry);
}

NiPSysMeshEmitter::~NiPSysMeshEmitter() = default;

void NiPSysMeshEmitter::AddEmitterMesh(NiGeometry* pkGeometry)
{
    if (!pkGeometry)
        return;
    const uint32_t uiIndex = m_kGeomEmitterArray.GetSize();
    // The index is taken once and used for both arrays, so that mesh and partition holder stay
    // paired.
    m_kGeomEmitterArray.SetAtGrow(uiIndex, pkGeometry);
    NiSkinInstance* pkSkin = pkGeometry->GetSkinInstance();
    // Null for an unskinned mesh, and also for a skinned one without a partition yet;
    // EmissionPartition fills the latter in later.
    m_kPartitionHolders.SetAtGrow(uiIndex, pkSkin ? pkSkin->GetSkinPartition() : nullptr);
    // The flags are added to those already set, so data that others asked to keep is still kept.
    // Sampling reads positions and normals on the CPU long after the mesh was added.
    if (NiGeometryData* pkData = pkGeometry->GetModelData())
        pkData->SetKeepFlags(pkData->GetKeepFlags() | kKeepPositionsAndNormals);
}

NiGeometry* NiPSysMeshEmitter::GetGeometryEmitter(uint32_t uiIndex) const
{
    return uiIndex < m_kGeomEmitterArray.GetSize() ? m_kGeomEmitterArray.GetAt(uiIndex) : nullptr;
}

// Works on the unskinned model data. A false result means there is no usable sample, though
// rbNormals may already have been written.
bool NiPSysMeshEmitter::SampleMesh(NiGeometry* pkMesh, NiPoint3& rkPoint, NiPoint3& rkNormal,
                                   bool& rbNormals)
{
    NiGeometryData* pkData = pkMesh->GetModelData();
    if (!pkData || !pkData->GetVertices() || pkData->GetVertexCount() == 0)
        return false;
    const NiPoint3* pkVertices = pkData->GetVertices();
    const NiPoint3* pkNormals = pkData->GetNormals();
    const uint32_t uiVertices = pkData->GetVertexCount();
    // Tells the caller whether rkNormal means anything; without normals the arithmetic below still
    // runs on placeholder vectors.
    rbNormals = pkNormals != nullptr;
    auto kNormal = [pkNormals](uint32_t i) { return pkNormals ? pkNormals[i] : NiPoint3(); };

    uint32_t eType = m_eEmissionType;
    // The range test relies on the enum order, with FACE_CENTER the lowest and EDGE_SURFACE the
    // highest value after VERTICES. Unknown types emit from vertices.
    if (eType < NI_EMIT_FROM_FACE_CENTER || eType > NI_EMIT_FROM_EDGE_SURFACE)
        eType = NI_EMIT_FROM_VERTICES;

    if (eType == NI_EMIT_FROM_VERTICES)
    {
        const uint32_t uiIndex =
            static_cast<uint32_t>(ParticleRandom::Unit() * static_cast<float>(uiVertices - 1));
        const uint32_t i = std::min(uiIndex, uiVertices - 1);
        rkPoint = pkVertices[i];
        rkNormal = kNormal(i);
        return true;
    }

    const bool bFace = eType == NI_EMIT_FROM_FACE_CENTER || eType == NI_EMIT_FROM_FACE_SURFACE;
    const bool bSurface = eType == NI_EMIT_FROM_FACE_SURFACE || eType == NI_EMIT_FROM_EDGE_SURFACE;
    uint16_t ausTriangle[3] = {0, 0, 0};
    NiTriBasedGeom* pkTriangles = NiDynamicCast(NiTriBasedGeom, pkMesh);
    // Stays null for geometry without triangles, which can then only emit from line edges.
    NiTriBasedGeomData* pkTriData = pkTriangles ? pkTriangles->GetTriData() : nullptr;
    if (pkTriData)
    {
        const uint32_t uiTriangles = pkTriData->GetTriangleCount();
        if (uiTriangles == 0)
            return false;
        uint32_t t = PickIndex(uiTriangles);
        // Looks for a triangle with three different corners, stepping to the next one and wrapping
        // at the end. With 10 triangles and a start at 8 it tries 8, 9, 0, 1, 2, 3. The sixth is
        // accepted even if degenerate, which bounds the work and still yields a point on the mesh.
        for (uint32_t uiTry = 0; uiTry < 6; ++uiTry)
        {
            pkTriData->GetTriangleIndices(static_cast<uint16_t>(t), ausTriangle[0], ausTriangle[1],
                                          ausTriangle[2]);
            const bool bDistinct = ausTriangle[0] != ausTriangle[1] &&
                                   ausTriangle[1] != ausTriangle[2] &&
                                   ausTriangle[0] != ausTriangle[2];
            if (bDistinct || uiTry == 5)
                break;
            t = (t + 1) % uiTriangles;
        }
        // The corners index the vertex array directly from here on, so one index out of range
        // rejects the sample.
        for (uint16_t usIndex : ausTriangle)
            if (usIndex >= uiVertices)
                return false;
    }
    else if (bFace)
    {
        return false;
    }

    if (bFace)
    {
        const NiPoint3& v0 = pkVertices[ausTriangle[0]];
        const NiPoint3& v1 = pkVertices[ausTriangle[1]];
        const NiPoint3& v2 = pkVertices[ausTriangle[2]];
        rkPoint = (v0 + v1 + v2) * kThird;
        // The average of three unit normals is shorter than 1 unless they agree, so it is
        // normalized again. Surface emission keeps this normal and replaces only the point.
        rkNormal = Normalized(
            (kNormal(ausTriangle[0]) + kNormal(ausTriangle[1]) + kNormal(ausTriangle[2])) * kThird);
        if (bSurface)
        {
            const float r1 = ParticleRandom::Unit();
            const float r2 = ParticleRandom::Unit();
            // The two edge weights are r1 and r2 * (1 - r1), whose sum cannot exceed 1, so the
            // point stays inside the triangle. With r1 = 0.5 and r2 = 0.5 the corners v0, v1, v2
            // weigh 0.25, 0.5 and 0.25.
            rkPoint = v0 + (v1 - v0) * r1 + (v2 - v0) * (r2 * (1.0f - r1));
        }
        return true;
    }

    // Edges: of a triangle, or of a line strip.
    uint32_t a = 0;
    uint32_t b = 0;
    if (pkTriData)
    {
        switch (ParticleRandom::Integer() % 3)
        {
        case 0:
            a = ausTriangle[0];
            b = ausTriangle[1];
            break;
        case 1:
            a = ausTriangle[1];
            b = ausTriangle[2];
            break;
        default:
            a = ausTriangle[0];
            b = ausTriangle[2];
            break;
        }
    }
    else if (NiIsKindOf(NiLines, pkMesh))
    {
        // At least two vertices are needed for a segment; the check also keeps uiVertices - 2
        // below from wrapping around.
        if (uiVertices < 2)
            return false;
        // Vertex a starts the segment that ends at a + 1, so n vertices give n - 1 segments. With
        // 5 vertices a draw of 0.6 gives segment 2 to 3, and a draw of 1 is held to 3 to 4.
        a = std::min(
            static_cast<uint32_t>(ParticleRandom::Unit() * static_cast<float>(uiVertices - 1)),
            uiVertices - 2);
        b = a + 1;
    }
    else
    {
        return false;
    }
    rkPoint = (pkVertices[a] + pkVertices[b]) * 0.5f;
    rkNormal = Normalized((kNormal(a) + kNormal(b)) * 0.5f);
    if (bSurface)
        rkPoint = pkVertices[a] + (pkVertices[b] - pkVertices[a]) * ParticleRandom::Unit();
    return true;
}

// Returns null for an unskinned mesh and also when no partition can be made; PlaceNewParticle then
// samples the unskinned model data instead. A non-null result guarantees that the mesh has a skin
// instance and skin data.
NiSkinPartition* NiPSysMeshEmitter::EmissionPartition(uint32_t uiMesh, NiGeometry* pkMesh)
{
    NiSkinInstance* pkSkin = pkMesh->GetSkinInstance();
    if (!pkSkin || !pkSkin->GetSkinData())
        return nullptr;
    NiSkinPartition* pkPartition =
        uiMesh < m_kPartitionHolders.GetSize() ? m_kPartitionHolders.GetAt(uiMesh) : nullptr;
    if (pkPartition)
        return pkPartition;
    NiTriBasedGeom* pkTriangles = NiDynamicCast(NiTriBasedGeom, pkMesh);
    NiTriBasedGeomData* pkData = pkTriangles ? pkTriangles->GetTriData() : nullptr;
    if (!pkData)
        return nullptr;
    NiSkinData* pkSkinData = pkSkin->GetSkinData();
    // The bone limit is passed as a uint8_t, so 300 bones are held to 255 instead of being cut to
    // 44. The lower bound of 4 matches the four bones per vertex asked for below.
    const uint32_t uiBones =
        std::min<uint32_t>(std::max<uint32_t>(pkSkinData->GetBoneCount(), 4), 255);
    // The smart pointer frees the partition if building it fails.
    NiSkinPartitionPtr spPartition = new NiSkinPartition;
    if (!spPartition->MakePartitions(pkData, pkSkinData, static_cast<uint8_t>(uiBones), 4, false))
        return nullptr;
    // The array takes its own reference, which keeps the returned pointer valid after the local
    // smart pointer is gone.
    m_kPartitionHolders.SetAtGrow(uiMesh, spPartition);
    return spPartition;
}

// Call it only with a partition from EmissionPartition, because the skin instance and skin data
// are used without a null test.
bool NiPSysMeshEmitter::SampleSkinnedMesh(NiGeometry* pkMesh, NiSkinPartition* pkPartition,
                                          NiPoint3& rkPoint, NiPoint3& rkNormal, bool& rbNormals)
{
    NiGeometryData* pkData = pkMesh->GetModelData();
    NiSkinInstance* pkSkin = pkMesh->GetSkinInstance();
    NiSkinData* pkSkinData = pkSkin->GetSkinData();
    if (!pkData || !pkData->GetVertices() || pkPartition->GetPartitionCount() == 0)
        return false;
    const NiPoint3* pkVertices = pkData->GetVertices();
    const NiPoint3* pkNormals = pkData->GetNormals();
    rbNormals = pkNormals != nullptr;
    const NiSkinPartition::SkinPartitionRecord& kRecord =
        pkPartition->GetPartitions()[PickIndex(pkPartition->GetPartitionCount())];
    // A bone index has to be valid both in the instance, which gives the bone node, and in the
    // skin data, which gives the bind transform, so the smaller count is the limit.
    const uint32_t uiBones = std::min(pkSkin->GetBoneCount(), pkSkinData->GetBoneCount());
    const SpatialTransform kWorldToSkin = pkSkin->GetWorldToSkin();

    // Skinned position and normal of partition vertex v; false for indices the data lacks.
    auto kSkinned = [&](uint32_t v, NiPoint3& rkP, NiPoint3& rkN)
    {
        if (v >= kRecord.m_usVertices || !kRecord.m_pusVertexMap || !kRecord.m_pfWeights ||
            !kRecord.m_pusBones)
            return false;
        // Partition vertices are numbered locally; the map leads back to the vertex in the whole
        // mesh.
        const uint32_t uiVertex = kRecord.m_pusVertexMap[v];
        if (uiVertex >= pkData->GetVertexCount())
            return false;
        rkP = NiPoint3(0, 0, 0);
        rkN = NiPoint3(0, 0, 0);
        const uint32_t uiPerVertex = kRecord.m_usBonesPerVertex;
        for (uint32_t k = 0; k < uiPerVertex; ++k)
        {
            // Weights and palette entries are stored vertex by vertex. With 4 bones per vertex,
            // vertex 5 owns entries 20 to 23.
            const uint32_t uiEntry = v * uiPerVertex + k;
            const uint32_t uiSlot =
                kRecord.m_pucBonePalette ? kRecord.m_pucBonePalette[uiEntry] : k;
            if (uiSlot >= kRecord.m_usBones)
                continue;
            // Two lookups are needed: the palette gives a slot within the partition, and the slot
            // gives the bone's index in the skin. Without a palette the slot is simply k.
            const uint32_t uiBone = kRecord.m_pusBones[uiSlot];
            NiAVObject* pkBone = uiBone < uiBones ? pkSkin->GetBone(uiBone) : nullptr;
            if (!pkBone)
                continue;
            // Read from the right: skin space to bone space, bone to world by the bone's current
            // pose, and world back to skin space. The result is in the same space as an unskinned
            // sample, so PlaceNewParticle can treat both alike.
            const SpatialTransform kM = SpatialTransform::Compose(
                SpatialTransform::Compose(kWorldToSkin, pkBone->GetWorldTransform()),
                pkSkinData->GetBoneData()[uiBone].m_kSkinToBone);
            const float fWeight = kRecord.m_pfWeights[uiEntry];
            rkP += (kM * pkVertices[uiVertex]) * fWeight;
            // Normals take rotation and scale but no translation, since they are directions. The
            // blended length is corrected after the loop.
            if (pkNormals)
                rkN += ((kM.m_Rotate * kM.m_fScale) * pkNormals[uiVertex]) * fWeight;
        }
        // Opposing contributions can cancel out, and dividing by such a tiny length would give a
        // meaningless direction. Missing normals end up here as well.
        if (rkN.Length() < 1e-6f)
            rkN = NiPoint3(0, 0, 0);
        else
            rkN.Normalize();
        return true;
    };

    uint32_t eType = m_eEmissionType;
    // A partition without triangles can still emit from its vertices, so it takes that path too.
    if (eType < NI_EMIT_FROM_FACE_CENTER || eType > NI_EMIT_FROM_EDGE_SURFACE ||
        kRecord.m_usTriangles == 0 || !kRecord.m_pusTriList)
        eType = NI_EMIT_FROM_VERTICES;
    if (eType == NI_EMIT_FROM_VERTICES)
    {
        if (kRecord.m_usVertices == 0)
            return false;
        const uint32_t v =
            std::min<uint32_t>(static_cast<uint32_t>(ParticleRandom::Unit() *
                                                     static_cast<float>(kRecord.m_usVertices - 1)),
                               kRecord.m_usVertices - 1u);
        return kSkinned(v, rkPoint, rkNormal);
    }

    const uint32_t d = PickIndex(kRecord.m_usTriangles);
    // In a strip each triangle starts one index after the previous one, in a list three. For d = 4
    // the corners are at indices 4, 5, 6 in a strip and 12, 13, 14 in a list.
    const uint32_t uiFirst = kRecord.m_usStrips ? d : 3 * d;
    if (uiFirst + 2 >= kRecord.GetIndexCount())
        return false;
    NiPoint3 akP[3];
    NiPoint3 akN[3];
    // All three corners are skinned even for an edge, and one that fails drops the whole sample.
    for (uint32_t i = 0; i < 3; ++i)
        if (!kSkinned(kRecord.m_pusTriList[uiFirst + i], akP[i], akN[i]))
            return false;

    const bool bSurface = eType == NI_EMIT_FROM_FACE_SURFACE || eType == NI_EMIT_FROM_EDGE_SURFACE;
    if (eType == NI_EMIT_FROM_FACE_CENTER || eType == NI_EMIT_FROM_FACE_SURFACE)
    {
        rkPoint = (akP[0] + akP[1] + akP[2]) * kThird;
        rkNormal = Normalized((akN[0] + akN[1] + akN[2]) * kThird);
        if (bSurface)
        {
            const float r1 = ParticleRandom::Unit();
            const float r2 = ParticleRandom::Unit();
            rkPoint = akP[0] + (akP[1] - akP[0]) * r1 + (akP[2] - akP[0]) * (r2 * (1.0f - r1));
        }
        return true;
    }
    // Corner pairs of the three edges, as indices into akP and akN.
    static const uint32_t kEdges[3][2] = {{0, 1}, {1, 2}, {0, 2}};
    const uint32_t* puiEdge = kEdges[ParticleRandom::Integer() % 3];
    const NiPoint3& a = akP[puiEdge[0]];
    const NiPoint3& b = akP[puiEdge[1]];
    rkPoint = (a + b) * 0.5f;
    rkNormal = Normalized((akN[puiEdge[0]] + akN[puiEdge[1]]) * 0.5f);
    if (bSurface)
        rkPoint = a + (b - a) * ParticleRandom::Unit();
    return true;
}

// Each early return comes before the first write, so a particle that finds no sample keeps the
// position and velocity it came with.
void NiPSysMeshEmitter::PlaceNewParticle(NiPoint3& rkPosition, NiPSysParticleRecord& rkRecord)
{
    const uint32_t uiCount = m_kGeomEmitterArray.GetSize();
    if (uiCount == 0)
        return;
    const uint32_t uiMesh = PickIndex(uiCount);
    NiGeometry* pkMesh = m_kGeomEmitterArray.GetAt(uiMesh);
    if (!pkMesh)
        return;

    NiPoint3 kPoint;
    NiPoint3 kNormal;
    bool bNormals = false;
    if (NiSkinPartition* pkPartition = EmissionPartition(uiMesh, pkMesh))
    {
        if (!SampleSkinnedMesh(pkMesh, pkPartition, kPoint, kNormal, bNormals))
            return;
    }
    else if (!SampleMesh(pkMesh, kPoint, kNormal, bNormals))
    {
        return;
    }
    NiPoint3& rkVelocity = rkRecord.m_kVelocity;
    // Only the direction changes; the speed is the length of the incoming velocity. This has to
    // happen before the rotation below, because the normal is still in mesh space. Without normals
    // the incoming velocity is kept and just rotated.
    if (m_eInitVelocityType == NI_VELOCITY_USE_NORMALS && bNormals)
        rkVelocity = kNormal * rkVelocity.Length();

    const SpatialTransform kFrame = ParticleLinks::ObjectToSystem(m_pkTarget, pkMesh);
    rkPosition = kFrame * kPoint;
    switch (m_eInitVelocityType)
    {
    case NI_VELOCITY_USE_NORMALS:
        rkVelocity = kFrame.m_Rotate * rkVelocity;
        break;
    case NI_VELOCITY_USE_RANDOM:
    {
        // Separate variables fix the order of the draws; C++ leaves the evaluation order of
        // constructor arguments in parentheses open.
        const float x = ParticleRandom::Symmetric();
        const float y = ParticleRandom::Symmetric();
        const float z = ParticleRandom::Symmetric();
        const NiPoint3 kDirection = Normalized(NiPoint3(x, y, z));
        // The variation is the full width of the spread, centred on the speed: a speed of 10 with
        // a variation of 4 gives 8 to 12. The incoming velocity is discarded.
        rkVelocity = kDirection * (m_fSpeed + (ParticleRandom::Unit() - 0.5f) * m_fSpeedVar);
        break;
    }
    case NI_VELOCITY_USE_DIRECTION:
    {
        // The axis is given in mesh space, so it turns with the mesh. Normalizing means its length
        // has no effect on the speed.
        const NiPoint3 kDirection = Normalized(kFrame.m_Rotate * m_kEmissionAxis);
        rkVelocity = kDirection * (m_fSpeed + (ParticleRandom::Unit() - 0.5f) * m_fSpeedVar);
        break;
    }
    // An unknown type moves the particle to the mesh but leaves its velocity alone.
    default:
        break;
    }
}

NiObject* NiPSysMeshEmitter::CreateClone(CloningProcess& kCloning)
{
    NiPSysMeshEmitter* pkClone = new NiPSysMeshEmitter;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiPSysMeshEmitter::CopyMembers(NiPSysMeshEmitter* pkDest, CloningProcess& kCloning)
{
    NiPSysEmitter::CopyMembers(pkDest, kCloning);
    pkDest->m_eInitVelocityType = m_eInitVelocityType;
    pkDest->m_eEmissionType = m_eEmissionType;
    pkDest->m_kEmissionAxis = m_kEmissionAxis;
    // Only the array size is prepared here. The meshes follow in ProcessClone, where their own
    // clones can be looked up.
    pkDest->m_kGeomEmitterArray.SetSize(std::max(1u, m_kGeomEmitterArray.GetSize()));
}

void NiPSysMeshEmitter::ProcessClone(CloningProcess& kCloning)
{
    NiPSysEmitter::ProcessClone(kCloning);
    NiPSysMeshEmitter* pkClone = ParticleLinks::CloneOf<NiPSysMeshEmitter>(kCloning, this);
    // Without the second test the loop below would append to the array it is walking and never
    // reach the end.
    if (!pkClone || pkClone == this)
        return;
    // Going through AddEmitterMesh also sets up the clone's partition holders and the keep flags
    // of its meshes.
    for (uint32_t i = 0; i < m_kGeomEmitterArray.GetSize(); ++i)
        pkClone->AddEmitterMesh(
            ParticleLinks::ClonedOrSame<NiGeometry>(kCloning, m_kGeomEmitterArray.GetAt(i)));
}

void NiPSysMeshEmitter::LoadBinary(NifStream& kStream)
{
    NiPSysEmitter::LoadBinary(kStream);
    // Only link IDs are available at this stage; LinkObject turns them into meshes. The read order
    // mirrors SaveBinary.
    kStream.ReadLinkIDList();
    kStream.ReadValue(m_eInitVelocityType);
    kStream.ReadValue(m_eEmissionType);
    kStream.ReadPoint3(m_kEmissionAxis);
}

void NiPSysMeshEmitter::LinkObject(NifStream& kStream)
{
    // The base class must take its links first, since they are consumed one after another.
    NiPSysEmitter::LinkObject(kStream);
    const uint32_t uiCount = kStream.NextLinkCount();
    // AddEmitterMesh ignores null, so a link that resolves to nothing leaves no gap and later
    // meshes move up.
    for (uint32_t i = 0; i < uiCount; ++i)
        AddEmitterMesh(static_cast<NiGeometry*>(kStream.ResolveNextLink(&NiGeometry::ms_RTTI)));
}

bool NiPSysMeshEmitter::RegisterStreamables(NifStream& kStream)
{
    return NiPSysEmitter::RegisterStreamables(kStream);
}

void NiPSysMeshEmitter::SaveBinary(NifStream& kStream)
{
    NiPSysEmitter::SaveBinary(kStream);
    // The count goes ahead of the IDs so that ReadLinkIDList knows how many follow.
    kStream.WriteValue(m_kGeomEmitterArray.GetSize());
    for (uint32_t i = 0; i < m_kGeomEmitterArray.GetSize(); ++i)
        kStream.SaveLinkID(m_kGeomEmitterArray.GetAt(i));
    kStream.WriteValue(m_eInitVelocityType);
    kStream.WriteValue(m_eEmissionType);
    kStream.WritePoint3(m_kEmissionAxis);
}

bool NiPSysMeshEmitter::IsEqual(NiObject* pkObject)
{
    if (!NiPSysEmitter::IsEqual(pkObject))
        return false;
    NiPSysMeshEmitter* pkOther = static_cast<NiPSysMeshEmitter*>(pkObject);
    // Equal sizes make each index below valid in both arrays. Meshes are compared pairwise, so the
    // same meshes in another order count as different.
    if (m_kGeomEmitterArray.GetSize() != pkOther->m_kGeomEmitterArray.GetSize())
        return false;
    for (uint32_t i = 0; i < m_kGeomEmitterArray.GetSize(); ++i)
    {
        if (!ParticleLinks::LinksEqual(m_kGeomEmitterArray.GetAt(i),
                                       pkOther->m_kGeomEmitterArray.GetAt(i)))
            return false;
    }
    // The partition holders are left out because they are derived from the meshes and may not have
    // been built yet.
    return m_eInitVelocityType == pkOther->m_eInitVelocityType &&
           m_eEmissionType == pkOther->m_eEmissionType &&
           m_kEmissionAxis == pkOther->m_kEmissionAxis;
}

void NiPSysMeshEmitter::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiPSysEmitter::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiPSysMeshEmitter::ms_RTTI.GetName()));
    for (uint32_t i = 0; i < m_kGeomEmitterArray.GetSize(); ++i)
    {
        NiGeometry* pkMesh = m_kGeomEmitterArray.GetAt(i);
        pkStrings->Add(FormatViewerString("Emitter Object", pkMesh ? pkMesh->GetName() : nullptr));
    }
    pkStrings->Add(FormatViewerUnsigned("m_eEmissionType", m_eEmissionType));
    pkStrings->Add(FormatViewerUnsigned("m_eInitVelocityType", m_eInitVelocityType));
    pkStrings->Add(FormatViewerFloat("m_kEmissionAxis.x", m_kEmissionAxis.x));
    pkStrings->Add(FormatViewerFloat("m_kEmissionAxis.y", m_kEmissionAxis.y));
    pkStrings->Add(FormatViewerFloat("m_kEmissionAxis.z", m_kEmissionAxis.z));
}
