// The effect shader in the renderer's pipeline on the recording device: passes, the vertex
// declaration from the programs' inputs, textures bound and unused stages cleared, states routed
// through the effect state manager without redundant device calls, and time-sync controllers.
#include "engine/dx9/NiD3DShaderDeclaration.h"
#include "engine/dx9/NiDX9RenderStateManager.h"
#include "engine/dx9/tests/BufferTestSupport.h"
#include "engine/main/NiFloatExtraData.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiTexturingProperty.h"
#include "engine/main/NiTriShape.h"
#include "engine/main/RenderPropertyState.h"
#include "engine/shaders/NiD3DTimeSyncController.h"
#include "engine/shaders/NiD3DXEffectFile.h"
#include "engine/shaders/NiD3DXEffectShader.h"
#include "engine/shaders/NiD3DXEffectStateManager.h"
#include "platform/d3d9/D3D9.h"

#include "EffectTestSupport.h"

#include <gtest/gtest.h>

using namespace effecttest;
using namespace platform;

namespace
{
// Prepares one shape whose shader comes from Programs.fx, with a base texture in its property
// state, inside an open frame. Draw then sends it through the renderer, and the tests compare the
// recorded device calls with what the render state manager holds.
class EffectShaderDraw : public EffectTest
{
protected:
    void SetUp() override
    {
        EffectTest::SetUp();
        library = new NiD3DXEffectShaderLib;
        library->SetRenderer(renderer);
        NiD3DXEffectFile* pkFile = NiD3DXEffectFactory::GetOrLoad(EffectFixture("Programs.fx").c_str());
        ASSERT_NE(pkFile, nullptr) << (EffectReports().empty() ? "" : EffectReports().back());
        ASSERT_TRUE(library->InsertEffectFile(pkFile));
        shader = static_cast<NiD3DXEffectShader*>(library->GetShader(renderer, "Programs", 0));
        ASSERT_NE(shader, nullptr);
        ASSERT_TRUE(shader->Initialize(renderer));

        base = Texture();
        NiTexturingProperty* pkTexturing = new NiTexturingProperty;
        pkTexturing->SetBaseTexture(base);
        properties = new RenderPropertyState;
        properties->SetProperty(pkTexturing);

        node = new NiNode;
        shape = new NiTriShape(dx9test::MakeShapeData(3, false, true, 1));
        node->AttachChild(shape);
        shape->SetShader(shader);
        ASSERT_TRUE(renderer->BeginFrame());
        // Comes last, so that the counts in the tests cover their own draws and not the calls made
        // while setting up.
        driver.ClearLog();
    }

    void TearDown() override
    {
        // TearDown also runs after a failed assertion in SetUp, when the frame may not be open or
        // the shape not made, hence the checks.
        if (renderer && renderer->IsFrameOpen())
            renderer->EndFrame();
        // The shape lets go of the shader first, and the fixture's own reference follows below.
        // Both are gone before the base drops the library and shuts it down.
        if (shape)
            shape->SetShader(nullptr);
        node = nullptr;
        shape = nullptr;
        properties = nullptr;
        shader = nullptr;
        EffectTest::TearDown();
    }

    void Draw()
    {
        // The property state is made current again for each draw, since the texture the effect
        // binds is taken from it.
        renderer->SetCurrentPropertyState(properties);
        renderer->SetCurrentEffectState(nullptr);
        renderer->DoRenderShape(shape);
    }

    NiPointer<NiD3DXEffectShader> shader;
    NiTexture* base = nullptr;
    NiPointer<RenderPropertyState> properties;
    NiPointer<NiNode> node;
    NiPointer<NiTriShape> shape;
};
} // namespace

TEST_F(EffectShaderDraw, TwoPassesDrawTwiceAndEndOnce)
{
    // Both calls return the number of passes still to draw, counting the current one: 2, then 1,
    // then 0 when the effect has ended.
    ASSERT_EQ(shader->FirstPass(), 2u);
    EXPECT_EQ(shader->NextPass(), 1u);
    EXPECT_EQ(shader->NextPass(), 0u);
    // The effect ended at the second NextPass: a new Begin is accepted.
    EXPECT_EQ(shader->FirstPass(), 2u);
    // Runs the second round down to 0, so that the effect is ended before Draw begins it again.
    shader->NextPass();
    shader->NextPass();

    Draw();
    EXPECT_EQ(driver.CallCount("DrawIndexedPrimitive"), 2u);
    EXPECT_TRUE(shader->AllPassesHaveVertexShader());
    EXPECT_TRUE(shader->AnyPassHasPixelShader());
}

