/*
 * Splits a skinned triangle mesh into partitions that each use a limited number of bones, and
 * streams, compares and frees the result. MakePartitions first cuts the influence lists down to
 * the limits, then gathers the bone sets of the triangles, merges them, assigns each triangle to
 * one set and builds a record per set. A record is self-contained: its triangles index its own
 * vertex list, which maps back to the mesh, and its palette indexes its own bone list. The counts
 * in a record give the lengths of its arrays, so both must change together.
 */
#include "engine/main/NiSkinPartition.h"

#include "engine/main/NiRenderer.h"
#include "engine/main/NiSkinData.h"
#include "engine/main/NiTriBasedGeomData.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

#include <algorithm>
#include <cstring>
#include <vector>

NiImplementRTTI(NiSkinPartition, NiObject);
NiImplementCreateObject(NiSkinPartition)

    NiSkinPartition::SkinPartitionRecord::~SkinPartitionRecord()
{
    delete[] m_pusBones;
    delete[] m_pfWeights;
    delete[] m_pusVertexMap;
    delete[] m_pucBonePalette;
    delete[] m_pusTriList;
    delete[] m_pusStripLengths;
}

// Without strips the list holds three indices per triangle; with strips it is the sum of their
// lengths, so strips of 5 and 7 give 12. Strips without a length array count as 0.
uint32_t NiSkinPartition::SkinPartitionRecord::GetIndexCount() const
{
    if (m_usStrips == 0)
        return 3u * m_usTriangles;
    uint32_t uiSum = 0;
    for (uint16_t s = 0; m_pusStripLengths && s < m_usStrips; ++s)
        uiSum += m_pusStripLengths[s];
    return uiSum;
}

NiSkinPartition::NiSkinPartition() = default;

NiSkinPartition::~NiSkinPartition()
{
    // The renderer is told while the records still exist.
    NiRenderer::RemoveSkinPartition(this);
    FreePartitions();
}

// Also resets pointer and count, so it can be called repeatedly and leaves a valid empty object
// for MakePartitions and LoadBinary to start from.
void NiSkinPartition::FreePartitions()
{
    delete[] m_pkPartitions;
    m_pkPartitions = nullptr;
    m_uiPartitions = 0;
}

// ---- partitioning ---------------------------------------------------------------------------

namespace
{
struct Influence
{
    uint32_t m_uiBone;
    float m_fWeight;
};
using InfluenceList = std::vector<Influence>;
using BoneSet = std::vector<uint32_t>; // sorted ascending

// Scales the weights to a sum of 1. A list that is empty or sums to 0 is left alone, which avoids
// a division by zero.
void Renormalise(InfluenceList& kList)
{
    float fSum = 0.0f;
    for (const Influence& k : kList)
        fSum += k.m_fWeight;
    if (fSum == 0.0f)
        return;
    const float fScale = 1.0f / fSum;
    for (Influence& k : kList)
        k.m_fWeight *= fScale;
}

// Compares position by position, so both lists need the same bone order. That holds in step 2,
// where lists are still in the ascending order in which step 1 filled them.
bool SameBones(const InfluenceList& kA, const InfluenceList& kB)
{
    if (kA.size() != kB.size())
        return false;
    for (size_t i = 0; i < kA.size(); ++i)
    {
        if (kA[i].m_uiBone != kB[i].m_uiBone)
            return false;
    }
    return true;
}

// Removes the bone from the list; false when that would leave the vertex without bones.
bool RemoveBone(InfluenceList& kList, uint32_t uiBone)
{
    auto kIt = std::find_if(kList.begin(), kList.end(),
                            [uiBone](const Influence& k) { return k.m_uiBone == uiBone; });
    // A list without the bone counts as success, since there is nothing to remove.
    if (kIt == kList.end())
        return true;
    if (kList.size() == 1)
        return false;
    kList.erase(kIt);
    // The remaining weights take over the share of the removed one: 0.5, 0.3 and 0.2 without the
    // last become 0.625 and 0.375.
    Renormalise(kList);
    return true;
}

// std::includes needs both sets sorted ascending. An empty inner set is contained in any other, so
// a triangle without influences fits everywhere.
bool Contains(const BoneSet& kOuter, const BoneSet& kInner)
{
    return std::includes(kOuter.begin(), kOuter.end(), kInner.begin(), kInner.end());
}

// Union of the bones of a triangle's three corners, sorted and without duplicates as Contains and
// the set operations require.
BoneSet VertexBones(const std::vector<InfluenceList>& kInfluences, const uint16_t* pusV)
{
    BoneSet kSet;
    for (int i = 0; i < 3; ++i)
        for (const Influence& k : kInfluences[pusV[i]])
            kSet.push_back(k.m_uiBone);
    std::sort(kSet.begin(), kSet.end());
    kSet.erase(std::unique(kSet.begin(), kSet.end()), kSet.end());
    return kSet;
}

// The 37-bucket map of a triangle's bones (new entries at the head of their bucket).
struct BoneMap
{
    std::vector<Influence> m_akBuckets[37];

