#pragma once
// Triangle strips: strip lengths and all strips' indices one after the other. Triangle t of a
// strip at position c is (c, c+1, c+2) for even c and (c+1, c, c+2) for odd c, so that every
// triangle keeps the same winding. The triangle count is the sum of (length - 2).
#include "engine/main/NiTriBasedGeomData.h"

class NiTriStripsData : public NiTriBasedGeomData
{
    NiDeclareRTTI NiDeclareStream

        public : NiTriStripsData();
    // Takes the arrays, lengths and lists (new[]) over.
    NiTriStripsData(uint16_t usVertices, NiPoint3* pkVertex, NiPoint3* pkNormal,
                    NiColorA* pkColor, NiPoint2* pkTexture, uint16_t usNumTextureSets,
                    uint16_t usNBTMethod, uint16_t usTriangles, uint16_t usStrips,
                    uint16_t* pusStripLengths, uint16_t* pusStripLists);
    ~NiTriStripsData() override;

    uint16_t GetStripCount() const { return m_usStrips; }
    const uint16_t* GetStripLengths() const { return m_pusStripLengths; }
    const uint16_t* GetStripLists() const { return m_pusStripLists; }
    // triangles + 2 x strips
    uint32_t GetStripLengthSum() const { return m_usTriangles + 2u * m_usStrips; }
    // Old arrays that differ are freed (or given back to the allocation block).
    void SetStripData(uint16_t usStrips, uint16_t* pusStripLengths, uint16_t* pusStripLists);

    void GetTriangleIndices(uint16_t usTriangle, uint16_t& rusI0, uint16_t& rusI1,
                            uint16_t& rusI2) const override;
    void GetStripData(uint16_t& rusStrips, const uint16_t*& rpusStripLengths,
                      const uint16_t*& rpusIndices, uint32_t& ruiIndexCount) const override;
    void CalculateNormals() override;

    uint32_t GetBlockAllocationSize() const override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    uint16_t m_usStrips = 0;
    uint16_t* m_pusStripLengths = nullptr;
    uint16_t* m_pusStripLists = nullptr;
};

typedef NiPointer<NiTriStripsData> NiTriStripsDataPtr;
