/*
 * Drives a frame rate meter with a manual clock and checks its rate, its statistics and the digits
 * it draws. A test calls Init, takes one sample per frame while it moves the clock by hand, and
 * then reads the numbers or has UpdateDigits copy the rate to the overlay. The overlay is screen
 * geometry that hangs below a camera's root, and the shown digits are read back from its texture
 * coordinates. The clock source is global, so the fixture installs a clock for each test and takes
 * it out again.
 */
#include "SceneTestSupport.h"

#include "engine/main/FrameRateMeter.h"
#include "engine/main/NiAlphaProperty.h"
#include "engine/main/NiMaterialProperty.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiPixelData.h"
#include "engine/main/NiPoint2.h"
#include "engine/main/NiScreenGeometry.h"
#include "engine/main/NiScreenGeometryData.h"
#include "engine/main/NiScreenSpaceCamera.h"
#include "engine/main/NiSourceTexture.h"
#include "engine/main/NiTexturingProperty.h"
#include "engine/main/NiVertexColorProperty.h"
#include "engine/main/RenderPropertyState.h"
#include "engine/main/ScreenElement.h"
#include "platform/win32/Clock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
class FrameRateMeterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        scenetest::EnsureSceneClasses();
        UseClock(1000);
    }
    // Unhooks the clock before the fixture, which owns it, is destroyed.
    void TearDown() override { platform::SetClockSource(nullptr); }
    // A fresh manual clock of that many counts per second.
    void UseClock(int64_t iFrequency)
    {
        // The old clock is unhooked first because the next line destroys it; the global source
        // must not point to a dead clock.
        platform::SetClockSource(nullptr);
        m_spClock = std::make_unique<platform::ManualClock>(iFrequency);
        platform::SetClockSource(m_spClock.get());
    }
    // One sample, then iFrames more, each iCounts clock counts after the one before.
    void Frames(FrameRateMeter& kMeter, uint32_t uiFrames, int64_t iCounts)
    {
        // Gives the first interval its start, so uiFrames + 1 samples make uiFrames intervals.
        // This holds for a meter without earlier samples; otherwise this call would add an
        // interval of its own.
        kMeter.TakeSample();
        for (uint32_t i = 0; i < uiFrames; ++i)
        {
            m_spClock->AdvanceCounts(iCounts);
            kMeter.TakeSample();
        }
    }
    // The glyph each rectangle shows, read from its texture coordinates (which must form the
    // glyph's cell: (0, top), (0, bottom), (1, bottom), (1, top)).
    static std::vector<uint32_t> ShownGlyphs(const FrameRateMeter& kMeter)
    {
        std::vector<uint32_t> kGlyphs;
        NiScreenGeometryData* pkData = kMeter.GetRoot()->GetScreenData();
        // The glyphs are stacked in a texture 256 rows high, 16 rows each, so one cell spans
        // 0.0625 of the height.
        const float fCell = 16.0f / 256.0f;
        for (uint32_t i = 0; i < FrameRateMeter::DIGIT_COUNT; ++i)
        {
            const NiPoint2* pkUV = pkData->GetElement(i)->GetTextures();
            const float fTop = pkUV[0].y;
            // Adding 0.5 rounds to the nearest cell, so a small float error cannot pick the one
            // above: 0.4375 / 0.0625 = 7 is glyph 7. The exact position is checked on the next
            // line.
            const uint32_t uiGlyph = static_cast<uint32_t>(fTop / fCell + 0.5f);
            EXPECT_FLOAT_EQ(fTop, fCell * uiGlyph);
            EXPECT_EQ(pkUV[0].x, 0.0f);
            EXPECT_EQ(pkUV[1].x, 0.0f);
            EXPECT_FLOAT_EQ(pkUV[1].y, fTop + fCell);
            EXPECT_EQ(pkUV[2].x, 1.0f);
            EXPECT_FLOAT_EQ(pkUV[2].y, fTop + fCell);
            EXPECT_EQ(pkUV[3].x, 1.0f);
            EXPECT_FLOAT_EQ(pkUV[3].y, fTop);
            // The rebuilt triangle list carries the same coordinates.
            EXPECT_EQ(pkData->GetTextures()[4 * i].y, fTop);
            kGlyphs.push_back(uiGlyph);
        }
        return kGlyphs;
    }

    std::unique_ptr<platform::ManualClock> m_spClock;
};

