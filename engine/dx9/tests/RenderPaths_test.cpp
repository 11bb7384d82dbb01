/*
 * Sends geometry through the renderer by single draws, batches and precaching, and checks the
 * device calls and buffer contents that result. RecordingShader logs the name of a pipeline step
 * and passes the call on to NiD3DShader, so a test can compare the order of steps while the real
 * drawing still takes place. The driver keeps a log of device calls, which tests clear before the
 * part they want to count. RenderPaths opens a frame in SetUp because shapes are not drawn outside
 * one; tests of deferred packing close it first, since the waiting geometry is packed by the next
 * BeginFrame.
 */
#include "engine/dx9/NiD3DDefaultShader.h"
#include "engine/dx9/NiD3DShader.h"
#include "engine/dx9/NiD3DShaderPass.h"
#include "engine/dx9/NiDX9GeometryGroupManager.h"
#include "engine/dx9/NiDX9VertexBufferManager.h"
#include "engine/dx9/NiGeometryBufferData.h"
#include "engine/main/BoundingSphere.h"
#include "engine/main/NiParticles.h"
#include "engine/main/NiParticlesData.h"
#include "engine/main/NiScreenTexture.h"
#include "engine/main/NiTexturingProperty.h"
#include "engine/main/NiTriShape.h"
#include "engine/main/RenderPropertyState.h"
#include "engine/main/SpatialTransform.h"

#include "BufferTestSupport.h"
#include "DrawTestSupport.h"

#include <string>
#include <vector>

using namespace platform;
using drawtest::DrawTest;

namespace
{
// A shader that writes down every step the renderer calls, with the given number of passes.
class RecordingShader : public NiD3DShader
{
public:
    explicit RecordingShader(uint32_t uiPasses)
    {
        for (uint32_t i = 0; i < uiPasses; ++i)
        {
            // SetPass keeps its own reference, so the one from AcquirePass is given back and the
            // shader is left as the owner. With 0 passes the loop does not run and the shader has
            // none.
            NiD3DShaderPass* pkPass = NiD3DShaderPass::AcquirePass();
            SetPass(i, pkPass);
            pkPass->DecRefCount();
        }
    }
    uint32_t PreProcessPipeline(NiGeometry* g, NiSkinInstance* s, NiGeometryBufferData* d,
                                const RenderPropertyState* p, const DynamicEffectSet* e,
                                const SpatialTransform& w, const BoundingSphere& b) override
    {
        steps.push_back("PreProcess");
        // A nonzero m_uiPreResult is returned in place of the base class's answer, and the base
        // step is not run. Zero means no override.
        return m_uiPreResult ? m_uiPreResult : NiD3DShader::PreProcessPipeline(g, s, d, p, e, w, b);
    }
    uint32_t PreparePipeline(NiGeometry* g, NiSkinInstance* s, NiGeometryBufferData* d,
                             const RenderPropertyState* p, const DynamicEffectSet* e,
                             const SpatialTransform& w, const BoundingSphere& b) override
    {
        steps.push_back("Prepare");
        return NiD3DShader::PreparePipeline(g, s, d, p, e, w, b);
    }
    uint32_t SetupPassStates(NiGeometry* g, NiSkinInstance* s, NiGeometryBufferData* d,
                             const RenderPropertyState* p, const DynamicEffectSet* e,
                             const SpatialTransform& w, const BoundingSphere& b) override
    {
        steps.push_back("PassStates");
        return NiD3DShader::SetupPassStates(g, s, d, p, e, w, b);
    }
    // This step and the three after it, up to PostRender, receive a partition. For skinned
    // geometry they run once per partition within a pass, while PassStates runs once for the whole
    // pass.
    uint32_t SetupTransformations(NiGeometry* g, NiSkinInstance* s, const Partition* q,
                                  NiGeometryBufferData* d, const RenderPropertyState* p,
                                  const DynamicEffectSet* e, const SpatialTransform& w,
                                  const BoundingSphere& b) override
    {
        steps.push_back("Transformations");
        return NiD3DShader::SetupTransformations(g, s, q, d, p, e, w, b);
    }
    NiGeometryBufferData* PrepareGeometry(NiGeometry* g, const Partition* q,
                                          NiGeometryBufferData* d,
                                          const RenderPropertyState* p) override
    {
        steps.push_back("Geometry");
        return NiD3DShader::PrepareGeometry(g, q, d, p);
    }
    uint32_t SetupShaderPrograms(NiGeometry* g, NiSkinInstance* s, const Partition* q,
                                 NiGeometryBufferData* d, const RenderPropertyState* p,
                                 const DynamicEffectSet* e, const SpatialTransform& w,
                                 const BoundingSphere& b) override
    {
        steps.push_back("Programs");
        return NiD3DShader::SetupShaderPrograms(g, s, q, d, p, e, w, b);
    }
    uint32_t PostRender(NiGeometry* g, NiSkinInstance* s, const Partition* q,
                        NiGeometryBufferData* d, const RenderPropertyState* p,
                        const DynamicEffectSet* e, const SpatialTransform& w,
                        const BoundingSphere& b) override
    {
        steps.push_back("PostRender");
        return NiD3DShader::PostRender(g, s, q, d, p, e, w, b);
    }
    uint32_t PostProcessPipeline(NiGeometry* g, NiSkinInstance* s, NiGeometryBufferData* d,
                                 const RenderPropertyState* p, const DynamicEffectSet* e,
                                 const SpatialTransform& w, const BoundingSphere& b) override
    {
        steps.push_back("PostProcess");
        return NiD3DShader::PostProcessPipeline(g, s, d, p, e, w, b);
    }

