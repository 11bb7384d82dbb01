/*
 * Holds, for each bone of a skin, its transform, bound and list of vertex weights, and keeps these
 * in step when vertices are renumbered or weights merged. The object owns the bone array and the
 * weight array inside each bone, and FreeBones releases both. A bone may have a vertex count but
 * no weight array, after FreeWeights or from a file without weights, so loops over weights test
 * the pointer as well as the count. The file layout depends on the version, and LoadBinary and
 * LinkObject must agree on when a partition link is present.
 */
#include "engine/main/NiSkinData.h"

#include "engine/main/NiSkinPartition.h"
#include "engine/main/NiStreamHelpers.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

#include <algorithm>
#include <vector>

NiImplementRTTI(NiSkinData, NiObject);
NiImplementCreateObject(NiSkinData)

    bool NiReadTransform(NifStream& kStream, SpatialTransform& kTransform)
{
    // Each read stands to the left of its &&, so it runs even after an earlier one failed; the
    // result is true only if all three succeeded.
    bool bOk = NiReadMatrix33(kStream, kTransform.m_Rotate);
    bOk = kStream.ReadPoint3(kTransform.m_Translate) && bOk;
    bOk = kStream.ReadValue(kTransform.m_fScale) && bOk;
    return bOk;
}

void NiWriteTransform(NifStream& kStream, const SpatialTransform& kTransform)
{
    Matrix33 kRotate = kTransform.m_Rotate;
    NiWriteMatrix33(kStream, kRotate);
    kStream.WritePoint3(kTransform.m_Translate);
    kStream.WriteValue(kTransform.m_fScale);
}

NiSkinData::NiSkinData() = default;

NiSkinData::NiSkinData(uint32_t uiBones, SkinBoneData* pkBoneData,
                       const SpatialTransform& kRootParentToSkin, const NiPoint3* pkVertices)
    : m_kRootParentToSkin(kRootParentToSkin), m_uiBones(uiBones), m_pkBoneData(pkBoneData)
{
    // Takes over the bone array without copying it: the array and its weight arrays must come from
    // new[], as FreeBones deletes them. Without vertices the bounds given are kept.
    ComputeBoneBounds(pkVertices);
}

NiSkinData::~NiSkinData()
{
    FreeBones();
}

void NiSkinData::FreeBones()
{
    // The weight arrays go first, while the bone array and its count still lead to them. Resetting
    // both members afterwards lets LoadBinary refill the object and makes a second call harmless.
    for (uint32_t b = 0; m_pkBoneData && b < m_uiBones; ++b)
        delete[] m_pkBoneData[b].m_pkWeights;
    delete[] m_pkBoneData;
    m_pkBoneData = nullptr;
    m_uiBones = 0;
}

NiSkinPartition* NiSkinData::GetSkinPartition() const
{
    return m_spSkinPartition;
}

void NiSkinData::SetSkinPartition(NiSkinPartition* pkPartition)
{
    m_spSkinPartition = pkPartition;
}

void NiSkinData::ComputeBoneBounds(const NiPoint3* pkVertices)
{
    if (!pkVertices)
        return;
    std::vector<NiPoint3> kPoints;
    for (uint32_t b = 0; b < m_uiBones; ++b)
    {
        SkinBoneData& kBone = m_pkBoneData[b];
        kPoints.clear();
        // Gathers the vertices this bone moves, by their index in the skin's vertex array, so
        // pkVertices must cover every index used in the weights.
        for (uint16_t w = 0; kBone.m_pkWeights && w < kBone.m_usVerts; ++w)
            kPoints.push_back(pkVertices[kBone.m_pkWeights[w].m_usVertex]);
        BoundingSphere kSphere;
        if (!kPoints.empty())
            kSphere.ComputeFromPoints(static_cast<uint32_t>(kPoints.size()), kPoints.data());
        // The sphere is built in skin space and then moved into the bone's space. A bone without
        // weights gets the transformed default sphere.
        kBone.m_kBound = kSphere.Transformed(kBone.m_kSkinToBone);
    }
}

void NiSkinData::FreeWeights()
{
    for (uint32_t b = 0; b < m_uiBones; ++b)
    {
        // The vertex counts stay, so SaveBinary can still write them.
        delete[] m_pkBoneData[b].m_pkWeights;
        m_pkBoneData[b].m_pkWeights = nullptr;
    }
}