// Short name for the blank glyph, to keep the expected digit lists readable.
constexpr uint32_t E = FrameRateMeter::EMPTY_GLYPH;

TEST_F(FrameRateMeterTest, TheRateCountsTheLastTwentyFrameTimes)
{
    FrameRateMeter kMeter;
    // No overlay and no histogram buckets; the rate works without either.
    kMeter.Init(false, 0);
    // The first sample only starts the clock; 19 intervals are not enough.
    Frames(kMeter, 19, 40);
    EXPECT_EQ(kMeter.GetRate(), 0u);
    EXPECT_EQ(kMeter.GetSampleCount(), 19u);
    // 20 intervals of 0.04 s: 19 / 0.76 + 0.5 = 25.5, truncated.
    m_spClock->AdvanceCounts(40);
    // The rate needs 20 frame end times, which enclose only 19 intervals. That is why the sums
    // here use 19 and not 20.
    kMeter.TakeSample();
    EXPECT_EQ(kMeter.GetRate(), 25u);
    // The oldest time leaves the ring: ten slow frames later the rate follows.
    for (int i = 0; i < 10; ++i)
    {
        m_spClock->AdvanceCounts(100);
        kMeter.TakeSample();
    }
    // Span of the last 20 times: 9 x 0.04 + 10 x 0.1 = 1.36 s; 19 / 1.36 + 0.5 = 14.47.
    EXPECT_EQ(kMeter.GetRate(), 14u);
}

TEST_F(FrameRateMeterTest, StatisticsOverTheFrameTimes)
{
    FrameRateMeter kMeter;
    kMeter.Init(false, 0);
    // The -1 values mark outputs that the call leaves alone.
    float fAverage = -1.0f, fDeviation = -1.0f, fMinimum = -1.0f, fMaximum = -1.0f;
    // No frame yet: average and deviation are 0, the rest is not written.
    kMeter.GetStatistics(fAverage, fDeviation, fMinimum, fMaximum);
    EXPECT_EQ(fAverage, 0.0f);
    EXPECT_EQ(fDeviation, 0.0f);
    EXPECT_EQ(fMinimum, -1.0f);
    EXPECT_EQ(fMaximum, -1.0f);

    // Frames of 0.02, 0.04 and 0.06 s: mean 0.04, s = 0.02.
    kMeter.TakeSample();
    for (int64_t iCounts : {20, 40, 60})
    {
        m_spClock->AdvanceCounts(iCounts);
        kMeter.TakeSample();
    }
    kMeter.GetStatistics(fAverage, fDeviation, fMinimum, fMaximum);
    // The average is the inverse of the mean time, 1 / 0.04 = 25. The mean of the three single
    // rates would be about 30.6.
    EXPECT_NEAR(fAverage, 25.0f, 1e-3f);
    // The deviation is the distance between the rates one deviation to either side of the mean
    // time: 1 / 0.02 - 1 / 0.06 = 50 - 16.7 = 33.3. The 0.02 s is the sample deviation, divided by
    // n - 1 = 2.
    EXPECT_NEAR(fDeviation, 2.0f * 0.02f / (0.02f * 0.06f), 1e-2f);
    // The lowest rate comes from the longest frame and the highest from the shortest.
    EXPECT_NEAR(fMinimum, 1.0f / 0.06f, 1e-3f);
    EXPECT_NEAR(fMaximum, 50.0f, 1e-3f);

    // Equal frames have no deviation (never a NaN from rounding).
    kMeter.Init(false, 0);
    Frames(kMeter, 30, 30);
    kMeter.GetStatistics(fAverage, fDeviation, fMinimum, fMaximum);
    EXPECT_NEAR(fAverage, 1.0f / 0.03f, 1e-2f);
    EXPECT_GE(fDeviation, 0.0f);
    EXPECT_LT(fDeviation, 0.5f);

    // One interval: no deviation.
    kMeter.Init(false, 0);
    Frames(kMeter, 1, 50);
    kMeter.GetStatistics(fAverage, fDeviation, fMinimum, fMaximum);
    EXPECT_NEAR(fAverage, 20.0f, 1e-3f);
    // With a single interval n - 1 is 0, so the deviation has to be set to 0 without the division.
    EXPECT_EQ(fDeviation, 0.0f);
}

