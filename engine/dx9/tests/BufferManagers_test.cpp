/*
 * Checks how the vertex and index buffer managers lay out, fill, reuse and drop device buffers.
 * The fixture's driver logs device calls, can be told to fail one, and exposes the bytes of a
 * buffer, so results are read back at byte offsets worked out from the vertex layout. Vertex tests
 * first attach buffer data to a geometry, partition or screen object through the groups, then
 * pack, then compare bytes. Index tests call the manager directly and compare index lists, call
 * counts and the number of live buffers. Where a call log matters, it is cleared just before the
 * step being measured.
 */
#include "engine/dx9/tests/BufferTestSupport.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiScreenGeometryData.h"
#include "engine/main/NiScreenTexture.h"
#include "engine/main/NiSkinData.h"
#include "engine/main/NiSkinInstance.h"

using namespace dx9test;
using namespace platform;

namespace
{
// The cast is unchecked, so use this only after the groups have given the data its renderer data.
NiGeometryBufferData* BufferData(NiGeometryData* pkData)
{
    return static_cast<NiGeometryBufferData*>(pkData->GetRendererData());
}

// Makes buffer data in the group and packs the data through the vertex buffer manager.
NiDX9VertexRange* Pack(NiDX9VertexBufferManager* pkVBM, NiDX9GeometryGroupManager* pkGroups,
                       NiDX9GeometryGroup* pkGroup, NiGeometryData* pkData, uint32_t uiFlags)
{
    // This has to come first, since the lines below fill in the buffer data it attaches. The
    // stream count is set before stream 0 is asked for its range.
    pkGroups->CreateRendererData(pkGroup, pkData, nullptr, 0);
    NiGeometryBufferData* pkBuffData = BufferData(pkData);
    pkBuffData->SetStreamCount(1);
    pkBuffData->SetVertCount(pkData->GetActiveVertexCount());
    pkBuffData->SetMaxVertCount(pkData->GetVertexCount());
    // The null last argument means no write pointer is given, so the manager has to find or make
    // the buffer itself.
    return pkVBM->PackUntransformedVB(pkData, nullptr, uiFlags, pkBuffData->GetVBChip(0), nullptr);
}
} // namespace

TEST_F(BufferTest, ComputeFVFLaysOutEachElement)
{
    struct Case
    {
        bool bNormals, bColors;
        uint16_t usSets;
        bool bPartition;
        uint32_t uiFVF, uiStride, uiNormal, uiColor, uiTexture;
    };
    // The offsets add up in the order position (12 bytes), three weights (12, with a partition),
    // normal (12), colour (4), then 8 per texture set. Row three gives 12 + 12 + 4 + 16 = 44. An
    // offset of 0 marks an absent element, as position takes the start.
    const Case akCases[] = {
        // No texture sets still declares one set of 8 bytes.
        {false, false, 0, false, D3DFVF_XYZ | D3DFVF_TEX1, 20, 0, 0, 12},
        {true, false, 1, false, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, 32, 12, 0, 24},
        {true, true, 2, false, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX2, 44, 12,
         24, 28},
        {false, true, 1, true, D3DFVF_XYZB3 | D3DFVF_DIFFUSE | D3DFVF_TEX1, 36, 0, 24, 28},
    };
    // Two bones a vertex still give the three-weight format, so the layout does not shrink with
    // the bone count.
    auto* pkPartition = MakePartition({0}, 2, {0.5f, 0.5f});
    for (const Case& k : akCases)
    {
        NiPointer<NiTriShapeData> spData = MakeShapeData(3, k.bNormals, k.bColors, k.usSets);
        const auto kLayout = vbm->ComputeFVF(spData, k.bPartition ? pkPartition : nullptr);
        EXPECT_EQ(kLayout.m_uiFVF, k.uiFVF);
        EXPECT_EQ(kLayout.m_uiStride, k.uiStride);
        EXPECT_EQ(kLayout.m_uiNormalOffset, k.uiNormal);
        EXPECT_EQ(kLayout.m_uiColorOffset, k.uiColor);
        EXPECT_EQ(kLayout.m_uiTextureOffset, k.uiTexture);
    }
    delete pkPartition;
}

TEST_F(BufferTest, ComputeFVFLimitsTextureSetsToTheStageCount)
{
    // The caps are changed before the renderer is created, and the manager is then taken from that
    // renderer. Four texture sets are cut to two: 12 + 2 * 8 = 28 bytes.
    Hal().caps.MaxTextureBlendStages = 2;
    Redescribe();
    ASSERT_NE(Create(Windowed()), nullptr);
    NiPointer<NiTriShapeData> spData = MakeShapeData(3, false, false, 4);
    const auto kLayout = renderer->GetVBManager()->ComputeFVF(spData, nullptr);
    EXPECT_EQ(kLayout.m_uiFVF, D3DFVF_XYZ | D3DFVF_TEX2);
    EXPECT_EQ(kLayout.m_uiStride, 28u);
}