    // Keeps the largest weight a bone has on any corner, so a bone that matters to one corner is
    // not judged by its small share in another. Bones 3 and 40 share bucket 3, and the one added
    // later is visited first.
    void Add(uint32_t uiBone, float fWeight)
    {
        auto& kChain = m_akBuckets[uiBone % 37];
        for (Influence& k : kChain)
        {
            if (k.m_uiBone == uiBone)
            {
                k.m_fWeight = std::max(k.m_fWeight, fWeight);
                return;
            }
        }
        kChain.insert(kChain.begin(), Influence{uiBone, fWeight});
    }
    size_t Size() const
    {
        size_t uiSize = 0;
        for (const auto& kChain : m_akBuckets)
            uiSize += kChain.size();
        return uiSize;
    }
    uint32_t Lightest() const
    {
        bool bFound = false;
        Influence kBest{0, 0.0f};
        for (const auto& kChain : m_akBuckets)
            for (const Influence& k : kChain)
            {
                // Strictly less, so among equal weights the first in bucket order wins. The bucket
                // layout therefore decides which bone is dropped on a tie.
                if (!bFound || k.m_fWeight < kBest.m_fWeight)
                    kBest = k;
                bFound = true;
            }
        return kBest.m_uiBone;
    }
};
} // namespace