    // Grows across draws until a test clears it, so a shader that is used twice holds the steps of
    // both draws.
    std::vector<std::string> steps;
    uint32_t m_uiPreResult = 0;
};

// Adds an open frame, a property state and a list of owned shapes to DrawTest. The shapes live
// until TearDown, which is why tests take their local shaders off them before returning.
class RenderPaths : public DrawTest
{
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        properties = new RenderPropertyState;
        ASSERT_TRUE(renderer->BeginFrame());
        // Drops the calls made by setting up and by BeginFrame, so the counts in a test start from
        // zero.
        driver.ClearLog();
    }
    void TearDown() override
    {
        // A test may have closed the frame itself, and the renderer may be null when setting up
        // failed.
        if (renderer && renderer->IsFrameOpen())
            renderer->EndFrame();
        // Shapes and properties are released before the base class takes the renderer down,
        // because the shapes' data may still refer to buffers the renderer made.
        shapes.clear();
        properties = nullptr;
        DrawTest::TearDown();
    }
    // The fixture keeps the reference, so the returned plain pointer stays good until TearDown,
    // even when the vector grows and moves its smart pointers.
    NiTriShape* Shape(uint16_t usVertices = 3)
    {
        shapes.emplace_back(new NiTriShape(dx9test::MakeShapeData(usVertices, true, true, 1)));
        return shapes.back();
    }
    void Draw(NiTriShape* pkShape)
    {
        // The draw takes its properties and effects from the renderer's current state, so both are
        // set before each call; a null effect state means no dynamic effects.
        renderer->SetCurrentPropertyState(properties);
        renderer->SetCurrentEffectState(nullptr);
        renderer->DoRenderShape(pkShape);
    }

    NiPointer<RenderPropertyState> properties;
    std::vector<NiPointer<NiTriShape>> shapes;
};

// Appends whole copies one after the other: {a, b} taken twice gives a, b, a, b, and a count of 0
// gives an empty list.
std::vector<std::string> Repeat(std::vector<std::string> kOnce, uint32_t uiTimes)
{
    std::vector<std::string> k;
    for (uint32_t i = 0; i < uiTimes; ++i)
        k.insert(k.end(), kOnce.begin(), kOnce.end());
    return k;
}
} // namespace

TEST_F(RenderPaths, TheShaderStepsRunInOrderForNoneOneAndTwoPasses)
{
    const std::vector<std::string> kPass = {"PassStates", "Transformations", "Geometry", "Programs",
                                            "PostRender"};
    // With no passes the expected list is just PreProcess, Prepare and PostProcess, without a
    // draw. Two passes give 2 + 2 * 5 + 1 = 13 steps and two draws.
    for (uint32_t uiPasses : {0u, 1u, 2u})
    {
        NiPointer<RecordingShader> spShader = new RecordingShader(uiPasses);
        spShader->Initialize(renderer);
        NiTriShape* pkShape = Shape();
        pkShape->SetShader(spShader);
        // The log is cleared in each round, so the draw count belongs to this number of passes and
        // does not add up over the loop.
        driver.ClearLog();
        Draw(pkShape);
        std::vector<std::string> kExpected = {"PreProcess", "Prepare"};
        for (const std::string& k : Repeat(kPass, uiPasses))
            kExpected.push_back(k);
        kExpected.push_back("PostProcess");
        EXPECT_EQ(spShader->steps, kExpected) << uiPasses << " passes";
        EXPECT_EQ(driver.CallCount("DrawIndexedPrimitive"), uiPasses);
        pkShape->SetShader(nullptr);
    }
}

