#pragma once
// Indexed triangle lists: three vertex indices per triangle, and an optional shared-normal
// table (one entry per vertex: the other vertices whose normal it shares) that welds normals
// across seams when CalculateNormals sums the face normals.
#include "engine/main/NiTriBasedGeomData.h"

#include <memory>

class NiTriShapeData : public NiTriBasedGeomData
{
    NiDeclareRTTI NiDeclareStream

        public : NiTriShapeData();
    // Takes the arrays and the list (3 x triangles indices, new[]) over.
    NiTriShapeData(uint16_t usVertices, NiPoint3* pkVertex, NiPoint3* pkNormal, NiColorA* pkColor,
                   NiPoint2* pkTexture, uint16_t usNumTextureSets, uint16_t usNBTMethod,
                   uint16_t usTriangles, uint16_t* pusTriList);
    ~NiTriShapeData() override;

    uint32_t GetTriListLength() const { return m_uiTriListLength; }
    uint16_t* GetTriList() const { return m_pusTriList; }
    // Frees the old list when it differs.
    void SetTriangles(uint16_t usTriangles, uint16_t* pusTriList);
    // Stores without freeing.
    void SetTrianglesKeep(uint16_t usTriangles, uint16_t* pusTriList);

    // Vertices a and b (and every vertex either shares with) share their normals from now on.
    void SetSharedNormal(uint16_t usA, uint16_t usB);
    // The vertices whose normal vertex usVertex shares (count 0 and null when none).
    uint16_t GetSharedNormals(uint16_t usVertex, const uint16_t*& rpusIndices) const;
    uint16_t GetSharedNormalTableSize() const { return m_usSharedNormalTableSize; }

    void GetTriangleIndices(uint16_t usTriangle, uint16_t& rusI0, uint16_t& rusI1,
                            uint16_t& rusI2) const override;
    void GetStripData(uint16_t& rusStrips, const uint16_t*& rpusStripLengths,
                      const uint16_t*& rpusIndices, uint32_t& ruiIndexCount) const override;
    void CalculateNormals() override;

    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    struct SharedNormal
    {
        uint16_t m_usCount = 0;
        uint16_t* m_pusIndices = nullptr;
    };
    struct IndexChunk
    {
        std::unique_ptr<uint16_t[]> m_pusBase;
        uint32_t m_uiCursor = 0;
        uint32_t m_uiCapacity = 0;
        uint32_t m_uiFree = 0;
        std::unique_ptr<IndexChunk> m_spNext;
    };

    // Room for uiCount indices from the pool; a new chunk of max(twice the head chunk, the
    // request) goes to the head of the chain when no chunk has room.
    uint16_t* TakeIndices(uint32_t uiCount);
    // Drops the table and the pool; makes an empty table of usSize entries with a first chunk
    // of uiFirstChunk indices.
    void ResetSharedNormals(uint16_t usSize, uint32_t uiFirstChunk);
    // Normals summed over the first usTriangles triangles of the list.
    void CalculateListNormals(uint16_t usVertices, uint16_t usTriangles);

    uint32_t m_uiTriListLength = 0;
    uint16_t* m_pusTriList = nullptr;
    std::unique_ptr<SharedNormal[]> m_pkSharedNormals;
    uint16_t m_usSharedNormalTableSize = 0;
    std::unique_ptr<IndexChunk> m_spIndexPool;
};

typedef NiPointer<NiTriShapeData> NiTriShapeDataPtr;