// Rebuilds the partitions from the mesh and its skin. The work is done on local copies of the
// influences, so pkSkin keeps its weights. Records are created in the last step, so a false return
// leaves the object with no partitions.
bool NiSkinPartition::MakePartitions(NiTriBasedGeomData* pkData, NiSkinData* pkSkin,
                                     uint8_t ucBonesPerPartition, uint8_t ucBonesPerVertex,
                                     bool bCreateBonePalette)
{
    FreePartitions();
    if (!pkData || !pkSkin || ucBonesPerPartition == 0 || ucBonesPerVertex == 0)
        return false;
    const uint32_t uiB = ucBonesPerPartition;
    const uint32_t uiK = ucBonesPerVertex;
    const uint16_t usVertices = pkData->GetVertexCount();
    const uint16_t usTriangles = pkData->GetTriangleCount();

    // 1. Influence lists.
    std::vector<InfluenceList> kInfluences(usVertices);
    const NiSkinData::SkinBoneData* pkBones = pkSkin->GetBoneData();
    for (uint32_t b = 0; b < pkSkin->GetBoneCount(); ++b)
    {
        for (uint16_t w = 0; pkBones[b].m_pkWeights && w < pkBones[b].m_usVerts; ++w)
        {
            const NiSkinData::SkinWeight& kW = pkBones[b].m_pkWeights[w];
            // Influences on vertices the mesh does not have are ignored. Going through bones in
            // order leaves each list sorted by bone index.
            if (kW.m_usVertex < usVertices)
                kInfluences[kW.m_usVertex].push_back({b, kW.m_fWeight});
        }
    }
    for (InfluenceList& kList : kInfluences)
        Renormalise(kList);

    std::vector<uint16_t> kTris(3u * usTriangles);
    std::vector<bool> kDegenerate(usTriangles);
    for (uint16_t t = 0; t < usTriangles; ++t)
    {
        pkData->GetTriangleIndices(t, kTris[3 * t], kTris[3 * t + 1], kTris[3 * t + 2]);
        const uint16_t* pus = &kTris[3 * t];
        // The indices are used below to address kInfluences without further tests, so one out of
        // range ends the whole attempt.
        if (pus[0] >= usVertices || pus[1] >= usVertices || pus[2] >= usVertices)
            return false;
        // A triangle with a repeated corner has no area; it adds no bone set and ends up in no
        // partition.
        kDegenerate[t] = pus[0] == pus[1] || pus[1] == pus[2] || pus[0] == pus[2];
    }

    // 2. Per-triangle bone limit, with coincident twins.
    std::vector<uint32_t> kOrder(usVertices), kPosition(usVertices);
    // The twin search below walks kOrder to both sides of a vertex and stops at the first
    // different position, so it relies on coincident vertices being neighbours in that order.
    pkData->SortVertices(0x1, kOrder.data(), kPosition.data());
    const NiPoint3* pkPos = pkData->GetVertices();
    auto kSamePos = [pkPos](uint32_t a, uint32_t b) { return pkPos && pkPos[a] == pkPos[b]; };
    for (uint16_t t = 0; t < usTriangles; ++t)
    {
        if (kDegenerate[t])
            continue;
        const uint16_t* pus = &kTris[3 * t];
        // Each pass takes the lightest bone away from all three corners, so the number of distinct
        // bones falls by one until it fits. With a limit of 4, a triangle touching 6 bones needs
        // two passes.
        for (;;)
        {
            BoneMap kMap;
            for (int i = 0; i < 3; ++i)
                for (const Influence& k : kInfluences[pus[i]])
                    kMap.Add(k.m_uiBone, k.m_fWeight);
            if (kMap.Size() <= uiB)
                break;
            const uint32_t uiBone = kMap.Lightest();
            for (int i = 0; i < 3; ++i)
            {
                const uint32_t v = pus[i];
                // A copy, because the twins must be compared with the list as it was before the
                // removal.
                const InfluenceList kBefore = kInfluences[v];
                // Fails when the bone is the only one left on a corner, since the vertex would no
                // longer follow any bone.
                if (!RemoveBone(kInfluences[v], uiBone))
                    return false;
                // Twins at the same position with the same bone list lose it too.
                for (int iDir = -1; iDir <= 1; iDir += 2)
                {
                    for (int64_t p = static_cast<int64_t>(kPosition[v]) + iDir;
                         p >= 0 && p < usVertices && kSamePos(kOrder[p], v); p += iDir)
                    {
                        InfluenceList& kTwin = kInfluences[kOrder[p]];
                        // Coincident vertices with different weights after this would move apart
                        // and open a crack in the surface. Twins with another bone list are left
                        // alone.
                        if (SameBones(kTwin, kBefore) && !RemoveBone(kTwin, uiBone))
                            return false;
                    }
                }
            }
        }
    }

    // 3. Per-vertex limit.
    for (InfluenceList& kList : kInfluences)
    {
        if (kList.size() <= uiK)
            continue;
        // Heaviest first, so the cut drops the lightest. The sort is stable, so equal weights keep
        // their bone order. From here on a shortened list is no longer sorted by bone.
        std::stable_sort(kList.begin(), kList.end(), [](const Influence& a, const Influence& b)
                         { return a.m_fWeight > b.m_fWeight; });
        kList.resize(uiK);
        Renormalise(kList);
    }

    // 4. Triangle bone sets without redundancy.
    std::vector<BoneSet> kSets;
    // Keeps only sets that are not part of another one. A new set inside an existing one is
    // skipped; otherwise the sets it contains are removed first. With {1,2} stored, {1,2,3}
    // replaces it.
    for (uint16_t t = 0; t < usTriangles; ++t)
    {
        if (kDegenerate[t])
            continue;
        BoneSet kNew = VertexBones(kInfluences, &kTris[3 * t]);
        bool bCovered = false;
        for (const BoneSet& kSet : kSets)
            if (Contains(kSet, kNew))
                bCovered = true;
        if (bCovered)
            continue;
        for (size_t i = 0; i < kSets.size();)
        {
            if (Contains(kNew, kSets[i]))
            {
                // The last set fills the gap and i stays put, so the moved set is examined too.
                kSets[i] = kSets.back();
                kSets.pop_back();
            }
            else
                ++i;
        }
        kSets.push_back(kNew);
    }

    // 5. Merging.
    for (;;)
    {
        int64_t iBestI = -1, iBestJ = -1;
        size_t uiBestIntersection = 0;
        for (size_t i = 0; i < kSets.size(); ++i)
            for (size_t j = i + 1; j < kSets.size(); ++j)
            {
                BoneSet kUnion, kInter;
                std::set_union(kSets[i].begin(), kSets[i].end(), kSets[j].begin(), kSets[j].end(),
                               std::back_inserter(kUnion));
                if (kUnion.size() > uiB)
                    continue;
                std::set_intersection(kSets[i].begin(), kSets[i].end(), kSets[j].begin(),
                                      kSets[j].end(), std::back_inserter(kInter));
                // The first fitting pair is taken even with nothing in common, so unrelated small
                // sets are joined as well. Later pairs must share strictly more.
                if (iBestI < 0 || kInter.size() > uiBestIntersection)
                {
                    iBestI = static_cast<int64_t>(i);
                    iBestJ = static_cast<int64_t>(j);
                    uiBestIntersection = kInter.size();
                }
            }
        if (iBestI < 0)
            break;
        BoneSet kUnion;
        std::set_union(kSets[iBestI].begin(), kSets[iBestI].end(), kSets[iBestJ].begin(),
                       kSets[iBestJ].end(), std::back_inserter(kUnion));
        kSets[iBestI] = kUnion;
        kSets[iBestJ] = kSets.back();
        kSets.pop_back();
        size_t uiI = static_cast<size_t>(iBestI);
        if (uiI >= kSets.size())
            uiI = static_cast<size_t>(iBestJ); // set i was the last and moved into j's place
        for (size_t k = 0; k < kSets.size();)
        {
            // The enlarged set may now cover others, which are dropped.
            if (k != uiI && Contains(kSets[uiI], kSets[k]))
            {
                kSets[k] = kSets.back();
                kSets.pop_back();
                // When the merged set was the last one, it has just been moved into slot k, so its
                // index has to follow.
                if (uiI == kSets.size())
                    uiI = k;
            }
            else
                ++k;
        }
    }

    // 6. Assignment.
    std::vector<int32_t> kAssign(usTriangles, -1);
    std::vector<bool> kInUse(kSets.size(), false);
    for (uint16_t t = 0; t < usTriangles; ++t)
    {
        if (kDegenerate[t])
            continue;
        const BoneSet kNeed = VertexBones(kInfluences, &kTris[3 * t]);
        int32_t iFound = -1;
        // Sets already in use are tried first, which keeps the number of partitions low. A
        // triangle needing {2,3} goes to a used {2,3,4} even when an unused {1,2,3} comes earlier.
        for (size_t s = 0; s < kSets.size() && iFound < 0; ++s)
            if (kInUse[s] && Contains(kSets[s], kNeed))
                iFound = static_cast<int32_t>(s);
        for (size_t s = 0; s < kSets.size() && iFound < 0; ++s)
            if (!kInUse[s] && Contains(kSets[s], kNeed))
                iFound = static_cast<int32_t>(s);
        if (iFound >= 0)
        {
            kAssign[t] = iFound;
            kInUse[iFound] = true;
        }
    }
    for (size_t s = 0; s < kSets.size();)
    {
        // Removes sets that received no triangle. The last set moves into the gap, its triangles
        // are renumbered from iLast to s, and s is not advanced because the moved set may be
        // unused too.
        if (kInUse[s])
        {
            ++s;
            continue;
        }
        const int32_t iLast = static_cast<int32_t>(kSets.size() - 1);
        kSets[s] = kSets.back();
        kInUse[s] = kInUse.back();
        kSets.pop_back();
        kInUse.pop_back();
        for (int32_t& iA : kAssign)
            if (iA == iLast)
                iA = static_cast<int32_t>(s);
    }

    // 7. Records.
    m_uiPartitions = static_cast<uint32_t>(kSets.size());
    m_pkPartitions = m_uiPartitions ? new SkinPartitionRecord[m_uiPartitions] : nullptr;
    for (uint32_t p = 0; p < m_uiPartitions; ++p)
    {
        SkinPartitionRecord& kRec = m_pkPartitions[p];
        const BoneSet& kSet = kSets[p];
        // The bone list is padded to at least uiK entries. The padding is bone 0, and slots beyond
        // the set get weight 0.
        kRec.m_usBones = static_cast<uint16_t>(std::max<size_t>(kSet.size(), uiK));
        kRec.m_pusBones = new uint16_t[kRec.m_usBones]();
        for (size_t i = 0; i < kSet.size(); ++i)
            kRec.m_pusBones[i] = static_cast<uint16_t>(kSet[i]);

        // Global to local vertex numbers, given out in order of first use. Triangles (7,9,12) and
        // (9,12,3) become (0,1,2) and (1,2,3) with the map 7, 9, 12, 3. A vertex used by several
        // partitions appears in the map of each.
        std::vector<int32_t> kLocal(usVertices, -1);
        std::vector<uint16_t> kMap, kLocalTris;
        for (uint16_t t = 0; t < usTriangles; ++t)
        {
            if (kAssign[t] != static_cast<int32_t>(p))
                continue;
            for (int i = 0; i < 3; ++i)
            {
                const uint16_t v = kTris[3 * t + i];
                if (kLocal[v] < 0)
                {
                    kLocal[v] = static_cast<int32_t>(kMap.size());
                    kMap.push_back(v);
                }
                kLocalTris.push_back(static_cast<uint16_t>(kLocal[v]));
            }
        }
        kRec.m_usVertices = static_cast<uint16_t>(kMap.size());
        kRec.m_usTriangles = static_cast<uint16_t>(kLocalTris.size() / 3);
        kRec.m_usStrips = 0;
        kRec.m_pusVertexMap = new uint16_t[kMap.size()];
        std::copy(kMap.begin(), kMap.end(), kRec.m_pusVertexMap);
        kRec.m_pusTriList = new uint16_t[kLocalTris.size()];
        std::copy(kLocalTris.begin(), kLocalTris.end(), kRec.m_pusTriList);

        // Position of a bone in the sorted set, and so in m_pusBones. It fits a byte because a set
        // has at most uiB bones and uiB came in as a uint8_t.
        auto kPalettePos = [&kSet](uint32_t uiBone)
        {
            return static_cast<uint8_t>(std::lower_bound(kSet.begin(), kSet.end(), uiBone) -
                                        kSet.begin());
        };
        // Two weight layouts. Here each vertex has uiK slots, heaviest first, and the palette
        // tells which bone a slot belongs to.
        if (uiK != uiB)
        {
            kRec.m_usBonesPerVertex = static_cast<uint16_t>(uiK);
            kRec.m_pfWeights = new float[kMap.size() * uiK]();
            kRec.m_pucBonePalette = new uint8_t[kMap.size() * uiK]();
            for (size_t l = 0; l < kMap.size(); ++l)
            {
                std::vector<std::pair<float, uint8_t>> kPairs;
                for (const Influence& k : kInfluences[kMap[l]])
                    kPairs.push_back({k.m_fWeight, kPalettePos(k.m_uiBone)});
                // Vertices with fewer influences are filled up with weight 0 on palette entry 0,
                // so the selection below finds uiK pairs.
                kPairs.resize(std::max<size_t>(kPairs.size(), uiK), {0.0f, 0});
                for (uint32_t n = 0; n < uiK; ++n)
                {
                    size_t uiBest = 0;
                    for (size_t q = 1; q < kPairs.size(); ++q)
                        if (kPairs[q].first > kPairs[uiBest].first)
                            uiBest = q;
                    kRec.m_pfWeights[l * uiK + n] = kPairs[uiBest].first;
                    kRec.m_pucBonePalette[l * uiK + n] = kPairs[uiBest].second;
                    // Marks the pair as taken: the lowest float value loses against the pairs
                    // still left.
                    kPairs[uiBest].first = -3.4028235e38f;
                }
            }
        }
        else
        {
            // Here slot j belongs to bone j of the partition, so the weights need no palette. The
            // set has at most uiB bones and is padded to uiK, which is equal, so uiBones is uiK.
            const uint32_t uiBones = kRec.m_usBones;
            kRec.m_usBonesPerVertex = static_cast<uint16_t>(uiBones);
            kRec.m_pfWeights = new float[kMap.size() * uiBones]();
            for (size_t l = 0; l < kMap.size(); ++l)
                for (const Influence& k : kInfluences[kMap[l]])
                    kRec.m_pfWeights[l * uiBones + kPalettePos(k.m_uiBone)] = k.m_fWeight;
            if (bCreateBonePalette)
            {
                kRec.m_pucBonePalette = new uint8_t[kMap.size() * uiBones];
                for (size_t l = 0; l < kMap.size(); ++l)
                    for (uint32_t j = 0; j < uiBones; ++j)
                        kRec.m_pucBonePalette[l * uiBones + j] = static_cast<uint8_t>(j);
            }
        }
    }
    return true;
}