void NiSkinData::RemapVertices(const int32_t* piMap, uint16_t usOldCount)
{
    for (uint32_t b = 0; b < m_uiBones; ++b)
    {
        SkinBoneData& kBone = m_pkBoneData[b];
        std::vector<SkinWeight> kKept;
        for (uint16_t w = 0; kBone.m_pkWeights && w < kBone.m_usVerts; ++w)
        {
            const SkinWeight& kWeight = kBone.m_pkWeights[w];
            // piMap gives the new index for each of usOldCount old vertices, negative for a
            // removed one. With the map {0, -1, 1}, weights on vertices 0, 1 and 2 become weights
            // on 0 and 1, and the middle one is dropped. Old vertices mapped to the same new one
            // leave duplicates, which SortAndMergeWeights can fold.
            if (kWeight.m_usVertex < usOldCount && piMap[kWeight.m_usVertex] >= 0)
                kKept.push_back({static_cast<uint16_t>(piMap[kWeight.m_usVertex]),
                                 kWeight.m_fWeight});
        }
        delete[] kBone.m_pkWeights;
        // The old array can go because the survivors are already in kKept. With no survivors the
        // pointer is null, the count 0, and the copy does nothing.
        kBone.m_pkWeights = kKept.empty() ? nullptr : new SkinWeight[kKept.size()];
        std::copy(kKept.begin(), kKept.end(), kBone.m_pkWeights);
        kBone.m_usVerts = static_cast<uint16_t>(kKept.size());
    }
}

void NiSkinData::SortAndMergeWeights()
{
    for (uint32_t b = 0; b < m_uiBones; ++b)
    {
        SkinBoneData& kBone = m_pkBoneData[b];
        if (!kBone.m_pkWeights || kBone.m_usVerts == 0)
            continue;
        // Sorting brings equal vertices together, which the merge below needs as it compares only
        // with the last entry kept.
        std::stable_sort(kBone.m_pkWeights, kBone.m_pkWeights + kBone.m_usVerts,
                         [](const SkinWeight& a, const SkinWeight& c)
                         { return a.m_usVertex < c.m_usVertex; });
        // Merges in place; usOut never passes w, so no unread entry is overwritten. Vertices 2, 5,
        // 5 with weights 1, 0.25, 0.5 become 2 and 5 with 1 and 0.75, and the count drops from 3
        // to 2. The array keeps its size.
        uint16_t usOut = 0;
        for (uint16_t w = 0; w < kBone.m_usVerts; ++w)
        {
            if (usOut && kBone.m_pkWeights[usOut - 1].m_usVertex == kBone.m_pkWeights[w].m_usVertex)
                kBone.m_pkWeights[usOut - 1].m_fWeight += kBone.m_pkWeights[w].m_fWeight;
            else
                kBone.m_pkWeights[usOut++] = kBone.m_pkWeights[w];
        }
        kBone.m_usVerts = usOut;
    }
}

void NiSkinData::LoadBinary(NifStream& kStream)
{
    NiObject::LoadBinary(kStream);
    const uint32_t uiVersion = kStream.GetFileVersion();
    FreeBones();
    NiReadTransform(kStream, m_kRootParentToSkin);
    // The minimum is 70 bytes: 52 for the 13 floats of the transform, 16 for the bound and 2 for
    // the count.
    uint32_t uiBones = 0;
    // A bone needs at least its transform, bound and weight count.
    const bool bBones = kStream.ReadCount(uiBones, 13 * 4 + 16 + 2);
    if (uiVersion >= NifStream::MakeVersion(4, 0, 0, 1) &&
        uiVersion <= NifStream::MakeVersion(10, 1, 0, 100))
        kStream.ReadLinkID();
    bool bHasWeights = true;
    if (uiVersion >= NifStream::MakeVersion(4, 1, 0, 13))
        kStream.ReadBool(bHasWeights);
    if (!bBones)
        return;
    m_uiBones = uiBones;
    m_pkBoneData = uiBones ? new SkinBoneData[uiBones] : nullptr;
    for (uint32_t b = 0; b < uiBones; ++b)
    {
        SkinBoneData& kBone = m_pkBoneData[b];
        NiReadTransform(kStream, kBone.m_kSkinToBone);
        NiReadBound(kStream, kBone.m_kBound);
        kStream.ReadValue(kBone.m_usVerts);
        if (!bHasWeights)
            continue;
        // Checked before allocating: a weight takes 6 bytes, a 2-byte index and a 4-byte float, so
        // 100 weights need 600. On failure this bone's count becomes 0, to agree with its missing
        // array, and loading stops.
        if (!kStream.GetInput() || !kStream.GetInput()->HasRemaining(kBone.m_usVerts, 6))
        {
            kStream.ReportBadData("skin weights beyond the block");
            kBone.m_usVerts = 0;
            return;
        }
        if (kBone.m_usVerts)
            kBone.m_pkWeights = new SkinWeight[kBone.m_usVerts];
        for (uint16_t w = 0; w < kBone.m_usVerts; ++w)
        {
            kStream.ReadValue(kBone.m_pkWeights[w].m_usVertex);
            kStream.ReadValue(kBone.m_pkWeights[w].m_fWeight);
        }
    }
    // This one version has an extra byte after the bones, read only to move past it.
    if (uiVersion == NifStream::MakeVersion(4, 1, 0, 9))
    {
        uint8_t ucIgnored = 0;
        kStream.ReadValue(ucIgnored);
    }
}

