// Fence segments stretch, shear and shift their texture from the resource's own mesh; jambs
// tilt by their position and decay.
#include "game/graphics/tests/GraphicObjectFixture.h"

#include "engine/main/NiPixelData.h"
#include "engine/main/NiPoint2.h"
#include "engine/main/NiSourceTexture.h"
#include "engine/main/NiTexturingProperty.h"
#include "engine/main/NiTriShape.h"
#include "engine/main/NiTriShapeData.h"

#include <cmath>

namespace
{
using namespace graphicstest;

constexpr float kGraphicObjectFencePi = 3.14159265358979f;

// "cast/fences/fence.nif": one shape with vertices at x = -1, 0, 1 and a texture 64 x 512.
void SaveFence()
{
    // Each point pairs with a texture coordinate whose u is half its x at the two ends (-1 with
    // -0.5, 1 with 0.5). The tests rely on that factor of 0.5 when they work out the stretched u.
    auto* points = new NiPoint3[3]{NiPoint3(-1, 0.5f, 0), NiPoint3(0, 0, 1), NiPoint3(1, -0.5f, 2)};
    auto* uv = new NiPoint2[3]{NiPoint2(-0.5f, 0.1f), NiPoint2(0.3f, 0.2f), NiPoint2(0.5f, 0.3f)};
    auto* triangles = new uint16_t[3]{0, 1, 2};
    NiPointer<NiTriShape> shape =
        new NiTriShape(new NiTriShapeData(3, points, nullptr, nullptr, uv, 1, 0, 1, triangles));
    // The load is expected to turn 0xF3 into 0x03, so the file starts with the high four bits set
    // to make their clearing visible.
    shape->GetModelData()->SetKeepFlags(0xF3);
    auto* texturing = new NiTexturingProperty;
    NiPointer<NiPixelData> pixels = new NiPixelData(64, 512, PixelFormatDesc::RGBA32());
    texturing->SetBaseTexture(NiSourceTexture::CreateFromPixelData(pixels, TextureFormatPrefs()));
    shape->AddProperty(texturing);
    NiNodePtr root = new NiNode;
    root->AttachChild(shape);
    // A fatal assertion in a helper leaves the helper alone; the calling test goes on after the
    // failure is recorded.
    ASSERT_TRUE(SaveScene("cast/fences/fence.nif", {root}));
}

NiGeometryData* OwnData(GraphicObject& object)
{
    // Despite the name, this is the file's own mesh when the fence was loaded with m_Copy false,
    // which the sharing test uses to prove that both are one.
    auto* shape = NiDynamicCast(NiTriShape, object.GetRoot()->GetChildAt(0));
    return shape ? shape->GetModelData() : nullptr;
}

NiGeometryData* FileData()
{
    // Needs SaveFence and Scan to have run first, since the entry found in the table is used
    // directly.
    auto* root = NiDynamicCast(NiNode, GRAPHICDATA().FindEntry("fence", "fences")->GetSceneRoot());
    return static_cast<NiGeometry*>(root->GetChildAt(0))->GetModelData();
}

GraphicObjectPtr LoadFence(bool copy)
{
    GraphicObjectPtr object = new GraphicObject;
    object->m_Fence = true;
    object->m_Copy = copy;
    // Relative to z = 10 the back point is 2 higher and the front point 1 lower. The scale of 2
    // halves the length of 10 to 5 in mesh units, while the two heights are applied undivided.
    object->SetPosition(0, 0, 10);
    object->SetBackPoint(-5, 0, 12);
    object->SetFrontPoint(5, 0, 9);
    object->SetDimension(10, 0, 1);
    object->SetScale(2.0f);
    EXPECT_TRUE(object->LoadGraphic("fence", "fences"));
    return object;
}

using FenceTest = GraphicObjectTest;

TEST_F(FenceTest, AFencePreparesItsTextureSizeAndTheKeepFlagsOfItsMesh)
{
    SaveFence();
    Scan();
    GraphicObjectPtr fence = LoadFence(true);
    EXPECT_FLOAT_EQ(fence->GetFenceTextureWidth(), 64.0f);
    EXPECT_FLOAT_EQ(fence->GetFenceTextureHeight(), 512.0f);
    // The low two bits survive and the high four are gone.
    EXPECT_EQ(OwnData(*fence)->GetKeepFlags(), 0x03);
}

TEST_F(FenceTest, TheSegmentStretchesToItsLengthAndShearsByItsSlopes)
{
    SaveFence();
    Scan();
    struct Case
    {
        float backSlope;
        float backFactor;
    };
    // A slope close to a right angle would give a huge tangent, so it counts as no shear. The
    // cases bracket the limit: 0.3 and 0.39 away from a right angle give 0, while 0.41 away still
    // shears with a tangent of about 2.3.
    const Case cases[] = {{0.0f, 0.0f},
                          {0.3f, std::tan(0.3f)},
                          {kGraphicObjectFencePi / 2 - 0.3f, 0.0f},
                          {-kGraphicObjectFencePi / 2 + 0.39f, 0.0f},
                          {kGraphicObjectFencePi / 2 - 0.41f, std::tan(kGraphicObjectFencePi / 2 - 0.41f)}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.backSlope);
        GraphicObjectPtr fence = LoadFence(true);
        fence->SetBackSlope(c.backSlope);
        fence->SetFrontSlope(0.0f);
        fence->Update(0.0f, nullptr);
        NiGeometryData* data = OwnData(*fence);
        const NiPoint3* v = data->GetVertices();
        const NiPoint2* uv = data->GetTextures();
        // L = 10 / 2; back height +2, front height -1.
        const float backX = c.backFactor * 0.5f - 5.0f;
        // The shear moves a vertex by the tangent times its y. For a slope of 0.3 that is 0.309 *
        // 0.5 - 5 = -4.845, and u follows as -2.423.
        EXPECT_NEAR(v[0].x, backX, 1e-4f);
        EXPECT_FLOAT_EQ(v[0].y, 0.5f);
        EXPECT_FLOAT_EQ(v[0].z, 2.0f);
        EXPECT_NEAR(uv[0].x, backX * 0.5f, 1e-4f);
        // The middle vertex has x = 0 and belongs to neither end, so it keeps its place and its u.
        EXPECT_EQ(v[1], NiPoint3(0, 0, 1));
        EXPECT_FLOAT_EQ(uv[1].x, 0.3f);
        EXPECT_EQ(v[2], NiPoint3(5, -0.5f, 1));
        EXPECT_FLOAT_EQ(uv[2].x, 2.5f);
        // The radius equals the length of the dimension (10, 0, 1), which is sqrt(100 + 0 + 1),
        // not one measured from the moved vertices.
        EXPECT_FLOAT_EQ(data->GetBound().m_fRadius, std::sqrt(101.0f));
        EXPECT_FALSE(fence->IsDimensionChanged());
        // The file's mesh is never touched.
        EXPECT_EQ(FileData()->GetVertices()[0], NiPoint3(-1, 0.5f, 0));
    }
}

