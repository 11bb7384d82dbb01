/*
 * Builds and runs level-of-detail switching for skinned characters, where higher levels animate
 * fewer bones. CreateBoneLODControllers reads text tags in a scene, finds bone roots and skins,
 * and lets a Builder fill one controller per root with bone lists and a reduced skin instance per
 * geometry and level. At run time SetBoneLOD chooses which bones update and which skins are shown,
 * while Update applies a global forced level. Cloning and loading restore the lists in two steps,
 * numbers first and pointers once the other objects exist.
 */
#include "engine/animation/NiBoneLODController.h"

#include "engine/main/CloningProcess.h"
#include "engine/main/NiGeometry.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiProperty.h"
#include "engine/main/NiSkinData.h"
#include "engine/main/NiSkinInstance.h"
#include "engine/main/NiStringExtraData.h"
#include "engine/main/NiTArray.h"
#include "engine/main/NiText.h"
#include "engine/main/NiTriBasedGeom.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"
#include "engine/system/EngineMessageBox.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>

NiImplementRTTI(NiBoneLODController, NiTimeController);
NiImplementCreateObject(NiBoneLODController)

int32_t NiBoneLODController::ms_iGlobalLOD = -1;

namespace
{
// Matched anywhere in a text, unlike the two tags below, which must start it.
constexpr const char* kBoneRootTag = "NiBoneLOD#BoneRoot#";
// Followed by one level, as in "NiBoneLOD#Bone#2". It cannot match a bone root tag, which has
// "Root" where this one has its second '#'.
constexpr const char* kBoneTag = "NiBoneLOD#Bone#";
// Followed by the first and last level, as in "NiBoneLOD#Skin#0#2#".
constexpr const char* kSkinTag = "NiBoneLOD#Skin#";

constexpr const char* kNoSkinText =
    "No skin geometry has been defined for use with Bone LOD.\n\nFix this problem in the art "
    "package and export again. No Bone\nLODs will be created at this time.";
// Takes the bone name and then the same level three times, so the argument list in
// MakeSkinInstance has to follow this order.
constexpr const char* kInactiveBoneFormat =
    "\"%s\" is not active at Bone LOD %d. It must have a bone above it that\nis active at Bone "
    "LOD %d and that controls at least one vertex in a skin that is\nactive at Bone LOD "
    "%d.\n\nFix this problem in the art package and export again. No Bone LODs will be\ncreated "
    "at this time.";

void Report(const char* pcText)
{
    // The message box is optional; without one the problem shows up only in the caller's return
    // value.
    if (EngineMessageBox)
        EngineMessageBox(pcText, NiBoneLODController::kErrorTitle, 0);
}

// A non-negative decimal number that takes the whole text; false otherwise.
bool ParseLevel(const char* pcText, size_t uiLength, int32_t& riLevel)
{
    // Nine digits reach at most 999999999, which fits in int32_t, so the sum below cannot
    // overflow.
    if (uiLength == 0 || uiLength > 9)
        return false;
    int32_t iValue = 0;
    for (size_t i = 0; i < uiLength; ++i)
    {
        if (pcText[i] < '0' || pcText[i] > '9')
            return false;
        // Shifts the digits read so far one place to the left: "12" gives 1, then 1 * 10 + 2 = 12.
        iValue = iValue * 10 + (pcText[i] - '0');
    }
    // Levels end up as array sizes in Build, so the cap also limits how much one tag can make it
    // allocate.
    if (iValue > NiBoneLODController::kMaxTagLevel)
        return false;
    riLevel = iValue;
    return true;
}

// The i-th string extra data of the object whose text starts with (or, for bone roots,
// contains) the tag; -1 when none does.
int32_t FindTag(NiObjectNET* pkObject, const char* pcTag, bool bContains, const char** ppcText)
{
    for (uint32_t i = 0; i < pkObject->GetExtraDataCount(); ++i)
    {
        // Extra data of other kinds is passed over but still counted, so the returned index is
        // valid for GetExtraDataAt and not a position among the strings.
        NiStringExtraData* pkString = NiDynamicCast(NiStringExtraData, pkObject->GetExtraDataAt(i));
        const char* pcText = pkString ? pkString->GetValue() : nullptr;
        if (!pcText)
            continue;
        const bool bMatch = bContains ? std::strstr(pcText, pcTag) != nullptr
                                      : std::strncmp(pcText, pcTag, std::strlen(pcTag)) == 0;
        if (bMatch)
        {
            *ppcText = pcText;
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// The level of a bone tag, -1 when the object has none.
int32_t BoneTagLevel(NiObjectNET* pkObject)
{
    const char* pcText = nullptr;
    if (FindTag(pkObject, kBoneTag, false, &pcText) < 0)
        return -1;
    const char* pcNumber = pcText + std::strlen(kBoneTag);
    int32_t iLevel = -1;
    // The number must reach the end of the text: "NiBoneLOD#Bone#3" gives 3, while
    // "NiBoneLOD#Bone#3#" gives -1 because '#' is not a digit.
    return ParseLevel(pcNumber, std::strlen(pcNumber), iLevel) ? iLevel : -1;
}

// One parsed skin tag: the inclusive range of levels at which the skin is shown, and the tag's
// place in the extra data list.
struct SkinTag
{
    int32_t iFirst = 0;
    int32_t iLast = 0;
    bool bExact = false; // every field ends with '#': the tag is removed once read
    uint32_t uiIndex = 0;
};

bool ReadSkinTag(NiObjectNET* pkObject, SkinTag& rkTag)
{
    const char* pcText = nullptr;
    const int32_t iIndex = FindTag(pkObject, kSkinTag, false, &pcText);
    if (iIndex < 0)
        return false;
    const char* pcFirst = pcText + std::strlen(kSkinTag);
    const char* pcHash = std::strchr(pcFirst, '#');
    // The first level must be closed by '#', as that is what separates it from the last one.
    if (!pcHash || !ParseLevel(pcFirst, static_cast<size_t>(pcHash - pcFirst), rkTag.iFirst))
        return false;
    const char* pcLast = pcHash + 1;
    const char* pcEnd = std::strchr(pcLast, '#');
    // The closing '#' is optional here: "0#2#" and "0#2" both give the range 0 to 2. A reversed
    // range such as 3 to 1 is accepted too and simply yields no levels in Build.
    const size_t uiLastLength = pcEnd ? static_cast<size_t>(pcEnd - pcLast) : std::strlen(pcLast);
    if (!ParseLevel(pcLast, uiLastLength, rkTag.iLast))
        return false;
    // Text after the closing '#' leaves the range valid but keeps the tag from being removed.
    rkTag.bExact = pcEnd && pcEnd[1] == '\0';
    rkTag.uiIndex = static_cast<uint32_t>(iIndex);
    return true;
}

void CollectTriGeometry(NiAVObject* pkObject, std::vector<NiGeometry*>& kOut)
{
    // The object itself counts, so the function works on a single geometry as well as on a
    // subtree.
    if (NiIsKindOf(NiTriBasedGeom, pkObject))
        kOut.push_back(static_cast<NiGeometry*>(pkObject));
    if (NiNode* pkNode = NiDynamicCast(NiNode, pkObject))
        for (uint32_t i = 0; i < pkNode->GetChildCount(); ++i)
            if (NiAVObject* pkChild = pkNode->GetChildAt(i))
                CollectTriGeometry(pkChild, kOut);
}

bool HasAncestor(const NiAVObject* pkObject, const NiAVObject* pkAncestor)
{
    // The walk begins at the object itself, so a bone root counts as its own ancestor and a skin
    // whose first bone is the root still matches. A null object gives false.
    for (; pkObject; pkObject = pkObject->GetParent())
        if (pkObject == pkAncestor)
            return true;
    return false;
}

void FindBoneRoots(NiAVObject* pkObject, std::vector<NiNode*>& kRoots,
                   std::vector<std::pair<NiAVObject*, NiExtraData*>>& kSpentTags)
{
    const char* pcText = nullptr;
    const int32_t iIndex = FindTag(pkObject, kBoneRootTag, true, &pcText);
    if (iIndex >= 0)
    {
        if (NiNode* pkNode = NiDynamicCast(NiNode, pkObject))
            kRoots.push_back(pkNode);
        // A text that merely contains the tag may carry other information, so only an exact match
        // is marked for removal.
        if (std::strcmp(pcText, kBoneRootTag) == 0)
            kSpentTags.emplace_back(pkObject, pkObject->GetExtraDataAt(static_cast<uint32_t>(iIndex)));
        // The search stops at a tagged object, so bone roots are never nested and no bone belongs
        // to two of them.
        return;
    }
    if (NiNode* pkNode = NiDynamicCast(NiNode, pkObject))
        for (uint32_t i = 0; i < pkNode->GetChildCount(); ++i)
            if (NiAVObject* pkChild = pkNode->GetChildAt(i))
                FindBoneRoots(pkChild, kRoots, kSpentTags);
}

// A geometry chosen for one bone root, with its inclusive level range.
struct CollectedSkin
{
    NiGeometry* pkGeometry;
    int32_t iFirst;
    int32_t iLast;
};

void CollectSkins(NiAVObject* pkObject, NiNode* pkBoneRoot, std::vector<CollectedSkin>& kSkins,
                  std::vector<std::pair<NiAVObject*, NiExtraData*>>& kSpentTags)
{
    SkinTag kTag;
    if (ReadSkinTag(pkObject, kTag))
    {
        // Noted even if none of the geometries below qualifies, and again for each further bone
        // root, so the list may hold duplicates.
        if (kTag.bExact)
            kSpentTags.emplace_back(pkObject, pkObject->GetExtraDataAt(kTag.uiIndex));
        std::vector<NiGeometry*> kGeometries;
        // A tag on a geometry applies to that geometry alone; a tag on another object applies to
        // the triangle geometry at or below it.
        if (NiGeometry* pkGeometry = NiDynamicCast(NiGeometry, pkObject))
            kGeometries.push_back(pkGeometry);
        else
            CollectTriGeometry(pkObject, kGeometries);
        for (NiGeometry* pkGeometry : kGeometries)
        {
            NiSkinInstance* pkSkin = pkGeometry->GetSkinInstance();
            // A skin belongs to the bone root that lies above its first bone. Skins without data
            // or bones cannot be reduced and are left out.
            if (!pkSkin || !pkSkin->GetSkinData() || pkSkin->GetBoneCount() == 0 ||
                !HasAncestor(pkSkin->GetBone(0), pkBoneRoot))
                continue;
            bool bKnown = false;
            for (CollectedSkin& kKnown : kSkins)
            {
                // Parents are visited before children, so a tag further down overrides the range
                // from above: under a node tagged 0 to 3, a geometry tagged 1 to 1 ends up with 1
                // to 1. Updating the entry also keeps each geometry listed once.
                if (kKnown.pkGeometry == pkGeometry)
                {
                    kKnown.iFirst = kTag.iFirst;
                    kKnown.iLast = kTag.iLast;
                    bKnown = true;
                }
            }
            if (!bKnown)
                kSkins.push_back(CollectedSkin{pkGeometry, kTag.iFirst, kTag.iLast});
        }
    }
    if (NiNode* pkNode = NiDynamicCast(NiNode, pkObject))
        for (uint32_t i = 0; i < pkNode->GetChildCount(); ++i)
            if (NiAVObject* pkChild = pkNode->GetChildAt(i))
                CollectSkins(pkChild, pkBoneRoot, kSkins, kSpentTags);
}

void RemoveSpentTags(std::vector<std::pair<NiAVObject*, NiExtraData*>>& kSpentTags)
{
    // std::unique drops equal neighbours only, so the pairs are sorted first.
    std::sort(kSpentTags.begin(), kSpentTags.end());
    kSpentTags.erase(std::unique(kSpentTags.begin(), kSpentTags.end()), kSpentTags.end());
    for (const auto& [pkObject, pkTag] : kSpentTags)
    {
        // The tag is looked up by pointer because removing an earlier one shifts the indices that
        // were valid during collection.
        for (uint32_t i = 0; i < pkObject->GetExtraDataCount(); ++i)
        {
            if (pkObject->GetExtraDataAt(i) == pkTag)
            {
                pkObject->RemoveExtraDataAt(i);
                break;
            }
        }
    }
}
} // namespace

// ---- building from tags --------------------------------------------------------------------

class NiBoneLODController::Builder
{
public:
    // The controller and the skin list are kept by reference and must outlive the builder.
    Builder(NiBoneLODController& kController, NiNode* pkBoneRoot,
            const std::vector<CollectedSkin>& kSkins)
        : m_kController(kController), m_pkBoneRoot(pkBoneRoot), m_kSkins(kSkins)
    {
    }

    // Fills the controller in dependent steps: tagged bones fix the number of levels, derived
    // levels then cover the untagged nodes, and the skin instances need both. On false the
    // controller is only partly filled and has to be discarded.
    bool Build()
    {
        m_kController.ClearLists();
        int32_t iHighest = -1;
        CollectBones(m_pkBoneRoot, iHighest);
        // Levels count from 0, so a highest tag of 2 gives three levels. Without tagged bones the
        // count is 0 and no skin instances are made.
        m_kController.m_uiNumLODs = static_cast<uint32_t>(iHighest + 1);
        m_kController.m_kBoneArray.resize(m_kController.m_uiNumLODs);
        // Each tagged bone goes into the list of its own level alone; SetBoneLOD treats it as
        // active at that level and all lower ones.
        for (const auto& [pkBone, iLevel] : m_kTagged)
            m_kController.m_kBoneArray[static_cast<size_t>(iLevel)].push_back(pkBone);
        // Runs after the lists are filled, so derived levels steer the skin weights but never put
        // an untagged node into m_kBoneArray.
        DeriveLevels(m_pkBoneRoot);

        m_kController.m_kSkinArray.resize(m_kController.m_uiNumLODs);
        const int32_t iLevels = static_cast<int32_t>(m_kController.m_uiNumLODs);
        for (const CollectedSkin& kSkin : m_kSkins)
        {
            // The range is cut to the levels that exist: 0 to 5 with three levels gives 0, 1 and
            // 2.
            for (int32_t iLevel = kSkin.iFirst; iLevel <= kSkin.iLast && iLevel < iLevels; ++iLevel)
            {
                // Nothing is attached to the geometry yet, so each level is reduced from the
                // original skin instance and not from the previous level's result.
                NiPointer<NiSkinInstance> spSkin = MakeSkinInstance(kSkin.pkGeometry, iLevel);
                if (!spSkin)
                    return false;
                m_kController.m_kSkinArray[static_cast<size_t>(iLevel)].push_back(
                    SkinLODEntry{kSkin.pkGeometry, spSkin});
            }
        }
        // Skins whose range lies beyond the last level are listed as well, so SetBoneLOD can hide
        // them.
        for (const CollectedSkin& kSkin : m_kSkins)
            m_kController.m_kSkinSet.push_back(kSkin.pkGeometry);
        m_kController.SetBoneLOD(-1);
        return true;
    }

private:
    // A bone of the reduced skin while it is being put together, with its own weights plus those
    // taken over from inactive bones.
    struct KeptBone
    {
        NiAVObject* pkBone;
        SpatialTransform kSkinToBone;
        BoundingSphere kBound;
        std::map<uint16_t, float> kWeights; // sorted by vertex, duplicates merged
    };

    // Tagged bones in depth-first order (the bone root included).
    void CollectBones(NiNode* pkNode, int32_t& riHighest)
    {
        const int32_t iLevel = BoneTagLevel(pkNode);
        if (iLevel >= 0)
        {
            m_kTagged.emplace_back(pkNode, iLevel);
            m_kLevels[pkNode] = iLevel;
            if (iLevel > riHighest)
                riHighest = iLevel;
        }
        for (uint32_t i = 0; i < pkNode->GetChildCount(); ++i)
            if (NiNode* pkChild = NiDynamicCast(NiNode, pkNode->GetChildAt(i)))
                CollectBones(pkChild, riHighest);
    }

    // Untagged nodes take the highest tagged level below them (0 when none); answers the
    // highest tagged level at or below the node, -1 when none.
    int32_t DeriveLevels(NiNode* pkNode)
    {
        int32_t iBelow = -1;
        for (uint32_t i = 0; i < pkNode->GetChildCount(); ++i)
            if (NiNode* pkChild = NiDynamicCast(NiNode, pkNode->GetChildAt(i)))
            {
                // Children come first because an untagged node depends on its whole subtree. With
                // children tagged 1 and 3 it gets level 3, so it stays active as long as the
                // deepest-lasting bone below it.
                const int32_t iChild = DeriveLevels(pkChild);
                if (iChild > iBelow)
                    iBelow = iChild;
            }
        // Only tagged nodes have a level before their subtree is done.
        auto it = m_kLevels.find(pkNode);
        // A tagged node keeps its own level but still reports a higher one from below to its
        // parent.
        if (it != m_kLevels.end())
            return it->second > iBelow ? it->second : iBelow;
        // A node with no tags at or below it is stored as 0 yet reports -1, so it does not count
        // as a tagged level further up.
        m_kLevels[pkNode] = iBelow < 0 ? 0 : iBelow;
        return iBelow;
    }

    // -1 for an object without a level.
    int32_t LevelOf(const NiAVObject* pkObject) const
    {
        // The map covers the nodes from the bone root down, so anything outside that tree gives
        // -1.
        auto it = m_kLevels.find(pkObject);
        return it == m_kLevels.end() ? -1 : it->second;
    }

    // The skin-to-bone transform and bound that some collected skin holds for the bone.
    bool FindBoneData(const NiAVObject* pkBone, KeptBone& rkKept) const
    {
        for (const CollectedSkin& kSkin : m_kSkins)
        {
            const NiSkinInstance* pkSkin = kSkin.pkGeometry->GetSkinInstance();
            const NiSkinData* pkData = pkSkin->GetSkinData();
            // Both counts are checked because the instance and its data keep them separately.
            for (uint32_t b = 0; b < pkSkin->GetBoneCount() && b < pkData->GetBoneCount(); ++b)
            {
                if (pkSkin->GetBone(b) == pkBone)
                {
                    // The first skin that uses the bone wins.
                    rkKept.kSkinToBone = pkData->GetBoneData()[b].m_kSkinToBone;
                    rkKept.kBound = pkData->GetBoneData()[b].m_kBound;
                    return true;
                }
            }
        }
        return false;
    }

    // Makes a copy of the geometry's skin that uses only bones active at iLevel. The first pass
    // keeps the active bones, and the second moves each inactive bone's weights to its nearest
    // usable ancestor. Returns null after a message if such a weight has nowhere to go.
    NiPointer<NiSkinInstance> MakeSkinInstance(NiGeometry* pkGeometry, int32_t iLevel)
    {
        const NiSkinInstance* pkOld = pkGeometry->GetSkinInstance();
        const NiSkinData* pkOldData = pkOld->GetSkinData();
        const uint32_t uiBones = pkOld->GetBoneCount() < pkOldData->GetBoneCount()
                                     ? pkOld->GetBoneCount()
                                     : pkOldData->GetBoneCount();
        std::vector<KeptBone> kKept;
        // Gives an index and not a pointer, since kKept may reallocate as it grows. -1 means the
        // bone is not kept yet.
        auto kKeptIndex = [&kKept](const NiAVObject* pkBone) -> int32_t
        {
            for (size_t i = 0; i < kKept.size(); ++i)
                if (kKept[i].pkBone == pkBone)
                    return static_cast<int32_t>(i);
            return -1;
        };
        auto kAddWeights = [](KeptBone& kTo, const NiSkinData::SkinBoneData& kFrom)
        {
            // Skin data without weights (stored so, or released after precaching) adds none.
            for (uint16_t w = 0; kFrom.m_pkWeights && w < kFrom.m_usVerts; ++w)
                kTo.kWeights[kFrom.m_pkWeights[w].m_usVertex] += kFrom.m_pkWeights[w].m_fWeight;
        };

        // Inactive bones wait until all active ones are in. An ancestor listed later in the same
        // skin is then already there with this skin's own transform, not one borrowed from another
        // skin.
        std::vector<uint32_t> kInactive;
        for (uint32_t b = 0; b < uiBones; ++b)
        {
            NiAVObject* pkBone = pkOld->GetBone(b);
            const int32_t iBoneLevel = pkBone ? LevelOf(pkBone) : -1;
            // A null bone or one outside the bone root's tree loses its weights here; they are not
            // moved elsewhere.
            if (iBoneLevel < 0)
                continue; // no level: dropped
            // A bone of level 1 is kept at levels 0 and 1 and becomes inactive from level 2 on.
            if (iBoneLevel < iLevel)
            {
                kInactive.push_back(b);
                continue;
            }
            const NiSkinData::SkinBoneData& kData = pkOldData->GetBoneData()[b];
            int32_t iKept = kKeptIndex(pkBone);
            // A bone listed twice is kept once, with the transform and bound of its first entry
            // and the weights of both.
            if (iKept < 0)
            {
                kKept.push_back(KeptBone{pkBone, kData.m_kSkinToBone, kData.m_kBound, {}});
                iKept = static_cast<int32_t>(kKept.size() - 1);
            }
            kAddWeights(kKept[static_cast<size_t>(iKept)], kData);
        }

        for (uint32_t b : kInactive)
        {
            NiAVObject* pkBone = pkOld->GetBone(b);
            bool bPlaced = false;
            // Climbs to the nearest ancestor that is active here. At level 2, a finger of level 0
            // under a hand of level 1 passes its weights to an arm of level 2.
            for (NiAVObject* pkAncestor = pkBone->GetParent(); pkAncestor && !bPlaced;
                 pkAncestor = pkAncestor->GetParent())
            {
                const int32_t iAncestorLevel = LevelOf(pkAncestor);
                // Having no level means the climb has left the bone root's tree, so nothing
                // further up can qualify.
                if (iAncestorLevel < 0)
                    break; // an ancestor without a level
                if (iAncestorLevel < iLevel)
                    continue;
                int32_t iKept = kKeptIndex(pkAncestor);
                if (iKept < 0)
                {
                    KeptBone kNew{pkAncestor, SpatialTransform(), BoundingSphere(), {}};
                    // An active ancestor this skin does not use can still take the weights,
                    // provided another collected skin supplies its transform and bound.
                    if (!FindBoneData(pkAncestor, kNew))
                        continue; // no skin uses it as a bone: further up
                    kKept.push_back(kNew);
                    iKept = static_cast<int32_t>(kKept.size() - 1);
                }
                // Weights for a shared vertex add up: 0.25 from the finger and 0.5 already on the
                // arm make 0.75, so the vertex keeps its total.
                kAddWeights(kKept[static_cast<size_t>(iKept)], pkOldData->GetBoneData()[b]);
                bPlaced = true;
            }
            if (!bPlaced)
            {
                const char* pcName = pkBone->GetName() ? pkBone->GetName() : "";
                // The 64 extra characters hold the three level numbers and the terminator.
                std::string kText(std::strlen(kInactiveBoneFormat) + std::strlen(pcName) + 64, '\0');
                std::snprintf(kText.data(), kText.size(), kInactiveBoneFormat, pcName, iLevel,
                              iLevel, iLevel);
                Report(kText.c_str());
                // One bone that cannot be placed makes Build fail for the whole bone root.
                return nullptr;
            }
        }

        NiSkinData::SkinBoneData* pkBoneData = new NiSkinData::SkinBoneData[kKept.size()];
        for (size_t i = 0; i < kKept.size(); ++i)
        {
            pkBoneData[i].m_kSkinToBone = kKept[i].kSkinToBone;
            const size_t uiWeights = kKept[i].kWeights.size();
            // The count has 16 bits, while vertex numbers 0 to 65535 allow 65536 entries. In that
            // one case the cap leaves out the highest vertex.
            pkBoneData[i].m_usVerts = static_cast<uint16_t>(uiWeights < 0xFFFF ? uiWeights : 0xFFFF);
            pkBoneData[i].m_pkWeights =
                pkBoneData[i].m_usVerts ? new NiSkinData::SkinWeight[pkBoneData[i].m_usVerts] : nullptr;
            uint16_t w = 0;
            for (const auto& [usVertex, fWeight] : kKept[i].kWeights)
            {
                // Stops at the capped count, which also keeps w from wrapping round.
                if (w == pkBoneData[i].m_usVerts)
                    break;
                pkBoneData[i].m_pkWeights[w++] = NiSkinData::SkinWeight{usVertex, fWeight};
            }
        }
        // The bones keep the bounds they had, so none is computed from the vertices.
        NiSkinDataPtr spData = new NiSkinData(static_cast<uint32_t>(kKept.size()), pkBoneData,
                                              pkOldData->GetRootParentToSkin(), nullptr);
        for (size_t i = 0; i < kKept.size(); ++i)
            spData->GetBoneData()[i].m_kBound = kKept[i].kBound;
        spData->SortAndMergeWeights();

        NiPointer<NiSkinInstance> spSkin = new NiSkinInstance;
        spSkin->SetSkinData(spData);
        spSkin->SetRootParent(pkOld->GetRootParent());
        // Bone i must be the one described by pkBoneData[i], so both loops follow the order of
        // kKept.
        for (size_t i = 0; i < kKept.size(); ++i)
            spSkin->SetBone(static_cast<uint32_t>(i), kKept[i].pkBone);
        return spSkin;
    }

    NiBoneLODController& m_kController;
    NiNode* m_pkBoneRoot;
    const std::vector<CollectedSkin>& m_kSkins;
    // Tagged nodes in depth-first order, which is also their order within each level list of the
    // controller.
    std::vector<std::pair<NiNode*, int32_t>> m_kTagged;
    // Levels read from tags at first; after DeriveLevels, an entry for each node at or below the
    // bone root.
    std::unordered_map<const NiAVObject*, int32_t> m_kLevels;
};

// Returns true only if the scene has at least one bone root and each of them got its controller.
// After a failure the remaining roots are skipped, but controllers already built stay in place.
bool NiBoneLODController::CreateBoneLODControllers(NiAVObject* pkSceneRoot)
{
    if (!pkSceneRoot)
        return false;
    std::vector<NiNode*> kRoots;
    std::vector<std::pair<NiAVObject*, NiExtraData*>> kSpentTags;
    FindBoneRoots(pkSceneRoot, kRoots, kSpentTags);
    bool bAll = !kRoots.empty();
    for (NiNode* pkRoot : kRoots)
    {
        std::vector<CollectedSkin> kSkins;
        // The search covers the whole scene because a skin need not hang below the bones that move
        // it.
        CollectSkins(pkSceneRoot, pkRoot, kSkins, kSpentTags);
        if (kSkins.empty())
        {
            Report(kNoSkinText);
            bAll = false;
            break;
        }
        NiBoneLODControllerPtr spController = new NiBoneLODController;
        spController->SetTarget(pkRoot);
        Builder kBuilder(*spController, pkRoot, kSkins);
        if (!kBuilder.Build())
        {
            // Takes the half-filled controller off the root again.
            pkRoot->RemoveController(spController);
            bAll = false;
            break;
        }
        // A new controller starts at level 0, the one with the most bones.
        spController->SetBoneLOD(0);
    }
    // Tags are read for every root first: a tag may be seen from more than one root.
    RemoveSpentTags(kSpentTags);
    return bAll;
}

// ---- life and levels -----------------------------------------------------------------------

NiBoneLODController::NiBoneLODController() = default;

NiBoneLODController::~NiBoneLODController() = default;

// Leaves m_iLOD and m_uiNumLODs alone; Build sets the level count again right afterwards.
void NiBoneLODController::ClearLists()
{
    m_kBoneArray.clear();
    m_kSkinArray.clear();
    m_kSkinSet.clear();
}

// Switches to a level, where -1 stands for none: all listed skins hidden and all listed bones
// without selective updates. Returns false and changes nothing if there are no levels, the level
// is already set or it is out of range. With three levels, -1 to 2 are valid.
bool NiBoneLODController::SetBoneLOD(int32_t iLOD)
{
    if (m_uiNumLODs == 0 || iLOD == m_iLOD ||
        (iLOD != -1 && (iLOD < 0 || static_cast<uint32_t>(iLOD) >= m_uiNumLODs)))
        return false;
    // List i holds the bones active up to level i. At level 1 of three, list 0 is switched off
    // while lists 1 and 2 stay on.
    for (size_t i = 0; i < m_kBoneArray.size(); ++i)
        for (NiNode* pkBone : m_kBoneArray[i])
            if (pkBone)
                pkBone->SetSelectiveUpdate(iLOD != -1 && static_cast<int32_t>(i) >= iLOD);
    // All skins are hidden first, so the loop below only has to bring back those of the new level.
    for (NiGeometry* pkGeometry : m_kSkinSet)
    {
        if (!pkGeometry)
            continue;
        pkGeometry->SetAppCulled(true);
        pkGeometry->SetSelectiveUpdate(false);
    }
    // m_uiNumLODs and the list sizes are separate values in a stream, so passing the range test
    // above does not prove that this slot exists.
    if (iLOD != -1 && static_cast<size_t>(iLOD) < m_kSkinArray.size())
    {
        for (const SkinLODEntry& kEntry : m_kSkinArray[static_cast<size_t>(iLOD)])
        {
            if (!kEntry.m_pkGeometry)
                continue;
            kEntry.m_pkGeometry->SetAppCulled(false);
            kEntry.m_pkGeometry->SetSelectiveUpdate(true);
            // Puts in the instance reduced for this level; those of the other levels stay in
            // m_kSkinArray for a later switch.
            kEntry.m_pkGeometry->SetSkinInstance(kEntry.m_spSkinInstance);
        }
    }
    m_iLOD = iLOD;
    return true;
}

void NiBoneLODController::SetGlobalLOD(int32_t iLOD)
{
    // Only stores the number. Each controller picks it up at its next Update.
    ms_iGlobalLOD = iLOD;
}

int32_t NiBoneLODController::GetGlobalLOD()
{
    return ms_iGlobalLOD;
}

void NiBoneLODController::Update(float)
{
    int32_t iForced = ms_iGlobalLOD;
    // -1 means that no level is forced, so the controller keeps the one it has.
    if (iForced == -1 || iForced == m_iLOD)
        return;
    // Controllers may have fewer levels than the forced one: 5 becomes 2 for a controller with
    // three levels.
    if (iForced >= 0 && static_cast<uint32_t>(iForced) >= m_uiNumLODs)
        iForced = static_cast<int32_t>(m_uiNumLODs) - 1;
    // Checked again because the clamped number may be the level already in use.
    if (iForced != m_iLOD)
        SetBoneLOD(iForced);
}

bool NiBoneLODController::TargetIsRequiredType() const
{
    return NiIsKindOf(NiNode, GetTarget());
}

// Makes the controller forget a geometry at all levels. Its hidden state and current skin instance
// are left as they are.
void NiBoneLODController::RemoveSkin(NiGeometry* pkGeometry)
{
    for (std::vector<SkinLODEntry>& kLevel : m_kSkinArray)
    {
        // Runs backwards so that erasing an entry does not shift those still to be looked at.
        for (size_t i = kLevel.size(); i-- > 0;)
            if (kLevel[i].m_pkGeometry == pkGeometry)
                kLevel.erase(kLevel.begin() + static_cast<ptrdiff_t>(i));
    }
    for (size_t i = 0; i < m_kSkinSet.size();)
    {
        if (m_kSkinSet[i] == pkGeometry)
        {
            // The last entry fills the gap, so the order of the set is not kept. The index stays
            // put because the moved entry has not been checked yet.
            m_kSkinSet[i] = m_kSkinSet.back();
            m_kSkinSet.pop_back();
        }
        else
        {
            ++i;
        }
    }
}

// Fills two parallel lists, replacing their contents. A geometry appears once for each level that
// has an instance for it.
void NiBoneLODController::GetSkinData(std::vector<NiGeometry*>& kGeometries,
                                      std::vector<NiSkinInstance*>& kSkinInstances) const
{
    kGeometries.clear();
    kSkinInstances.clear();
    for (const std::vector<SkinLODEntry>& kLevel : m_kSkinArray)
        for (const SkinLODEntry& kEntry : kLevel)
        {
            kGeometries.push_back(kEntry.m_pkGeometry);
            kSkinInstances.push_back(kEntry.m_spSkinInstance);
        }
}

// ---- cloning -------------------------------------------------------------------------------

NiObject* NiBoneLODController::CreateClone(CloningProcess& kCloning)
{
    NiBoneLODController* pkClone = new NiBoneLODController;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiBoneLODController::CopyMembers(NiBoneLODController* pkDest, CloningProcess& kCloning)
{
    NiTimeController::CopyMembers(pkDest, kCloning);
    // Just the numbers are copied here; the lists need the clones of other objects and are filled
    // by ProcessClone.
    pkDest->m_iLOD = m_iLOD;
    pkDest->m_uiNumLODs = m_uiNumLODs;
}

void NiBoneLODController::ProcessClone(CloningProcess& kCloning)
{
    // The scene's pass and a caller's may both reach this controller.
    bool bProcessed = false;
    // A second run would push the bones and skins again and double the clone's lists.
    if (kCloning.GetProcessMap().GetAt(this, bProcessed))
        return;
    NiTimeController::ProcessClone(kCloning);
    NiObject* pkCloneObject = nullptr;
    if (!kCloning.GetCloneMap().GetAt(this, pkCloneObject) || !pkCloneObject || pkCloneObject == this)
        return;
    NiBoneLODController* pkClone = static_cast<NiBoneLODController*>(pkCloneObject);
    auto kMap = [&kCloning](auto* pkObject)
    {
        NiObject* pkMapped = nullptr;
        // An object that was not cloned maps to itself, so a controller copied without its scene
        // still points to the original bones and skins.
        if (pkObject && kCloning.GetCloneMap().GetAt(pkObject, pkMapped) && pkMapped)
            return static_cast<decltype(pkObject)>(pkMapped);
        return pkObject;
    };
    pkClone->m_kBoneArray.resize(m_kBoneArray.size());
    for (size_t i = 0; i < m_kBoneArray.size(); ++i)
        for (NiNode* pkBone : m_kBoneArray[i])
            pkClone->m_kBoneArray[i].push_back(kMap(pkBone));
    pkClone->m_kSkinArray.resize(m_kSkinArray.size());
    for (size_t i = 0; i < m_kSkinArray.size(); ++i)
        for (const SkinLODEntry& kEntry : m_kSkinArray[i])
        {
            // The instances of inactive levels are not attached to a geometry, so cloning the
            // scene objects alone would miss them. They are cloned and processed from here.
            NiSkinInstance* pkSkin = kEntry.m_spSkinInstance;
            NiSkinInstance* pkSkinClone =
                pkSkin ? static_cast<NiSkinInstance*>(pkSkin->GetOrCreateClone(kCloning)) : nullptr;
            if (pkSkin)
                pkSkin->ProcessClone(kCloning);
            pkClone->m_kSkinArray[i].push_back(SkinLODEntry{kMap(kEntry.m_pkGeometry), pkSkinClone});
        }
    for (NiGeometry* pkGeometry : m_kSkinSet)
        pkClone->m_kSkinSet.push_back(kMap(pkGeometry));
}

// ---- streaming -----------------------------------------------------------------------------

void NiBoneLODController::LoadBinary(NifStream& kStream)
{
    NiTimeController::LoadBinary(kStream);
    kStream.ReadValue(m_iLOD);
    kStream.ReadValue(m_uiNumLODs);
    uint32_t uiSlots = 0;
    if (!kStream.ReadCount(uiSlots, 4))
        return;
    m_kBoneArray.assign(uiSlots, {});
    for (uint32_t i = 0; i < uiSlots; ++i)
    {
        uint32_t uiBones = 0;
        if (!kStream.ReadCount(uiBones, 4))
            return;
        // Null placeholders record how many links LinkObject has to resolve. SetBoneLOD skips null
        // bones and geometries, so an early return leaves nothing it would trip over.
        m_kBoneArray[i].assign(uiBones, nullptr);
        for (uint32_t b = 0; b < uiBones; ++b)
            kStream.ReadLinkID();
    }
    if (!kStream.ReadCount(uiSlots, 4))
        return;
    m_kSkinArray.assign(uiSlots, {});
    for (uint32_t i = 0; i < uiSlots; ++i)
    {
        uint32_t uiEntries = 0;
        if (!kStream.ReadCount(uiEntries, 8))
            return;
        m_kSkinArray[i].resize(uiEntries);
        for (uint32_t e = 0; e < uiEntries; ++e)
        {
            // The geometry's link comes first, then the skin instance's, as SaveBinary writes
            // them.
            kStream.ReadLinkID();
            kStream.ReadLinkID();
        }
    }
    uint32_t uiSkins = 0;
    if (!kStream.ReadCount(uiSkins, 4))
        return;
    m_kSkinSet.assign(uiSkins, nullptr);
    for (uint32_t s = 0; s < uiSkins; ++s)
        kStream.ReadLinkID();
}

void NiBoneLODController::LinkObject(NifStream& kStream)
{
    NiTimeController::LinkObject(kStream);
    // Links come back in the order their IDs were read, so these loops must run through bones,
    // skin entries and skin set exactly as LoadBinary does.
    for (std::vector<NiNode*>& kLevel : m_kBoneArray)
        for (NiNode*& rpkBone : kLevel)
            rpkBone = static_cast<NiNode*>(kStream.ResolveNextLink(&NiNode::ms_RTTI));
    for (std::vector<SkinLODEntry>& kLevel : m_kSkinArray)
        for (SkinLODEntry& kEntry : kLevel)
        {
            kEntry.m_pkGeometry = static_cast<NiGeometry*>(kStream.ResolveNextLink(&NiGeometry::ms_RTTI));
            kEntry.m_spSkinInstance =
                static_cast<NiSkinInstance*>(kStream.ResolveNextLink(&NiSkinInstance::ms_RTTI));
        }
    for (NiPointer<NiGeometry>& rspGeometry : m_kSkinSet)
        rspGeometry = static_cast<NiGeometry*>(kStream.ResolveNextLink(&NiGeometry::ms_RTTI));
}

bool NiBoneLODController::RegisterStreamables(NifStream& kStream)
{
    if (!NiTimeController::RegisterStreamables(kStream))
        return false;
    // Instances of inactive levels hang from this controller alone and must be registered here to
    // be written. Bones and geometries are merely saved as links.
    for (const std::vector<SkinLODEntry>& kLevel : m_kSkinArray)
        for (const SkinLODEntry& kEntry : kLevel)
            if (kEntry.m_spSkinInstance)
                kEntry.m_spSkinInstance->RegisterStreamables(kStream);
    return true;
}

void NiBoneLODController::SaveBinary(NifStream& kStream)
{
    NiTimeController::SaveBinary(kStream);
    kStream.WriteValue(m_iLOD);
    kStream.WriteValue(m_uiNumLODs);
    // The order below is the file layout that LoadBinary expects: each list is preceded by its
    // size, and the levels are nested inside.
    kStream.WriteValue(static_cast<uint32_t>(m_kBoneArray.size()));
    for (const std::vector<NiNode*>& kLevel : m_kBoneArray)
    {
        kStream.WriteValue(static_cast<uint32_t>(kLevel.size()));
        // Plain pointers, unlike the counted ones in m_kSkinSet, so the controller does not keep
        // its bones alive.
        for (NiNode* pkBone : kLevel)
            kStream.SaveLinkID(pkBone);
    }
    kStream.WriteValue(static_cast<uint32_t>(m_kSkinArray.size()));
    for (const std::vector<SkinLODEntry>& kLevel : m_kSkinArray)
    {
        kStream.WriteValue(static_cast<uint32_t>(kLevel.size()));
        for (const SkinLODEntry& kEntry : kLevel)
        {
            kStream.SaveLinkID(kEntry.m_pkGeometry);
            kStream.SaveLinkID(kEntry.m_spSkinInstance);
        }
    }
    kStream.WriteValue(static_cast<uint32_t>(m_kSkinSet.size()));
    for (NiGeometry* pkGeometry : m_kSkinSet)
        kStream.SaveLinkID(pkGeometry);
}

namespace
{
// Whether the controller can be reached from its skin set through counted links: the
// controllers of each skin and of its properties, and the skin sets of the bone LOD
// controllers among them.
bool SkinSetLeadsBack(const NiBoneLODController* pkController)
{
    std::unordered_set<const NiObject*> kSeen;
    std::vector<NiObject*> kPending;
    auto kPush = [&](NiObject* pkObject)
    {
        // Each object is queued once, which ends the search even if the objects form other loops
        // among themselves.
        if (pkObject && kSeen.insert(pkObject).second)
            kPending.push_back(pkObject);
    };
    // The controller itself is not queued at the start, so meeting it later proves that a loop
    // exists.
    for (uint32_t i = 0; i < pkController->GetSkinSetCount(); ++i)
        kPush(pkController->GetSkinSetAt(i));
    while (!kPending.empty())
    {
        NiObject* pkObject = kPending.back();
        kPending.pop_back();
        if (pkObject == pkController)
            return true;
        if (NiBoneLODController* pkOther = NiDynamicCast(NiBoneLODController, pkObject))
        {
            for (uint32_t i = 0; i < pkOther->GetSkinSetCount(); ++i)
                kPush(pkOther->GetSkinSetAt(i));
        }
        // Controllers form a chain, so the next one is followed as well as the first.
        if (NiTimeController* pkTimeController = NiDynamicCast(NiTimeController, pkObject))
            kPush(pkTimeController->GetNext());
        if (NiObjectNET* pkNET = NiDynamicCast(NiObjectNET, pkObject))
            kPush(pkNET->GetControllers());
        if (NiAVObject* pkAV = NiDynamicCast(NiAVObject, pkObject))
        {
            const NiAVObject::PropertyList& kProperties = pkAV->GetPropertyList();
            for (NiTListIterator pos = kProperties.GetHeadPos(); pos;)
                kPush(kProperties.GetNext(pos));
        }
    }
    return false;
}
} // namespace

void NiBoneLODController::PostLinkObject(NifStream& kStream)
{
    NiTimeController::PostLinkObject(kStream);
    // Checked before the level is applied, so a refused controller never changes the scene.
    if (SkinSetLeadsBack(this))
    {
        m_kSkinSet.clear(); // breaks the loop so that the refused objects are freed
        kStream.ReportBadData("a bone LOD controller's skins lead back to it");
        return;
    }
    // LoadBinary set the number without touching bones or skins. Going back to -1 keeps SetBoneLOD
    // from treating the stored level as already set; if it refuses an out-of-range level, -1
    // remains.
    const int32_t iLOD = m_iLOD;
    m_iLOD = -1;
    SetBoneLOD(iLOD);
}

bool NiBoneLODController::IsEqual(NiObject* pkObject)
{
    if (!NiTimeController::IsEqual(pkObject))
        return false;
    const NiBoneLODController* pkOther = static_cast<NiBoneLODController*>(pkObject);
    if (m_iLOD != pkOther->m_iLOD || m_uiNumLODs != pkOther->m_uiNumLODs ||
        m_kBoneArray.size() != pkOther->m_kBoneArray.size() ||
        m_kSkinArray.size() != pkOther->m_kSkinArray.size() ||
        m_kSkinSet.size() != pkOther->m_kSkinSet.size())
        return false;
    // Scene objects compare by name (a bone may be the target, whose comparison would come
    // back here); skin instances by content.
    auto kSameObject = [](const NiObjectNET* pkA, const NiObjectNET* pkB)
    { return (pkA == nullptr) == (pkB == nullptr) && (!pkA || NiTextEqual(pkA->GetName(), pkB->GetName())); };
    // Lists are compared position by position, so the same bones in another order count as
    // different.
    for (size_t i = 0; i < m_kBoneArray.size(); ++i)
    {
        if (m_kBoneArray[i].size() != pkOther->m_kBoneArray[i].size())
            return false;
        for (size_t b = 0; b < m_kBoneArray[i].size(); ++b)
            if (!kSameObject(m_kBoneArray[i][b], pkOther->m_kBoneArray[i][b]))
                return false;
    }
    for (size_t i = 0; i < m_kSkinArray.size(); ++i)
    {
        if (m_kSkinArray[i].size() != pkOther->m_kSkinArray[i].size())
            return false;
        for (size_t e = 0; e < m_kSkinArray[i].size(); ++e)
        {
            const SkinLODEntry& kA = m_kSkinArray[i][e];
            const SkinLODEntry& kB = pkOther->m_kSkinArray[i][e];
            // The null checks come first because the content comparison is called through kA's
            // instance.
            if (!kSameObject(kA.m_pkGeometry, kB.m_pkGeometry) ||
                (kA.m_spSkinInstance == nullptr) != (kB.m_spSkinInstance == nullptr) ||
                (kA.m_spSkinInstance && !kA.m_spSkinInstance->IsEqual(kB.m_spSkinInstance)))
                return false;
        }
    }
    for (size_t s = 0; s < m_kSkinSet.size(); ++s)
        if (!kSameObject(m_kSkinSet[s], pkOther->m_kSkinSet[s]))
            return false;
    return true;
}

void NiBoneLODController::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiTimeController::GetViewerStrings(pkStrings);
    // The viewer gets the two numbers but not the bone and skin lists.
    pkStrings->Add(FormatViewerTitle(NiBoneLODController::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerInt("m_iLOD", m_iLOD));
    pkStrings->Add(FormatViewerUnsigned("m_uiNumLODs", m_uiNumLODs));
}