TEST_F(EffectShaderDraw, TheDeclarationHoldsEachInputOfThePassesOnce)
{
    auto* pkDeclaration = static_cast<NiD3DShaderDeclaration*>(shader->GetShaderDeclaration());
    ASSERT_NE(pkDeclaration, nullptr);
    Draw(); // builds the device declaration
    ASSERT_NE(pkDeclaration->GetElements(), nullptr);
    // POSITION, TEXCOORD0 (both passes) and COLOR0 (second pass), registers from 0.
    std::vector<uint32_t> kUsages;
    // Stops one short of the count, because the last element is the end marker. Written as i + 1
    // so that a count of 0 gives no rounds, where an unsigned count - 1 would wrap.
    for (uint32_t i = 0; i + 1 < pkDeclaration->GetElementCount(); ++i)
        kUsages.push_back(pkDeclaration->GetElements()[i].Usage);
    EXPECT_EQ(kUsages, (std::vector<uint32_t>{D3DDECLUSAGE_POSITION, D3DDECLUSAGE_TEXCOORD,
                                              D3DDECLUSAGE_COLOR}));
}

TEST_F(EffectShaderDraw, TexturesComeFromTheMapsAndUnusedStagesAreCleared)
{
    NiDX9RenderStateManager* pkStates = renderer->GetRenderStateManager();
    // A texture left on stage 3 by an earlier draw.
    pkStates->SetTexture(3, preparer->DeviceTexture(Texture()));
    Draw();
    EXPECT_EQ(pkStates->GetTexture(0), preparer->DeviceTexture(base));
    // Stage 0 keeps the base texture. Stages 1 to 7 have to be empty, including stage 3 that was
    // filled above.
    for (uint32_t uiStage = 1; uiStage < 8; ++uiStage)
        EXPECT_EQ(pkStates->GetTexture(uiStage), nullptr) << uiStage;
    EXPECT_EQ(pkStates->GetVertexShader(), nullptr) << "the effect's programs are forgotten";
    EXPECT_EQ(pkStates->GetPixelShader(), nullptr);
}

TEST_F(EffectShaderDraw, StatesGoThroughTheRendererCachesAndReachTheDeviceOnce)
{
    NiDX9RenderStateManager* pkStates = renderer->GetRenderStateManager();
    Draw();
    Draw();
    // Two draws of two passes each make 4 calls.
    EXPECT_EQ(driver.CallCount("DrawIndexedPrimitive"), 4u);
    EXPECT_EQ(pkStates->GetRenderState(D3DRS_CULLMODE), uint32_t(D3DCULL_NONE));
    EXPECT_EQ(pkStates->GetRenderState(D3DRS_ALPHABLENDENABLE), 1u);
    // The log holds one line for each state after two draws, because the repeated values stop at
    // the cache. The redundant count below shows that such requests did arrive and were dropped.
    EXPECT_EQ(LinesWith("SetRenderState(D3DRS_CULLMODE").size(), 1u);
    EXPECT_EQ(LinesWith("SetRenderState(D3DRS_ALPHABLENDENABLE").size(), 1u);
    EXPECT_EQ(LinesWith("SetTexture(0").size(), 1u);
    EXPECT_GT(pkStates->GetRedundantRequestCount(), 0u);
    NiD3DXEffectStateManager* pkManager = NiD3DXEffectStateManager::GetExisting();
    ASSERT_NE(pkManager, nullptr);
    EXPECT_EQ(pkManager->GetHighestTextureStage(), 0);

    // Constants outside the cache's register files are refused.
    const float afValue[4] = {};
    EXPECT_EQ(pkManager->SetVertexShaderConstantF(100000, afValue, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(pkManager->SetPixelShaderConstantF(0, afValue, 1), D3D_OK);
    // Starts non-null so that the check below proves it was cleared. COM requires QueryInterface
    // to null the out pointer when it refuses an interface.
    void* pvOut = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(pkManager->QueryInterface(IID_ID3DXEffect, &pvOut), E_NOINTERFACE);
    EXPECT_EQ(pvOut, nullptr);
}

TEST_F(EffectShaderDraw, ATechniqueThatUsesTimeKeepsItsGeometryUpdated)
{
    // Establishes the starting value, so the true below is the work of SetupGeometry.
    EXPECT_FALSE(node->GetSelectiveUpdate());
    ASSERT_TRUE(shader->SetupGeometry(shape));
    EXPECT_TRUE(shape->GetSelectiveUpdate());
    EXPECT_TRUE(node->GetSelectiveUpdate());
    // Looks at the head of the shape's controller list, so the time-sync controller has to be the
    // first one there.
    auto* pkController = NiDynamicCast(NiD3DTimeSyncController, shape->GetControllers());
    ASSERT_NE(pkController, nullptr);
    // The update starts at the parent, reaches the shape and runs its controller, which stores the
    // time in the extra data read below: 2.5 in, 2.5 out.
    node->Update(2.5f);
    auto* pkTime = NiDynamicCast(NiFloatExtraData, shape->GetExtraData("VAV_UpdateTime"));
    ASSERT_NE(pkTime, nullptr);
    EXPECT_FLOAT_EQ(pkTime->GetValue(), 2.5f);
    // Null geometry is refused with false instead of being dereferenced.
    EXPECT_FALSE(shader->SetupGeometry(nullptr));
}
