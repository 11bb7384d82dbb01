#pragma once
// The model data that geometry objects share: vertex count and model-space bound.
//
// TODO: only what the scene pass reads exists so far (vertex count and model bound). The
// vertex arrays (positions, normals, colours, texture coordinates), the data id, the change,
// consistency, keep and compress flags, the shared allocation blocks, vertex sorting, the
// stream block, comparison of the arrays and the viewer lines come with geometry.
#include "engine/main/BoundingSphere.h"
#include "engine/main/NiObject.h"

#include <cstdint>

class NiGeometryData : public NiObject
{
    NiDeclareRTTI

        public : NiGeometryData();
    // Has the current renderer forget the buffers it made for this data.
    ~NiGeometryData() override;

    uint16_t GetVertexCount() const { return m_usVertices; }
    void SetVertexCount(uint16_t usVertices) { m_usVertices = usVertices; }
    const BoundingSphere& GetBound() const { return m_kBound; }
    void SetBound(const BoundingSphere& kBound) { m_kBound = kBound; }

    bool IsEqual(NiObject* pkObject) override;

protected:
    uint16_t m_usVertices = 0;
    BoundingSphere m_kBound;
};

typedef NiPointer<NiGeometryData> NiGeometryDataPtr;