TEST_F(RenderPaths, ARefusedPreProcessDrawsNothingAndNothingDrawsOutsideAFrame)
{
    NiPointer<RecordingShader> spShader = new RecordingShader(1);
    spShader->Initialize(renderer);
    // Any nonzero result from PreProcess ends the draw at once: the list then holds that one step,
    // and not even PostProcess follows.
    spShader->m_uiPreResult = 0xFFFFFFFF;
    NiTriShape* pkShape = Shape();
    pkShape->SetShader(spShader);
    Draw(pkShape);
    EXPECT_EQ(spShader->steps, (std::vector<std::string>{"PreProcess"}));
    // The shader is made willing again, so that the closed frame is the one reason left for the
    // second draw to do nothing.
    spShader->m_uiPreResult = 0;
    renderer->EndFrame();
    spShader->steps.clear();
    Draw(pkShape);
    EXPECT_TRUE(spShader->steps.empty());
    // The log has not been cleared since SetUp, so this zero covers both attempts.
    EXPECT_EQ(driver.CallCount("DrawIndexedPrimitive"), 0u);
    pkShape->SetShader(nullptr);
}

TEST_F(RenderPaths, ThePlainShapeIsPackedAndDrawnWithTheDefaultShader)
{
    NiTriShape* pkShape = Shape(3);
    Draw(pkShape);
    // The shape had no buffer data of its own making before this; the draw attached it to the
    // model data, where later draws find it.
    auto* pkBuff = static_cast<NiGeometryBufferData*>(pkShape->GetModelData()->GetRendererData());
    ASSERT_NE(pkBuff, nullptr);
    EXPECT_TRUE(pkBuff->ContainsVertexData());
    ASSERT_NE(pkBuff->GetIB(), nullptr);
    EXPECT_EQ(driver.CallCount("DrawIndexedPrimitive"), 1u);
    EXPECT_EQ(LinesWith("DrawIndexedPrimitive(D3DPT_TRIANGLELIST").size(), 1u);
    EXPECT_EQ(Rec()->Indices(), pkBuff->GetIB());
    EXPECT_EQ(Rec()->FVF(), pkBuff->GetFVF());
    // Packing clears the change flags. With nothing marked as changed, the second draw below has
    // no reason to lock the vertex buffer.
    EXPECT_EQ(pkShape->GetModelData()->GetChangeFlags(), 0u);
    // Drawn again, static data is not packed again.
    driver.ClearLog();
    Draw(pkShape);
    EXPECT_EQ(driver.CallCount("VertexBuffer.Lock"), 0u);
    EXPECT_EQ(driver.CallCount("DrawIndexedPrimitive"), 1u);
}

TEST_F(RenderPaths, ABatchKeepsOneShaderSetUpAcrossItsGeometry)
{
    NiPointer<RecordingShader> spShader = new RecordingShader(1);
    spShader->Initialize(renderer);
    renderer->BeginBatch(properties, nullptr);
    renderer->EndBatch();
    EXPECT_EQ(driver.CallCount("DrawIndexedPrimitive"), 0u) << "an empty batch draws nothing";

    renderer->BeginBatch(properties, nullptr);
    for (int i = 0; i < 3; ++i)
    {
        NiTriShape* pkShape = Shape();
        pkShape->SetShader(spShader);
        EXPECT_TRUE(renderer->BatchTriShape(pkShape));
    }
    renderer->EndBatch();
    const std::vector<std::string> kNode = {"Transformations", "Geometry", "Programs",
                                            "PostRender"};
    // PassStates runs once ahead of the three shapes, where three single draws would run it three
    // times. That makes 3 + 3 * 4 + 1 = 16 steps for three draws.
    std::vector<std::string> kExpected = {"PreProcess", "Prepare", "PassStates"};
    for (const std::string& k : Repeat(kNode, 3))
        kExpected.push_back(k);
    kExpected.push_back("PostProcess");
    EXPECT_EQ(spShader->steps, kExpected);
    EXPECT_EQ(driver.CallCount("DrawIndexedPrimitive"), 3u);
    for (auto& spShape : shapes)
        spShape->SetShader(nullptr);
}