// ---- streaming ------------------------------------------------------------------------------

namespace
{
bool ReadHasArray(NifStream& kStream)
{
    bool bHas = true;
    if (kStream.GetFileVersion() >= NifStream::MakeVersion(10, 0, 1, 18))
        kStream.ReadBool(bHas);
    return bHas;
}

template <class T> bool ReadArray(NifStream& kStream, T*& rpArray, uint32_t uiCount)
{
    if (!uiCount)
        return true;
    // The count comes from the file, so it is checked against the remaining input before memory is
    // allocated for it. A count of 0 succeeds and leaves the pointer as it was.
    if (!kStream.GetInput() || !kStream.GetInput()->HasRemaining(uiCount, sizeof(T)))
    {
        kStream.ReportBadData("skin partition array beyond the block");
        return false;
    }
    rpArray = new T[uiCount];
    return kStream.ReadValues(rpArray, uiCount);
}

template <class T> bool SameArray(const T* pA, const T* pB, uint32_t uiCount)
{
    // Two null arrays are equal, a null and a real one are not. Contents are compared bytewise, so
    // weights of 0.0 and -0.0 count as different.
    if ((pA == nullptr) != (pB == nullptr))
        return false;
    return !pA || std::memcmp(pA, pB, uiCount * sizeof(T)) == 0;
}
} // namespace

