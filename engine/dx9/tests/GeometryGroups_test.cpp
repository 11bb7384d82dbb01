#include "engine/dx9/NiDX9DynamicGeometryGroup.h"
#include "engine/dx9/NiDX9DynamicVertexBuffer.h"
#include "engine/dx9/NiDX9SharedGeometryGroup.h"
#include "engine/dx9/tests/BufferTestSupport.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiScreenTexture.h"
#include "engine/main/NiSkinData.h"
#include "engine/main/NiSkinInstance.h"
#include "engine/main/NiSkinPartition.h"
#include "engine/main/NiTriStripsData.h"

using namespace dx9test;
using namespace platform;

namespace
{
// Gives the buffer data one stream per stride and allocates them from the group.
void AllocateStreams(NiDX9GeometryGroup* pkGroup, NiGeometryBufferData* pkBuffData,
                     std::vector<uint32_t> kStrides, uint32_t uiMaxVerts, uint32_t uiFVF = 0)
{
    pkBuffData->SetStreamCount(static_cast<uint32_t>(kStrides.size()));
    pkBuffData->SetFVF(uiFVF);
    pkBuffData->SetMaxVertCount(uiMaxVerts);
    for (uint32_t i = 0; i < kStrides.size(); ++i)
        pkBuffData->SetVertexStride(i, kStrides[i]);
    for (uint32_t i = 0; i < kStrides.size(); ++i)
        pkBuffData->SetVBChip(i, pkGroup->AllocateStreams(pkBuffData, i));
}

NiGeometryBufferData* GeometryGroupsBufferData(NiGeometryData* pkData)
{
    return static_cast<NiGeometryBufferData*>(pkData->GetRendererData());
}

uint32_t VBSize(IDirect3DVertexBuffer9* pkVB)
{
    D3DVERTEXBUFFER_DESC kDesc{};
    pkVB->GetDesc(&kDesc);
    return kDesc.Size;
}
} // namespace

TEST_F(BufferTest, ManagerMakesGroupsByKind)
{
    const uint32_t uiGroups = groups->GetGroupCount();
    EXPECT_EQ(uiGroups, 2u); // the renderer's unshared and dynamic groups
    EXPECT_EQ(groups->CreateGroup(NiDX9GeometryGroup::UNSHARED, 0x5), renderer->GetDefaultGroup());
    EXPECT_EQ(groups->CreateGroup(NiDX9GeometryGroup::DYNAMIC, 0x5), renderer->GetDynamicGroup());
    EXPECT_EQ(renderer->GetDefaultGroup()->GetGroupBits(), 0u) << "made with the first bits";
    EXPECT_EQ(groups->GetGroupCount(), uiGroups);
    EXPECT_FALSE(renderer->GetDefaultGroup()->IsDynamic());
    EXPECT_TRUE(renderer->GetDynamicGroup()->IsDynamic());
    EXPECT_EQ(groups->CreateGroup(3, 0), nullptr);

    NiDX9GeometryGroup* pkA = groups->CreateGroup(NiDX9GeometryGroup::SHARED, 0x01000000);
    NiDX9GeometryGroup* pkB = groups->CreateGroup(NiDX9GeometryGroup::SHARED, 0);
    ASSERT_NE(pkA, nullptr);
    EXPECT_NE(pkA, pkB);
    EXPECT_EQ(groups->GetGroupCount(), uiGroups + 2);
    EXPECT_EQ(pkA->GetDevice(), renderer->GetD3DDevice());
    EXPECT_FALSE(groups->DestroyGroup(nullptr));
    EXPECT_TRUE(groups->DestroyGroup(pkA));
    EXPECT_TRUE(groups->DestroyGroup(pkB));
    EXPECT_EQ(groups->GetGroupCount(), uiGroups);
}