TEST_F(RenderPaths, ParticlesBecomeCameraFacingQuads)
{
    NiPoint3* pkPositions = new NiPoint3[2]{NiPoint3(0, 0, 0), NiPoint3(5, 0, 0)};
    NiPointer<NiParticles> spParticles = new NiParticles(2, pkPositions, nullptr, nullptr, nullptr);
    renderer->SetCurrentPropertyState(properties);
    renderer->SetCurrentEffectState(nullptr);
    EXPECT_TRUE(renderer->RenderParticles(spParticles));
    auto* pkBuff =
        static_cast<NiGeometryBufferData*>(spParticles->GetModelData()->GetRendererData());
    ASSERT_NE(pkBuff, nullptr);
    ASSERT_EQ(driver.CallCount("DrawIndexedPrimitive"), 1u);
    const auto kDraws = LinesWith("DrawIndexedPrimitive(");
    ASSERT_EQ(kDraws.size(), 1u);
    // The text matches the last arguments of the call: vertex count, start index and primitive
    // count. Two particles with four corners each give 8 vertices, and two triangles each give 4
    // primitives.
    EXPECT_NE(kDraws[0].find(", 8, 0, 4)"), std::string::npos) << kDraws[0];
    // 0x152 is position (0x002), normal (0x010), diffuse colour (0x040) and one texture coordinate
    // set (0x100). The sizes 12 + 12 + 4 + 8 make the stride of 36 used below, with the colour at
    // offset 24.
    EXPECT_EQ(Rec()->FVF(), 0x152u);
    auto* pkVB = dx9test::Recorded(pkBuff->GetVB(0));
    ASSERT_NE(pkVB, nullptr);
    // The particles were made without colours, so all eight corners must hold opaque white.
    for (uint32_t v = 0; v < 8; ++v)
        EXPECT_EQ(dx9test::ReadAt<uint32_t>(pkVB->Bytes(), pkBuff->GetVBOffset(0) + v * 36 + 24),
                  0xFFFFFFFFu)
            << v;
    // These particles are not in the fixture's list, so their buffers are given back here while
    // the renderer still exists.
    renderer->PurgeGeometryData(spParticles->GetModelData());
}

TEST_F(RenderPaths, ScreenTextureRectanglesSitOnPixelEdges)
{
    NiTexture* pkImage = Texture();
    NiPointer<NiScreenTexture> spScreen = new NiScreenTexture(pkImage);
    // A negative position counts back from the right edge: 640 - 10 = 630. Direct3D 9 puts pixel
    // centres on whole coordinates, so half a pixel comes off to reach the edge, giving x = 629.5
    // and, from 20, y = 19.5.
    spScreen->AddNewScreenRect(20, -10, 8, 4, 0, 0, NiColorA(1, 1, 1, 1));
    // The expected x below is worked out from this width, so the test stops if it differs.
    ASSERT_EQ(renderer->GetWidth(), 640u);
    renderer->SetCurrentPropertyState(properties);
    renderer->RenderScreenTexture(spScreen);
    auto* pkBuff = static_cast<NiGeometryBufferData*>(spScreen->GetRendererData());
    ASSERT_NE(pkBuff, nullptr);
    auto* pkVB = dx9test::Recorded(pkBuff->GetVB(0));
    ASSERT_NE(pkVB, nullptr);
    const size_t uiBase = pkBuff->GetVBOffset(0);
    EXPECT_FLOAT_EQ(dx9test::ReadAt<float>(pkVB->Bytes(), uiBase), 629.5f);
    EXPECT_FLOAT_EQ(dx9test::ReadAt<float>(pkVB->Bytes(), uiBase + 4), 19.5f);
    EXPECT_EQ(driver.CallCount("DrawIndexedPrimitive"), 1u);
    EXPECT_EQ(renderer->GetCurrentPropertyState(), properties) << "the caller's state is back";
}

