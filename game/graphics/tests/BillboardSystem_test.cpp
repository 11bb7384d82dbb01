// The billboard system on a repository of two sprites on one page: the quads of object
// billboards and free sprites (camera-facing and sun-leaning), the per-page quad limit, the
// registrations, the batch bounds and the pick quad.
#include "game/graphics/CBillboardSystem.h"

#include "engine/main/NiPoint2.h"
#include "engine/main/NiTexture.h"
#include "engine/main/NiTexturingProperty.h"
#include "game/graphics/GraphicUtil.h"
#include "game/graphics/SpriteRepository.h"
#include "game/graphics/tests/FrameTestSupport.h"
#include "game/graphics/tests/GraphicObjectFixture.h"

#include <cmath>
#include <optional>

namespace
{
using namespace graphicstest;

// Checks the vertices a billboard system queues, without the rest of the graphic system. The
// fixture adopts a hand-made set with one page and two sprite infos and creates the batches over
// it, so nothing is rendered from models or read from a cache. Tests register names first, draw by
// id or sprite index, and read the quads back from the batch of set 0, page 0. Quads pile up in
// that batch until ResetBatches, which is why cases that expect one quad reset first.
class BillboardSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        device.emplace();
        repository = std::make_unique<SpriteRepository>();
        ASSERT_TRUE(repository->IsReady());
        auto set = std::make_unique<SpriteTextureSet>();
        set->type = 1;
        set->spriteSize = 128;
        set->stages = 2;
        set->variations = 1;
        // The page needs the device started above. The texture coordinates expected in the tests
        // are worked out from this 1024 x 512.
        NiPointer<NiTexture> page = CreateEngineTexture(1024, 512, false, false);
        ASSERT_NE(page, nullptr);
        set->textures.push_back(page);
        repository->AdoptTextureSet(std::move(set));
        // The kiosk is index 0 at the page's left edge, with world size 10. The light ray is index
        // 1, one 128-pixel block to the right, with size 0: its width and height come with the
        // draw call.
        repository->AddSpriteInfo({"kiosk", "service", 0, 0, 0, 0, 0, 128, 10.0f});
        repository->AddSpriteInfo({"lightray", "environment", 0, 0, 1, 128, 0, 128, 0.0f});
        billboards = std::make_unique<CBillboardSystem>(repository.get());
        ASSERT_TRUE(billboards->CreateBatches(nullptr));
        billboards->SetSunDirection(NiPoint3(0, 0, -1));
        camera = new NiCamera;
    }
    void TearDown() override
    {
        // The billboard system was given a plain pointer to the repository and goes first; the
        // page texture was made on the device, so the device goes last.
        billboards.reset();
        repository.reset();
        camera = nullptr;
        device.reset();
    }
    std::vector<DrawnQuad> Drawn() const { return Quads(*billboards, 0, 0); }
    static void ExpectPoint(const NiPoint3& actual, const NiPoint3& expected)
    {
        EXPECT_NEAR(actual.x, expected.x, 1e-4f);
        EXPECT_NEAR(actual.y, expected.y, 1e-4f);
        EXPECT_NEAR(actual.z, expected.z, 1e-4f);
    }

    std::optional<RecordingRenderer> device;
    std::unique_ptr<SpriteRepository> repository;
    std::unique_ptr<CBillboardSystem> billboards;
    NiPointer<NiCamera> camera;
};

