#pragma once
// Model data of triangle meshes: adds the triangle count and one way to enumerate triangles
// (GetTriangleIndices) and the index layout (GetStripData) for every consumer.
#include "engine/main/NiGeometryData.h"

class NiTriBasedGeomData : public NiGeometryData
{
    NiDeclareRTTI NiDeclareStream

        public : NiTriBasedGeomData();
    NiTriBasedGeomData(uint16_t usVertices, NiPoint3* pkVertex, NiPoint3* pkNormal,
                       NiColorA* pkColor, NiPoint2* pkTexture, uint16_t usNumTextureSets,
                       uint16_t usNBTMethod, uint16_t usTriangles);
    ~NiTriBasedGeomData() override;

    uint16_t GetTriangleCount() const { return m_usTriangles; }
    void SetTriangleCount(uint16_t usTriangles) { m_usTriangles = usTriangles; }

    virtual void SetActiveTriangleCount(uint16_t usActive);
    virtual uint16_t GetActiveTriangleCount() const;
    // The vertex indices of triangle usTriangle (below the triangle count).
    virtual void GetTriangleIndices(uint16_t usTriangle, uint16_t& rusI0, uint16_t& rusI1,
                                    uint16_t& rusI2) const;
    // Strip count and lengths (0 and null for a triangle list), the indices and their count.
    virtual void GetStripData(uint16_t& rusStrips, const uint16_t*& rpusStripLengths,
                              const uint16_t*& rpusIndices, uint32_t& ruiIndexCount) const;

    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    uint16_t m_usTriangles = 0;
};

typedef NiPointer<NiTriBasedGeomData> NiTriBasedGeomDataPtr;