TEST_F(RenderPaths, PrecachedGeometryIsPackedAtTheNextFrameOnce)
{
    // The frame from SetUp is closed so that the BeginFrame further down can pack the waiting
    // geometry.
    renderer->EndFrame();
    NiTriShape* pkA = Shape(3);
    NiTriShape* pkB = Shape(3);
    pkA->GetModelData()->SetConsistency(NiGeometryData::CONSISTENCY_STATIC);
    pkB->GetModelData()->SetConsistency(NiGeometryData::CONSISTENCY_STATIC);
    pkA->GetModelData()->SetKeepFlags(0x01); // keep positions only
    // Buffer data in a shared group: their streams come from one vertex buffer.
    NiDX9GeometryGroup* pkShared = renderer->GetGeometryGroupManager()->CreateGroup(0, 0);
    ASSERT_NE(pkShared, nullptr);
    // The buffer data is made in the shared group before precaching; PrecacheGeometry then finds
    // it there, which lets both shapes end up in one vertex buffer.
    for (NiTriShape* pkShape : {pkA, pkB})
        renderer->GetGeometryGroupManager()->CreateRendererData(pkShared, pkShape->GetModelData(),
                                                                nullptr, 0, false);
    EXPECT_TRUE(renderer->PrecacheGeometry(pkA, 0, nullptr, 0, 0));
    // Asking again for the same shape still succeeds but adds no entry, so three calls leave two
    // waiting.
    EXPECT_TRUE(renderer->PrecacheGeometry(pkA, 0, nullptr, 0, 0));
    EXPECT_TRUE(renderer->PrecacheGeometry(pkB, 0, nullptr, 0, 0));
    EXPECT_EQ(renderer->GetPendingPrecacheCount(), 2u) << "the second call finds the buffer";
    driver.ClearLog();
    ASSERT_TRUE(renderer->BeginFrame());
    EXPECT_EQ(renderer->GetPendingPrecacheCount(), 0u);
    // Both streams share one vertex buffer: one lock for both.
    auto* pkBuffA = static_cast<NiGeometryBufferData*>(pkA->GetModelData()->GetRendererData());
    auto* pkBuffB = static_cast<NiGeometryBufferData*>(pkB->GetModelData()->GetRendererData());
    ASSERT_TRUE(pkBuffA && pkBuffB);
    // The single lock below makes sense only when both shapes really share the buffer, so this is
    // settled first.
    ASSERT_EQ(pkBuffA->GetVB(0), pkBuffB->GetVB(0));
    EXPECT_EQ(driver.CallCount("VertexBuffer.Lock"), 1u);
    EXPECT_NE(pkBuffA->GetIB(), nullptr);
    // The keep flags released what they do not name.
    EXPECT_NE(pkA->GetModelData()->GetVertices(), nullptr);
    // Keep flags of 0x01 let the normals and colours go once they are in the vertex buffer; from
    // then on the packed copy is what the shape is drawn from.
    EXPECT_EQ(pkA->GetModelData()->GetNormals(), nullptr);
    EXPECT_EQ(pkA->GetModelData()->GetColors(), nullptr);
    // And it draws from the packed buffers without packing again.
    driver.ClearLog();
    Draw(pkA);
    EXPECT_EQ(driver.CallCount("VertexBuffer.Lock"), 0u);
    EXPECT_EQ(driver.CallCount("DrawIndexedPrimitive"), 1u);
}

TEST_F(RenderPaths, PurgingPrecachedDataDropsItsPendingEntries)
{
    NiTriShape* pkA = Shape(3);
    pkA->GetModelData()->SetConsistency(NiGeometryData::CONSISTENCY_STATIC);
    // The frame from SetUp is still open, and the call merely puts the shape in the queue.
    ASSERT_TRUE(renderer->PrecacheGeometry(pkA, 0, nullptr, 0, 0));
    ASSERT_EQ(renderer->GetPendingPrecacheCount(), 1u);
    // Purging also has to take the shape out of the queue, or the next BeginFrame would come upon
    // an entry whose buffer data is gone.
    renderer->PurgeGeometryData(pkA->GetModelData());
    EXPECT_EQ(renderer->GetPendingPrecacheCount(), 0u);
    EXPECT_EQ(pkA->GetModelData()->GetRendererData(), nullptr);
}

#include "engine/main/NiNode.h"
#include "engine/main/NiSkinData.h"
#include "engine/main/NiSkinInstance.h"
#include "engine/main/NiSkinPartition.h"

namespace
{
// Two separate triangles: the first bound to bones 0-5 (two a vertex), the second to bones 6
// and 7. Partitions of up to six bones: one with six bones, one with two.
struct TwoPartitionSkin
{
    NiPointer<NiTriShape> spShape;
    NiPointer<NiNode> spRoot;
    // Holds a reference to each bone node, placed so that kBones[b] is the bone with index b in
    // the skin instance.
    std::vector<NiPointer<NiNode>> kBones;