TEST_F(FrameRateMeterTest, TheHistogramCountsWholeFramesPerSecondAndClampsAtTheTop)
{
    FrameRateMeter kMeter;
    kMeter.Init(false, 60);
    ASSERT_EQ(kMeter.GetHistogramBucketCount(), 60u);
    kMeter.TakeSample();
    // At 1000 counts per second these frames give rates of 100, 22.2, 22.2, no finite rate, and
    // 3.3. The fraction is cut off to find the bucket.
    for (int64_t iCounts : {10, 45, 45, 0, 300})
    {
        m_spClock->AdvanceCounts(iCounts);
        kMeter.TakeSample();
    }
    // Filled with a marker value, so a bucket that is not written fails the comparison even where
    // 0 is expected.
    std::vector<uint32_t> kHistogram(60, 0xDEAD);
    float fAverage, fDeviation, fMinimum, fMaximum;
    kMeter.GetStatistics(fAverage, fDeviation, fMinimum, fMaximum, kHistogram.data());
    std::vector<uint32_t> kExpected(60, 0);
    kExpected[59] = 2; // 100 per second clamped, and a frame of no time
    kExpected[22] = 2; // 22.2 per second
    kExpected[3] = 1;
    EXPECT_EQ(kHistogram, kExpected);

    // A new start clears the counters; shutting down drops them.
    kMeter.Init(false, 60);
    kMeter.GetStatistics(fAverage, fDeviation, fMinimum, fMaximum, kHistogram.data());
    kMeter.Shutdown();
    EXPECT_EQ(kMeter.GetHistogramBucketCount(), 0u);
}

