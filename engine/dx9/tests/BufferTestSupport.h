/*
 * Supplies the shared fixture and builders for tests that inspect what the renderer writes to its
 * buffers. The builders make shape data and skin partitions whose contents follow from the vertex
 * index, so a test can work out the expected bytes itself. The fixture creates a renderer on the
 * recording device and looks up its managers. A test then casts a device buffer to its recording
 * type and reads typed values out of the recorded bytes.
 */
#pragma once
// Geometry for the buffer, declaration and camera tests: a renderer on the recording device,
// model data with known per-vertex values, and hand-made skin partitions.
#include "engine/dx9/NiDX9GeometryGroup.h"
#include "engine/dx9/NiDX9GeometryGroupManager.h"
#include "engine/dx9/NiDX9IndexBufferManager.h"
#include "engine/dx9/NiDX9VertexBufferChain.h"
#include "engine/dx9/NiDX9VertexBufferManager.h"
#include "engine/dx9/NiGeometryBufferData.h"
#include "engine/dx9/tests/DX9TestSupport.h"
#include "engine/main/NiColor.h"
#include "engine/main/NiPoint2.h"
#include "engine/main/NiPoint3.h"
#include "engine/main/NiTriShapeData.h"

#include <cstring>
#include <vector>

namespace dx9test
{
// Vertex i: position (i, 10 i, 100 i), normal (0, 0, 1) or none, colour (1, 0.5, 0, 1) or none,
// texture set s (s + i, s - i).
inline NiTriShapeData* MakeShapeData(uint16_t usVertices, bool bNormals, bool bColors,
                                     uint16_t usSets)
{
    NiPoint3* pkVerts = new NiPoint3[usVertices];
    NiPoint3* pkNorms = bNormals ? new NiPoint3[usVertices] : nullptr;
    NiColorA* pkColors = bColors ? new NiColorA[usVertices] : nullptr;
    NiPoint2* pkTex = usSets ? new NiPoint2[usVertices * usSets] : nullptr;
    for (uint16_t i = 0; i < usVertices; ++i)
    {
        pkVerts[i] = NiPoint3(float(i), 10.0f * i, 100.0f * i);
        if (pkNorms)
            pkNorms[i] = NiPoint3(0.0f, 0.0f, 1.0f);
        if (pkColors)
            pkColors[i] = NiColorA(1.0f, 0.5f, 0.0f, 1.0f);
        for (uint16_t s = 0; s < usSets; ++s)
        {
            // Sets lie one after another, not interleaved by vertex. With 4 vertices, vertex 2 of
            // set 1 is element 1 * 4 + 2 = 6 and holds (3, -1).
            pkTex[s * usVertices + i].x = float(s + i);
            pkTex[s * usVertices + i].y = float(s) - float(i);
        }
    }
    // The single triangle uses indices 0, 1 and 2, so a mesh with fewer than three vertices gets
    // no triangle and a null list.
    const uint16_t usTriangles = usVertices >= 3 ? 1 : 0;
    uint16_t* pusTris = usTriangles ? new uint16_t[3]{0, 1, 2} : nullptr;
    return new NiTriShapeData(usVertices, pkVerts, pkNorms, pkColors, pkTex, usSets, 0, usTriangles,
                              pusTris);
}

// A partition record whose arrays are copies (the record frees them).
inline NiSkinPartition::SkinPartitionRecord*
MakePartition(const std::vector<uint16_t>& kMap, uint16_t usBonesPerVertex,
              const std::vector<float>& kWeights, const std::vector<uint8_t>& kPalette = {},
              const std::vector<uint16_t>& kBones = {})
{
    auto* pk = new NiSkinPartition::SkinPartitionRecord;
    pk->m_usVertices = static_cast<uint16_t>(kMap.size());
    pk->m_usBonesPerVertex = usBonesPerVertex;
    pk->m_pusVertexMap = new uint16_t[kMap.size()];
    std::memcpy(pk->m_pusVertexMap, kMap.data(), kMap.size() * 2);
    // An empty vector allocates nothing, so the record keeps whatever its constructor put in that
    // field. The palette and bone list follow the same rule.
    if (!kWeights.empty())
    {
        pk->m_pfWeights = new float[kWeights.size()];
        std::memcpy(pk->m_pfWeights, kWeights.data(), kWeights.size() * 4);
    }
    if (!kPalette.empty())
    {
        pk->m_pucBonePalette = new uint8_t[kPalette.size()];
        std::memcpy(pk->m_pucBonePalette, kPalette.data(), kPalette.size());
    }
    if (!kBones.empty())
    {
        pk->m_usBones = static_cast<uint16_t>(kBones.size());
        pk->m_pusBones = new uint16_t[kBones.size()];
        std::memcpy(pk->m_pusBones, kBones.data(), kBones.size() * 2);
    }
    return pk;
}

// Gives null when the buffer is null or is not a recording one, so check the result before use.
inline platform::RecordingVertexBuffer* Recorded(platform::IDirect3DVertexBuffer9* pkVB)
{
    return dynamic_cast<platform::RecordingVertexBuffer*>(pkVB);
}

inline platform::RecordingIndexBuffer* Recorded(platform::IDirect3DIndexBuffer9* pkIB)
{
    return dynamic_cast<platform::RecordingIndexBuffer*>(pkIB);
}

// Copying the bytes avoids an unaligned read. T must be trivially copyable, and uiOffset +
// sizeof(T) must not pass the end of kBytes, as nothing here checks it.
template <class T> T ReadAt(const std::vector<uint8_t>& kBytes, size_t uiOffset)
{
    T v{};
    std::memcpy(&v, kBytes.data() + uiOffset, sizeof(T));
    return v;
}

// A renderer on the recording device with its buffer managers and groups.
class BufferTest : public DX9Test
{
protected:
    void SetUp() override
    {
        DX9Test::SetUp();
        ASSERT_NE(Create(Windowed()), nullptr);
        groups = renderer->GetGeometryGroupManager();
        vbm = renderer->GetVBManager();
        ibm = renderer->GetIBManager();
        ASSERT_NE(groups, nullptr);
        ASSERT_NE(vbm, nullptr);
        ASSERT_NE(ibm, nullptr);
        // Cleared last, so that a test's call counts leave out the calls made by device creation.
        driver.ClearLog();
    }

    // Filled from the renderer that SetUp creates. A test that calls Create again must fetch them
    // anew.
    NiDX9GeometryGroupManager* groups = nullptr;
    NiDX9VertexBufferManager* vbm = nullptr;
    NiDX9IndexBufferManager* ibm = nullptr;
};
} // namespace dx9test