TEST_F(BufferTest, BufferDataTakesPackValueGroupBitsNormalsAndTextureSets)
{
    NiDX9GeometryGroup* pkShared = groups->CreateGroup(NiDX9GeometryGroup::SHARED, 0x40000000);
    NiPointer<NiTriShapeData> spData = MakeShapeData(4, true, false, 2);
    EXPECT_TRUE(groups->CreateRendererData(pkShared, spData, nullptr, 0x0F234567));
    NiGeometryBufferData* pkBuffData = GeometryGroupsBufferData(spData);
    ASSERT_NE(pkBuffData, nullptr);
    EXPECT_EQ(pkBuffData->GetFlags(), 0x00234567u | 0x40000000u | 0x00800000u | (2u << 24));
    EXPECT_EQ(pkBuffData->GetType(), D3DPT_TRIANGLELIST);
    EXPECT_EQ(pkBuffData->GetGeometryGroup(), pkShared);
    EXPECT_EQ(pkShared->GetRefCount(), 1u);
    EXPECT_FALSE(groups->CreateRendererData(pkShared, spData, nullptr, 0)) << "already has one";
    EXPECT_EQ(GeometryGroupsBufferData(spData), pkBuffData);
    EXPECT_FALSE(groups->DestroyGroup(pkShared)) << "still owns buffer data";
    EXPECT_FALSE(groups->IsGroupEmpty(pkShared));

    NiPointer<NiTriStripsData> spStrips =
        new NiTriStripsData(3, new NiPoint3[3], nullptr, nullptr, nullptr, 0, 0, 1, 1,
                            new uint16_t[1]{3}, new uint16_t[3]{0, 1, 2});
    EXPECT_TRUE(groups->CreateRendererData(pkShared, spStrips, nullptr, 0));
    EXPECT_EQ(GeometryGroupsBufferData(spStrips)->GetType(), D3DPT_TRIANGLESTRIP);
    EXPECT_EQ(GeometryGroupsBufferData(spStrips)->GetFlags(), 0x40000000u) << "no normals, no texture sets";

    NiScreenTexture kScreen;
    EXPECT_TRUE(groups->AddScreenTexture(pkShared, &kScreen, 0));
    EXPECT_FALSE(groups->AddScreenTexture(pkShared, &kScreen, 0));
    auto* pkScreenData = static_cast<NiGeometryBufferData*>(kScreen.GetRendererData());
    EXPECT_EQ(pkScreenData->GetType(), D3DPT_TRIANGLELIST);
    EXPECT_EQ(pkScreenData->GetFlags(), 0x40000000u | (1u << 24));
    EXPECT_EQ(pkShared->GetRefCount(), 3u);

    EXPECT_TRUE(groups->RemoveScreenTexture(&kScreen));
    EXPECT_FALSE(groups->RemoveScreenTexture(&kScreen));
    EXPECT_TRUE(groups->RemoveRendererData(spData, nullptr));
    EXPECT_FALSE(groups->RemoveRendererData(spData, nullptr));
    EXPECT_EQ(spData->GetRendererData(), nullptr);
    EXPECT_TRUE(groups->RemoveRendererData(spStrips, nullptr));
    EXPECT_TRUE(groups->IsGroupEmpty(pkShared));
    EXPECT_TRUE(groups->DestroyGroup(pkShared));
}

namespace
{
// Four vertices, two bones, every vertex on both bones: one partition of two bones.
struct SkinnedMesh
{
    SkinnedMesh()
    {
        spData = MakeShapeData(4, true, false, 1);
        spData->SetTriangles(2, new uint16_t[6]{0, 1, 2, 2, 1, 3});
        auto* pkBones = new NiSkinData::SkinBoneData[2];
        for (uint32_t b = 0; b < 2; ++b)
        {
            pkBones[b].m_usVerts = 4;
            pkBones[b].m_pkWeights = new NiSkinData::SkinWeight[4];
            for (uint16_t v = 0; v < 4; ++v)
                pkBones[b].m_pkWeights[v] = {v, 0.5f};
        }
        spSkinData = new NiSkinData(2, pkBones, SpatialTransform(), spData->GetVertices());
        spPartition = new NiSkinPartition;
        EXPECT_TRUE(spPartition->MakePartitions(spData, spSkinData, 4, 2, true));
        spSkin = new NiSkinInstance;
        spSkin->SetSkinData(spSkinData);
        spSkin->SetSkinPartition(spPartition);
    }
    NiPointer<NiTriShapeData> spData;
    NiPointer<NiSkinData> spSkinData;
    NiPointer<NiSkinPartition> spPartition;
    NiPointer<NiSkinInstance> spSkin;
};
} // namespace

