// A small scene drawn through the renderer: a textured, lit and fogged mesh, a skinned mesh,
// particles and a screen texture. The device calls of the frame are compared with the log kept
// in fixtures/draw_scene.log (set TAMBER_WRITE_DRAW_LOG=1 to write it after a deliberate
// change, then review the difference).
#include "engine/dx9/NiDX9LightManager.h"
#include "engine/main/DynamicEffectSet.h"
#include "engine/main/NiFogProperty.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiParticles.h"
#include "engine/main/NiPointLight.h"
#include "engine/main/NiScreenTexture.h"
#include "engine/main/NiSkinData.h"
#include "engine/main/NiSkinInstance.h"
#include "engine/main/NiSkinPartition.h"
#include "engine/main/NiTexturingProperty.h"
#include "engine/main/NiTriShape.h"
#include "engine/main/RenderPropertyState.h"

#include "BufferTestSupport.h"
#include "DrawTestSupport.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace platform;
using drawtest::DrawTest;

namespace
{
class DrawScene : public DrawTest
{
};

std::string FixturePath()
{
    return std::string(TAMBER_TEST_DIR) + "/fixtures/draw_scene.log";
}
} // namespace

TEST_F(DrawScene, TheFrameGivesTheKeptDeviceLog)
{
    // Textured, lit, fogged mesh.
    NiPointer<NiTriShape> spMesh = new NiTriShape(dx9test::MakeShapeData(4, true, false, 1));
    NiPointer<RenderPropertyState> spState = new RenderPropertyState;
    NiPointer<NiTexturingProperty> spTexturing = new NiTexturingProperty;
    spTexturing->SetBaseTexture(Texture(3));
    spTexturing->SetApplyMode(NiTexturingProperty::APPLY_MODULATE);
    NiPointer<NiFogProperty> spFog = new NiFogProperty;
    spFog->SetFog(true);
    spState->SetProperty(spTexturing);
    spState->SetProperty(spFog);
    NiPointer<NiPointLight> spLight = new NiPointLight;
    spLight->SetIndex(0);
    spLight->SetWorldTranslate(NiPoint3(0.0f, 10.0f, 0.0f));
    NiPointer<DynamicEffectSet> spEffects = new DynamicEffectSet;
    spEffects->Add(spLight);

    // Skinned mesh: one triangle on two bones.
    auto* pkVerts = new NiPoint3[3]{NiPoint3(0, 0, 0), NiPoint3(1, 0, 0), NiPoint3(0, 1, 0)};
    auto* pkNorms = new NiPoint3[3]{NiPoint3(0, 0, 1), NiPoint3(0, 0, 1), NiPoint3(0, 0, 1)};
    auto* pkSkinData = new NiTriShapeData(3, pkVerts, pkNorms, nullptr, nullptr, 0, 0, 1,
                                          new uint16_t[3]{0, 1, 2});
    NiPointer<NiTriShape> spSkinned = new NiTriShape(pkSkinData);
    auto* pkBones = new NiSkinData::SkinBoneData[2];
    for (int b = 0; b < 2; ++b)
    {
        pkBones[b].m_usVerts = 3;
        pkBones[b].m_pkWeights = new NiSkinData::SkinWeight[3]{{0, 0.5f}, {1, 0.5f}, {2, 0.5f}};
    }
    NiPointer<NiSkinData> spBoneData = new NiSkinData(2, pkBones, SpatialTransform(), pkVerts);
    NiPointer<NiSkinPartition> spPartition = new NiSkinPartition;
    ASSERT_TRUE(spPartition->MakePartitions(pkSkinData, spBoneData, 4, 2, true));
    NiPointer<NiNode> spRoot = new NiNode;
    NiPointer<NiSkinInstance> spSkin = new NiSkinInstance;
    spSkin->SetSkinData(spBoneData);
    spSkin->SetSkinPartition(spPartition);
    spSkin->SetRootParent(spRoot);
    std::vector<NiPointer<NiNode>> kBones;
    for (uint32_t b = 0; b < 2; ++b)
    {
        kBones.emplace_back(new NiNode);
        spRoot->AttachChild(kBones.back());
        spSkin->SetBone(b, kBones.back());
    }
    spRoot->AttachChild(spSkinned);
    spRoot->Update(0.0f);
    spSkinned->SetSkinInstance(spSkin);
    NiPointer<RenderPropertyState> spPlain = new RenderPropertyState;

    // Particles and a screen texture.
    NiPointer<NiParticles> spParticles = new NiParticles(
        2, new NiPoint3[2]{NiPoint3(0, 0, 5), NiPoint3(1, 0, 5)}, nullptr, nullptr, nullptr);
    NiPointer<NiScreenTexture> spScreen = new NiScreenTexture(Texture());
    spScreen->AddNewScreenRect(10, 10, 32, 16, 0, 0, NiColorA(1, 1, 1, 1));

    driver.ClearLog();
    ASSERT_TRUE(renderer->BeginFrame());
    renderer->SetCurrentPropertyState(spState);
    renderer->SetCurrentEffectState(spEffects);
    renderer->DoRenderShape(spMesh);
    renderer->SetCurrentPropertyState(spPlain);
    renderer->SetCurrentEffectState(nullptr);
    renderer->DoRenderShape(spSkinned);
    renderer->RenderParticles(spParticles);
    renderer->RenderScreenTexture(spScreen);
    renderer->EndFrame();

    std::ostringstream kLog;
    for (const std::string& kLine : driver.Log())
        kLog << kLine << '\n';
    EXPECT_EQ(driver.CallCount("DrawIndexedPrimitive"), 4u);

    if (const char* pcWrite = std::getenv("TAMBER_WRITE_DRAW_LOG"); pcWrite && *pcWrite == '1')
    {
        std::ofstream(FixturePath()) << kLog.str();
        GTEST_SKIP() << "log written to " << FixturePath();
    }
    std::ifstream kFile(FixturePath());
    ASSERT_TRUE(kFile.good()) << FixturePath();
    std::stringstream kKept;
    kKept << kFile.rdbuf();
    EXPECT_EQ(kLog.str(), kKept.str());

    renderer->PurgeSkinPartitionData(spPartition);
    NiDX9Renderer::PurgeBoneMatrices(spSkin);
}