void NiSkinPartition::LoadBinary(NifStream& kStream)
{
    NiObject::LoadBinary(kStream);
    FreePartitions();
    uint32_t uiCount = 0;
    // A refused count leaves the object empty, as FreePartitions has already run.
    if (!kStream.ReadCount(uiCount, 10))
        return;
    m_uiPartitions = uiCount;
    m_pkPartitions = uiCount ? new SkinPartitionRecord[uiCount] : nullptr;
    for (uint32_t p = 0; p < uiCount; ++p)
    {
        SkinPartitionRecord& kRec = m_pkPartitions[p];
        kStream.ReadValue(kRec.m_usVertices);
        kStream.ReadValue(kRec.m_usTriangles);
        kStream.ReadValue(kRec.m_usBones);
        kStream.ReadValue(kRec.m_usStrips);
        kStream.ReadValue(kRec.m_usBonesPerVertex);
        // Widened first, because two uint16_t would be multiplied as int, and 65535 * 65535 does
        // not fit there but does fit uint32_t.
        const uint32_t uiWeights = static_cast<uint32_t>(kRec.m_usVertices) * kRec.m_usBonesPerVertex;
        if (!ReadArray(kStream, kRec.m_pusBones, kRec.m_usBones))
            return;
        if (ReadHasArray(kStream) && !ReadArray(kStream, kRec.m_pusVertexMap, kRec.m_usVertices))
            return;
        if (ReadHasArray(kStream) && !ReadArray(kStream, kRec.m_pfWeights, uiWeights))
            return;
        if (kRec.m_usStrips && !ReadArray(kStream, kRec.m_pusStripLengths, kRec.m_usStrips))
            return;
        // Must follow the strip lengths, which GetIndexCount adds up when there are strips.
        const uint32_t uiIndices = kRec.GetIndexCount();
        if (ReadHasArray(kStream) && !ReadArray(kStream, kRec.m_pusTriList, uiIndices))
            return;
        for (uint32_t i = 0; kRec.m_pusTriList && i < uiIndices; ++i)
        {
            // Indices are local to the partition, so they have to stay below its own vertex count,
            // not that of the mesh.
            if (kRec.m_pusTriList[i] >= kRec.m_usVertices)
            {
                kStream.ReportBadData("skin partition index beyond its vertices");
                return;
            }
        }
        bool bPalette = false;
        kStream.ReadBool(bPalette);
        if (bPalette && !ReadArray(kStream, kRec.m_pucBonePalette, uiWeights))
            return;
    }
}

