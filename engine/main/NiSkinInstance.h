#pragma once
// Ties one skinned geometry to its skin data, its hardware partitions, the actual bone objects
// and the skeleton's root. Bones and root are plain pointers: the skeleton owns them.
#include "engine/main/ClassRegistry.h"
#include "engine/main/NiObject.h"

#include <cstdint>
#include <memory>

class BoundingSphere;
class NiAVObject;
class NiPoint3;
class NiSkinData;
class NiSkinPartition;
class SpatialTransform;

class NiSkinInstance : public NiObject
{
    NiDeclareRTTI NiDeclareStream

        public : NiSkinInstance();
    ~NiSkinInstance() override;

    NiSkinData* GetSkinData() const;
    // Sizes the bone array to the data's bone count (all null).
    void SetSkinData(NiSkinData* pkData);
    NiSkinPartition* GetSkinPartition() const;
    void SetSkinPartition(NiSkinPartition* pkPartition);
    NiAVObject* GetRootParent() const { return m_pkRootParent; }
    void SetRootParent(NiAVObject* pkRoot) { m_pkRootParent = pkRoot; }
    uint32_t GetBoneCount() const { return m_uiBones; }
    NiAVObject* GetBone(uint32_t uiIndex) const;
    // False when the index is not below the bone count.
    bool SetBone(uint32_t uiIndex, NiAVObject* pkBone);
    uint32_t GetFrameID() const { return m_uiFrameID; }
    void SetFrameID(uint32_t uiFrame) { m_uiFrameID = uiFrame; }
    void* GetRendererData(uint32_t uiIndex) const { return uiIndex < 4 ? m_apvRendererData[uiIndex] : nullptr; }
    void SetRendererData(uint32_t uiIndex, void* pv) { if (uiIndex < 4) m_apvRendererData[uiIndex] = pv; }

    // The model bound from the bones' bounds and world transforms; false (bound untouched)
    // without data, bones or root parent.
    bool UpdateModelBound(BoundingSphere& kBound) const;
    // The transform from the root parent's space... into skin space, from the world.
    SpatialTransform GetWorldToSkin() const;

    // Software skinning of usVertices vertices; destinations are uiStride bytes apart.
    void Deform(const NiPoint3* pkSrcVerts, const NiPoint3* pkSrcNorms, uint16_t usVertices,
                NiPoint3* pkDstVerts, NiPoint3* pkDstNorms, NiPoint3* pkDstBinorms,
                NiPoint3* pkDstTangents, uint32_t uiStride) const;

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void ProcessClone(CloningProcess& kCloning) override;
    void PostLinkObject(NifStream& kStream) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

private:
    NiPointer<NiSkinData> m_spSkinData;
    NiPointer<NiSkinPartition> m_spSkinPartition;
    NiAVObject* m_pkRootParent = nullptr;
    std::unique_ptr<NiAVObject*[]> m_ppkBones;
    uint32_t m_uiBones = 0;
    uint32_t m_uiFrameID = 0xFFFFFFFFu;
    void* m_apvRendererData[4] = {nullptr, nullptr, nullptr, nullptr};
    bool m_bMoveLegacyPartition = false;
};

typedef NiPointer<NiSkinInstance> NiSkinInstancePtr;