    // bSmall: the first triangle on four bones (0-3) instead of six.
    explicit TwoPartitionSkin(bool bSmall = false)
    {
        auto* pkVerts = new NiPoint3[6];
        auto* pkNorms = new NiPoint3[6];
        for (int i = 0; i < 6; ++i)
        {
            pkVerts[i] = NiPoint3(float(i), float(i % 3), 0.0f);
            pkNorms[i] = NiPoint3(0.0f, 0.0f, 1.0f);
        }
        // The triangles have no vertex in common, so a partition can take one of them without the
        // other's bones.
        auto* pusTris = new uint16_t[6]{0, 1, 2, 3, 4, 5};
        auto* pkData = new NiTriShapeData(6, pkVerts, pkNorms, nullptr, nullptr, 0, 0, 2, pusTris);
        spShape = new NiTriShape(pkData);

        auto* pkBoneData = new NiSkinData::SkinBoneData[8];
        // Gives one bone its list of vertices, each at weight 0.5. Every vertex is named by
        // exactly two bones, so its weights add up to 1. An empty list leaves a bone that moves
        // nothing.
        auto weigh = [&](uint32_t uiBone, std::vector<uint16_t> kVerts)
        {
            pkBoneData[uiBone].m_usVerts = static_cast<uint16_t>(kVerts.size());
            pkBoneData[uiBone].m_pkWeights = new NiSkinData::SkinWeight[kVerts.size()];
            for (size_t i = 0; i < kVerts.size(); ++i)
                pkBoneData[uiBone].m_pkWeights[i] = {kVerts[i], 0.5f};
        };
        if (bSmall)
        {
            // Bones 0 and 1 share vertices 0 and 2, and bones 2 and 3 share vertex 1, so the
            // triangle needs four bones. Bones 4 and 5 still get empty lists, so that their counts
            // are set.
            weigh(0, {0, 2});
            weigh(1, {0, 2});
            weigh(2, {1});
            weigh(3, {1});
            weigh(4, {});
            weigh(5, {});
        }
        else
            for (uint16_t v = 0; v < 3; ++v)
            {
                // Vertex v takes bones 2v and 2v + 1: vertex 2 has bones 4 and 5, and the triangle
                // as a whole needs six.
                weigh(2 * v, {v});
                weigh(2 * v + 1, {v});
            }
        weigh(6, {3, 4, 5});
        weigh(7, {3, 4, 5});
        NiPointer<NiSkinData> spSkinData =
            new NiSkinData(8, pkBoneData, SpatialTransform(), pkVerts);
        NiPointer<NiSkinPartition> spPartition = new NiSkinPartition;
        // The bone limit forces the split. Both triangles together need 6 + 2 = 8 bones against a
        // limit of 6, or 4 + 2 = 6 against a limit of 4 in the small form, so one partition cannot
        // hold both.
        spPartition->MakePartitions(pkData, spSkinData, bSmall ? 4 : 6, 2, true);
        spSkinData->SetSkinPartition(spPartition);

        spRoot = new NiNode;
        NiPointer<NiSkinInstance> spSkin = new NiSkinInstance;
        spSkin->SetSkinData(spSkinData);
        spSkin->SetSkinPartition(spPartition);
        spSkin->SetRootParent(spRoot);
        for (uint32_t b = 0; b < 8; ++b)
        {
            kBones.emplace_back(new NiNode);
            spRoot->AttachChild(kBones.back());
            spSkin->SetBone(b, kBones.back());
        }
        spRoot->AttachChild(spShape);
        // Brings the world transforms of the shape and the bones up to date after they were
        // attached, since skinning works from them.
        spRoot->Update(0.0f);
        spShape->SetSkinInstance(spSkin);
    }
};
} // namespace

TEST_F(RenderPaths, ASkinPartitionOverTheBlendLimitIsSkippedWithTheDefaultShader)
{
    // What follows rests on this limit: a partition with six bones is over it and one with two
    // bones is within it.
    ASSERT_EQ(renderer->GetMaxVertexBlendMatrices(), 4u);
    TwoPartitionSkin kSkin;
    NiSkinPartition* pkPartition = kSkin.spShape->GetSkinInstance()->GetSkinPartition();
    ASSERT_EQ(pkPartition->GetPartitionCount(), 2u);
    ASSERT_TRUE(renderer->IsHardwareSkinned(kSkin.spShape, nullptr));
    // The test does not rely on the order in which the partitions were made. It finds the one that
    // fits, and 1 - uiSmall is then the index of the other.
    uint32_t uiSmall = pkPartition->GetPartitions()[0].m_usBones <= 4 ? 0 : 1;
    ASSERT_LE(pkPartition->GetPartitions()[uiSmall].m_usBones, 4u);
    ASSERT_EQ(pkPartition->GetPartitions()[1 - uiSmall].m_usBones, 6u);

    Draw(kSkin.spShape);
    EXPECT_EQ(driver.CallCount("DrawIndexedPrimitive"), 1u) << "only the partition that fits";
    // Direct3D takes the number of stored weights here, one less than the number of matrices,
    // because the last weight is what remains up to 1. Two bones give 1.
    EXPECT_EQ(Rec()->RenderState(D3DRS_VERTEXBLEND),
              std::optional<uint32_t>(pkPartition->GetPartitions()[uiSmall].m_usBones - 1));

    driver.ClearLog();
    renderer->BeginBatch(properties, nullptr);
    EXPECT_TRUE(renderer->BatchTriShape(kSkin.spShape));
    renderer->EndBatch();
    EXPECT_EQ(driver.CallCount("DrawIndexedPrimitive"), 1u) << "the same in a batch";
    // The partition's buffers and the bone matrices are released separately from the shape's own
    // data, so both calls are needed.
    renderer->PurgeSkinPartitionData(pkPartition);
    NiDX9Renderer::PurgeBoneMatrices(kSkin.spShape->GetSkinInstance());
}