TEST_F(BufferTest, SkinnedGeometryGetsBufferDataPerPartitionOnlyWhenChosen)
{
    SkinnedMesh kMesh;
    ASSERT_GE(kMesh.spPartition->GetPartitionCount(), 1u);
    auto& kFirst = kMesh.spPartition->GetPartitions()[0];
    NiDX9GeometryGroup* pkGroup = renderer->GetDefaultGroup();

    // The partition flag clear: one buffer data for the model data.
    groups->SetPartitionFlag(false);
    EXPECT_TRUE(groups->CreateRendererData(pkGroup, kMesh.spData, kMesh.spSkin, 0));
    EXPECT_NE(kMesh.spData->GetRendererData(), nullptr);
    EXPECT_EQ(kFirst.m_pvRendererData, nullptr);
    EXPECT_TRUE(groups->RemoveRendererData(kMesh.spData, nullptr));

    // Chosen per partition: every partition; a second request answers false.
    EXPECT_TRUE(groups->CreateRendererData(pkGroup, kMesh.spData, kMesh.spSkin, 0, true));
    ASSERT_NE(kFirst.m_pvRendererData, nullptr);
    EXPECT_EQ(static_cast<NiGeometryBufferData*>(kFirst.m_pvRendererData)->GetType(),
              D3DPT_TRIANGLELIST);
    EXPECT_EQ(kMesh.spData->GetRendererData(), nullptr);
    EXPECT_FALSE(groups->CreateRendererData(pkGroup, kMesh.spData, kMesh.spSkin, 0, true));

    // The choice clear with partitions already made still makes the model data's.
    EXPECT_TRUE(groups->CreateRendererData(pkGroup, kMesh.spData, kMesh.spSkin, 0, false));
    EXPECT_NE(kMesh.spData->GetRendererData(), nullptr);
    EXPECT_EQ(pkGroup->GetRefCount(), kMesh.spPartition->GetPartitionCount() + 1);

    // Removing with a skin partition takes the partitions' only.
    EXPECT_TRUE(groups->RemoveRendererData(kMesh.spData, kMesh.spSkin));
    EXPECT_EQ(kFirst.m_pvRendererData, nullptr);
    EXPECT_NE(kMesh.spData->GetRendererData(), nullptr);
    EXPECT_FALSE(groups->RemoveRendererData(kMesh.spData, kMesh.spSkin));
    EXPECT_TRUE(groups->RemoveRendererData(kMesh.spData, nullptr));
    EXPECT_EQ(pkGroup->GetRefCount(), 0u);
}

