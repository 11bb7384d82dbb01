/*
 * Tests the cursor that the engine draws itself as a textured quad under its own screen camera.
 * The fixture feeds images from memory through a test converter, creates a windowed renderer and
 * then a cursor limited to a 640 x 480 rectangle. The tests then drive that cursor through counted
 * show requests, absolute and relative moves, a change of image and a draw. The image converter
 * and the prepare-at-once setting are shared by the whole process, so both are saved before the
 * change and put back afterwards.
 */
#include "DX9TestSupport.h"
#include "TextureTestSupport.h"

#include "engine/dx9/NiCursor.h"
#include "engine/main/NiAlphaProperty.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiPoint2.h"
#include "engine/main/NiScreenGeometry.h"
#include "engine/main/NiScreenGeometryData.h"
#include "engine/main/NiScreenSpaceCamera.h"
#include "engine/main/NiSourceTexture.h"
#include "engine/main/NiTexturingProperty.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/RuntimeType.h"

#include <algorithm>
#include <cstring>
#include <string>

using textest::MakeRgba;
using textest::TestConverter;

namespace
{
class Cursor : public dx9test::DX9Test
{
protected:
    void SetUp() override
    {
        // The base set-up starts the library first, since the renderer and the cursor below both
        // depend on it.
        DX9Test::SetUp();
        m_pkConverter = new TestConverter;
        m_pkConverter->m_kFiles["cursor.tga"] = MakeRgba(64, 64);
        m_pkConverter->m_kFiles["busy.tga"] = MakeRgba(16, 16);
        // Read before the replacement on the next line; the smart pointer keeps the earlier
        // converter alive until TearDown reinstalls it.
        m_spPrevious = NiImageConverter::GetImageConverter();
        NiImageConverter::SetImageConverter(m_pkConverter);
        m_bPrepare = NiSourceTexture::GetPrepareAtOnce();
        NiSourceTexture::SetPrepareAtOnce(true);
        // A fatal failure here leaves SetUp early; the test body is then skipped but TearDown
        // still runs, with m_spCursor null.
        ASSERT_NE(Create(Windowed()), nullptr);
        m_spCursor = NiCursor::Create(renderer, kRect, 5, 3, 4, "cursor.tga");
        ASSERT_NE(m_spCursor, nullptr);
    }

    void TearDown() override
    {
        // The cursor goes before the base TearDown, which drops the renderer and then expects that
        // no device object is left.
        m_spCursor = nullptr;
        NiSourceTexture::SetPrepareAtOnce(m_bPrepare);
        NiImageConverter::SetImageConverter(m_spPrevious);
        m_spPrevious = nullptr;
        DX9Test::TearDown();
    }

    // The cursor counts as shown when its quad hangs under the root of its own camera. Needs a
    // cursor that was created.
    bool Attached() const
    {
        return m_spCursor->GetScreenGeometry()->GetParent() == m_spCursor->GetCamera()->GetRoot();
    }