void NiSkinData::LinkObject(NifStream& kStream)
{
    NiObject::LinkObject(kStream);
    const uint32_t uiVersion = kStream.GetFileVersion();
    // Other versions have no link here, and the partition stays as it was.
    if (uiVersion >= NifStream::MakeVersion(4, 0, 0, 1) &&
        uiVersion <= NifStream::MakeVersion(10, 1, 0, 100))
        m_spSkinPartition =
            static_cast<NiSkinPartition*>(kStream.ResolveNextLink(&NiSkinPartition::ms_RTTI));
}

bool NiSkinData::RegisterStreamables(NifStream& kStream)
{
    return NiObject::RegisterStreamables(kStream);
}

void NiSkinData::SaveBinary(NifStream& kStream)
{
    NiObject::SaveBinary(kStream);
    NiWriteTransform(kStream, m_kRootParentToSkin);
    kStream.WriteValue(m_uiBones);
    // One flag serves all bones and is taken from the first. No partition link is written, which
    // is the layout LoadBinary expects above version 10.1.0.100.
    const bool bHasWeights = m_uiBones && m_pkBoneData[0].m_pkWeights;
    kStream.WriteBool(bHasWeights);
    for (uint32_t b = 0; b < m_uiBones; ++b)
    {
        const SkinBoneData& kBone = m_pkBoneData[b];
        NiWriteTransform(kStream, kBone.m_kSkinToBone);
        NiWriteBound(kStream, kBone.m_kBound);
        // With the flag set, a bone lacking an array writes 0, since the loader reads as many
        // weights as the count says. With the flag clear the real count is written and no weights
        // follow.
        const uint16_t usVerts = (bHasWeights && kBone.m_pkWeights) ? kBone.m_usVerts : 0;
        kStream.WriteValue(bHasWeights ? usVerts : kBone.m_usVerts);
        for (uint16_t w = 0; w < usVerts; ++w)
        {
            kStream.WriteValue(kBone.m_pkWeights[w].m_usVertex);
            kStream.WriteValue(kBone.m_pkWeights[w].m_fWeight);
        }
    }
}

bool NiSkinData::IsEqual(NiObject* pkObject)
{
    if (!NiObject::IsEqual(pkObject))
        return false;
    NiSkinData* pkOther = static_cast<NiSkinData*>(pkObject);
    // Transforms and weights must match exactly, without tolerance, and weights in the same order.
    // The skin partition is not compared.
    if (m_kRootParentToSkin != pkOther->m_kRootParentToSkin || m_uiBones != pkOther->m_uiBones)
        return false;
    for (uint32_t b = 0; b < m_uiBones; ++b)
    {
        const SkinBoneData& kA = m_pkBoneData[b];
        const SkinBoneData& kB = pkOther->m_pkBoneData[b];
        if (kA.m_kSkinToBone != kB.m_kSkinToBone || kA.m_kBound != kB.m_kBound ||
            kA.m_usVerts != kB.m_usVerts || (kA.m_pkWeights == nullptr) != (kB.m_pkWeights == nullptr))
            return false;
        for (uint16_t w = 0; kA.m_pkWeights && w < kA.m_usVerts; ++w)
        {
            if (kA.m_pkWeights[w].m_usVertex != kB.m_pkWeights[w].m_usVertex ||
                kA.m_pkWeights[w].m_fWeight != kB.m_pkWeights[w].m_fWeight)
                return false;
        }
    }
    return true;
}

void NiSkinData::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiObject::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiSkinData::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerUnsigned("m_uiBones", m_uiBones));
}
