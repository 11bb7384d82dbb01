#pragma once
// What ray picking reads of triangle geometry: the triangles' vertex indices and the vertex
// arrays of the model data. Triangle geometry (NiTriBasedGeom) answers from its model data
// (GetPickTriangleSource); other geometry may offer its triangles by implementing the interface
// next to its NiAVObject base.
#include "engine/main/NiPoint3.h"

#include <cstdint>

class NiAVObject;
class NiColorA;

class PickTriangleSource
{
public:
    virtual ~PickTriangleSource();

    virtual uint16_t GetTriangleCount() const = 0;
    // The three vertex indices of a triangle below the count.
    virtual void GetTriangleIndices(uint16_t usTriangle, uint16_t& usI0, uint16_t& usI1,
                                    uint16_t& usI2) const = 0;
    virtual uint16_t GetVertexCount() const = 0;
    // Null when the geometry has no such array.
    virtual const NiPoint3* GetVertices() const = 0;
    virtual const NiPoint3* GetNormals() const = 0;
    virtual const NiColorA* GetColors() const = 0;
    // The first texture-coordinate set: two floats per vertex.
    virtual const float* GetTextureCoordinates() const = 0;
};

// The triangle geometry behind a scene object, or null when it is none.
const PickTriangleSource* GetPickTriangleSource(const NiAVObject* pkObject);