TEST_F(BufferTest, DynamicGroupFillsWithDiscardThenNoOverwriteAndGrows)
{
    NiDX9DynamicGeometryGroup* pkGroup =
        static_cast<NiDX9DynamicGeometryGroup*>(renderer->GetDynamicGroup());
    NiPointer<NiTriShapeData> spA = MakeShapeData(3, false, false, 0);
    NiPointer<NiTriShapeData> spB = MakeShapeData(3, false, false, 0);
    NiPointer<NiTriShapeData> spC = MakeShapeData(3, false, false, 0);
    for (NiTriShapeData* pk : {(NiTriShapeData*)spA, (NiTriShapeData*)spB, (NiTriShapeData*)spC})
        groups->CreateRendererData(pkGroup, pk, nullptr, 0);
    EXPECT_EQ(spA->GetConsistency(), NiGeometryData::CONSISTENCY_VOLATILE);
    EXPECT_EQ(spA->GetChangeFlags(), NiGeometryData::DIRTY_MASK);

    // 100 bytes: a 2,048-byte dynamic buffer, discarding at offset 0.
    AllocateStreams(pkGroup, GeometryGroupsBufferData(spA), {20}, 5, D3DFVF_XYZ | D3DFVF_TEX1);
    NiDX9VertexRange* pkRange = GeometryGroupsBufferData(spA)->GetVBChip(0);
    ASSERT_NE(pkRange, nullptr);
    ASSERT_EQ(driver.LogLines("CreateVertexBuffer").size(), 1u);
    EXPECT_EQ(VBSize(pkRange->GetVB()), 2048u);
    EXPECT_EQ(Recorded(pkRange->GetVB())->Usage(), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY);
    EXPECT_EQ(Recorded(pkRange->GetVB())->Pool(), D3DPOOL_DEFAULT);
    EXPECT_EQ(Recorded(pkRange->GetVB())->FVF(), D3DFVF_XYZ | D3DFVF_TEX1);
    EXPECT_EQ(pkRange->GetOffset(), 0u);
    EXPECT_EQ(pkRange->GetLockFlags(), D3DLOCK_DISCARD);

    // Same key, same frame: after the first, without overwriting.
    AllocateStreams(pkGroup, GeometryGroupsBufferData(spB), {20}, 5, D3DFVF_XYZ | D3DFVF_TEX1);
    EXPECT_EQ(pkRange->GetOffset(), 100u);
    EXPECT_EQ(pkRange->GetLockFlags(), D3DLOCK_NOOVERWRITE);
    EXPECT_EQ(GeometryGroupsBufferData(spB)->GetBaseVertexIndex(), 5u);

    // 3,000 bytes replace the buffer by one of 3,024 bytes.
    AllocateStreams(pkGroup, GeometryGroupsBufferData(spC), {20}, 150, D3DFVF_XYZ | D3DFVF_TEX1);
    EXPECT_EQ(VBSize(pkRange->GetVB()), 3024u);
    EXPECT_EQ(pkRange->GetOffset(), 0u);
    EXPECT_EQ(pkRange->GetLockFlags(), D3DLOCK_DISCARD);
    EXPECT_EQ(driver.LiveObjectCount("VertexBuffer"), 1u);

    // What fits follows; what does not fit after the used bytes starts again at 0.
    AllocateStreams(pkGroup, GeometryGroupsBufferData(spA), {4}, 5, D3DFVF_XYZ | D3DFVF_TEX1);
    EXPECT_EQ(pkRange->GetOffset(), 3000u);
    EXPECT_EQ(pkRange->GetLockFlags(), D3DLOCK_NOOVERWRITE);
    AllocateStreams(pkGroup, GeometryGroupsBufferData(spB), {20}, 5, D3DFVF_XYZ | D3DFVF_TEX1);
    EXPECT_EQ(pkRange->GetOffset(), 0u);
    EXPECT_EQ(pkRange->GetLockFlags(), D3DLOCK_DISCARD);

    // Device lost: the buffers go; the next request makes them again.
    pkGroup->ReleaseAllBuffers();
    EXPECT_EQ(driver.LiveObjectCount("VertexBuffer"), 0u);
    EXPECT_EQ(pkRange->GetVB(), nullptr);
    AllocateStreams(pkGroup, GeometryGroupsBufferData(spA), {20}, 5, D3DFVF_XYZ | D3DFVF_TEX1);
    EXPECT_EQ(driver.LiveObjectCount("VertexBuffer"), 1u);

    for (NiTriShapeData* pk : {(NiTriShapeData*)spA, (NiTriShapeData*)spB, (NiTriShapeData*)spC})
        EXPECT_TRUE(groups->RemoveRendererData(pk, nullptr));
}

