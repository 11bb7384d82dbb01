/*
 * Ties the bone-space data of a skin to live bone objects, and from both computes a model bound
 * and software-skinned vertices. Each calculation goes from bone space to world space and then
 * back into skin space through GetWorldToSkin. The bone array runs parallel to the one in the skin
 * data, so an index means the same bone in both; SetSkinData sizes it and must come before
 * SetBone. Loading reads link IDs, resolves them in the same order, then fetches an old file's
 * partition. Cloning first copies the pointers, then redirects them to cloned bones.
 */
#include "engine/main/NiSkinInstance.h"

#include "engine/main/BoundingSphere.h"
#include "engine/main/CloningProcess.h"
#include "engine/main/NiAVObject.h"
#include "engine/main/NiRenderer.h"
#include "engine/main/NiSkinData.h"
#include "engine/main/NiSkinPartition.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

NiImplementRTTI(NiSkinInstance, NiObject);
NiImplementCreateObject(NiSkinInstance)

    NiSkinInstance::NiSkinInstance() = default;

NiSkinInstance::~NiSkinInstance()
{
    // Frees the array of pointers, not the bones. The renderer is told next, while skin data and
    // partition are still referenced, and those two references go last.
    m_ppkBones.reset();
    NiRenderer::RemoveSkinInstance(this);
    m_spSkinPartition = nullptr;
    m_spSkinData = nullptr;
}

NiSkinData* NiSkinInstance::GetSkinData() const
{
    return m_spSkinData;
}

// Drops earlier SetBone assignments, even when the same data is set again. Null data gives a count
// of 0, so GetBone and SetBone then turn down any index before touching the null array.
void NiSkinInstance::SetSkinData(NiSkinData* pkData)
{
    m_spSkinData = pkData;
    m_uiBones = pkData ? pkData->GetBoneCount() : 0;
    m_ppkBones.reset(m_uiBones ? new NiAVObject*[m_uiBones]() : nullptr);
}

NiSkinPartition* NiSkinInstance::GetSkinPartition() const
{
    return m_spSkinPartition;
}

void NiSkinInstance::SetSkinPartition(NiSkinPartition* pkPartition)
{
    m_spSkinPartition = pkPartition;
}

NiAVObject* NiSkinInstance::GetBone(uint32_t uiIndex) const
{
    return uiIndex < m_uiBones ? m_ppkBones[uiIndex] : nullptr;
}

bool NiSkinInstance::SetBone(uint32_t uiIndex, NiAVObject* pkBone)
{
    if (uiIndex >= m_uiBones)
        return false;
    m_ppkBones[uiIndex] = pkBone;
    return true;
}

SpatialTransform NiSkinInstance::GetWorldToSkin() const
{
    const SpatialTransform kRootWorld =
        m_pkRootParent ? m_pkRootParent->GetWorldTransform() : SpatialTransform();
    const SpatialTransform kRootToSkin =
        m_spSkinData ? m_spSkinData->GetRootParentToSkin() : SpatialTransform();
    // The second argument of Compose is applied first: world to root parent space, then root
    // parent space to skin space. The result is computed anew on each call, so it follows a moving
    // root.
    return SpatialTransform::Compose(kRootToSkin, kRootWorld.Invert());
}

bool NiSkinInstance::UpdateModelBound(BoundingSphere& kBound) const
{
    // The loop indexes the data's bones with this instance's count, so the data may have more
    // bones than the instance but not fewer.
    if (!m_spSkinData || m_uiBones == 0 || m_spSkinData->GetBoneCount() < m_uiBones)
        return false;
    const NiSkinData::SkinBoneData* pkBones = m_spSkinData->GetBoneData();
    BoundingSphere kSum;
    bool bFirst = true;
    for (uint32_t b = 0; b < m_uiBones; ++b)
    {
        if (!m_ppkBones[b])
            continue;
        const BoundingSphere kWorld =
            pkBones[b].m_kBound.Transformed(m_ppkBones[b]->GetWorldTransform());
        // The first bone found replaces the default sphere instead of being merged with it, which
        // would let a sphere that belongs to no bone influence the result.
        if (bFirst)
            kSum = kWorld;
        else
            kSum.Merge(kWorld);
        bFirst = false;
    }
    // Still set when all bone pointers were null; kBound then keeps its old value.
    if (bFirst)
        return false;
    kBound = kSum.Transformed(GetWorldToSkin());
    return true;
}