TEST_F(FenceTest, DecayShiftsTheTextureFromTheFileCoordinatesInSteps)
{
    SaveFence();
    Scan();
    GraphicObjectPtr fence = LoadFence(true);
    // Applies the pending dimension first, so the updates in the loop have just the decay to deal
    // with.
    fence->Update(0.0f, nullptr);
    const struct
    {
        float decay;
        float shift;
    } steps[] = {{0.1f, 0.0f}, {0.3f, 0.5f}, {0.7f, 0.5f}, {0.2f, 0.0f}, {0.5f, 0.5f}};
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.decay);
        fence->SetDecay(step.decay);
        fence->Update(0.0f, nullptr);
        const NiPoint2* uv = OwnData(*fence)->GetTextures();
        EXPECT_FLOAT_EQ(uv[0].y, 0.1f + step.shift);
        EXPECT_FLOAT_EQ(uv[2].y, 0.3f + step.shift);
        EXPECT_FALSE(fence->IsDecayChanged());
    }
    EXPECT_FLOAT_EQ(FileData()->GetTextures()[0].y, 0.1f);
}

TEST_F(FenceTest, AFenceThatSharesTheFileMeshLeavesItAlone)
{
    SaveFence();
    Scan();
    GraphicObjectPtr fence = LoadFence(false);
    ASSERT_EQ(OwnData(*fence), FileData());
    fence->SetBackSlope(0.3f);
    fence->SetDecay(0.7f);
    fence->Update(0.0f, nullptr);
    // The second update covers a changed dimension after the first has dealt with slope and decay,
    // so both ways of writing to the mesh are tried on the shared data.
    fence->SetDimension(20, 0, 1);
    fence->Update(0.0f, nullptr);
    EXPECT_EQ(FileData()->GetVertices()[0], NiPoint3(-1, 0.5f, 0));
    EXPECT_FLOAT_EQ(FileData()->GetTextures()[0].y, 0.1f);
}

TEST_F(FenceTest, AJambTiltsByItsPositionUntilTheNextPlainTransformChange)
{
    SaveFence();
    Scan();
    const float degree = kGraphicObjectFencePi / 180.0f;
    struct Case
    {
        float x, y;
        float tiltX, tiltY;
    };
    // At positive coordinates the shifted branches are never taken; at negative ones they are.
    const Case cases[] = {{13, 27, 8 * degree * 0.3f * 0.75f, 9 * degree * 1.2f * 0.75f},
                          {-13, 27, -8 * degree * -1.3f * 0.75f, -9 * degree * 0.2f * 0.75f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.x);
        GraphicObjectPtr jamb = new GraphicObject;
        jamb->m_Jamb = true;
        jamb->SetPosition(c.x, c.y, 0);
        ASSERT_TRUE(jamb->LoadGraphic("fence", "fences"));
        // Settles the position before the decay changes, so that the next update tilts an already
        // placed jamb.
        jamb->Update(0.0f, nullptr);
        jamb->SetDecay(1.0f);
        jamb->Update(0.0f, nullptr);
        Matrix33 rx, ry, rz;
        rx.MakeXRotation(c.tiltX);
        ry.MakeYRotation(c.tiltY);
        rz.MakeZRotation(0.0f);
        const Matrix33 expected = rz * ry * rx;
        const Matrix33& actual = jamb->GetRoot()->GetRotate();
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 3; ++col)
                EXPECT_NEAR(actual.GetEntry(r, col), expected.GetEntry(r, col), 1e-5f);
        // The tilt lives in the root node's matrix; the rotation stored in the object stays zero.
        EXPECT_EQ(jamb->GetRotation(), NiPoint3(0, 0, 0));

        // Changing z alone is enough: the root's matrix is rebuilt from the stored zero rotation
        // and the tilt is lost, although the decay is still 1. Entries (1, 2) and (0, 2) would
        // hold the sines of a remaining tilt.
        jamb->SetPosition(c.x, c.y, 1);
        jamb->Update(0.0f, nullptr);
        EXPECT_NEAR(jamb->GetRoot()->GetRotate().GetEntry(1, 2), 0.0f, 1e-6f);
        EXPECT_NEAR(jamb->GetRoot()->GetRotate().GetEntry(0, 2), 0.0f, 1e-6f);
    }
}
} // namespace
