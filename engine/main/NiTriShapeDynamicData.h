#pragma once
// A triangle list of which only a prefix of the vertices and triangles is drawn.
#include "engine/main/NiTriShapeData.h"

class NiTriShapeDynamicData : public NiTriShapeData
{
    NiDeclareRTTI NiDeclareStream

        public : NiTriShapeDynamicData();
    // The bound covers the active vertices only.
    NiTriShapeDynamicData(uint16_t usVertices, NiPoint3* pkVertex, NiPoint3* pkNormal,
                          NiColorA* pkColor, NiPoint2* pkTexture, uint16_t usNumTextureSets,
                          uint16_t usNBTMethod, uint16_t usTriangles, uint16_t* pusTriList,
                          uint16_t usActiveVertices, uint16_t usActiveTriangles);
    ~NiTriShapeDynamicData() override;

    // Stored and returned unchanged (no clamping).
    void SetActiveVertexCount(uint16_t usActive) override { m_usActiveVertices = usActive; }
    uint16_t GetActiveVertexCount() const override { return m_usActiveVertices; }
    void SetActiveTriangleCount(uint16_t usActive) override { m_usActiveTriangles = usActive; }
    uint16_t GetActiveTriangleCount() const override { return m_usActiveTriangles; }

    void GetStripData(uint16_t& rusStrips, const uint16_t*& rpusStripLengths,
                      const uint16_t*& rpusIndices, uint32_t& ruiIndexCount) const override;

    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    uint16_t m_usActiveVertices = 0;
    uint16_t m_usActiveTriangles = 0;
};

typedef NiPointer<NiTriShapeDynamicData> NiTriShapeDynamicDataPtr;