namespace
{
// The stride is in bytes, so element 3 at stride 32 starts at byte 96. The index is widened before
// the multiplication so that a large offset does not wrap at 32 bits.
NiPoint3& At(NiPoint3* pkBase, uint32_t uiIndex, uint32_t uiStride)
{
    return *reinterpret_cast<NiPoint3*>(reinterpret_cast<uint8_t*>(pkBase) +
                                        static_cast<size_t>(uiIndex) * uiStride);
}

void ClearArray(NiPoint3* pkArray, uint16_t usCount, uint32_t uiStride)
{
    if (uiStride == sizeof(NiPoint3))
    {
        std::fill(pkArray, pkArray + usCount, NiPoint3::ZERO);
        return;
    }
    // With a wider or narrower stride the elements are zeroed one by one, because the bytes
    // between them may hold other vertex attributes.
    for (uint16_t i = 0; i < usCount; ++i)
        At(pkArray, i, uiStride) = NiPoint3::ZERO;
}
} // namespace

// Linear blend skinning: each destination is the sum, over its bones, of weight times the source
// moved by that bone. With weights 0.75 and 0.25 and bones that put the vertex at x = 4 and x = 8,
// the result is x = 5. Sources are tightly packed, only destinations use uiStride. The weights are
// used as they stand, without normalising their sum.
void NiSkinInstance::Deform(const NiPoint3* pkSrcVerts, const NiPoint3* pkSrcNorms,
                            uint16_t usVertices, NiPoint3* pkDstVerts, NiPoint3* pkDstNorms,
                            NiPoint3* pkDstBinorms, NiPoint3* pkDstTangents,
                            uint32_t uiStride) const
{
    if (!pkSrcVerts || !pkDstVerts || !m_spSkinData)
        return;
    const bool bNormals = pkSrcNorms && pkDstNorms;
    const bool bNBT = bNormals && pkDstBinorms && pkDstTangents;
    // The loop below adds to the destinations, so they must start at zero. Source and destination
    // must not overlap, since this clears the destination before the source is read. A vertex
    // without influences stays at zero.
    ClearArray(pkDstVerts, usVertices, uiStride);
    if (bNormals)
        ClearArray(pkDstNorms, usVertices, uiStride);
    if (bNBT)
    {
        ClearArray(pkDstBinorms, usVertices, uiStride);
        ClearArray(pkDstTangents, usVertices, uiStride);
    }

    const SpatialTransform kToSkin = GetWorldToSkin();
    const NiSkinData::SkinBoneData* pkBones = m_spSkinData->GetBoneData();
    // The smaller count keeps the index inside both the pointer array and the data's bone array.
    const uint32_t uiBones = std::min(m_uiBones, m_spSkinData->GetBoneCount());
    for (uint32_t b = 0; b < uiBones; ++b)
    {
        const NiSkinData::SkinBoneData& kBone = pkBones[b];
        if (!m_ppkBones[b] || !kBone.m_pkWeights)
            continue;
        // Read from the inside out: skin space to bone space at bind pose, bone to world at the
        // current pose, world back to skin space.
        const SpatialTransform kM = SpatialTransform::Compose(
            SpatialTransform::Compose(kToSkin, m_ppkBones[b]->GetWorldTransform()),
            kBone.m_kSkinToBone);
        const Matrix33& kR = kM.m_Rotate;
        // Scale is folded into the matrix once per bone for positions. Directions use the plain
        // rotation, without scale or translation.
        const Matrix33 kRScaled = kR * kM.m_fScale;
        for (uint16_t w = 0; w < kBone.m_usVerts; ++w)
        {
            const uint16_t v = kBone.m_pkWeights[w].m_usVertex;
            if (v >= usVertices)
                continue;
            const float fW = kBone.m_pkWeights[w].m_fWeight;
            At(pkDstVerts, v, uiStride) += fW * (kRScaled * pkSrcVerts[v] + kM.m_Translate);
            if (bNormals)
                At(pkDstNorms, v, uiStride) += fW * (kR * pkSrcNorms[v]);
            if (bNBT)
            {
                // With binormals and tangents requested, pkSrcNorms must hold three blocks of
                // usVertices entries: normals, binormals, tangents. For 100 vertices, vertex 5
                // reads entries 5, 105 and 205.
                At(pkDstBinorms, v, uiStride) += fW * (kR * pkSrcNorms[usVertices + v]);
                At(pkDstTangents, v, uiStride) += fW * (kR * pkSrcNorms[2u * usVertices + v]);
            }
        }
    }
    // A weighted sum of unit vectors is shorter than 1 when they differ: two perpendicular normals
    // at 0.5 each give a length of about 0.71.
    if (bNormals)
        NiPoint3::NormalizeArrayFast(pkDstNorms, usVertices, uiStride);
    if (bNBT)
    {
        NiPoint3::NormalizeArrayFast(pkDstBinorms, usVertices, uiStride);
        NiPoint3::NormalizeArrayFast(pkDstTangents, usVertices, uiStride);
    }
}