TEST_F(BufferTest, DynamicGroupGivesMultiStreamDataRingBuffers)
{
    NiDX9DynamicGeometryGroup* pkGroup =
        static_cast<NiDX9DynamicGeometryGroup*>(renderer->GetDynamicGroup());
    NiPointer<NiTriShapeData> spData = MakeShapeData(3, false, false, 0);
    groups->CreateRendererData(pkGroup, spData, nullptr, 0);
    NiGeometryBufferData* pkBuffData = GeometryGroupsBufferData(spData);
    AllocateStreams(pkGroup, pkBuffData, {12, 8}, 10);
    ASSERT_EQ(pkGroup->GetRingSize(), 2u);
    EXPECT_EQ(pkGroup->GetRingPosition(), 2u);
    ASSERT_NE(pkBuffData->GetVBChip(0), nullptr);
    ASSERT_NE(pkBuffData->GetVBChip(1), nullptr);
    EXPECT_NE(pkBuffData->GetVB(0), pkBuffData->GetVB(1));
    EXPECT_EQ(pkBuffData->GetVBOffset(1), 0u);
    EXPECT_EQ(pkBuffData->GetVBLockFlags(1), D3DLOCK_DISCARD);
    EXPECT_EQ(pkBuffData->GetVBSize(0), 120u);
    EXPECT_EQ(Recorded(pkBuffData->GetVB(0))->FVF(), 0u);
    EXPECT_EQ(pkBuffData->GetBaseVertexIndex(), 0u);
    EXPECT_TRUE(pkBuffData->ContainsVertexData());

    // The ring wraps: the next stream reuses the first buffer, discarding again.
    IDirect3DVertexBuffer9* pkFirst = pkBuffData->GetVB(0);
    pkBuffData->SetVBChip(0, pkGroup->AllocateStreams(pkBuffData, 0));
    EXPECT_EQ(pkBuffData->GetVB(0), pkFirst);
    EXPECT_EQ(pkGroup->GetRingPosition(), 1u);

    // Dropping a stream only clears the buffer data's entry.
    pkGroup->ReleaseStream(pkBuffData, 1);
    EXPECT_EQ(pkBuffData->GetVBChip(1), nullptr);
    EXPECT_FALSE(pkBuffData->ContainsVertexData());
    EXPECT_EQ(driver.LiveObjectCount("VertexBuffer"), 2u);
    EXPECT_TRUE(groups->RemoveRendererData(spData, nullptr));
}

