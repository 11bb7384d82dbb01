// Screen polygons: vertices in screen fractions (y up) drawn as one triangle fan through the
// screen-space transforms, with their colours and texture coordinates; the device buffer is
// written again only when the polygon flags a change, and purging frees it.
#include "engine/dx9/NiDX9VertexBufferManager.h"
#include "engine/dx9/NiGeometryBufferData.h"
#include "engine/main/NiColor.h"
#include "engine/main/NiPoint2.h"
#include "engine/main/NiScreenPolygon.h"
#include "engine/main/RenderPropertyState.h"

#include "BufferTestSupport.h"
#include "DrawTestSupport.h"

using namespace platform;
using drawtest::DrawTest;

namespace
{
// Holds a frame open around each test, because RenderScreenPolygon refuses to draw outside one.
// The helpers build a quad and read back what was packed for it.
class ScreenPolygons : public DrawTest
{
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        ASSERT_TRUE(renderer->BeginFrame());
        // As the polygon's own Draw does before it hands itself to the renderer.
        properties = new RenderPropertyState;
        renderer->SetCurrentPropertyState(properties);
        driver.ClearLog();
    }
    void TearDown() override
    {
        // A test may have ended the frame itself, or set-up may have stopped before a renderer
        // existed, so both are checked before the frame is closed.
        if (renderer && renderer->IsFrameOpen())
            renderer->EndFrame();
        // The property state is released before the base class takes the renderer down.
        properties = nullptr;
        DrawTest::TearDown();
    }
    NiPointer<RenderPropertyState> properties;

    // A quad over the left half of the target: vertex 0 top left, 1 bottom left, 2 bottom
    // right, 3 top right.
    static NiPointer<NiScreenPolygon> Quad(bool colours, bool textures)
    {
        const NiPoint3 vertices[4] = {NiPoint3(0, 1, 0), NiPoint3(0, 0, 0), NiPoint3(0.5f, 0, 0),
                                      NiPoint3(0.5f, 1, 0)};
        const NiPoint2 uv[4] = {NiPoint2(0, 0), NiPoint2(0, 1), NiPoint2(1, 1), NiPoint2(1, 0)};
        const NiColorA colour[4] = {NiColorA(1, 0, 0, 1), NiColorA(0, 1, 0, 1),
                                    NiColorA(0, 0, 1, 1), NiColorA(1, 1, 1, 0.5f)};
        NiPointer<NiScreenPolygon> polygon =
            new NiScreenPolygon(4, vertices, textures ? uv : nullptr, colours ? colour : nullptr);
        // The flag starts raised, so a test can see a successful draw lower it and a refused draw
        // leave it.
        polygon->SetRevisionID(NiScreenPolygon::REVISION_CHANGED);
        return polygon;
    }
    // Null until the polygon has been drawn once, and again after a purge. Bytes follows this
    // pointer without a check, so call it after a successful draw.
    static NiGeometryBufferData* Buffer(NiScreenPolygon* polygon)
    {
        return static_cast<NiGeometryBufferData*>(polygon->GetRendererData());
    }
    std::vector<uint8_t> Bytes(NiScreenPolygon* polygon)
    {
        return dx9test::Recorded(Buffer(polygon)->GetVB(0))->Bytes();
    }
};

TEST_F(ScreenPolygons, AQuadIsOneFanOfPackedScreenVertices)
{
    NiPointer<NiScreenPolygon> polygon = Quad(true, true);
    ASSERT_TRUE(renderer->RenderScreenPolygon(polygon));
    NiGeometryBufferData* buffer = Buffer(polygon);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->GetFVF(), D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    // Twelve bytes of position, four of colour and eight of texture coordinates.
    ASSERT_EQ(buffer->GetVertexStride(0), 24u);
    EXPECT_EQ(buffer->GetType(), D3DPT_TRIANGLEFAN);
    // A fan of n vertices makes n - 2 triangles, so the quad gives 2.
    EXPECT_EQ(buffer->GetTriCount(), 2u);
    EXPECT_EQ(driver.CallCount("DrawPrimitive"), 1u);
    // Drawing takes the change flag down again; this is what lets the next draw skip the packing.
    EXPECT_EQ(polygon->GetRevisionID() & NiScreenPolygon::REVISION_CHANGED, 0);

    // (x w, y w, w) with w the near plane at depth 0; the screen-space projection divides it
    // out again.
    const std::vector<uint8_t> bytes = Bytes(polygon);
    // The polygon's vertices need not begin at byte 0 of the device buffer, so reads are relative
    // to this offset.
    const size_t base = buffer->GetVBOffset(0);
    const float w = renderer->GetNearPlane();
    ASSERT_GT(w, 0.0f);
    struct Vertex
    {
        float x, y;
        uint32_t colour;
        float u, v;
    };
    // Colours are packed as ARGB and rounded: alpha 0.5 * 255 = 127.5 becomes 0x80, where the
    // renderer's background colour would be cut to 0x7F.
    const Vertex expected[4] = {{0, 1, 0xFFFF0000u, 0, 0},
                                {0, 0, 0xFF00FF00u, 0, 1},
                                {0.5f, 0, 0xFF0000FFu, 1, 1},
                                {0.5f, 1, 0x80FFFFFFu, 1, 0}};
    for (size_t i = 0; i < 4; ++i)
    {
        const size_t at = base + 24 * i;
        EXPECT_FLOAT_EQ(dx9test::ReadAt<float>(bytes, at), expected[i].x * w) << i;
        EXPECT_FLOAT_EQ(dx9test::ReadAt<float>(bytes, at + 4), expected[i].y * w) << i;
        EXPECT_FLOAT_EQ(dx9test::ReadAt<float>(bytes, at + 8), w) << i;
        EXPECT_EQ(dx9test::ReadAt<uint32_t>(bytes, at + 12), expected[i].colour) << i;
        EXPECT_FLOAT_EQ(dx9test::ReadAt<float>(bytes, at + 16), expected[i].u) << i;
        EXPECT_FLOAT_EQ(dx9test::ReadAt<float>(bytes, at + 20), expected[i].v) << i;
    }
}