// The choice depends on what the clone map holds at this moment: one cloned bone or a cloned root
// parent is enough for a separate instance. Skin data and partition are shared with the clone by
// reference, not copied.
NiObject* NiSkinInstance::CreateClone(CloningProcess& kCloning)
{
    auto kCloned = [&kCloning](NiAVObject* pkObject)
    {
        NiObject* pkClone = nullptr;
        return pkObject && kCloning.GetCloneMap().GetAt(pkObject, pkClone) && pkClone;
    };
    bool bAny = kCloned(m_pkRootParent);
    for (uint32_t b = 0; !bAny && b < m_uiBones; ++b)
        bAny = kCloned(m_ppkBones[b]);
    if (!bAny)
    {
        // The skeleton was not cloned: the clone shares this instance.
        kCloning.GetCloneMap().SetAt(this, this);
        return this;
    }
    NiSkinInstance* pkClone = new NiSkinInstance;
    NiObject::CopyMembers(pkClone, kCloning);
    pkClone->m_spSkinData = m_spSkinData;
    pkClone->m_spSkinPartition = m_spSkinPartition;
    // Root parent and bones still point at the source skeleton here; ProcessClone replaces them.
    pkClone->m_pkRootParent = m_pkRootParent;
    pkClone->m_uiBones = m_uiBones;
    pkClone->m_ppkBones.reset(m_uiBones ? new NiAVObject*[m_uiBones] : nullptr);
    for (uint32_t b = 0; b < m_uiBones; ++b)
        pkClone->m_ppkBones[b] = m_ppkBones[b];
    return pkClone;
}

void NiSkinInstance::ProcessClone(CloningProcess& kCloning)
{
    NiObject::ProcessClone(kCloning);
    NiObject* pkCloneObject = nullptr;
    // An instance mapped to itself is shared, so redirecting it would tear the original away from
    // its own skeleton.
    if (!kCloning.GetCloneMap().GetAt(this, pkCloneObject) || !pkCloneObject ||
        pkCloneObject == this)
        return;
    NiSkinInstance* pkClone = static_cast<NiSkinInstance*>(pkCloneObject);
    auto kRedirect = [&kCloning](NiAVObject* pkObject)
    {
        NiObject* pkClone = nullptr;
        if (pkObject && kCloning.GetCloneMap().GetAt(pkObject, pkClone) && pkClone)
            return static_cast<NiAVObject*>(pkClone);
        // A bone that was not cloned stays as it is, so a clone may refer to bones of both
        // skeletons.
        return pkObject;
    };
    pkClone->m_pkRootParent = kRedirect(m_pkRootParent);
    for (uint32_t b = 0; b < m_uiBones; ++b)
        pkClone->m_ppkBones[b] = kRedirect(m_ppkBones[b]);
}

// Only link IDs are taken here, as the objects may not exist yet. LinkObject must resolve them in
// this order and with the same version test, or each later link would land in the wrong member.
void NiSkinInstance::LoadBinary(NifStream& kStream)
{
    NiObject::LoadBinary(kStream);
    kStream.ReadLinkID(); // data
    if (kStream.GetFileVersion() >= NifStream::MakeVersion(10, 1, 0, 101))
        kStream.ReadLinkID(); // partition
    kStream.ReadLinkID();     // root parent
    kStream.ReadLinkIDList(); // bones
}

void NiSkinInstance::LinkObject(NifStream& kStream)
{
    NiObject::LinkObject(kStream);
    m_spSkinData = static_cast<NiSkinData*>(kStream.ResolveNextLink(&NiSkinData::ms_RTTI));
    if (kStream.GetFileVersion() >= NifStream::MakeVersion(10, 1, 0, 101))
        m_spSkinPartition =
            static_cast<NiSkinPartition*>(kStream.ResolveNextLink(&NiSkinPartition::ms_RTTI));
    else
        m_bMoveLegacyPartition = true;
    m_pkRootParent = static_cast<NiAVObject*>(kStream.ResolveNextLink(&NiAVObject::ms_RTTI));
    m_uiBones = kStream.NextLinkCount();
    m_ppkBones.reset(m_uiBones ? new NiAVObject*[m_uiBones]() : nullptr);
    for (uint32_t b = 0; b < m_uiBones; ++b)
        m_ppkBones[b] = static_cast<NiAVObject*>(kStream.ResolveNextLink(&NiAVObject::ms_RTTI));
    // A mismatch is reported but both counts are kept, which is why Deform takes the smaller and
    // UpdateModelBound compares them.
    if (m_spSkinData && m_spSkinData->GetBoneCount() != m_uiBones)
        kStream.ReportBadData("skin bone count differs from its data");
}