TEST_F(BufferTest, PackUntransformedWritesEveryChannel)
{
    NiPointer<NiTriShapeData> spData = MakeShapeData(3, true, true, 2);
    NiDX9VertexRange* pkRange = Pack(vbm, groups, renderer->GetDefaultGroup(), spData, 0);
    ASSERT_NE(pkRange, nullptr) << "a new buffer gets every channel whatever the flags";
    NiGeometryBufferData* pkBuffData = BufferData(spData);
    EXPECT_EQ(pkBuffData->GetFVF(), D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX2);
    EXPECT_EQ(pkBuffData->GetVertexStride(0), 44u);
    // The format is described by its FVF code alone.
    EXPECT_EQ(pkBuffData->GetVertexDeclaration(), nullptr);
    const std::vector<uint8_t>& kBytes = Recorded(pkRange->GetVB())->Bytes();
    // The buffer may be larger than the three vertices, but it must hold them before the offsets
    // below are read.
    ASSERT_GE(kBytes.size(), 3u * 44u);
    for (uint32_t i = 0; i < 3; ++i)
    {
        // Within the 44 bytes, position is at 0, normal at 12, colour at 24 and the two texture
        // sets at 28 and 36. Offset 20 is therefore the z of the normal.
        const size_t o = i * 44;
        EXPECT_EQ(ReadAt<float>(kBytes, o + 0), float(i));
        EXPECT_EQ(ReadAt<float>(kBytes, o + 4), 10.0f * i);
        EXPECT_EQ(ReadAt<float>(kBytes, o + 8), 100.0f * i);
        EXPECT_EQ(ReadAt<float>(kBytes, o + 20), 1.0f);
        // Device colours are packed as alpha, red, green, blue from the high byte down: here FF,
        // FF, 80 and 00.
        EXPECT_EQ(ReadAt<uint32_t>(kBytes, o + 24), 0xFFFF8000u);
        EXPECT_EQ(ReadAt<float>(kBytes, o + 28), float(i));     // set 0 u
        EXPECT_EQ(ReadAt<float>(kBytes, o + 36), float(1 + i)); // set 1 u
        EXPECT_EQ(ReadAt<float>(kBytes, o + 40), 1.0f - i);     // set 1 v
    }
    EXPECT_FALSE(Recorded(pkRange->GetVB())->IsLocked());
    EXPECT_EQ(vbm->GetLock().OwningThread(), 0u) << "the lock is left after unlocking";
    groups->RemoveRendererData(spData, nullptr);
}

TEST_F(BufferTest, StaticDataReusesItsBufferAndPacksOnlyTheAskedChannels)
{
    NiPointer<NiTriShapeData> spData = MakeShapeData(3, true, true, 1);
    // Static consistency is what lets the second pack below keep the buffer of the first.
    spData->SetConsistency(NiGeometryData::CONSISTENCY_STATIC);
    NiDX9VertexRange* pkRange = Pack(vbm, groups, renderer->GetDefaultGroup(), spData, 0xF);
    ASSERT_NE(pkRange, nullptr);
    IDirect3DVertexBuffer9* pkVB = pkRange->GetVB();
    // Leaves only the calls of the second pack to be counted.
    driver.ClearLog();

    // Both position and colour change in the geometry, but the next pack asks for positions alone.
    // The old colour in the buffer then proves that the other channels were skipped.
    spData->GetVertices()[1] = NiPoint3(7.0f, 8.0f, 9.0f);
    spData->GetColors()[1] = NiColorA(0.0f, 0.0f, 1.0f, 0.0f);
    NiGeometryBufferData* pkBuffData = BufferData(spData);
    ASSERT_EQ(vbm->PackUntransformedVB(spData, nullptr, NiDX9VertexBufferManager::PACK_POSITIONS,
                                       pkBuffData->GetVBChip(0), nullptr),
              pkRange);
    EXPECT_EQ(driver.CallCount("CreateVertexBuffer"), 0u);
    EXPECT_EQ(pkBuffData->GetVB(0), pkVB);
    const std::vector<uint8_t>& kBytes = Recorded(pkVB)->Bytes();
    // The stride is 12 + 12 + 4 + 8 = 36, so vertex 1 starts at byte 36 and its colour is 24
    // further on.
    EXPECT_EQ(ReadAt<float>(kBytes, 36 + 0), 7.0f);
    EXPECT_EQ(ReadAt<uint32_t>(kBytes, 36 + 24), 0xFFFF8000u) << "colours were not asked for";
    groups->RemoveRendererData(spData, nullptr);
}