TEST_F(BillboardSystemTest, AnObjectBillboardFacesTheCameraWithItsLeftCornerFirst)
{
    ASSERT_TRUE(billboards->AddObjectBillboard(7, "KIOSK", "Service"));
    EXPECT_FALSE(billboards->AddObjectBillboard(8, "bench", "service"));
    struct Case
    {
        NiPoint3 camera;
        NiPoint3 corners[4];
    };
    // Seen from +x, left is -y: the quad of size 10 runs from y = -5 to 5 and stands from z = 0 to
    // 10. Seen from +y, left is +x. Corners go bottom left, bottom right, top right, top left.
    const Case cases[] = {
        {{10, 0, 0}, {{0, -5, 0}, {0, 5, 0}, {0, 5, 10}, {0, -5, 10}}},
        {{0, 10, 0}, {{5, 0, 0}, {-5, 0, 0}, {-5, 0, 10}, {5, 0, 10}}},
    };
    for (const Case& c : cases)
    {
        billboards->ResetBatches();
        billboards->DrawObjectBillboard(7, NiPoint3(0, 0, 0), c.camera, 1, 1.0f, 0.5f, 0.25f,
                                        0.75f);
        const auto quads = Drawn();
        ASSERT_EQ(quads.size(), 1u);
        for (int i = 0; i < 4; ++i)
            ExpectPoint(quads[0].corners[i], c.corners[i]);
        EXPECT_EQ(quads[0].color, NiColorA(1.0f, 0.5f, 0.25f, 0.75f));
    }
    // Stage 1 of the 128-pixel cell on the 1024 x 512 page: the second row.
    const auto* data = billboards->GetBatch(0, 0)->shape->GetModelData();
    // Row 1 covers pixels 128 to 256 of 512, so v is 0.5 at the bottom corner and 0.25 at the top;
    // u ends at 128 / 1024 = 0.125.
    EXPECT_FLOAT_EQ(data->GetTextures()[0].x, 0.0f);
    EXPECT_FLOAT_EQ(data->GetTextures()[0].y, 0.5f);
    EXPECT_FLOAT_EQ(data->GetTextures()[2].x, 0.125f);
    EXPECT_FLOAT_EQ(data->GetTextures()[2].y, 0.25f);
    // An id without a billboard draws nothing; nor does one removed.
    billboards->DrawObjectBillboard(8, NiPoint3(0, 0, 0), NiPoint3(1, 0, 0), 0, 1, 1, 1, 1);
    EXPECT_TRUE(billboards->RemoveObjectBillboard(7));
    EXPECT_FALSE(billboards->RemoveObjectBillboard(7));
    billboards->DrawObjectBillboard(7, NiPoint3(0, 0, 0), NiPoint3(1, 0, 0), 0, 1, 1, 1, 1);
    EXPECT_EQ(Drawn().size(), 1u);
}

TEST_F(BillboardSystemTest, APageTakesAtMostItsQuadLimitAFrame)
{
    ASSERT_TRUE(billboards->AddObjectBillboard(1, "kiosk", "service"));
    for (int i = 0; i < CBillboardSystem::kMaxQuads + 1; ++i)
        billboards->DrawObjectBillboard(1, NiPoint3(float(i), 0, 0), NiPoint3(0, -100, 0), 0, 1,
                                        1, 1, 1);
    const auto quads = Drawn();
    ASSERT_EQ(quads.size(), size_t(CBillboardSystem::kMaxQuads));
    // The draw past the limit is dropped and overwrites nothing: the last quad is still the one at
    // x = kMaxQuads - 1.
    EXPECT_NEAR(quads.back().Foot().x, float(CBillboardSystem::kMaxQuads - 1), 1e-3f);
    const auto* data = billboards->GetBatch(0, 0)->shape->GetModelData();
    EXPECT_EQ(data->GetActiveVertexCount(), CBillboardSystem::kVertices);
    billboards->ResetBatches();
    EXPECT_TRUE(Drawn().empty());
    EXPECT_EQ(data->GetActiveVertexCount(), 0);
}

