#pragma once
// Generated triangle-strip geometry for the picking tests and the benchmark: a scene object
// that offers its strips through PickTriangleSource, and a terrain of square tiles (one strip
// per row of cells, heights from a smooth function, z up) under one node.
//
// Header-only, so that the benchmark (built from its own files alone) can use it too.
#include "engine/collision/PickTriangleSource.h"
#include "engine/main/BoundingSphere.h"
#include "engine/main/NiColor.h"
#include "engine/main/NiGeometry.h"
#include "engine/main/NiGeometryData.h"
#include "engine/main/NiNode.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace colltest
{
// Triangle strips: strip k holds m_kStripLengths[k] indices; its triangle j uses indices
// (j, j + 1, j + 2) of the strip, the first two swapped for odd j so that every triangle keeps
// the strip's winding.
class StripGeometry : public NiGeometry, public PickTriangleSource
{
public:
    struct Arrays
    {
        std::vector<NiPoint3> kVertices;
        std::vector<NiPoint3> kNormals;
        std::vector<NiColorA> kColors;
        std::vector<float> kTexture; // two per vertex
        std::vector<uint16_t> kStripLengths;
        std::vector<uint16_t> kStripIndices;
    };

    explicit StripGeometry(Arrays kArrays)
        : NiGeometry(new NiGeometryData), m_kArrays(std::move(kArrays))
    {
        size_t uiStart = 0;
        for (uint16_t usLength : m_kArrays.kStripLengths)
        {
            for (uint16_t j = 0; j + 2 < usLength; ++j)
            {
                const uint16_t a = m_kArrays.kStripIndices[uiStart + j];
                const uint16_t b = m_kArrays.kStripIndices[uiStart + j + 1];
                const uint16_t c = m_kArrays.kStripIndices[uiStart + j + 2];
                if (j % 2 == 0)
                    m_kTriangles.insert(m_kTriangles.end(), {a, b, c});
                else
                    m_kTriangles.insert(m_kTriangles.end(), {b, a, c});
            }
            uiStart += usLength;
        }
        BoundingSphere kBound;
        kBound.ComputeFromPoints(static_cast<uint32_t>(m_kArrays.kVertices.size()),
                                 m_kArrays.kVertices.data());
        GetModelData()->SetBound(kBound);
        GetModelData()->SetVertexCount(static_cast<uint16_t>(m_kArrays.kVertices.size()));
    }

    uint16_t GetTriangleCount() const override
    {
        return static_cast<uint16_t>(m_kTriangles.size() / 3);
    }
    void GetTriangleIndices(uint16_t usTriangle, uint16_t& usI0, uint16_t& usI1,
                            uint16_t& usI2) const override
    {
        usI0 = m_kTriangles[3u * usTriangle];
        usI1 = m_kTriangles[3u * usTriangle + 1];
        usI2 = m_kTriangles[3u * usTriangle + 2];
    }
    uint16_t GetVertexCount() const override
    {
        return static_cast<uint16_t>(m_kArrays.kVertices.size());
    }
    const NiPoint3* GetVertices() const override
    {
        return m_kArrays.kVertices.empty() ? nullptr : m_kArrays.kVertices.data();
    }
    const NiPoint3* GetNormals() const override
    {
        return m_kArrays.kNormals.empty() ? nullptr : m_kArrays.kNormals.data();
    }
    const NiColorA* GetColors() const override
    {
        return m_kArrays.kColors.empty() ? nullptr : m_kArrays.kColors.data();
    }
    const float* GetTextureCoordinates() const override
    {
        return m_kArrays.kTexture.empty() ? nullptr : m_kArrays.kTexture.data();
    }

private:
    Arrays m_kArrays;
    std::vector<uint16_t> m_kTriangles;
};

// The terrain: heights, texture coordinates and colours are smooth functions of (x, y).
struct Terrain
{
    uint32_t uiCells = 32;    // cells along x and y
    float fCellSize = 4.0f;   // world units
    uint32_t uiTileCells = 8; // cells per tile side
    NiPoint3 kOffset;         // translation of the terrain's root node

    static float Height(float x, float y)
    {
        return 8.0f * std::sin(x * 0.05f) * std::cos(y * 0.07f) + 0.02f * x;
    }
    static NiPoint3 SmoothNormal(float x, float y)
    {
        const float fDx = 0.4f * std::cos(x * 0.05f) * std::cos(y * 0.07f) + 0.02f;
        const float fDy = -0.56f * std::sin(x * 0.05f) * std::sin(y * 0.07f);
        NiPoint3 kN(-fDx, -fDy, 1.0f);
        kN.Normalize();
        return kN;
    }
    float Size() const { return static_cast<float>(uiCells) * fCellSize; }

    // The terrain-local point of grid corner (i, j).
    NiPoint3 Corner(uint32_t i, uint32_t j) const
    {
        const float x = static_cast<float>(i) * fCellSize;
        const float y = static_cast<float>(j) * fCellSize;
        return NiPoint3(x, y, Height(x, y));
    }

    // The plane of the triangle under the terrain-local (x, y): the triangulation the strips
    // make (each cell split along its diagonal from (0, 0) to (1, 1)). Gives the three corners
    // counter-clockwise from above.
    void TriangleUnder(float x, float y, NiPoint3 akCorner[3]) const
    {
        const uint32_t i = static_cast<uint32_t>(x / fCellSize);
        const uint32_t j = static_cast<uint32_t>(y / fCellSize);
        const float fx = x / fCellSize - static_cast<float>(i);
        const float fy = y / fCellSize - static_cast<float>(j);
        if (fy >= fx)
        {
            akCorner[0] = Corner(i, j + 1);
            akCorner[1] = Corner(i, j);
            akCorner[2] = Corner(i + 1, j + 1);
        }
        else
        {
            akCorner[0] = Corner(i + 1, j + 1);
            akCorner[1] = Corner(i, j);
            akCorner[2] = Corner(i + 1, j);
        }
    }
    float GroundHeight(float x, float y) const
    {
        NiPoint3 akC[3];
        TriangleUnder(x, y, akC);
        const NiPoint3 kN = (akC[1] - akC[0]).Cross(akC[2] - akC[0]);
        return akC[0].z - (kN.x * (x - akC[0].x) + kN.y * (y - akC[0].y)) / kN.z;
    }
    NiPoint3 FaceNormal(float x, float y) const
    {
        NiPoint3 akC[3];
        TriangleUnder(x, y, akC);
        NiPoint3 kN = (akC[1] - akC[0]).Cross(akC[2] - akC[0]);
        kN.Normalize();
        return kN;
    }

    // One tile: corners (i0..i0+nx, j0..j0+ny) in tile-local coordinates (the tile's node
    // carries its position), one strip per row of cells.
    NiAVObjectPtr BuildTile(uint32_t i0, uint32_t j0) const
    {
        // The last tiles of a row or column take the cells that are left.
        const uint32_t nx = std::min(uiTileCells, uiCells - i0);
        const uint32_t ny = std::min(uiTileCells, uiCells - j0);
        const NiPoint3 kTileOrigin(static_cast<float>(i0) * fCellSize,
                                   static_cast<float>(j0) * fCellSize, 0.0f);
        StripGeometry::Arrays kArrays;
        for (uint32_t j = 0; j <= ny; ++j)
        {
            for (uint32_t i = 0; i <= nx; ++i)
            {
                const NiPoint3 kP = Corner(i0 + i, j0 + j);
                kArrays.kVertices.push_back(kP - kTileOrigin);
                kArrays.kNormals.push_back(SmoothNormal(kP.x, kP.y));
                kArrays.kColors.push_back(NiColorA(kP.x / Size(), kP.y / Size(), 0.5f, 1.0f));
                kArrays.kTexture.push_back(kP.x / Size());
                kArrays.kTexture.push_back(kP.y / Size());
            }
        }
        auto Index = [nx](uint32_t i, uint32_t j)
        { return static_cast<uint16_t>(j * (nx + 1) + i); };
        for (uint32_t j = 0; j < ny; ++j)
        {
            kArrays.kStripLengths.push_back(static_cast<uint16_t>(2 * (nx + 1)));
            for (uint32_t i = 0; i <= nx; ++i)
            {
                kArrays.kStripIndices.push_back(Index(i, j + 1));
                kArrays.kStripIndices.push_back(Index(i, j));
            }
        }
        NiAVObjectPtr spTile = new StripGeometry(std::move(kArrays));
        spTile->SetTranslate(kTileOrigin);
        return spTile;
    }

    // The root node holding every tile, updated (world transforms and bounds).
    NiPointer<NiNode> Build() const
    {
        NiPointer<NiNode> spRoot = new NiNode;
        spRoot->SetTranslate(kOffset);
        for (uint32_t j = 0; j < uiCells; j += uiTileCells)
            for (uint32_t i = 0; i < uiCells; i += uiTileCells)
                spRoot->AttachChild(BuildTile(i, j));
        spRoot->Update(0.0f);
        return spRoot;
    }
};
} // namespace colltest