TEST_F(BufferTest, VolatileDataGetsItsStreamMadeAgainOnEveryPack)
{
    NiPointer<NiTriShapeData> spData = MakeShapeData(3, false, false, 0);
    // Packing twice into the dynamic group shows that the second pack appends instead of
    // overwriting vertices that may still be in use.
    ASSERT_NE(Pack(vbm, groups, renderer->GetDynamicGroup(), spData, 0xF), nullptr);
    ASSERT_NE(Pack(vbm, groups, renderer->GetDynamicGroup(), spData, 0xF), nullptr);
    NiDX9VertexRange* pkRange = BufferData(spData)->GetVBChip(0);
    // Three vertices of 20 bytes fill the first 60.
    EXPECT_EQ(pkRange->GetOffset(), 60u) << "the second pack follows the first, no-overwrite";
    EXPECT_EQ(driver.LogLines("VertexBuffer").size(), 4u) << "two locks, two unlocks";
    // Vertex 2 of the second pack: 60 for the first pack, 2 * 20 for the vertices before it, and 8
    // to reach z.
    EXPECT_EQ(ReadAt<float>(Recorded(pkRange->GetVB())->Bytes(), 60 + 2 * 20 + 8), 200.0f);
    // The base index is the byte offset in vertices, 60 / 20 = 3, so indices that start at 0 reach
    // the new copy.
    EXPECT_EQ(BufferData(spData)->GetBaseVertexIndex(), 3u);
    groups->RemoveRendererData(spData, nullptr);
}

TEST_F(BufferTest, PackFailsCleanlyWhenTheBufferCannotBeMadeOrLocked)
{
    NiPointer<NiTriShapeData> spData = MakeShapeData(3, false, false, 0);
    // The last argument limits the failure to one call, so the pack after it gets past creation
    // and meets the failing lock instead.
    driver.FailCall("CreateVertexBuffer", D3DERR_OUTOFVIDEOMEMORY, 1);
    EXPECT_EQ(Pack(vbm, groups, renderer->GetDefaultGroup(), spData, 0xF), nullptr);
    driver.FailCall("VertexBuffer.Lock", D3DERR_INVALIDCALL, 1);
    EXPECT_EQ(Pack(vbm, groups, renderer->GetDefaultGroup(), spData, 0xF), nullptr);
    // The failed lock must also give up the manager's own lock, or another thread would wait for
    // it without end.
    EXPECT_EQ(vbm->GetLock().OwningThread(), 0u);
    // Neither failure may leave state behind that stops a later pack of the same data.
    EXPECT_NE(Pack(vbm, groups, renderer->GetDefaultGroup(), spData, 0xF), nullptr);
    groups->RemoveRendererData(spData, nullptr);
}

TEST_F(BufferTest, LockVBCopiesTheBufferIntoTheShadowUnlessDiscarding)
{
    IDirect3DVertexBuffer9* pkVB = vbm->CreateVertexBuffer(
        64, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, nullptr);
    ASSERT_NE(pkVB, nullptr);
    // Written straight into the device bytes. The lock below starts at 16, so this byte has to
    // turn up at shadow index 4.
    Recorded(pkVB)->Bytes()[20] = 0x5A;

    auto* pucShadow = static_cast<uint8_t*>(vbm->LockVB(pkVB, 16, 16, 0));
    ASSERT_NE(pucShadow, nullptr);
    EXPECT_EQ(pucShadow[4], 0x5A);
    // The manager's lock stays with the calling thread from LockVB until UnlockVB, so a successful
    // LockVB needs its UnlockVB.
    EXPECT_EQ(vbm->GetLock().OwningThread(), GetCurrentThreadId());
    EXPECT_EQ(vbm->GetLock().RecursionCount(), 1);
    pucShadow[0] = 0x11;
    EXPECT_EQ(Recorded(pkVB)->Bytes()[16], 0x00) << "nothing reaches the buffer before unlock";
    EXPECT_TRUE(vbm->UnlockVB(pkVB));
    EXPECT_EQ(Recorded(pkVB)->Bytes()[16], 0x11);
    // The unlock copies the whole locked range back. Byte 20 survives because it was read into the
    // shadow first.
    EXPECT_EQ(Recorded(pkVB)->Bytes()[20], 0x5A);

    // No read-back with no-overwrite: the shadow still holds the last bytes written there.
    pucShadow = static_cast<uint8_t*>(vbm->LockVB(pkVB, 32, 16, D3DLOCK_NOOVERWRITE));
    ASSERT_NE(pucShadow, nullptr);
    EXPECT_EQ(pucShadow[0], 0x11);
    EXPECT_EQ(Recorded(pkVB)->Bytes()[32], 0x00);
    EXPECT_TRUE(vbm->UnlockVB(pkVB));

    D3DVERTEXBUFFER_DESC kDesc{};
    IDirect3DVertexBuffer9* pkOther =
        vbm->CreateVertexBuffer(32, 0, D3DFVF_XYZ, D3DPOOL_SYSTEMMEM, &kDesc);
    // The description is an optional output: it is filled here and passed as null elsewhere.
    EXPECT_EQ(kDesc.Size, 32u);
    EXPECT_EQ(kDesc.FVF, D3DFVF_XYZ);
    // Buffers from CreateVertexBuffer belong to the caller, who releases them.
    pkOther->Release();
    pkVB->Release();

    driver.FailCall("CreateVertexBuffer", D3DERR_OUTOFVIDEOMEMORY, 1);
    EXPECT_EQ(vbm->CreateVertexBuffer(64, 0, 0, D3DPOOL_DEFAULT, nullptr), nullptr);
}

