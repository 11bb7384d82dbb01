// The cast builder: its source lines, refused lines with their numbers, and outputs that the
// engine's scene reader and the actor manager load back.
#include "tools/castbuild/CastBuilder.h"

#include "engine/animation/ActorManager.h"
#include "engine/animation/NiAnimationLibrary.h"
#include "engine/main/NiMainLibrary.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiSourceTexture.h"
#include "engine/main/NiStencilProperty.h"
#include "engine/main/NiTexturingProperty.h"
#include "engine/main/NiTriShape.h"
#include "engine/main/NiTriShapeData.h"
#include "engine/main/NifStream.h"
#include "engine/system/EngineLibraryRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace
{
class Environment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        RegisterNiMainLibrary();
        RegisterNiAnimationLibrary();
        InitializeEngineLibraries();
    }
};
const ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new Environment);

TEST(CastBuilder, SourceLinesAreParsedAndBadOnesNamed)
{
    std::vector<castbuild::Item> items;
    std::string error;
    ASSERT_TRUE(castbuild::ParseSource("# comment\n\nscene a/b.nif tex.png 2.5\r\n"
                                       "model animal/goat.kfm goat.png 3 Bip01\n"
                                       "model visitor/v.kfm v.png\n"
                                       "model plant/tulip.kfm tulip.png 80 Root crossed\n",
                                       items, error))
        << error;
    ASSERT_EQ(items.size(), 4u);
    EXPECT_FALSE(items[1].crossed);
    EXPECT_TRUE(items[3].crossed);
    EXPECT_EQ(items[0].kind, castbuild::Item::Scene);
    EXPECT_EQ(items[0].path, "a/b.nif");
    EXPECT_EQ(items[0].size, 2.5f);
    EXPECT_EQ(items[1].root, "Bip01");
    EXPECT_EQ(items[2].size, 1.0f);
    EXPECT_EQ(items[2].root, "Root");
    struct Bad
    {
        const char* text;
        const char* error;
    };
    for (const Bad& c : {Bad{"scene a.nif t.png\nshape a.nif t.png", "line 2: unknown kind"},
                         Bad{"scene a.nif", "line 1: a path and a texture"},
                         Bad{"scene a.kfm t.png", "line 1: bad path"},
                         Bad{"model ../x.kfm t.png", "line 1: bad path"},
                         Bad{"scene /x.nif t.png", "line 1: bad path"},
                         Bad{"scene a.nif t.png -1", "line 1: bad size"},
                         Bad{"scene a.nif t.png nan", "line 1: bad size"},
                         Bad{"scene a.nif t.png 1 Root", "line 1: unexpected"},
                         Bad{"scene a.nif t.png 1 crossed", "line 1: unexpected"},
                         Bad{"model a.kfm t.png 1 Root flat", "line 1: unexpected"}})
    {
        std::vector<castbuild::Item> none;
        EXPECT_FALSE(castbuild::ParseSource(c.text, none, error)) << c.text;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
}

TEST(CastBuilder, ScenesAndModelsLoadBack)
{
    const fs::path folder = fs::temp_directory_path() / "tamber_castbuild_test";
    fs::remove_all(folder);
    std::vector<castbuild::Item> items;
    std::string error;
    ASSERT_TRUE(castbuild::ParseSource("scene things/crate.nif crate.png 4\n"
                                       "model animal/goat.kfm goat.png 2 Root\n"
                                       "model plant/tulip.kfm tulip.png 2 Root crossed\n",
                                       items, error));
    ASSERT_TRUE(castbuild::Build(items, folder.string(), error)) << error;

    NifStream stream;
    ASSERT_TRUE(stream.LoadFile((folder / "things/crate.nif").string()));
    ASSERT_EQ(stream.GetObjectCount(), 1u);
    auto* root = NiDynamicCast(NiNode, stream.GetObjectAt(0));
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->GetName(), "crate");
    ASSERT_EQ(root->GetChildCount(), 1u);
    auto* texturing = static_cast<NiTexturingProperty*>(
        root->GetChildAt(0)->FindPropertyOfType(NiProperty::TEXTURING));
    ASSERT_NE(texturing, nullptr);
    auto* base = NiDynamicCast(NiSourceTexture, texturing->GetBaseMap()->GetTexture());
    ASSERT_NE(base, nullptr);
    EXPECT_STREQ(base->GetFileName(), "crate.png");

    NiPointer<ActorManager> goat =
        ActorManager::CreateFromKFM((folder / "animal/goat.kfm").string(), false, true);
    ASSERT_NE(goat, nullptr);
    ASSERT_NE(goat->GetModelRoot(), nullptr);
    EXPECT_STREQ(goat->GetModelRoot()->GetName(), "Root");

    // A scene's square lies flat; a model's square stands on its lower edge, so that a model
    // placed at the ground's height does not lie in the ground's plane, and shows both sides.
    const auto heights = [](NiAVObject* object, float& low, float& high)
    {
        auto* shape = NiDynamicCast(NiTriShape, object);
        ASSERT_NE(shape, nullptr);
        const NiGeometryData* data = shape->GetModelData();
        ASSERT_EQ(data->GetVertexCount(), 4u);
        low = high = data->GetVertices()[0].z;
        for (uint16_t i = 1; i < 4; ++i)
        {
            low = std::min(low, data->GetVertices()[i].z);
            high = std::max(high, data->GetVertices()[i].z);
        }
    };
    float low = 1.0f, high = -1.0f;
    heights(root->GetChildAt(0), low, high);
    EXPECT_EQ(low, 0.0f);
    EXPECT_EQ(high, 0.0f);
    auto* model = NiDynamicCast(NiNode, goat->GetModelRoot());
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->GetChildCount(), 1u);
    heights(model->GetChildAt(0), low, high);
    EXPECT_EQ(low, 0.0f);
    EXPECT_EQ(high, 2.0f);
    auto* stencil = static_cast<NiStencilProperty*>(
        model->GetChildAt(0)->FindPropertyOfType(NiProperty::STENCIL));
    ASSERT_NE(stencil, nullptr);
    EXPECT_EQ(stencil->GetDrawMode(), NiStencilProperty::DRAW_BOTH);

    // A crossed model's second card stands turned a quarter about z: one card is seen edge-on
    // from along x, the other from along y.
    NiPointer<ActorManager> tulip =
        ActorManager::CreateFromKFM((folder / "plant/tulip.kfm").string(), false, true);
    ASSERT_NE(tulip, nullptr);
    auto* plant = NiDynamicCast(NiNode, tulip->GetModelRoot());
    ASSERT_NE(plant, nullptr);
    ASSERT_EQ(plant->GetChildCount(), 2u);
    EXPECT_EQ(plant->GetChildAt(0)->GetRotate().MultiplyVector(NiPoint3(1, 0, 0)).x, 1.0f);
    const NiPoint3 across = plant->GetChildAt(1)->GetRotate().MultiplyVector(NiPoint3(1, 0, 0));
    EXPECT_NEAR(std::fabs(across.y), 1.0f, 1e-6f);
    EXPECT_NEAR(across.x, 0.0f, 1e-6f);
    fs::remove_all(folder);
}
} // namespace
