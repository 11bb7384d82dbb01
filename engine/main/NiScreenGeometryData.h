#pragma once
// Model data of screen geometry: a sparse array of flat elements (rectangles and convex
// polygons, fans around their first point) that RebuildArrays turns into one triangle list.
// Element coordinates are pixels (pixel accurate) or fractions of the render target. The
// vertex and index arrays of the base only grow.
#include "engine/main/NiTriShapeData.h"

class ScreenElement;

class NiScreenGeometryData : public NiTriShapeData
{
    NiDeclareRTTI NiDeclareStream

        public : NiScreenGeometryData();
    explicit NiScreenGeometryData(bool bPixelAccurate);
    ~NiScreenGeometryData() override;

    bool GetPixelAccurate() const { return m_bPixelAccurate; }
    void SetPixelAccurate(bool bOn) { m_bPixelAccurate = bOn; }
    bool GetFillHoles() const { return m_bFillHoles; }
    void SetFillHoles(bool bOn) { m_bFillHoles = bOn; }

    // Each returns the slot the new element went to; the arrays are taken over (new[]).
    uint32_t InsertPolygonElement(uint16_t usVertices, NiPoint2* pkPoints, NiColorA* pkColors,
                                  NiPoint2* pkTextures, uint16_t usTextureSets);
    uint32_t InsertPolygonElementFromShorts(uint16_t usVertices, int16_t* psX, int16_t* psY,
                                            NiColorA* pkColors, NiPoint2* pkTextures,
                                            uint16_t usTextureSets);
    uint32_t InsertRectangleElement(float fX, float fY, float fWidth, float fHeight,
                                    NiColorA* pkColors, NiPoint2* pkTextures,
                                    uint16_t usTextureSets);
    ScreenElement* GetElement(uint32_t uiSlot) const;
    // Stores the element (from the pool); the old one is cleared and given back.
    void ReplaceElement(uint32_t uiSlot, ScreenElement* pkElement);
    // False when the slot was empty.
    bool RemoveElement(uint32_t uiSlot);
    void RemoveAll();
    uint32_t GetUsedSize() const { return m_uiUsed; }
    uint32_t GetFilledCount() const { return m_uiFilled; }

    // Rebuilds the vertex arrays and the triangle list from the elements.
    void RebuildArrays();

    void SetActiveVertexCount(uint16_t) override {}
    uint16_t GetActiveVertexCount() const override
    {
        return static_cast<uint16_t>(m_uiBuiltVertices);
    }
    void CalculateNormals() override {}

    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

private:
    uint32_t StoreElement(ScreenElement* pkElement);
    void Grow(uint32_t uiCapacity);

    bool m_bPixelAccurate = false;
    bool m_bFillHoles = false;
    uint32_t m_uiBuiltVertices = 0;
    std::unique_ptr<ScreenElement*[]> m_ppkElements;
    uint32_t m_uiCapacity = 0;
    uint32_t m_uiUsed = 0;
    uint32_t m_uiFilled = 0;
    uint32_t m_uiGrowBy = 4;
};

typedef NiPointer<NiScreenGeometryData> NiScreenGeometryDataPtr;