TEST_F(BufferTest, PackSkinnedWritesWeightsAsGivenThroughTheVertexMap)
{
    // Eight vertices, of which the partition uses two, so a pack that ignored the vertex map would
    // write vertices 0 and 1 instead.
    NiPointer<NiTriShapeData> spData = MakeShapeData(8, false, true, 1);
    spData->GetColors()[7] = NiColorA(0.0f, 0.0f, 1.0f, 1.0f);
    // The arguments are the vertex map, the bones per vertex and the weights, three in a row for
    // each partition vertex.
    auto* pkPartition = MakePartition({7, 2}, 3, {0.5f, 0.3f, 0.1f, 0.2f, 0.2f, 0.6f});
    groups->CreateRendererData(renderer->GetDefaultGroup(), spData, nullptr, 0);
    // A partition gets buffer data of its own, hung on the partition and not on the geometry. The
    // packed format and stride are found there.
    renderer->GetDefaultGroup()->CreateBufferData(spData, nullptr, pkPartition, 0);
    auto* pkBuffData = static_cast<NiGeometryBufferData*>(pkPartition->m_pvRendererData);
    ASSERT_NE(pkBuffData, nullptr);
    pkBuffData->SetStreamCount(1);
    // The room needed is that of the partition's two vertices, not of the geometry's eight.
    pkBuffData->SetMaxVertCount(2);

    NiDX9VertexRange* pkRange =
        vbm->PackSkinnedVB(spData, nullptr, pkPartition, 0xFF, nullptr, nullptr);
    ASSERT_NE(pkRange, nullptr);
    EXPECT_EQ(pkBuffData->GetFVF(), D3DFVF_XYZB3 | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    const uint32_t uiStride = 36;
    const std::vector<uint8_t>& kBytes = Recorded(pkRange->GetVB())->Bytes();
    // Partition vertex 0 is geometry vertex 7, vertex 1 is geometry vertex 2.
    EXPECT_EQ(ReadAt<float>(kBytes, 0), 7.0f);
    EXPECT_EQ(ReadAt<float>(kBytes, uiStride), 2.0f);
    // Position and weights take 24 bytes, so the colour follows there. It is the opaque blue given
    // to geometry vertex 7.
    EXPECT_EQ(ReadAt<uint32_t>(kBytes, 24), 0xFF0000FFu);
    EXPECT_EQ(ReadAt<float>(kBytes, 28), 7.0f);
    // Weights (0.5, 0.3, 0.1) stay as they are, though they do not add up to 1.
    EXPECT_EQ(ReadAt<float>(kBytes, 12), 0.5f);
    EXPECT_EQ(ReadAt<float>(kBytes, 16), 0.3f);
    EXPECT_EQ(ReadAt<float>(kBytes, 20), 0.1f);
    // The third weight of partition vertex 1, the last of the six values given.
    EXPECT_EQ(ReadAt<float>(kBytes, uiStride + 20), 0.6f);

    // The buffer data hangs on the partition, so it goes before the partition is deleted.
    renderer->GetDefaultGroup()->DeleteBufferData(pkPartition);
    groups->RemoveRendererData(spData, nullptr);
    delete pkPartition;
}

TEST_F(BufferTest, PackSkinnedWritesAllButTheLastWeightOfTwoOrFourBones)
{
    NiPointer<NiTriShapeData> spData = MakeShapeData(2, false, false, 0);
    struct Case
    {
        uint16_t usBones;
        std::vector<float> kWeights;
        float afExpected[3];
    };
    // With two or four bones the last weight is left out, since it follows as 1 less the sum of
    // the others; 0.25 implies 0.75. A single bone keeps its weight of 1, and unused slots are
    // zero.
    const Case akCases[] = {
        {1, {1.0f}, {1.0f, 0.0f, 0.0f}},
        {2, {0.25f, 0.75f}, {0.25f, 0.0f, 0.0f}},
        {4, {0.1f, 0.2f, 0.3f, 0.4f}, {0.1f, 0.2f, 0.3f}},
    };
    // With a write pointer the vertices go there.
    for (const Case& k : akCases)
    {
        auto* pkPartition = MakePartition({1}, k.usBones, k.kWeights);
        renderer->GetDefaultGroup()->CreateBufferData(spData, nullptr, pkPartition, 0);
        // The filler bytes make sure that an expected zero was really written and not just left
        // there. One vertex takes 12 + 12 + 8 = 32 of the 40 bytes.
        std::vector<uint8_t> kVertex(40, 0xCD);
        // With a write pointer the range passed in comes back (none here).
        EXPECT_EQ(vbm->PackSkinnedVB(spData, nullptr, pkPartition, 0xFF, nullptr, kVertex.data()),
                  nullptr);
        EXPECT_EQ(ReadAt<float>(kVertex, 0), 1.0f) << "geometry vertex 1";
        for (int w = 0; w < 3; ++w)
            EXPECT_EQ(ReadAt<float>(kVertex, 12 + 4 * w), k.afExpected[w]) << k.usBones;
        renderer->GetDefaultGroup()->DeleteBufferData(pkPartition);
        delete pkPartition;
    }
}

TEST_F(BufferTest, ScreenTextureAndScreenGeometryPacking)
{
    NiScreenTexture kScreen;
    ASSERT_TRUE(groups->AddScreenTexture(renderer->GetDefaultGroup(), &kScreen, 0));
    auto* pkBuffData = static_cast<NiGeometryBufferData*>(kScreen.GetRendererData());
    // The buffer data made by the groups still needs its stream count and room for two vertices
    // before packing.
    pkBuffData->SetStreamCount(1);
    pkBuffData->SetMaxVertCount(2);
    const NiPoint2 akPos[2] = {NiPoint2(10.0f, 20.0f), NiPoint2(30.0f, 40.0f)};
    const NiColorA akColors[2] = {NiColorA(1, 0, 0, 1), NiColorA(0, 1, 0, 0)};
    const NiPoint2 akTex[2] = {NiPoint2(0.25f, 0.5f), NiPoint2(1.0f, 0.0f)};
    NiDX9VertexRange* pkRange =
        vbm->PackScreenTextureVB(pkBuffData, 2, akPos, akColors, akTex, 0x7, nullptr, nullptr);
    ASSERT_NE(pkRange, nullptr);
    EXPECT_EQ(pkBuffData->GetFVF(), D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    // Position with reciprocal w takes 16 bytes, colour 4 and one texture set 8.
    EXPECT_EQ(pkBuffData->GetVertexStride(0), 28u);
    const std::vector<uint8_t>& kBytes = Recorded(pkRange->GetVB())->Bytes();
    EXPECT_EQ(ReadAt<float>(kBytes, 28 + 0), 30.0f);
    // Screen vertices are already transformed: z is written as 0 and the reciprocal w as 1.
    EXPECT_EQ(ReadAt<float>(kBytes, 28 + 8), 0.0f);
    EXPECT_EQ(ReadAt<float>(kBytes, 28 + 12), 1.0f);
    EXPECT_EQ(ReadAt<uint32_t>(kBytes, 16), 0xFFFF0000u);
    // Green with alpha 0 keeps the alpha byte at 00, so alpha is taken from the colour and not
    // forced to opaque.
    EXPECT_EQ(ReadAt<uint32_t>(kBytes, 28 + 16), 0x0000FF00u);
    EXPECT_EQ(ReadAt<float>(kBytes, 20), 0.25f);
    EXPECT_TRUE(groups->RemoveScreenTexture(&kScreen));

    // Screen geometry: (x w, y w, w) with w = near + range z.
    NiPointer<NiScreenGeometryData> spScreen = new NiScreenGeometryData;
    NiPoint2* pkPolygon =
        new NiPoint2[3]{NiPoint2(0.0f, 0.0f), NiPoint2(1.0f, 0.0f), NiPoint2(0.0f, 1.0f)};
    spScreen->InsertPolygonElement(3, pkPolygon, nullptr, nullptr, 0);
    spScreen->RebuildArrays();
    ASSERT_GT(spScreen->GetActiveVertexCount(), 0u);
    ASSERT_TRUE(groups->AddScreenGeometry(renderer->GetDefaultGroup(), spScreen, 0));
    // Screen polygons are drawn as fans.
    EXPECT_EQ(BufferData(spScreen)->GetType(), D3DPT_TRIANGLEFAN);
    BufferData(spScreen)->SetStreamCount(1);
    pkRange = vbm->PackScreenGeometryVB(spScreen, 1.0f, 9.0f, 0x7, nullptr, nullptr);
    ASSERT_NE(pkRange, nullptr);
    const NiPoint3& kV1 = spScreen->GetVertices()[1];
    // With near 1 and range 9, a z of 0 gives w = 1 and a z of 1 gives w = 10. Since x and y are
    // multiplied by w, the later divide by w brings them back to where they were.
    const float fW = 1.0f + 9.0f * kV1.z;
    const std::vector<uint8_t>& kGeo = Recorded(pkRange->GetVB())->Bytes();
    // The stride is asked for because this part does not fix the format that gets packed.
    const uint32_t uiStride = BufferData(spScreen)->GetVertexStride(0);
    EXPECT_EQ(ReadAt<float>(kGeo, uiStride + 0), kV1.x * fW);
    EXPECT_EQ(ReadAt<float>(kGeo, uiStride + 4), kV1.y * fW);
    EXPECT_EQ(ReadAt<float>(kGeo, uiStride + 8), fW);
    EXPECT_TRUE(groups->RemoveScreenGeometry(spScreen));
}

TEST_F(BufferTest, RecreateStreamNeedsAGroup)
{
    // This buffer data was never added to a group, so there is nowhere to get a new stream from. A
    // null pointer is refused in the same way.
    NiGeometryBufferData kLoose;
    kLoose.SetStreamCount(1);
    EXPECT_FALSE(vbm->RecreateStream(&kLoose, 0));
    EXPECT_FALSE(vbm->RecreateStream(nullptr, 0));
}

// ---- index buffers ---------------------------------------------------------------------------

namespace
{
// Reads the first uiCount indices from the buffer's recorded bytes. The buffer must hold at least
// uiCount * 2 bytes, as nothing here checks it.
std::vector<uint16_t> Indices(IDirect3DIndexBuffer9* pkIB, uint32_t uiCount)
{
    std::vector<uint16_t> kOut(uiCount);
    std::memcpy(kOut.data(), Recorded(pkIB)->Bytes().data(), uiCount * 2);
    return kOut;
}
} // namespace

TEST_F(BufferTest, TemporaryPointAndLineIndexLists)
{
    IDirect3DIndexBuffer9* pkPoints =
        ibm->ResizeTempPointConnectivity(2, true, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED);
    ASSERT_NE(pkPoints, nullptr);
    // A point is drawn as a quad of four vertices and two triangles. The second point repeats the
    // pattern 0, 1, 2, 0, 2, 3 with 4 added.
    EXPECT_EQ(Indices(pkPoints, 12), (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    driver.ClearLog();
    // One point fits in the buffer made for two, so the same buffer comes back, and false asks for
    // no refill.
    EXPECT_EQ(ibm->ResizeTempPointConnectivity(1, false, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED),
              pkPoints);
    EXPECT_EQ(driver.CallCount("IndexBuffer.Lock"), 0u) << "kept and not refilled";
    EXPECT_EQ(ibm->ResizeTempPointConnectivity(0, true, 0, D3DPOOL_MANAGED), nullptr);
    // Four vertices a point must stay addressable by 16-bit indices.
    EXPECT_EQ(ibm->ResizeTempPointConnectivity(16385, true, 0, D3DPOOL_MANAGED), nullptr);

    // A set flag joins a vertex to the next one, and the last vertex wraps to the first. Flags 1,
    // 0, 1, 1 give the segments 0-1, 2-3 and 3-0, so 6 indices.
    const uint8_t aucFlags[4] = {1, 0, 1, 1};
    uint32_t uiCount = 0;
    IDirect3DIndexBuffer9* pkLines =
        ibm->ResizeTempLineConnectivity(4, aucFlags, uiCount, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED);
    ASSERT_NE(pkLines, nullptr);
    EXPECT_EQ(uiCount, 6u);
    EXPECT_EQ(Indices(pkLines, 6), (std::vector<uint16_t>{0, 1, 2, 3, 3, 0}));
    EXPECT_EQ(ibm->ResizeTempLineConnectivity(4, nullptr, uiCount, 0, D3DPOOL_MANAGED), nullptr);

    // A larger request replaces the temporary buffer.
    driver.ClearLog();
    ASSERT_NE(ibm->ResizeTempPointConnectivity(100, false, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED),
              nullptr);
    EXPECT_EQ(driver.CallCount("CreateIndexBuffer"), 1u);
    // One buffer for points and one for lines: the smaller point buffer was released when it was
    // replaced, so pkPoints must not be used from here on.
    EXPECT_EQ(driver.LiveObjectCount("IndexBuffer"), 2u);

    // Before a reset the default pool goes, and both temporary buffers with it.
    ibm->ReleaseDefaultPoolBuffers();
    // Both go although they were made in the managed pool.
    EXPECT_EQ(driver.LiveObjectCount("IndexBuffer"), 0u);
}

TEST_F(BufferTest, TemporaryIndexListsThatCannotBeLockedAreDropped)
{
    const uint8_t aucFlags[2] = {1, 1};
    uint32_t uiCount = 0;
    // Without a count the failure lasts until ClearFailures, so it hits the point list and the
    // line list alike.
    driver.FailCall("IndexBuffer.Lock", D3DERR_INVALIDCALL);
    EXPECT_EQ(ibm->ResizeTempPointConnectivity(2, true, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED),
              nullptr);
    EXPECT_EQ(
        ibm->ResizeTempLineConnectivity(2, aucFlags, uiCount, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED),
        nullptr);
    EXPECT_EQ(driver.LiveObjectCount("IndexBuffer"), 0u) << "nothing kept";
    driver.ClearFailures();

    // The next request makes a buffer afresh rather than handing back the dropped one.
    driver.ClearLog();
    IDirect3DIndexBuffer9* pkPoints =
        ibm->ResizeTempPointConnectivity(1, false, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED);
    ASSERT_NE(pkPoints, nullptr);
    EXPECT_EQ(driver.CallCount("CreateIndexBuffer"), 1u);
    // The refill flag was false, yet the list is complete: a newly made buffer is filled in any
    // case.
    EXPECT_EQ(Indices(pkPoints, 6), (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
}

TEST_F(BufferTest, PackBufferReusesAFittingBuffer)
{
    uint32_t uiSize = 0;
    const uint16_t ausIndices[6] = {0, 1, 2, 2, 1, 3};
    // Index count 0 without a buffer: made, not locked.
    IDirect3DIndexBuffer9* pkIB =
        ibm->PackBuffer(ausIndices, 0, 6, nullptr, uiSize, D3DPOOL_MANAGED, 0);
    ASSERT_NE(pkIB, nullptr);
    // Six 16-bit indices. The size follows from the maximum count, since the count to copy was 0.
    EXPECT_EQ(uiSize, 12u);
    EXPECT_EQ(driver.CallCount("IndexBuffer.Lock"), 0u);

    // Set to zero so that a write by the next call would show.
    uiSize = 0;
    EXPECT_EQ(ibm->PackBuffer(ausIndices, 6, 6, pkIB, uiSize, D3DPOOL_MANAGED, 0), pkIB);
    EXPECT_EQ(uiSize, 0u) << "the size is written only for a new buffer";
    EXPECT_EQ(Indices(pkIB, 6), (std::vector<uint16_t>{0, 1, 2, 2, 1, 3}));

    // Another usage or a larger need: a new buffer; the old one stays the caller's.
    IDirect3DIndexBuffer9* pkOther =
        ibm->PackBuffer(ausIndices, 6, 6, pkIB, uiSize, D3DPOOL_MANAGED, D3DUSAGE_WRITEONLY);
    // The usage flags have to match as well as the size; a buffer that is long enough but made
    // with other flags is not reused.
    ASSERT_NE(pkOther, nullptr);
    EXPECT_NE(pkOther, pkIB);
    pkOther->Release();

    // A failed lock of the caller's buffer leaves it to the caller.
    driver.FailCall("IndexBuffer.Lock", D3DERR_INVALIDCALL, 1);
    EXPECT_EQ(ibm->PackBuffer(ausIndices, 6, 6, pkIB, uiSize, D3DPOOL_MANAGED, 0), nullptr);
    // Just pkIB is left alive, so the failed call neither released it nor left a buffer of its own
    // behind.
    EXPECT_EQ(driver.LiveObjectCount("IndexBuffer"), 1u);
    EXPECT_EQ(ibm->PackBuffer(nullptr, 6, 6, pkIB, uiSize, D3DPOOL_MANAGED, 0), nullptr);
    driver.FailCall("CreateIndexBuffer", D3DERR_OUTOFVIDEOMEMORY, 1);
    // 64 indices need 128 bytes and pkIB has 12, so a new buffer is tried and its creation fails.
    // The count below shows that pkIB is untouched.
    EXPECT_EQ(ibm->PackBuffer(ausIndices, 6, 64, pkIB, uiSize, D3DPOOL_MANAGED, 0), nullptr);
    EXPECT_EQ(driver.LiveObjectCount("IndexBuffer"), 1u);
    pkIB->Release();
}

TEST_F(BufferTest, AllocateIndexBufferCyclesThroughFiveSlots)
{
    IDirect3DIndexBuffer9* apkIB[6] = {};
    // The sixth request goes one past the five slots to show the wrap. The ring owns these
    // buffers, so they are not released here.
    for (int i = 0; i < 6; ++i)
        apkIB[i] = ibm->AllocateIndexBuffer(64, 0, D3DFMT_INDEX16, D3DPOOL_DEFAULT);
    for (int i = 0; i < 5; ++i)
        ASSERT_NE(apkIB[i], nullptr);
    EXPECT_NE(apkIB[0], apkIB[4]);
    EXPECT_EQ(apkIB[5], apkIB[0]) << "the ring wraps and reuses a long enough buffer";
    EXPECT_EQ(driver.LiveObjectCount("IndexBuffer"), 5u);

    // A longer request replaces the buffer of the next slot (slot 1) and leaves the others.
    NiDX9BufferRing* pkRing =
        ibm->GetRings().GetRing(D3DPOOL_DEFAULT, NiDX9BufferRingMaps::MakeKey(D3DFMT_INDEX16, 0));
    ASSERT_NE(pkRing, nullptr);
    // After six requests the next slot is 6 - 5 = 1.
    EXPECT_EQ(pkRing->m_uiNext, 1u);
    IDirect3DIndexBuffer9* pkLonger =
        ibm->AllocateIndexBuffer(128, 0, D3DFMT_INDEX16, D3DPOOL_DEFAULT);
    ASSERT_NE(pkLonger, nullptr);
    EXPECT_EQ(pkRing->m_uiNext, 2u);
    ASSERT_NE(pkRing->m_apkSlots[1], nullptr);
    EXPECT_EQ(pkRing->m_apkSlots[1]->m_pkBuffer, pkLonger);
    EXPECT_EQ(pkRing->m_apkSlots[1]->m_uiLength, 128u);
    D3DINDEXBUFFER_DESC kDesc{};
    ASSERT_EQ(pkLonger->GetDesc(&kDesc), D3D_OK);
    EXPECT_EQ(kDesc.Size, 128u);
    // Slot 1 is left out because its old buffer was replaced; apkIB[1] no longer names a live
    // buffer.
    for (int i : {0, 2, 3, 4})
    {
        ASSERT_NE(pkRing->m_apkSlots[i], nullptr);
        EXPECT_EQ(pkRing->m_apkSlots[i]->m_pkBuffer, apkIB[i]) << "slot " << i;
        EXPECT_EQ(pkRing->m_apkSlots[i]->m_uiLength, 64u) << "slot " << i;
    }
    EXPECT_EQ(driver.LiveObjectCount("IndexBuffer"), 5u);

    // Adds a ring in the managed pool, so the release that follows has something it must leave
    // alone.
    ibm->AllocateIndexBuffer(64, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED);
    ibm->ReleaseDefaultPoolBuffers();
    EXPECT_EQ(driver.LiveObjectCount("IndexBuffer"), 1u) << "the managed ring survives";
    EXPECT_EQ(ibm->GetRings().GetRingCount(D3DPOOL_DEFAULT), 0u);
}

TEST_F(BufferTest, DeviceResetDropsDefaultPoolBuffersOnly)
{
    NiPointer<NiTriShapeData> spDynamic = MakeShapeData(3, false, false, 0);
    NiPointer<NiTriShapeData> spStatic = MakeShapeData(3, false, false, 0);
    // The dynamic group packs into the default pool and the default group into the managed pool,
    // so a reset must treat the two differently.
    ASSERT_NE(Pack(vbm, groups, renderer->GetDynamicGroup(), spDynamic, 0xF), nullptr);
    ASSERT_NE(Pack(vbm, groups, renderer->GetDefaultGroup(), spStatic, 0xF), nullptr);
    ibm->AllocateIndexBuffer(64, 0, D3DFMT_INDEX16, D3DPOOL_DEFAULT);
    ASSERT_EQ(driver.LiveObjectCount("VertexBuffer"), 2u);

    // The device reports that it can be reset, which makes the next check carry out the reset.
    // Direct3D 9 refuses a reset while default pool resources are still alive, so they must be
    // released before it.
    Device()->SetCooperativeLevel(D3DERR_DEVICENOTRESET);
    EXPECT_TRUE(renderer->LostDeviceCheck());
    EXPECT_EQ(Device()->ResetCount(), 1u) << "the reset succeeds: nothing of the default pool held";
    EXPECT_EQ(driver.LiveObjectCount("VertexBuffer"), 1u) << "the managed buffer stays";
    EXPECT_EQ(driver.LiveObjectCount("IndexBuffer"), 0u);

    // The volatile data packs again into a new dynamic buffer.
    ASSERT_NE(Pack(vbm, groups, renderer->GetDynamicGroup(), spDynamic, 0xF), nullptr);
    EXPECT_EQ(driver.LiveObjectCount("VertexBuffer"), 2u);
    groups->RemoveRendererData(spDynamic, nullptr);
    groups->RemoveRendererData(spStatic, nullptr);
}

TEST_F(BufferTest, SoftwareSkinningDeformsPositionsAndNormalsIntoTheBuffer)
{
    // One bone turned 90 degrees about z and moved by (1, 0, 0).
    NiPointer<NiTriShapeData> spData = MakeShapeData(2, true, false, 0);
    spData->GetNormals()[1] = NiPoint3(1.0f, 0.0f, 0.0f);
    auto* pkBones = new NiSkinData::SkinBoneData[1];
    // The single bone holds both vertices at full weight, so the result is the plain bone
    // transform without any blending.
    pkBones[0].m_usVerts = 2;
    pkBones[0].m_pkWeights = new NiSkinData::SkinWeight[2]{{0, 1.0f}, {1, 1.0f}};
    NiPointer<NiSkinData> spSkinData =
        new NiSkinData(1, pkBones, SpatialTransform(), spData->GetVertices());
    NiNodePtr spRoot = new NiNode;
    NiNodePtr spBone = new NiNode;
    // This matrix sends (x, y, z) to (-y, x, z).
    spBone->SetRotate(Matrix33(0, -1, 0, 1, 0, 0, 0, 0, 1));
    spBone->SetTranslate(NiPoint3(1.0f, 0.0f, 0.0f));
    spRoot->AttachChild(spBone);
    // World transforms are worked out here, so the update comes after the bone is placed and
    // attached, and before packing reads them.
    spRoot->Update(0.0f);
    NiPointer<NiSkinInstance> spSkin = new NiSkinInstance;
    spSkin->SetSkinData(spSkinData);
    spSkin->SetRootParent(spRoot);
    spSkin->SetBone(0, spBone);

    groups->CreateRendererData(renderer->GetDynamicGroup(), spData, nullptr, 0);
    // Two vertices of 32 bytes: position, normal and the one texture set that is declared even
    // when the data has none.
    std::vector<uint8_t> kOut(2 * 32, 0xCD);
    vbm->PackUntransformedVB(spData, spSkin, 0xF, nullptr, kOut.data());
    // Vertex 1 (1, 10, 100) turns to (-10, 1, 100) and moves to (-9, 1, 100).
    EXPECT_FLOAT_EQ(ReadAt<float>(kOut, 32 + 0), -9.0f);
    EXPECT_FLOAT_EQ(ReadAt<float>(kOut, 32 + 4), 1.0f);
    EXPECT_FLOAT_EQ(ReadAt<float>(kOut, 32 + 8), 100.0f);
    // Its normal (1, 0, 0) turns to (0, 1, 0).
    EXPECT_NEAR(ReadAt<float>(kOut, 32 + 12), 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(ReadAt<float>(kOut, 32 + 16), 1.0f);
    groups->RemoveRendererData(spData, nullptr);
}