void NiSkinInstance::PostLinkObject(NifStream& kStream)
{
    NiObject::PostLinkObject(kStream);
    // Old files kept the partition in the skin data.
    if (m_bMoveLegacyPartition && m_spSkinData && m_spSkinData->GetSkinPartition())
    {
        // The instance takes its reference before the data gives up its own, so the partition's
        // count does not drop to zero in between.
        m_spSkinPartition = m_spSkinData->GetSkinPartition();
        m_spSkinData->SetSkinPartition(nullptr);
    }
    m_bMoveLegacyPartition = false;
}

bool NiSkinInstance::RegisterStreamables(NifStream& kStream)
{
    // False from the base ends the walk before any referenced object is visited.
    if (!NiObject::RegisterStreamables(kStream))
        return false;
    if (m_spSkinData)
        m_spSkinData->RegisterStreamables(kStream);
    if (m_spSkinPartition)
        m_spSkinPartition->RegisterStreamables(kStream);
    if (m_pkRootParent)
        m_pkRootParent->RegisterStreamables(kStream);
    for (uint32_t b = 0; b < m_uiBones; ++b)
    {
        if (m_ppkBones[b])
            m_ppkBones[b]->RegisterStreamables(kStream);
    }
    return true;
}

void NiSkinInstance::SaveBinary(NifStream& kStream)
{
    NiObject::SaveBinary(kStream);
    kStream.SaveLinkID(m_spSkinData);
    kStream.SaveLinkID(m_spSkinPartition);
    kStream.SaveLinkID(m_pkRootParent);
    // The count comes from the skin data, not from m_uiBones. GetBone gives null past the end, so
    // with 5 bones in the data and 3 here the last two links are saved as null.
    const uint32_t uiBones = m_spSkinData ? m_spSkinData->GetBoneCount() : 0;
    kStream.WriteValue(uiBones);
    for (uint32_t b = 0; b < uiBones; ++b)
        kStream.SaveLinkID(GetBone(b));
}

// Compares skin data and partition by content. Bones and root parent are left out, so instances on
// different skeletons can be equal.
bool NiSkinInstance::IsEqual(NiObject* pkObject)
{
    if (!NiObject::IsEqual(pkObject))
        return false;
    NiSkinInstance* pkOther = static_cast<NiSkinInstance*>(pkObject);
    if ((m_spSkinData == nullptr) != (pkOther->m_spSkinData == nullptr) ||
        (m_spSkinData && !m_spSkinData->IsEqual(pkOther->m_spSkinData)))
        return false;
    if ((m_spSkinPartition == nullptr) != (pkOther->m_spSkinPartition == nullptr))
        return false;
    return !m_spSkinPartition || m_spSkinPartition->IsEqual(pkOther->m_spSkinPartition);
}

void NiSkinInstance::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiObject::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiSkinInstance::ms_RTTI.GetName()));
    if (m_pkRootParent)
        pkStrings->Add(FormatViewerString("Root Parent", m_pkRootParent->GetName()));
    if (!m_spSkinData)
        return;
    pkStrings->Add(FormatViewerUnsigned(
        "Hardware partitions", m_spSkinPartition ? m_spSkinPartition->GetPartitionCount() : 0));
    pkStrings->Add(FormatViewerUnsigned("Bone Count", m_uiBones));
    std::vector<const char*> kNames;
    for (uint32_t b = 0; b < m_uiBones; ++b)
        kNames.push_back(m_ppkBones[b] ? m_ppkBones[b]->GetName() : nullptr);
    // By name in byte order, unnamed bones last.
    std::stable_sort(kNames.begin(), kNames.end(),
                     [](const char* a, const char* b)
                     {
                         // Two unnamed bones compare as false both ways, which keeps the ordering
                         // valid for the sort and keeps strcmp away from null.
                         if (!a || !b)
                             return a && !b;
                         return std::strcmp(a, b) < 0;
                     });
    for (uint32_t i = 0; i < kNames.size(); ++i)
    {
        char acLabel[16];
        // The label is the position in the sorted list, not the bone's index in the skin.
        std::snprintf(acLabel, sizeof(acLabel), "  %3d", static_cast<int>(i));
        pkStrings->Add(FormatViewerString(acLabel, kNames[i] ? kNames[i] : "<noname>"));
    }
}
