#pragma once
// What ray picking reads of triangle geometry: the triangles' vertex indices and the vertex
// arrays of the model data.
//
// TODO: the engine's triangle geometry (NiTriBasedGeom with NiTriShapeData / NiTriStripsData
// and their NiGeometryData vertex arrays) does not exist yet. Until it does, picking reaches
// triangle geometry only through this interface, which a scene object implements next to its
// NiAVObject base. Once it exists, GetPickTriangleSource answers for NiTriBasedGeom objects
// from their model data (GetTriangleCount, GetTriangleIndices, the vertex, normal, colour and
// first texture-coordinate arrays), and this interface can go.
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