TEST_F(ScreenPolygons, APlainPolygonHasPositionsOnly)
{
    NiPointer<NiScreenPolygon> polygon = Quad(false, false);
    ASSERT_TRUE(renderer->RenderScreenPolygon(polygon));
    EXPECT_EQ(Buffer(polygon)->GetFVF(), D3DFVF_XYZ);
    EXPECT_EQ(Buffer(polygon)->GetVertexStride(0), 12u);
}

TEST_F(ScreenPolygons, TheBufferIsWrittenAgainOnlyWhenThePolygonFlagsAChange)
{
    NiPointer<NiScreenPolygon> polygon = Quad(true, false);
    ASSERT_TRUE(renderer->RenderScreenPolygon(polygon));
    // Log lines that mention a vertex buffer serve as the sign of a write. The first draw must
    // produce some, or the zero expected after the second would prove nothing.
    const size_t written = driver.LogLines("VertexBuffer").size();
    EXPECT_GT(written, 0u);
    driver.ClearLog();
    ASSERT_TRUE(renderer->RenderScreenPolygon(polygon));
    EXPECT_EQ(driver.LogLines("VertexBuffer").size(), 0u) << "unchanged: no lock";
    EXPECT_EQ(driver.CallCount("DrawPrimitive"), 1u);

    // The vertices are the polygon's own array: a change shows after the flag is raised.
    const_cast<NiPoint3*>(polygon->GetVertices())[2] = NiPoint3(0.75f, 0, 0);
    // The array has changed but the flag is down, so this draw still uses the old buffer contents.
    ASSERT_TRUE(renderer->RenderScreenPolygon(polygon));
    // Without texture coordinates the stride is 12 + 4 = 16, so byte 32 is the x of vertex 2.
    EXPECT_FLOAT_EQ(dx9test::ReadAt<float>(Bytes(polygon), Buffer(polygon)->GetVBOffset(0) + 32),
                    0.5f * renderer->GetNearPlane());
    polygon->SetRevisionID(NiScreenPolygon::REVISION_CHANGED);
    ASSERT_TRUE(renderer->RenderScreenPolygon(polygon));
    EXPECT_FLOAT_EQ(dx9test::ReadAt<float>(Bytes(polygon), Buffer(polygon)->GetVBOffset(0) + 32),
                    0.75f * renderer->GetNearPlane());
}

TEST_F(ScreenPolygons, PurgingFreesTheBufferAndTheNextDrawMakesItAgain)
{
    NiPointer<NiScreenPolygon> polygon = Quad(true, true);
    ASSERT_TRUE(renderer->RenderScreenPolygon(polygon));
    // The first draw has taken the change flag down, so after this purge the missing renderer data
    // alone must cause the repacking.
    renderer->PurgeScreenPolygonData(polygon);
    EXPECT_EQ(polygon->GetRendererData(), nullptr);
    renderer->PurgeScreenPolygonData(polygon); // nothing left to free
    renderer->PurgeScreenPolygonData(nullptr);
    ASSERT_TRUE(renderer->RenderScreenPolygon(polygon)); // no change flag: new data packs all
    ASSERT_NE(Buffer(polygon), nullptr);
    EXPECT_TRUE(Buffer(polygon)->ContainsVertexData());
    // The log is not emptied in between, so this counts one draw before the purge and one after
    // it.
    EXPECT_EQ(driver.CallCount("DrawPrimitive"), 2u);
}

TEST_F(ScreenPolygons, NothingIsDrawnOutsideAFrameOrBelowThreeVertices)
{
    const NiPoint3 two[2] = {NiPoint3(0, 0, 0), NiPoint3(1, 1, 0)};
    NiPointer<NiScreenPolygon> line = new NiScreenPolygon(2, two, nullptr, nullptr);
    // The frame is still open here, so the refusal comes from the two vertices, and for the next
    // call from the null pointer.
    EXPECT_FALSE(renderer->RenderScreenPolygon(line));
    EXPECT_FALSE(renderer->RenderScreenPolygon(nullptr));
    renderer->EndFrame();
    NiPointer<NiScreenPolygon> polygon = Quad(true, true);
    EXPECT_FALSE(renderer->RenderScreenPolygon(polygon));
    EXPECT_EQ(driver.CallCount("DrawPrimitive"), 0u);
    // A refused draw must leave the flag raised. If it were lowered without a write, the next
    // successful draw could show stale vertices.
    EXPECT_EQ(polygon->GetRevisionID() & NiScreenPolygon::REVISION_CHANGED,
              NiScreenPolygon::REVISION_CHANGED);
}

TEST_F(ScreenPolygons, DrawingThroughThePolygonUsesItsProperties)
{
    NiPointer<NiScreenPolygon> polygon = Quad(true, true);
    polygon->Draw(renderer);
    // SetUp made another property state current, so equality here shows that Draw installed the
    // polygon's own.
    EXPECT_EQ(renderer->GetCurrentPropertyState(), polygon->GetPropertyState());
    EXPECT_EQ(driver.CallCount("DrawPrimitive"), 1u);
}
} // namespace
