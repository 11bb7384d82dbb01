/*
 * Derives every vertex and triangle of a square grid arithmetically on each call, so no arrays are
 * stored. Vertices are numbered along y first, then x, and vertexIndex, vertexX and vertexY must
 * agree on that numbering.
 */
#include "platform/pathengine/PartitionedSquare.h"

cPartitionedSquare::cPartitionedSquare(int32_t originX, int32_t originY, int32_t spacing,
                                       int32_t partitions)
    : m_originX(originX), m_originY(originY), m_spacing(spacing), m_partitions(partitions)
{
}

int32_t cPartitionedSquare::faces() const
{
    return m_partitions > 0 ? 2 * m_partitions * m_partitions : 0;
}

int32_t cPartitionedSquare::vertices() const
{
    return m_partitions > 0 ? (m_partitions + 1) * (m_partitions + 1) : 0;
}

int32_t cPartitionedSquare::vertexIndex(int32_t face, int32_t vertexInFace) const
{
    if (face < 0 || face >= faces() || vertexInFace < 0 || vertexInFace > 2)
        return -1;
    const int32_t n = m_partitions;
    const int32_t c = face / 2;
    // A row of n squares has n + 1 vertices, so one index is added for each full row. With n = 2,
    // face 5 gives c = 2 and b = 3, hence corners 3, 4 and 7.
    const int32_t b = c + c / n;
    const int32_t odd[3] = {b, b + 1, b + n + 2};
    const int32_t even[3] = {b, b + n + 2, b + n + 1};
    return (face % 2 == 1 ? odd : even)[vertexInFace];
}

int32_t cPartitionedSquare::vertexX(int32_t vertex) const
{
    if (m_partitions <= 0)
        return m_originX;
    return m_originX + (vertex / (m_partitions + 1)) * m_spacing;
}

int32_t cPartitionedSquare::vertexY(int32_t vertex) const
{
    if (m_partitions <= 0)
        return m_originY;
    return m_originY + (vertex % (m_partitions + 1)) * m_spacing;
}

float cPartitionedSquare::vertexZ(int32_t) const
{
    return 0.0f;
}

int32_t cPartitionedSquare::faceAttribute(int32_t, int32_t) const
{
    return -1;
}