TEST_F(BillboardSystemTest, SunLeaningSpritesLeanAwayFromTheSun)
{
    const uint16_t ray = billboards->AddSprite("lightray", "environment");
    EXPECT_EQ(ray, 1);
    EXPECT_EQ(billboards->AddSprite("LightRay", "environment"), ray); // one entry
    // An unknown name answers 0 and registers nothing, as the draw of sprite 0 at the end shows.
    EXPECT_EQ(billboards->AddSprite("moonbeam", "environment"), 0);
    struct Case
    {
        NiPoint3 sun;
        NiPoint3 up;
    };
    // A sun direction of (1, 0, -1) tilts the up vector by a quarter to (-0.25, 0, 1), whose
    // length is sqrt(1.0625); scaled to length one it is about (-0.243, 0, 0.970).
    const float n = 1.0f / std::sqrt(1.0625f);
    for (const Case& c : {Case{{0, 0, -1}, {0, 0, 1}}, Case{{1, 0, -1}, {-0.25f * n, 0, n}}})
    {
        billboards->ResetBatches();
        billboards->SetSunDirection(c.sun);
        billboards->DrawSprite(ray, NiPoint3(0, 0, 0), 20.0f, 100.0f, NiPoint3(0, -50, 0), 1, 1,
                               1, 0.5f, true);
        const auto quads = Drawn();
        ASSERT_EQ(quads.size(), 1u);
        const NiPoint3 up = (quads[0].corners[3] - quads[0].corners[0]) / 100.0f;
        ExpectPoint(up, c.up);
        EXPECT_NEAR(quads[0].Width(), 20.0f, 1e-4f);
        ExpectPoint(quads[0].Foot(), NiPoint3(0, 0, 0));
    }
    // Upright: a camera-facing sprite stands straight.
    billboards->ResetBatches();
    billboards->DrawSprite(ray, NiPoint3(0, 0, 0), 20.0f, 100.0f, NiPoint3(10, 0, 0), 1, 1, 1, 1,
                           false);
    ExpectPoint(Drawn()[0].corners[0], NiPoint3(0, -10, 0));
    ExpectPoint(Drawn()[0].corners[2], NiPoint3(0, 10, 100));
    // A sprite never registered draws nothing.
    billboards->DrawSprite(0, NiPoint3(0, 0, 0), 1, 1, NiPoint3(1, 0, 0), 1, 1, 1, 1, false);
    EXPECT_EQ(Drawn().size(), 1u);
}

TEST_F(BillboardSystemTest, BoundsFollowTheCameraAndPickingUsesTheLastQuad)
{
    ASSERT_TRUE(billboards->AddObjectBillboard(3, "kiosk", "service"));
    billboards->DrawObjectBillboard(3, NiPoint3(0, 0, 0), NiPoint3(10, 0, 0), 0, 1, 1, 1, 1);
    billboards->DrawObjectBillboard(3, NiPoint3(100, 0, 0), NiPoint3(110, 0, 0), 0, 1, 1, 1, 1);
    camera->SetTranslate(NiPoint3(1, 2, 3));
    camera->Update(0.0f, true);
    // The bound is not fitted around the quads at x = 0 and x = 100: it is a sphere of constant
    // radius about the camera's world position, which is why Update has to follow SetTranslate.
    billboards->UpdateBounds(camera);
    const BoundingSphere& bound = billboards->GetBatch(0, 0)->shape->GetModelData()->GetBound();
    ExpectPoint(bound.m_Center, NiPoint3(1, 2, 3));
    EXPECT_EQ(bound.m_fRadius, CBillboardSystem::kBoundRadius);

    billboards->RenderPick(3, camera);
    NiTriShape* pick = billboards->GetPickShape();
    ASSERT_NE(pick, nullptr);
    const NiPoint3* corners = pick->GetModelData()->GetVertices();
    // These are the corners of the second draw, turned to the eye at x = 110. The pick camera
    // stands on the other side, where left would be +y, so the queued quad is reused and not
    // turned anew.
    ExpectPoint(corners[0], NiPoint3(100, -5, 0));
    ExpectPoint(corners[2], NiPoint3(100, 5, 10));
    auto* texturing =
        static_cast<NiTexturingProperty*>(pick->FindPropertyOfType(NiProperty::TEXTURING));
    ASSERT_NE(texturing, nullptr);
    ASSERT_NE(texturing->GetShaderMap(0), nullptr);
    EXPECT_EQ(texturing->GetShaderMap(0)->GetTexture(), repository->GetTextureForSprite(0));
}
} // namespace