void NiSkinPartition::LinkObject(NifStream& kStream)
{
    NiObject::LinkObject(kStream);
}

bool NiSkinPartition::RegisterStreamables(NifStream& kStream)
{
    return NiObject::RegisterStreamables(kStream);
}

void NiSkinPartition::SaveBinary(NifStream& kStream)
{
    NiObject::SaveBinary(kStream);
    kStream.WriteValue(m_uiPartitions);
    for (uint32_t p = 0; p < m_uiPartitions; ++p)
    {
        const SkinPartitionRecord& kRec = m_pkPartitions[p];
        kStream.WriteValue(kRec.m_usVertices);
        kStream.WriteValue(kRec.m_usTriangles);
        kStream.WriteValue(kRec.m_usBones);
        kStream.WriteValue(kRec.m_usStrips);
        kStream.WriteValue(kRec.m_usBonesPerVertex);
        const uint32_t uiWeights = static_cast<uint32_t>(kRec.m_usVertices) * kRec.m_usBonesPerVertex;
        if (kRec.m_usBones)
            kStream.WriteValues(kRec.m_pusBones, kRec.m_usBones);
        kStream.WriteBool(kRec.m_pusVertexMap != nullptr);
        if (kRec.m_pusVertexMap)
            kStream.WriteValues(kRec.m_pusVertexMap, kRec.m_usVertices);
        kStream.WriteBool(kRec.m_pfWeights != nullptr);
        if (kRec.m_pfWeights)
            kStream.WriteValues(kRec.m_pfWeights, uiWeights);
        // Strip lengths have no flag of their own; the strip count already tells the reader
        // whether they follow.
        if (kRec.m_usStrips)
            kStream.WriteValues(kRec.m_pusStripLengths, kRec.m_usStrips);
        kStream.WriteBool(kRec.m_pusTriList != nullptr);
        if (kRec.m_pusTriList)
            kStream.WriteValues(kRec.m_pusTriList, kRec.GetIndexCount());
        kStream.WriteBool(kRec.m_pucBonePalette != nullptr);
        if (kRec.m_pucBonePalette)
            kStream.WriteValues(kRec.m_pucBonePalette, uiWeights);
    }
}