#include "engine/main/NiLines.h"

TEST_F(RenderPaths, LinesAreDrawnAsALineListInTheDeviceVertexOrder)
{
    auto* pkPoints = new NiPoint3[3]{NiPoint3(0, 0, 0), NiPoint3(1, 0, 0), NiPoint3(1, 1, 0)};
    auto* pkColors =
        new NiColorA[3]{NiColorA(1, 0, 0, 1), NiColorA(0, 1, 0, 1), NiColorA(0, 0, 1, 1)};
    auto* pucFlags = new uint8_t[3]{1, 1, 0};
    NiPointer<NiLines> spLines = new NiLines(3, pkPoints, pkColors, nullptr, 0, 0, pucFlags);
    renderer->SetCurrentPropertyState(properties);
    renderer->SetCurrentEffectState(nullptr);
    EXPECT_TRUE(renderer->RenderLines(spLines));
    const auto kDraws = LinesWith("DrawIndexedPrimitive(");
    ASSERT_EQ(kDraws.size(), 1u);
    EXPECT_NE(kDraws[0].find("D3DPT_LINELIST"), std::string::npos) << kDraws[0];
    EXPECT_NE(kDraws[0].find(", 3, 0, 2)"), std::string::npos) << kDraws[0];
    // Position and colour take 12 + 4 = 16 bytes, which is the step to vertex 1 used below, with
    // its colour 12 bytes in.
    EXPECT_EQ(Rec()->FVF(), static_cast<uint32_t>(D3DFVF_XYZ | D3DFVF_DIFFUSE));
    auto* pkBuff = static_cast<NiGeometryBufferData*>(spLines->GetModelData()->GetRendererData());
    ASSERT_NE(pkBuff, nullptr);
    auto* pkVB = dx9test::Recorded(pkBuff->GetVB(0));
    ASSERT_NE(pkVB, nullptr);
    // Vertex 1: position (1, 0, 0), then its colour, green.
    const size_t uiVertex1 = pkBuff->GetVBOffset(0) + 16;
    EXPECT_FLOAT_EQ(dx9test::ReadAt<float>(pkVB->Bytes(), uiVertex1), 1.0f);
    EXPECT_EQ(dx9test::ReadAt<uint32_t>(pkVB->Bytes(), uiVertex1 + 12), 0xFF00FF00u);
    renderer->PurgeGeometryData(spLines->GetModelData());
}

TEST_F(RenderPaths, AHardwareSkinnedGeometryRunsThePerPartitionStepsInEveryPass)
{
    // The small form has partitions of four and two bones, so both stay within the blend limit and
    // neither is skipped.
    TwoPartitionSkin kSkin(true);
    NiSkinPartition* pkPartition = kSkin.spShape->GetSkinInstance()->GetSkinPartition();
    ASSERT_EQ(pkPartition->GetPartitionCount(), 2u);
    NiPointer<RecordingShader> spShader = new RecordingShader(2);
    spShader->Initialize(renderer);
    kSkin.spShape->SetShader(spShader);
    Draw(kSkin.spShape);
    const std::vector<std::string> kPartition = {"Transformations", "Geometry", "Programs",
                                                 "PostRender"};
    // A pass is one PassStates followed by the four partition steps twice, 9 steps in all. Two
    // passes with the three outer steps make 2 + 2 * 9 + 1 = 21.
    std::vector<std::string> kPass = {"PassStates"};
    for (const std::string& k : Repeat(kPartition, 2))
        kPass.push_back(k);
    std::vector<std::string> kExpected = {"PreProcess", "Prepare"};
    for (const std::string& k : Repeat(kPass, 2))
        kExpected.push_back(k);
    kExpected.push_back("PostProcess");
    EXPECT_EQ(spShader->steps, kExpected);
    EXPECT_EQ(driver.CallCount("DrawIndexedPrimitive"), 4u) << "two partitions in two passes";
    kSkin.spShape->SetShader(nullptr);
    renderer->PurgeSkinPartitionData(pkPartition);
    NiDX9Renderer::PurgeBoneMatrices(kSkin.spShape->GetSkinInstance());
}

#include "engine/main/NiTriStrips.h"
#include "engine/main/NiTriStripsData.h"

