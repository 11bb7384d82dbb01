#pragma once
// The walkable square of the world as a mesh description: an n × n grid of squares of a given
// spacing, two triangles each, all at height 0.
#include "platform/pathengine/PathEngine.h"

class cPartitionedSquare : public iFaceVertexMesh
{
public:
    cPartitionedSquare(int32_t originX, int32_t originY, int32_t spacing, int32_t partitions);

    int32_t faces() const override;
    int32_t vertices() const override;
    // Face f lies in square c = f div 2 with base vertex b = c + c div n: an odd face has the
    // corners b, b + 1, b + n + 2, an even face b, b + n + 2, b + n + 1. -1 outside the mesh.
    int32_t vertexIndex(int32_t face, int32_t vertexInFace) const override;
    // Vertex v lies at (origin x + (v div (n + 1))·s, origin y + (v mod (n + 1))·s).
    int32_t vertexX(int32_t vertex) const override;
    int32_t vertexY(int32_t vertex) const override;
    float vertexZ(int32_t vertex) const override;
    int32_t faceAttribute(int32_t face, int32_t attributeIndex) const override; // always -1

private:
    int32_t m_originX;
    int32_t m_originY;
    int32_t m_spacing;
    int32_t m_partitions;
};