bool NiSkinPartition::IsEqual(NiObject* pkObject)
{
    if (!NiObject::IsEqual(pkObject))
        return false;
    NiSkinPartition* pkOther = static_cast<NiSkinPartition*>(pkObject);
    if (m_uiPartitions != pkOther->m_uiPartitions)
        return false;
    for (uint32_t p = 0; p < m_uiPartitions; ++p)
    {
        const SkinPartitionRecord& kA = m_pkPartitions[p];
        const SkinPartitionRecord& kB = pkOther->m_pkPartitions[p];
        // The counts are compared before the arrays because they set how many bytes SameArray
        // reads from both sides.
        if (kA.m_usVertices != kB.m_usVertices || kA.m_usTriangles != kB.m_usTriangles ||
            kA.m_usBones != kB.m_usBones || kA.m_usStrips != kB.m_usStrips ||
            kA.m_usBonesPerVertex != kB.m_usBonesPerVertex)
            return false;
        const uint32_t uiWeights = static_cast<uint32_t>(kA.m_usVertices) * kA.m_usBonesPerVertex;
        if (!SameArray(kA.m_pusBones, kB.m_pusBones, kA.m_usBones) ||
            !SameArray(kA.m_pusVertexMap, kB.m_pusVertexMap, kA.m_usVertices) ||
            !SameArray(kA.m_pfWeights, kB.m_pfWeights, uiWeights) ||
            !SameArray(kA.m_pusStripLengths, kB.m_pusStripLengths, kA.m_usStrips) ||
            !SameArray(kA.m_pusTriList, kB.m_pusTriList, kA.GetIndexCount()) ||
            !SameArray(kA.m_pucBonePalette, kB.m_pucBonePalette, uiWeights))
            return false;
    }
    return true;
}

void NiSkinPartition::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiObject::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiSkinPartition::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerUnsigned("m_uiPartitions", m_uiPartitions));
}