    // Left, right, top, bottom. The right and bottom edges are exclusive: 639 and 479 are the last
    // positions accepted.
    const NiCursor::Rect kRect{0, 640, 0, 480};
    TestConverter* m_pkConverter = nullptr;
    NiImageConverterPtr m_spPrevious;
    bool m_bPrepare = true;
    NiCursorPtr m_spCursor;
};

// The quad is attached when the count rises from 0 to 1 and detached when it falls from 1 to 0;
// other steps change only the number.
TEST_F(Cursor, ShowRequestsAreCounted)
{
    EXPECT_STREQ(m_spCursor->GetRTTI()->GetName(), "NiCursor");
    EXPECT_EQ(m_spCursor->GetFlags(), 5u);
    EXPECT_EQ(m_spCursor->GetShowCount(), 0);
    EXPECT_FALSE(Attached());
    EXPECT_EQ(m_spCursor->Show(true), 1);
    EXPECT_TRUE(Attached());
    EXPECT_EQ(m_spCursor->Show(true), 2);
    EXPECT_EQ(m_spCursor->Show(false), 1);
    EXPECT_TRUE(Attached());
    // Two show requests were made by now, yet the quad was added to the root just once.
    EXPECT_EQ(m_spCursor->GetCamera()->GetRoot()->GetChildCount(), 1u);
    EXPECT_EQ(m_spCursor->Show(false), 0);
    EXPECT_FALSE(Attached());
    // The count is not clamped at zero, so one hide too many must be made up: the next show only
    // gets back to 0 and the quad stays detached.
    EXPECT_EQ(m_spCursor->Show(false), -1);
    EXPECT_EQ(m_spCursor->Show(true), 0);
    EXPECT_FALSE(Attached());
}

// Each coordinate is judged by itself, and the result is true when at least one of them changed.
TEST_F(Cursor, PositionStaysInsideTheRectangle)
{
    auto Translate = [this] { return m_spCursor->GetScreenGeometry()->GetTranslate(); };
    // x at the right edge is refused; y alone is taken.
    EXPECT_TRUE(m_spCursor->SetPosition(0.0f, 640, 10));
    EXPECT_EQ(m_spCursor->GetX(), 0);
    EXPECT_EQ(m_spCursor->GetY(), 10);
    EXPECT_TRUE(m_spCursor->SetPosition(0.0f, 639, 10));
    EXPECT_FALSE(m_spCursor->SetPosition(0.0f, 639, 10)); // no change
    // Both coordinates are outside, -1 on the left and 480 at the bottom, so the position stays
    // (639, 10).
    EXPECT_FALSE(m_spCursor->SetPosition(0.0f, -1, 480));
    EXPECT_EQ(Translate(), NiPoint3(639.0f, 10.0f, 0.5f));

    EXPECT_FALSE(m_spCursor->Move(0.0f, 0, 0));
    EXPECT_FALSE(m_spCursor->Move(0.0f, 1, 0)); // 640 is outside
    EXPECT_TRUE(m_spCursor->Move(0.0f, -639, 0));
    // From (0, 10) this would reach (-1, -1); both are refused.
    EXPECT_FALSE(m_spCursor->Move(0.0f, -1, -11));
    // 0 + 5 = 5 and 10 + 469 = 479, the last row inside the rectangle.
    EXPECT_TRUE(m_spCursor->Move(0.0f, 5, 469));
    EXPECT_EQ(m_spCursor->GetX(), 5);
    EXPECT_EQ(m_spCursor->GetY(), 479);
    EXPECT_FALSE(m_spCursor->Move(0.0f, 0, 1));
    EXPECT_EQ(Translate(), NiPoint3(5.0f, 479.0f, 0.5f));
}

// Vertices are relative to the hot spot (3, 4): x runs from -3 to 32 - 3 = 29 and y from -4 to 32
// - 4 = 28, although the image is 64 x 64.
TEST_F(Cursor, A32By32QuadAroundTheHotSpotWhateverTheImageSize)
{
    EXPECT_EQ(m_spCursor->GetImageWidth(), 64u);
    EXPECT_EQ(m_spCursor->GetImageHeight(), 64u);
    NiScreenGeometryData* pkData = m_spCursor->GetScreenGeometry()->GetScreenData();
    ASSERT_EQ(pkData->GetActiveVertexCount(), 4u);
    const NiPoint3* pkVertices = pkData->GetVertices();
    const NiPoint2* pkTextures = pkData->GetTextures();
    ASSERT_NE(pkVertices, nullptr);
    ASSERT_NE(pkTextures, nullptr);
    // Starting values far outside the quad, so that the first vertex replaces all four.
    float fMinX = 1e9f, fMaxX = -1e9f, fMinY = 1e9f, fMaxY = -1e9f;
    for (int i = 0; i < 4; ++i)
    {
        fMinX = std::min(fMinX, pkVertices[i].x);
        fMaxX = std::max(fMaxX, pkVertices[i].x);
        fMinY = std::min(fMinY, pkVertices[i].y);
        fMaxY = std::max(fMaxY, pkVertices[i].y);
        // The corner at the hot spot's top left shows the texture's top left.
        if (pkVertices[i].x == -3.0f && pkVertices[i].y == -4.0f)
        {
            EXPECT_EQ(pkTextures[i].x, 0.0f);
            EXPECT_EQ(pkTextures[i].y, 0.0f);
        }
        if (pkVertices[i].x == 29.0f && pkVertices[i].y == 28.0f)
        {
            EXPECT_EQ(pkTextures[i].x, 1.0f);
            EXPECT_EQ(pkTextures[i].y, 1.0f);
        }
    }
    EXPECT_EQ(fMinX, -3.0f);
    EXPECT_EQ(fMaxX, 29.0f);
    EXPECT_EQ(fMinY, -4.0f);
    EXPECT_EQ(fMaxY, 28.0f);
    // Alpha blending and the image as base map.
    NiTexturingProperty::Map* pkBase = nullptr;
    bool bBlending = false;
    const NiAVObject::PropertyList& kList = m_spCursor->GetScreenGeometry()->GetPropertyList();
    for (NiTListIterator kPos = kList.GetHeadPos(); kPos;)
    {
        // GetNext also moves kPos on, which is why the loop header has no step of its own.
        NiProperty* pkProperty = kList.GetNext(kPos);
        if (auto* pkTexturing = NiDynamicCast(NiTexturingProperty, pkProperty))
            pkBase = pkTexturing->GetBaseMap();
        if (auto* pkAlpha = NiDynamicCast(NiAlphaProperty, pkProperty))
            bBlending = pkAlpha->GetAlphaBlending();
    }
    ASSERT_NE(pkBase, nullptr);
    EXPECT_EQ(pkBase->GetTexture(), m_spCursor->GetTexture());
    EXPECT_TRUE(bBlending);
}

TEST_F(Cursor, NewImageAtRunTime)
{
    NiScreenGeometry* pkGeometry = m_spCursor->GetScreenGeometry();
    NiSourceTexture* pkOld = m_spCursor->GetTexture();
    EXPECT_TRUE(m_spCursor->SetImage("busy.tga"));
    // The quad is kept and only its texture is exchanged, so pointers to the geometry stay valid
    // across SetImage.
    EXPECT_EQ(m_spCursor->GetScreenGeometry(), pkGeometry);
    EXPECT_NE(m_spCursor->GetTexture(), pkOld);
    EXPECT_EQ(m_spCursor->GetImageWidth(), 16u);
    EXPECT_STREQ(m_spCursor->GetTexture()->GetFileName(), "busy.tga");
    EXPECT_EQ(pkGeometry->GetScreenData()->GetActiveVertexCount(), 4u);
    // No texture without a file name: nothing changes, and no cursor is made.
    EXPECT_FALSE(m_spCursor->SetImage(nullptr));
    EXPECT_STREQ(m_spCursor->GetTexture()->GetFileName(), "busy.tga");
    EXPECT_EQ(NiCursor::Create(renderer, kRect, 0, 0, 0, nullptr), nullptr);
    // A file that cannot be read still makes a texture, which shows its error image.
    EXPECT_TRUE(m_spCursor->SetImage("missing.tga"));
    // The converter has no entry for this name; 8 is the width of the error image.
    EXPECT_EQ(m_spCursor->GetImageWidth(), 8u);
}

TEST_F(Cursor, DrawsThroughItsOwnScreenCamera)
{
    const ViewFrustum& kFrustum = m_spCursor->GetCamera()->GetViewFrustum();
    // The rectangle's right edge, 640, plus half a pixel.
    EXPECT_EQ(kFrustum.m_fRight, 640.5f);
    EXPECT_EQ(m_spCursor->GetCamera()->GetRenderer(), renderer);
    m_spCursor->Show(true);
    // Cleared after Show so that the counts below belong to Draw alone, which opens and closes the
    // scene itself.
    driver.ClearLog();
    m_spCursor->Draw();
    EXPECT_EQ(driver.CallCount("BeginScene"), 1u);
    EXPECT_EQ(driver.CallCount("EndScene"), 1u);

    NiViewerStringsArray kStrings;
    m_spCursor->AddViewerStrings(&kStrings);
    ASSERT_GE(kStrings.GetSize(), 4u);
    EXPECT_NE(std::string(kStrings.GetAt(0)).find("NiCursor"), std::string::npos);
    EXPECT_NE(std::string(kStrings.GetAt(1)).find("m_uiFlags"), std::string::npos);
    EXPECT_NE(std::string(kStrings.GetAt(3)).find("m_uiHotSpotY"), std::string::npos);
    // The array holds plain pointers to strings allocated with new[]; whoever asked for them frees
    // them.
    for (uint32_t ui = 0; ui < kStrings.GetSize(); ++ui)
        delete[] kStrings.GetAt(ui);
}
} // namespace