TEST_F(RenderPaths, PrecachingReleasesStripIndicesAndSkinWeightsTheKeepFlagsDoNotName)
{
    // Precached geometry waits for a BeginFrame, so the open frame is closed before anything is
    // queued.
    renderer->EndFrame();
    // Strips without the triangle bit: the index list goes, the lengths stay and it still draws.
    NiPointer<NiTriStrips> spStrips = new NiTriStrips(new NiTriStripsData(
        4,
        new NiPoint3[4]{NiPoint3(0, 0, 0), NiPoint3(1, 0, 0), NiPoint3(0, 1, 0), NiPoint3(1, 1, 0)},
        nullptr, nullptr, nullptr, 0, 0, 2, 1, new uint16_t[1]{4}, new uint16_t[4]{0, 1, 2, 3}));
    auto* pkStripsData = static_cast<NiTriStripsData*>(spStrips->GetModelData());
    pkStripsData->SetConsistency(NiGeometryData::CONSISTENCY_STATIC);
    pkStripsData->SetKeepFlags(0x01);
    // The same with the triangle bit keeps the list.
    NiPointer<NiTriStrips> spKept =
        new NiTriStrips(new NiTriStripsData(3, new NiPoint3[3], nullptr, nullptr, nullptr, 0, 0, 1,
                                            1, new uint16_t[1]{3}, new uint16_t[3]{0, 1, 2}));
    auto* pkKeptData = static_cast<NiTriStripsData*>(spKept->GetModelData());
    pkKeptData->SetConsistency(NiGeometryData::CONSISTENCY_STATIC);
    // 0x11 is the 0x01 used above plus 0x10, the triangle bit, so the two strips differ in just
    // the flag under test.
    pkKeptData->SetKeepFlags(0x11);
    // Hardware-skinned geometry without the weights bit loses its skin data's weights; its
    // triangles stay (the partitions draw them).
    TwoPartitionSkin kSkin(true);
    NiTriShapeData* pkSkinned = static_cast<NiTriShapeData*>(kSkin.spShape->GetModelData());
    pkSkinned->SetConsistency(NiGeometryData::CONSISTENCY_STATIC);
    // 0x1F includes the triangle bit 0x10 but not the one for skin weights, so the triangle list
    // must survive while the weights go.
    pkSkinned->SetKeepFlags(0x1F);
    NiSkinData* pkSkinData = kSkin.spShape->GetSkinInstance()->GetSkinData();
    // Shows that the weights exist beforehand; otherwise the null checks after BeginFrame could
    // pass without anything having been released.
    ASSERT_NE(pkSkinData->GetBoneData()[0].m_pkWeights, nullptr);

    EXPECT_TRUE(renderer->PrecacheGeometry(spStrips, 0, nullptr, 0, 0));
    EXPECT_TRUE(renderer->PrecacheGeometry(spKept, 0, nullptr, 0, 0));
    EXPECT_TRUE(renderer->PrecacheGeometry(kSkin.spShape, 0, nullptr, 0, 0));
    ASSERT_TRUE(renderer->BeginFrame());
    EXPECT_EQ(renderer->GetPendingPrecacheCount(), 0u);

    EXPECT_EQ(pkStripsData->GetStripLists(), nullptr);
    ASSERT_NE(pkStripsData->GetStripLengths(), nullptr);
    // The length is kept because drawing still needs it: the strip has 4 indices, which make 2
    // triangles.
    EXPECT_EQ(pkStripsData->GetStripLengths()[0], 4u);
    EXPECT_NE(pkKeptData->GetStripLists(), nullptr);
    for (uint32_t b = 0; b < pkSkinData->GetBoneCount(); ++b)
        EXPECT_EQ(pkSkinData->GetBoneData()[b].m_pkWeights, nullptr) << "bone " << b;
    EXPECT_NE(pkSkinned->GetTriList(), nullptr);

    driver.ClearLog();
    renderer->SetCurrentPropertyState(properties);
    renderer->SetCurrentEffectState(nullptr);
    // The index list is already gone from the data, so this draw can work only from the packed
    // index buffer.
    EXPECT_TRUE(renderer->DoRenderTristrips(spStrips));
    const auto kDraws = LinesWith("DrawIndexedPrimitive(");
    ASSERT_EQ(kDraws.size(), 1u);
    EXPECT_NE(kDraws[0].find("D3DPT_TRIANGLESTRIP"), std::string::npos) << kDraws[0];
    driver.ClearLog();
    Draw(kSkin.spShape);
    EXPECT_EQ(driver.CallCount("DrawIndexedPrimitive"), 2u) << "both partitions from their buffers";

    // The strips are local to the test and the skin has data beyond its shape, so their buffers
    // are given back here, before TearDown takes the renderer away.
    renderer->PurgeSkinPartitionData(kSkin.spShape->GetSkinInstance()->GetSkinPartition());
    NiDX9Renderer::PurgeBoneMatrices(kSkin.spShape->GetSkinInstance());
    renderer->PurgeGeometryData(pkStripsData);
    renderer->PurgeGeometryData(pkKeptData);
}
