#pragma once
// The skin of a skinned mesh: per bone the transform from skin space into the bone's space, a
// bone-space bound and the (vertex, weight) influences; and the transform from the skeleton
// root's space into skin space.
#include "engine/main/BoundingSphere.h"
#include "engine/main/ClassRegistry.h"
#include "engine/main/NiObject.h"
#include "engine/main/SpatialTransform.h"

#include <cstdint>

class NiSkinPartition;

class NiSkinData : public NiObject
{
    NiDeclareRTTI NiDeclareStream

        public :
        // One influence: 8 bytes here, 6 in files.
        struct SkinWeight
    {
        uint16_t m_usVertex = 0;
        float m_fWeight = 0.0f;
    };
    struct SkinBoneData
    {
        SpatialTransform m_kSkinToBone;
        BoundingSphere m_kBound;
        SkinWeight* m_pkWeights = nullptr; // new[], may be null
        uint16_t m_usVerts = 0;
    };

    NiSkinData();
    // Takes the bone array (new[]) over and computes every bone's bound from the positions.
    NiSkinData(uint32_t uiBones, SkinBoneData* pkBoneData,
               const SpatialTransform& kRootParentToSkin, const NiPoint3* pkVertices);
    ~NiSkinData() override;

    uint32_t GetBoneCount() const { return m_uiBones; }
    SkinBoneData* GetBoneData() const { return m_pkBoneData; }
    const SpatialTransform& GetRootParentToSkin() const { return m_kRootParentToSkin; }
    void SetRootParentToSkin(const SpatialTransform& kTransform) { m_kRootParentToSkin = kTransform; }
    NiSkinPartition* GetSkinPartition() const;
    void SetSkinPartition(NiSkinPartition* pkPartition);

    void FreeWeights();
    // Old vertex index -> new index (negative: removed); usOldCount entries.
    void RemapVertices(const int32_t* piMap, uint16_t usOldCount);
    void SortAndMergeWeights();

    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    void ComputeBoneBounds(const NiPoint3* pkVertices);
    void FreeBones();

    NiPointer<NiSkinPartition> m_spSkinPartition; // legacy, from old files
    SpatialTransform m_kRootParentToSkin;
    uint32_t m_uiBones = 0;
    SkinBoneData* m_pkBoneData = nullptr;
};

typedef NiPointer<NiSkinData> NiSkinDataPtr;

// Stream form of a transform: rotation (9 floats), translation, scale.
bool NiReadTransform(NifStream& kStream, SpatialTransform& kTransform);
void NiWriteTransform(NifStream& kStream, const SpatialTransform& kTransform);