TEST_F(BufferTest, SharedGroupHandsOutRangesUnderItsHighWaterMark)
{
    auto* pkGroup =
        static_cast<NiDX9SharedGeometryGroup*>(groups->CreateGroup(NiDX9GeometryGroup::SHARED, 0));
    NiPointer<NiTriShapeData> aspData[3] = {MakeShapeData(3, false, false, 0),
                                            MakeShapeData(3, false, false, 0),
                                            MakeShapeData(3, false, false, 0)};
    for (auto& sp : aspData)
    {
        groups->CreateRendererData(pkGroup, sp, nullptr, 0);
        AllocateStreams(pkGroup, GeometryGroupsBufferData(sp), {16}, 64, D3DFVF_XYZRHW);
    }
    // One 64 KB managed block for all three.
    ASSERT_EQ(driver.LogLines("CreateVertexBuffer").size(), 1u);
    NiDX9VertexBufferChain* pkChain = pkGroup->GetChain(D3DFVF_XYZRHW);
    ASSERT_NE(pkChain, nullptr);
    ASSERT_EQ(pkChain->GetBlockCount(), 1u);
    const NiDX9VertexBufferBlock* pkBlock = pkChain->GetBlocks()[0];
    EXPECT_EQ(pkBlock->GetSize(), 65536u);
    EXPECT_EQ(Recorded(pkBlock->GetVB())->Pool(), D3DPOOL_MANAGED);
    EXPECT_EQ(Recorded(pkBlock->GetVB())->Usage(), D3DUSAGE_WRITEONLY);
    EXPECT_EQ(Recorded(pkBlock->GetVB())->FVF(), D3DFVF_XYZRHW);
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(GeometryGroupsBufferData(aspData[i])->GetVBOffset(0), 1024u * i);
        EXPECT_EQ(GeometryGroupsBufferData(aspData[i])->GetBaseVertexIndex(), 64u * i);
    }
    EXPECT_EQ(pkBlock->GetHighWaterMark(), 3072u);

    // The middle range leaves the mark; the last lowers it to the end of the first.
    groups->RemoveRendererData(aspData[1], nullptr);
    EXPECT_EQ(pkBlock->GetHighWaterMark(), 3072u);
    EXPECT_EQ(pkBlock->GetTotalFree(), 65536u - 2048u);
    groups->RemoveRendererData(aspData[2], nullptr);
    EXPECT_EQ(pkBlock->GetHighWaterMark(), 1024u);
    EXPECT_EQ(pkBlock->GetFreeAtEnd(), 65536u - 1024u);

    // The next range goes to the end of the first again.
    NiPointer<NiTriShapeData> spMore = MakeShapeData(3, false, false, 0);
    groups->CreateRendererData(pkGroup, spMore, nullptr, 0);
    AllocateStreams(pkGroup, GeometryGroupsBufferData(spMore), {16}, 64, D3DFVF_XYZRHW);
    EXPECT_EQ(GeometryGroupsBufferData(spMore)->GetVBOffset(0), 1024u);
    groups->RemoveRendererData(spMore, nullptr);

    // The last range empties the block: its buffer is released.
    groups->RemoveRendererData(aspData[0], nullptr);
    EXPECT_EQ(driver.LiveObjectCount("VertexBuffer"), 0u);
    EXPECT_TRUE(groups->DestroyGroup(pkGroup));
}

TEST_F(BufferTest, SharedGroupGivesMultiStreamDataNewBlocksAndSoftwareDataOwnChains)
{
    auto* pkGroup =
        static_cast<NiDX9SharedGeometryGroup*>(groups->CreateGroup(NiDX9GeometryGroup::SHARED, 0));
    NiPointer<NiTriShapeData> spA = MakeShapeData(3, false, false, 0);
    NiPointer<NiTriShapeData> spB = MakeShapeData(3, false, false, 0);
    groups->CreateRendererData(pkGroup, spA, nullptr, 0);
    groups->CreateRendererData(pkGroup, spB, nullptr, 0);
    AllocateStreams(pkGroup, GeometryGroupsBufferData(spA), {12, 12}, 10);
    GeometryGroupsBufferData(spB)->SetSoftwareVP(true);
    AllocateStreams(pkGroup, GeometryGroupsBufferData(spB), {12}, 10);

    NiDX9VertexBufferChain* pkChain = pkGroup->GetChain(12u | 0x80000000u);
    ASSERT_NE(pkChain, nullptr);
    EXPECT_EQ(pkChain->GetBlockCount(), 2u) << "each stream of multi-stream data: a new block";
    NiDX9VertexBufferChain* pkSoftware = pkGroup->GetChain(12u | 0x80000000u | 0x40000000u);
    ASSERT_NE(pkSoftware, nullptr);
    EXPECT_EQ(pkSoftware->GetUsage(), D3DUSAGE_WRITEONLY | D3DUSAGE_SOFTWAREPROCESSING);
    EXPECT_EQ(Recorded(pkSoftware->GetBlocks()[0]->GetVB())->FVF(), 0u)
        << "a stream without a fixed-function format gets none";
    EXPECT_EQ(driver.LiveObjectCount("VertexBuffer"), 3u);

    // An emptied group drops its chains.
    groups->RemoveRendererData(spA, nullptr);
    groups->RemoveRendererData(spB, nullptr);
    EXPECT_EQ(pkGroup->GetChainCount(), 0u);
    EXPECT_EQ(driver.LiveObjectCount("VertexBuffer"), 0u);
    EXPECT_TRUE(groups->DestroyGroup(pkGroup));
}