TEST_F(FrameRateMeterTest, TheOverlayIsAFontTextureOnThreeRectangles)
{
    FrameRateMeter kMeter;
    // There is no overlay until Init asks for one.
    EXPECT_EQ(kMeter.GetRoot(), nullptr);
    kMeter.Init(true, 0);
    NiScreenGeometry* pkRoot = kMeter.GetRoot();
    ASSERT_NE(pkRoot, nullptr);
    NiScreenGeometryData* pkData = pkRoot->GetScreenData();
    ASSERT_NE(pkData, nullptr);
    EXPECT_TRUE(pkData->GetPixelAccurate());
    ASSERT_EQ(pkData->GetFilledCount(), 3u);
    for (uint32_t i = 0; i < 3; ++i)
    {
        const NiPoint2* pkPoints = pkData->GetElement(i)->GetPoints();
        // Each rectangle is 8 wide and 16 high with a gap of 3, so the left edges are at 0, 11 and
        // 22. Point 0 is the upper left corner and point 2 the lower right.
        EXPECT_EQ(pkPoints[0].x, 11.0f * i);
        EXPECT_EQ(pkPoints[0].y, 0.0f);
        EXPECT_EQ(pkPoints[2].x, 11.0f * i + 8.0f);
        EXPECT_EQ(pkPoints[2].y, 16.0f);
    }

    auto* pkTexturing = static_cast<NiTexturingProperty*>(
        pkRoot->FindPropertyOfType(NiProperty::TEXTURING));
    ASSERT_NE(pkTexturing, nullptr);
    EXPECT_EQ(pkTexturing->GetApplyMode(), NiTexturingProperty::APPLY_MODULATE);
    ASSERT_NE(pkTexturing->GetBaseMap(), nullptr);
    EXPECT_EQ(pkTexturing->GetBaseMap()->GetClampMode(), NiTexturingProperty::CLAMP_S_CLAMP_T);
    // Nearest filtering keeps a glyph from blending with the rows of its neighbours in the stacked
    // texture.
    EXPECT_EQ(pkTexturing->GetBaseMap()->GetFilterMode(), NiTexturingProperty::FILTER_NEAREST);
    auto* pkVertexColor = static_cast<NiVertexColorProperty*>(
        pkRoot->FindPropertyOfType(NiProperty::VERTEX_COLOR));
    ASSERT_NE(pkVertexColor, nullptr);
    EXPECT_EQ(pkVertexColor->GetSourceMode(), 0u);
    EXPECT_EQ(pkVertexColor->GetLightingMode(), 0u);
    auto* pkAlpha =
        static_cast<NiAlphaProperty*>(pkRoot->FindPropertyOfType(NiProperty::ALPHA));
    ASSERT_NE(pkAlpha, nullptr);
    EXPECT_EQ(pkAlpha->GetFlags(), 0x00ED);
    auto* pkMaterial =
        static_cast<NiMaterialProperty*>(pkRoot->FindPropertyOfType(NiProperty::MATERIAL));
    // The meter hands out the very material that is on the overlay, so a change through
    // GetMaterial reaches the digits.
    ASSERT_EQ(pkMaterial, kMeter.GetMaterial());
    EXPECT_EQ(pkMaterial->GetEmittance(), NiColor(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(pkMaterial->GetAlpha(), 1.0f);
    EXPECT_GT(pkMaterial->GetRevisionID(), NiMaterialProperty().GetRevisionID());

    // The font texture: 8 x 256, opaque white where a glyph bit is set, clear elsewhere.
    NiSourceTexture* pkTexture =
        NiDynamicCast(NiSourceTexture, pkTexturing->GetBaseMap()->GetTexture());
    ASSERT_NE(pkTexture, nullptr);
    NiPixelData* pkPixels = pkTexture->GetSourcePixelData();
    ASSERT_NE(pkPixels, nullptr);
    ASSERT_EQ(pkPixels->GetWidth(), 8u);
    ASSERT_EQ(pkPixels->GetHeight(), 256u);
    EXPECT_EQ(pkPixels->GetNumMipmapLevels(), 1u);
    ASSERT_EQ(pkPixels->GetPixelStride(), 4u);
    std::set<std::string> kGlyphs;
    // The 256 rows hold 16 cells of 16 rows. Cells 0 to 9 are the digits and the rest must be
    // empty.
    for (uint32_t uiGlyph = 0; uiGlyph < 16; ++uiGlyph)
    {
        std::string kBits;
        for (uint32_t uiRow = 16 * uiGlyph; uiRow < 16 * uiGlyph + 16; ++uiRow)
        {
            for (uint32_t uiX = 0; uiX < 8; ++uiX)
            {
                const uint8_t* pucPixel = pkPixels->GetPixelPointer(uiX, uiRow);
                // The first channel decides whether a pixel counts as set; the comparison below
                // then demands the same value in all four, so a half-set pixel fails.
                const bool bSet = pucPixel[0] == 0xFF;
                const uint8_t aucExpected[4] = {uint8_t(bSet ? 0xFF : 0), uint8_t(bSet ? 0xFF : 0),
                                                uint8_t(bSet ? 0xFF : 0), uint8_t(bSet ? 0xFF : 0)};
                ASSERT_EQ(std::memcmp(pucPixel, aucExpected, 4), 0) << uiX << ", " << uiRow;
                // The cell's pixels are joined into one string, so that the set can tell whether
                // two digits have the same shape.
                kBits += bSet ? '#' : '.';
            }
        }
        const bool bDigit = uiGlyph < 10;
        EXPECT_EQ(kBits.find('#') != std::string::npos, bDigit) << "glyph " << uiGlyph;
        if (bDigit)
            kGlyphs.insert(kBits);
    }
    EXPECT_EQ(kGlyphs.size(), 10u); // ten different digits
}

TEST_F(FrameRateMeterTest, DigitsShowTheLastThreeDecimalPlacesWithoutLeadingZeros)
{
    NiPointer<NiScreenSpaceCamera> spCamera = new NiScreenSpaceCamera;
    struct Case
    {
        uint32_t m_uiRate;
        std::vector<uint32_t> m_kGlyphs;
    };
    // Only leading zeros are blanked: 105 and 100 keep theirs, and 40 shows as blank, 4, 0. A rate
    // above 999 loses its upper places, so 1234 shows 234.
    const Case akCases[] = {{7, {E, E, 7}},     {105, {1, 0, 5}}, {100, {1, 0, 0}},
                            {40, {E, 4, 0}},    {1234, {2, 3, 4}}, {999, {9, 9, 9}}};
    for (const Case& kCase : akCases)
    {
        SCOPED_TRACE(kCase.m_uiRate);
        FrameRateMeter kMeter;
        kMeter.Init(true, 0);
        kMeter.AttachToCamera(spCamera);
        // One count per frame at that many counts per second.
        UseClock(kCase.m_uiRate);
        // With R counts per second and one count per frame, 19 intervals take 19 / R seconds, so
        // the rate comes out as R. The clock can be swapped after Init because no sample has been
        // taken yet.
        Frames(kMeter, 20, 1);
        ASSERT_EQ(kMeter.GetRate(), kCase.m_uiRate);
        kMeter.UpdateDigits();
        EXPECT_EQ(ShownGlyphs(kMeter), kCase.m_kGlyphs);
        EXPECT_EQ(kMeter.GetRoot()->GetTranslate(), NiPoint3(8.0f, 8.0f, 0.0f));
        // The test makes no update call of its own, so UpdateDigits must also have brought the
        // world position up to date.
        EXPECT_EQ(kMeter.GetRoot()->GetWorldTranslate(),
                  spCamera->GetRoot()->GetWorldTranslate() + NiPoint3(8.0f, 8.0f, 0.0f));
    }
}

TEST_F(FrameRateMeterTest, DigitsChangeOnlyWhileOnACameraAndWhenTheRateChanges)
{
    NiPointer<NiScreenSpaceCamera> spCamera = new NiScreenSpaceCamera;
    FrameRateMeter kMeter;
    kMeter.Init(true, 0);
    // A rate of 0 shows nothing.
    kMeter.AttachToCamera(spCamera);
    kMeter.UpdateDigits();
    EXPECT_EQ(ShownGlyphs(kMeter), (std::vector<uint32_t>{E, E, E}));
    kMeter.DetachFromCamera(spCamera);

    UseClock(25);
    Frames(kMeter, 20, 1);
    ASSERT_EQ(kMeter.GetRate(), 25u);
    kMeter.UpdateDigits(); // not on a camera
    // The digits keep their old state while the meter is not on a camera, although the rate is
    // already 25. They catch up on the first update after attaching.
    EXPECT_EQ(ShownGlyphs(kMeter), (std::vector<uint32_t>{E, E, E}));
    kMeter.AttachToCamera(spCamera);
    kMeter.UpdateDigits();
    EXPECT_EQ(ShownGlyphs(kMeter), (std::vector<uint32_t>{E, 2, 5}));

    // The same rate again leaves the geometry alone.
    kMeter.GetRoot()->SetTranslate(NiPoint3(0.0f, 0.0f, 0.0f));
    // A rebuild would move the overlay back to (8, 8, 0). That it stays at the origin shows that
    // the update was skipped.
    kMeter.UpdateDigits();
    EXPECT_EQ(kMeter.GetRoot()->GetTranslate(), NiPoint3(0.0f, 0.0f, 0.0f));

    // A disabled meter has nothing to show.
    FrameRateMeter kDisabled;
    kDisabled.Init(false, 0);
    kDisabled.AttachToCamera(spCamera);
    kDisabled.UpdateDigits();
    EXPECT_EQ(kDisabled.GetRoot(), nullptr);
    // Without an overlay the attach does nothing, and the camera is not remembered either.
    EXPECT_EQ(kDisabled.GetAttachedCamera(), nullptr);
}

TEST_F(FrameRateMeterTest, TheOverlayMovesBetweenCamerasAndLeavesWithTheMeter)
{
    NiPointer<NiScreenSpaceCamera> spFirst = new NiScreenSpaceCamera;
    NiPointer<NiScreenSpaceCamera> spSecond = new NiScreenSpaceCamera;
    // Keeps the overlay alive after the meter is gone, so that its parent can still be checked.
    NiScreenGeometryPtr spRoot;
    {
        FrameRateMeter kMeter;
        kMeter.Init(true, 0);
        spRoot = kMeter.GetRoot();
        kMeter.AttachToCamera(nullptr);
        // Attaching to no camera is allowed and leaves the overlay without a parent.
        EXPECT_EQ(spRoot->GetParent(), nullptr);

        kMeter.AttachToCamera(spFirst);
        EXPECT_EQ(spRoot->GetParent(), spFirst->GetRoot());
        EXPECT_EQ(kMeter.GetAttachedCamera(), spFirst);
        // It takes the camera root's properties (no depth test).
        ASSERT_NE(spRoot->GetPropertyState(), nullptr);
        EXPECT_NE(spRoot->GetPropertyState()->GetProperty(NiProperty::ZBUFFER), nullptr);
        const uint32_t uiChildren = spFirst->GetRoot()->GetChildCount();
        kMeter.AttachToCamera(spFirst);
        // Attaching to the same camera twice must not add the overlay a second time.
        EXPECT_EQ(spFirst->GetRoot()->GetChildCount(), uiChildren);

        kMeter.AttachToCamera(spSecond);
        EXPECT_EQ(spRoot->GetParent(), spSecond->GetRoot());
        // Moving to the second camera takes the overlay off the first, so it never hangs under
        // both.
        EXPECT_EQ(spFirst->GetRoot()->GetChildAt(0), nullptr);

        // Detaching from a camera it is not on keeps it where it is.
        kMeter.DetachFromCamera(spFirst);
        EXPECT_EQ(spRoot->GetParent(), spSecond->GetRoot());
        EXPECT_EQ(kMeter.GetAttachedCamera(), spSecond);
        kMeter.DetachFromCamera(spSecond);
        EXPECT_EQ(spRoot->GetParent(), nullptr);
        EXPECT_EQ(kMeter.GetAttachedCamera(), nullptr);

        kMeter.AttachToCamera(spFirst);
        // Starting over removes the old overlay and builds a new one.
        kMeter.Init(true, 0);
        EXPECT_EQ(spRoot->GetParent(), nullptr);
        // spRoot still holds the old overlay, so the new one cannot have the same address.
        EXPECT_NE(kMeter.GetRoot(), spRoot);
        EXPECT_EQ(kMeter.GetAttachedCamera(), nullptr);

        spRoot = kMeter.GetRoot();
        // Left attached on purpose: the end of the scope destroys the meter, which has to take the
        // overlay off the camera.
        kMeter.AttachToCamera(spSecond);
    }
    // The meter took its overlay with it.
    EXPECT_EQ(spRoot->GetParent(), nullptr);
    EXPECT_EQ(spSecond->GetRoot()->GetChildAt(0), nullptr);

    FrameRateMeter kMeter;
    kMeter.Init(true, 0);
    kMeter.AttachToCamera(spFirst);
    spRoot = kMeter.GetRoot();
    kMeter.Shutdown();
    // Shutdown detaches the overlay just as destruction does, and also lets go of it, so GetRoot
    // is null afterwards.
    EXPECT_EQ(spRoot->GetParent(), nullptr);
    EXPECT_EQ(kMeter.GetRoot(), nullptr);
    kMeter.AttachToCamera(spSecond); // nothing left to attach
    EXPECT_EQ(spSecond->GetRoot()->GetChildAt(0), nullptr);
}
} // namespace
