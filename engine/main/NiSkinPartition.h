#pragma once
// A skinned mesh split into partitions whose bone count fits the hardware's bone palette, each
// with its vertex map, per-vertex weights, bone indices and partition-local triangles.
#include "engine/main/ClassRegistry.h"
#include "engine/main/NiObject.h"

#include <cstdint>

class NiSkinData;
class NiTriBasedGeomData;

class NiSkinPartition : public NiObject
{
    NiDeclareRTTI NiDeclareStream

        public : class SkinPartitionRecord
    {
    public:
        virtual ~SkinPartitionRecord();
        uint16_t* m_pusBones = nullptr;
        float* m_pfWeights = nullptr;
        uint16_t* m_pusVertexMap = nullptr;
        uint8_t* m_pucBonePalette = nullptr; // bone indices, or null
        uint16_t* m_pusTriList = nullptr;    // triangles or strip lists
        uint16_t* m_pusStripLengths = nullptr;
        uint16_t m_usVertices = 0;
        uint16_t m_usTriangles = 0;
        uint16_t m_usBones = 0;
        uint16_t m_usStrips = 0;
        uint16_t m_usBonesPerVertex = 0;
        void* m_pvRendererData = nullptr;

        // Sum of the strip lengths, or 3 x triangles for a list.
        uint32_t GetIndexCount() const;
    };

    NiSkinPartition();
    ~NiSkinPartition() override;

    uint32_t GetPartitionCount() const { return m_uiPartitions; }
    SkinPartitionRecord* GetPartitions() const { return m_pkPartitions; }

    // Splits the mesh; false (no partitions) when the per-triangle bone limit would leave a
    // vertex without bones.
    bool MakePartitions(NiTriBasedGeomData* pkData, NiSkinData* pkSkin, uint8_t ucBonesPerPartition,
                        uint8_t ucBonesPerVertex, bool bCreateBonePalette);

    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

private:
    void FreePartitions();

    uint32_t m_uiPartitions = 0;
    SkinPartitionRecord* m_pkPartitions = nullptr;
};

typedef NiPointer<NiSkinPartition> NiSkinPartitionPtr;
