// The cast builder: its source lines, refused lines with their numbers, and outputs that the
// engine's scene reader and the actor manager load back.
#include "tools/castbuild/CastBuilder.h"

#include "engine/animation/ActorManager.h"
#include "engine/animation/NiAnimationLibrary.h"
#include "engine/main/NiMainLibrary.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiPoint2.h"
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
                                       "model plant/tulip.kfm tulip.png 80 Root crossed\n"
                                       "model fence/gate.kfm gate.png 80 Root lengthwise\n"
                                       "model animal/zebra.kfm z.png 80 Root lengthwise crossed\n"
                                       "model staff/keeper.kfm k.png 80 Root crossed lengthwise\n",
                                       items, error))
        << error;
    ASSERT_EQ(items.size(), 7u);
    for (size_t i : {5u, 6u})
    {
        EXPECT_TRUE(items[i].crossed) << i;
        EXPECT_TRUE(items[i].lengthwise) << i;
    }
    EXPECT_FALSE(items[1].crossed);
    EXPECT_FALSE(items[1].lengthwise);
    EXPECT_TRUE(items[3].crossed);
    EXPECT_FALSE(items[3].lengthwise);
    EXPECT_TRUE(items[4].lengthwise);
    EXPECT_FALSE(items[4].crossed);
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
                         Bad{"scene a.nif t.png 1 lengthwise", "line 1: unexpected"},
                         Bad{"model a.kfm t.png 1 Root crossed crossed", "line 1: unexpected"},
                         Bad{"model a.kfm t.png 1 Root lengthwise lengthwise",
                             "line 1: unexpected"},
                         Bad{"model a.kfm t.png 1 Root lengthwise crossed flat",
                             "line 1: unexpected"},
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
                                       "model plant/tulip.kfm tulip.png 2 Root crossed\n"
                                       "model fence/gate.kfm gate.png 3 Root lengthwise\n"
                                       "model animal/zebra.kfm zebra.png 2 Root lengthwise "
                                       "crossed\n",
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

    // How a card shows itself: the lowest and highest z of its corners, the normal that its
    // first triangle's winding and its stored normals agree on, and the way along which its
    // picture reads from left to right (u growing) and from top to bottom (v growing).
    struct Card
    {
        float low = 0.0f, high = 0.0f;
        NiPoint3 normal, right, down;
    };
    const auto card = [](NiAVObject* object, Card& out)
    {
        auto* shape = NiDynamicCast(NiTriShape, object);
        ASSERT_NE(shape, nullptr);
        auto* data = static_cast<const NiTriShapeData*>(shape->GetModelData());
        ASSERT_EQ(data->GetVertexCount(), 4u);
        ASSERT_GE(data->GetTriListLength(), 3u);
        const NiPoint3* p = data->GetVertices();
        const NiPoint2* uv = data->GetTextureSet(0);
        ASSERT_NE(uv, nullptr);
        const uint16_t* t = data->GetTriList();
        out.normal = (p[t[1]] - p[t[0]]).UnitCross(p[t[2]] - p[t[0]]);
        for (uint16_t i = 0; i < 4; ++i)
            EXPECT_GT(data->GetNormals()[i].Dot(out.normal), 0.99f) << i;
        out.low = out.high = p[0].z;
        out.right = out.down = NiPoint3(0, 0, 0);
        for (uint16_t i = 0; i < 4; ++i)
        {
            out.low = std::min(out.low, p[i].z);
            out.high = std::max(out.high, p[i].z);
            out.right += p[i] * (uv[i].x - 0.5f);
            out.down += p[i] * (uv[i].y - 0.5f);
        }
        out.right.Normalize();
        out.down.Normalize();
    };
    const auto same = [](const NiPoint3& a, const NiPoint3& b)
    { return (a - b).Length() < 1e-5f; };

    // A scene's square lies flat, facing up.
    Card flat;
    card(root->GetChildAt(0), flat);
    EXPECT_EQ(flat.low, 0.0f);
    EXPECT_EQ(flat.high, 0.0f);
    EXPECT_TRUE(same(flat.normal, NiPoint3(0, 0, 1)));

    // A model's card stands on its lower edge (so that a model placed at the ground's height
    // does not lie in the ground's plane), shows both sides, and faces +x, from where the
    // game takes an object's pictures: a camera there looks along -x with z up, so +y is its
    // right, and the picture reads unmirrored.
    auto* model = NiDynamicCast(NiNode, goat->GetModelRoot());
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->GetChildCount(), 1u);
    Card upright;
    card(model->GetChildAt(0), upright);
    EXPECT_EQ(upright.low, 0.0f);
    EXPECT_EQ(upright.high, 2.0f);
    EXPECT_TRUE(same(upright.normal, NiPoint3(1, 0, 0)));
    EXPECT_TRUE(same(upright.right, NiPoint3(0, 1, 0)));
    EXPECT_TRUE(same(upright.down, NiPoint3(0, 0, -1)));
    auto* stencil = static_cast<NiStencilProperty*>(
        model->GetChildAt(0)->FindPropertyOfType(NiProperty::STENCIL));
    ASSERT_NE(stencil, nullptr);
    EXPECT_EQ(stencil->GetDrawMode(), NiStencilProperty::DRAW_BOTH);

    // A lengthwise card stands along x, facing -y, read from there with +x to the right.
    NiPointer<ActorManager> gate =
        ActorManager::CreateFromKFM((folder / "fence/gate.kfm").string(), false, true);
    ASSERT_NE(gate, nullptr);
    auto* along = NiDynamicCast(NiNode, gate->GetModelRoot());
    ASSERT_NE(along, nullptr);
    ASSERT_EQ(along->GetChildCount(), 1u);
    Card lengthwise;
    card(along->GetChildAt(0), lengthwise);
    EXPECT_EQ(lengthwise.low, 0.0f);
    EXPECT_EQ(lengthwise.high, 3.0f);
    EXPECT_TRUE(same(lengthwise.normal, NiPoint3(0, -1, 0)));
    EXPECT_TRUE(same(lengthwise.right, NiPoint3(1, 0, 0)));
    EXPECT_NE(along->GetChildAt(0)->FindPropertyOfType(NiProperty::STENCIL), nullptr);

    // A crossed model's first card faces +x like any other; the second stands turned a
    // quarter about z, so that one of them shows its face from every side.
    NiPointer<ActorManager> tulip =
        ActorManager::CreateFromKFM((folder / "plant/tulip.kfm").string(), false, true);
    ASSERT_NE(tulip, nullptr);
    auto* plant = NiDynamicCast(NiNode, tulip->GetModelRoot());
    ASSERT_NE(plant, nullptr);
    ASSERT_EQ(plant->GetChildCount(), 2u);
    Card first, second;
    card(plant->GetChildAt(0), first);
    card(plant->GetChildAt(1), second);
    EXPECT_TRUE(same(plant->GetChildAt(0)->GetRotate().MultiplyVector(first.normal),
                     NiPoint3(1, 0, 0)));
    const NiPoint3 across = plant->GetChildAt(1)->GetRotate().MultiplyVector(second.normal);
    EXPECT_NEAR(std::fabs(across.y), 1.0f, 1e-6f);
    EXPECT_NEAR(across.x, 0.0f, 1e-6f);

    // An actor keeps the side view along x that it walks with, as its first card, and gets the
    // front view facing +x as its second, which the previews and sprite pictures see whole.
    NiPointer<ActorManager> zebra =
        ActorManager::CreateFromKFM((folder / "animal/zebra.kfm").string(), false, true);
    ASSERT_NE(zebra, nullptr);
    auto* actor = NiDynamicCast(NiNode, zebra->GetModelRoot());
    ASSERT_NE(actor, nullptr);
    ASSERT_EQ(actor->GetChildCount(), 2u);
    Card side, front;
    card(actor->GetChildAt(0), side);
    card(actor->GetChildAt(1), front);
    for (NiAVObject* child : {actor->GetChildAt(0), actor->GetChildAt(1)})
    {
        EXPECT_TRUE(same(child->GetRotate().MultiplyVector(NiPoint3(1, 0, 0)), NiPoint3(1, 0, 0)));
        auto* both = static_cast<NiStencilProperty*>(child->FindPropertyOfType(NiProperty::STENCIL));
        ASSERT_NE(both, nullptr);
        EXPECT_EQ(both->GetDrawMode(), NiStencilProperty::DRAW_BOTH);
    }
    EXPECT_TRUE(same(side.normal, NiPoint3(0, -1, 0)));
    EXPECT_TRUE(same(side.right, NiPoint3(1, 0, 0)));
    EXPECT_TRUE(same(front.normal, NiPoint3(1, 0, 0)));
    EXPECT_TRUE(same(front.right, NiPoint3(0, 1, 0)));
    EXPECT_TRUE(same(front.down, NiPoint3(0, 0, -1)));
    for (const Card& c : {side, front})
    {
        EXPECT_EQ(c.low, 0.0f);
        EXPECT_EQ(c.high, 2.0f);
    }
    fs::remove_all(folder);
}
} // namespace