TEST_F(BufferTest, UnsharedGroupMakesAManagedBufferPerStream)
{
    NiDX9GeometryGroup* pkGroup = renderer->GetDefaultGroup();
    NiPointer<NiTriShapeData> spData = MakeShapeData(3, false, false, 0);
    groups->CreateRendererData(pkGroup, spData, nullptr, 0);
    NiGeometryBufferData* pkBuffData = GeometryGroupsBufferData(spData);
    AllocateStreams(pkGroup, pkBuffData, {24, 8, 4}, 7, D3DFVF_XYZ | D3DFVF_NORMAL);
    ASSERT_TRUE(pkBuffData->ContainsVertexData());
    EXPECT_EQ(VBSize(pkBuffData->GetVB(0)), 168u);
    EXPECT_EQ(Recorded(pkBuffData->GetVB(0))->FVF(), D3DFVF_XYZ | D3DFVF_NORMAL);
    EXPECT_EQ(Recorded(pkBuffData->GetVB(1))->FVF(), 0u);
    EXPECT_EQ(Recorded(pkBuffData->GetVB(2))->Pool(), D3DPOOL_MANAGED);
    EXPECT_EQ(pkBuffData->GetVBOffset(2), 0u);
    EXPECT_EQ(driver.LiveObjectCount("VertexBuffer"), 3u);

    // Shrinking the stream count releases the dropped streams; growing adds empty ones.
    pkBuffData->SetStreamCount(1);
    EXPECT_EQ(driver.LiveObjectCount("VertexBuffer"), 1u);
    pkBuffData->SetStreamCount(3);
    EXPECT_EQ(pkBuffData->GetVBChip(2), nullptr);
    EXPECT_EQ(pkBuffData->GetVertexStride(2), 0u);
    EXPECT_NE(pkBuffData->GetVBChip(0), nullptr);
    EXPECT_FALSE(pkBuffData->ContainsVertexData());

    // A failed creation gives no range.
    driver.FailCall("CreateVertexBuffer", D3DERR_OUTOFVIDEOMEMORY, 1);
    EXPECT_EQ(pkGroup->AllocateStreams(pkBuffData, 1), nullptr);
    EXPECT_TRUE(groups->RemoveRendererData(spData, nullptr));
    EXPECT_EQ(driver.LiveObjectCount("VertexBuffer"), 0u);
}

TEST_F(BufferTest, DynamicGroupMarksScreenOwnersAsChangedThroughout)
{
    NiDX9GeometryGroup* pkGroup = renderer->GetDynamicGroup();
    NiScreenTexture kScreen;
    kScreen.SetRevisionMask(0);
    ASSERT_TRUE(groups->AddScreenTexture(pkGroup, &kScreen, 0));
    EXPECT_EQ(kScreen.GetRevisionMask(), 0xFFFF);
    EXPECT_TRUE(groups->RemoveScreenTexture(&kScreen));

    NiPointer<NiTriShapeData> spData = MakeShapeData(3, false, false, 0);
    spData->SetConsistency(NiGeometryData::CONSISTENCY_STATIC);
    spData->ClearChangeFlags(NiGeometryData::DIRTY_MASK);
    ASSERT_TRUE(groups->CreateRendererData(pkGroup, spData, nullptr, 0));
    EXPECT_EQ(spData->GetDirtyFlags(), 0x8FFF);
    EXPECT_TRUE(groups->RemoveRendererData(spData, nullptr));
    EXPECT_TRUE(groups->IsGroupEmpty(pkGroup));
}
