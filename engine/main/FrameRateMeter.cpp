/*
 * Measures real time once per frame and turns it into a current rate, running statistics and three
 * textured digits. Init resets everything and, when enabling, builds the overlay; AttachToCamera
 * then hangs it under a camera. Each frame TakeSample updates the ring, the sums and the
 * histogram, and UpdateDigits moves the digits' texture coordinates to the glyphs of the new rate.
 * The current rate comes from the ring of recent times, while GetStatistics covers all samples
 * since Init.
 */
#include "engine/main/FrameRateMeter.h"

#include "engine/main/NiAlphaProperty.h"
#include "engine/main/NiColor.h"
#include "engine/main/NiMaterialProperty.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiPixelData.h"
#include "engine/main/NiPoint2.h"
#include "engine/main/NiPoint3.h"
#include "engine/main/NiScreenGeometry.h"
#include "engine/main/NiScreenGeometryData.h"
#include "engine/main/NiScreenSpaceCamera.h"
#include "engine/main/NiTexturingProperty.h"
#include "engine/main/NiVertexColorProperty.h"
#include "engine/main/ScreenElement.h"
#include "platform/win32/Clock.h"

#include <cmath>
#include <cstring>
#include <new>

// Plain block digits, two pixels thick, in columns 1 to 6 and rows 2 to 13.
const uint8_t FrameRateMeter::FONT[GLYPH_COUNT * GLYPH_HEIGHT] = {
    0x00, 0x00, 0x7E, 0x7E, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x7E, 0x7E, 0x00, 0x00, // 0
    0x00, 0x00, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x00, 0x00, // 1
    0x00, 0x00, 0x7E, 0x7E, 0x06, 0x06, 0x06, 0x7E, 0x7E, 0x60, 0x60, 0x60, 0x7E, 0x7E, 0x00, 0x00, // 2
    0x00, 0x00, 0x7E, 0x7E, 0x06, 0x06, 0x06, 0x7E, 0x7E, 0x06, 0x06, 0x06, 0x7E, 0x7E, 0x00, 0x00, // 3
    0x00, 0x00, 0x66, 0x66, 0x66, 0x66, 0x66, 0x7E, 0x7E, 0x06, 0x06, 0x06, 0x06, 0x06, 0x00, 0x00, // 4
    0x00, 0x00, 0x7E, 0x7E, 0x60, 0x60, 0x60, 0x7E, 0x7E, 0x06, 0x06, 0x06, 0x7E, 0x7E, 0x00, 0x00, // 5
    0x00, 0x00, 0x7E, 0x7E, 0x60, 0x60, 0x60, 0x7E, 0x7E, 0x66, 0x66, 0x66, 0x7E, 0x7E, 0x00, 0x00, // 6
    0x00, 0x00, 0x7E, 0x7E, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x00, 0x00, // 7
    0x00, 0x00, 0x7E, 0x7E, 0x66, 0x66, 0x66, 0x7E, 0x7E, 0x66, 0x66, 0x66, 0x7E, 0x7E, 0x00, 0x00, // 8
    0x00, 0x00, 0x7E, 0x7E, 0x66, 0x66, 0x66, 0x7E, 0x7E, 0x06, 0x06, 0x06, 0x7E, 0x7E, 0x00, 0x00, // 9
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // empty
};

namespace
{
// Doubles from 1 until the value is reached: 8 stays 8 and 176 becomes 256. The value must not
// exceed 0x80000000, the highest power that fits.
uint32_t PowerOfTwoAtLeast(uint32_t uiValue)
{
    uint32_t uiPower = 1;
    while (uiPower < uiValue)
        uiPower <<= 1;
    return uiPower;
}

// The camera's scene root takes the change (bounds and transforms) at once.
void UpdateCameraRoot(NiScreenSpaceCamera* pkCamera)
{
    if (NiNode* pkRoot = pkCamera->GetRoot())
        pkRoot->Update(0.0f);
}
} // namespace

FrameRateMeter::FrameRateMeter()
{
    // One material serves every overlay this meter builds, so a colour set through GetMaterial
    // survives another Init.
    m_spMaterial = new NiMaterialProperty;
    m_spMaterial->SetEmittance(NiColor(1.0f, 1.0f, 1.0f));
    m_spMaterial->SetAlpha(1.0f);
}

FrameRateMeter::~FrameRateMeter()
{
    // The camera is held by a plain pointer, so a camera that still shows the overlay must be
    // alive here.
    if (m_bEnabled)
        Remove();
    m_spHistogram.reset();
    m_uiBuckets = 0;
    m_spMaterial = nullptr;
    m_spRoot = nullptr;
}

NiScreenGeometry* FrameRateMeter::GetRoot() const
{
    return m_spRoot;
}

NiMaterialProperty* FrameRateMeter::GetMaterial() const
{
    return m_spMaterial;
}

void FrameRateMeter::Init(bool bEnable, uint32_t uiBuckets)
{
    // The old overlay has to leave its camera before BuildGeometry replaces m_spRoot, or it would
    // stay there with no pointer left to detach it. This also clears m_pkCamera, so the caller
    // attaches again after Init.
    if (m_bEnabled)
        Remove();
    if (bEnable)
        BuildGeometry();

    m_spHistogram.reset();
    m_uiBuckets = 0;
    if (uiBuckets > 0)
    {
        // The counters start at zero. If the allocation fails, the bucket count stays 0 and the
        // meter runs without a histogram.
        m_spHistogram.reset(new (std::nothrow) uint32_t[uiBuckets]());
        if (m_spHistogram)
            m_uiBuckets = uiBuckets;
    }

    m_uiSampleCount = 0;
    m_fSum = 0.0f;
    m_fSumOfSquares = 0.0f;
    m_fStartTime = 0.0f;
    m_fLastTime = 0.0f;
    m_uiRingPosition = 0;
    m_uiRate = 0;
    m_bEnabled = bEnable;
    m_bFirstSample = true;
    // TakeSample caps the rate at 1000000000, so this value matches no rate and the first
    // UpdateDigits on a camera goes through even at rate 0.
    m_uiLastShownRate = 0xFFFFFFFF;
    // The limits start the wrong way round so that the first frame time replaces both.
    m_fShortest = 100000.0f;
    m_fLongest = -100000.0f;
}

void FrameRateMeter::BuildGeometry()
{
    // The glyphs are stacked in one column: 11 * 16 = 176 rows in a texture 8 wide and 256 high.
    // One glyph is 16 / 256 = 0.0625 of the height, so digit 5 spans 0.3125 to 0.375.
    const uint32_t uiWidth = PowerOfTwoAtLeast(GLYPH_WIDTH);
    const uint32_t uiFontRows = GLYPH_COUNT * GLYPH_HEIGHT;
    const uint32_t uiHeight = PowerOfTwoAtLeast(uiFontRows);
    m_fGlyphHeight = static_cast<float>(GLYPH_HEIGHT) / static_cast<float>(uiHeight);

    NiPixelDataPtr spPixels = new NiPixelData(uiWidth, uiHeight, PixelFormatDesc::RGBA32(), 1);
    uint8_t* pucPixels = spPixels->GetPixels(0);
    const uint32_t uiStride = spPixels->GetPixelStride();
    // Zero bytes mean zero alpha, so unset pixels and the rows below the last glyph stay invisible
    // when blended.
    std::memset(pucPixels, 0, spPixels->GetSizeInBytes(0));
    for (uint32_t uiRow = 0; uiRow < uiFontRows; ++uiRow)
    {
        for (uint32_t uiColumn = 0; uiColumn < GLYPH_WIDTH; ++uiColumn)
        {
            // Column 0 tests bit 0x80 and column 7 bit 0x01. A set bit becomes opaque white, which
            // takes on the material's colour when modulated.
            if (FONT[uiRow] & (0x80u >> uiColumn))
                std::memset(pucPixels + (uiRow * uiWidth + uiColumn) * uiStride, 0xFF, uiStride);
        }
    }

    NiScreenGeometryData* pkData = new NiScreenGeometryData(true);
    for (uint32_t i = 0; i < DIGIT_COUNT; ++i)
    {
        // Every digit starts out as the empty glyph.
        const float fTop = m_fGlyphHeight * EMPTY_GLYPH;
        const float fBottom = fTop + m_fGlyphHeight;
        NiPoint2* pkTextures = new NiPoint2[4]{NiPoint2(0.0f, fTop), NiPoint2(0.0f, fBottom),
                                               NiPoint2(1.0f, fBottom), NiPoint2(1.0f, fTop)};
        // With a spacing of 3 the digits start at x = 0, 11 and 22.
        const float fX = static_cast<float>(i * (m_usSpacing + GLYPH_WIDTH));
        pkData->InsertRectangleElement(fX, 0.0f, static_cast<float>(GLYPH_WIDTH),
                                       static_cast<float>(GLYPH_HEIGHT), nullptr, pkTextures, 1);
    }
    pkData->RebuildArrays();
    m_spRoot = new NiScreenGeometry(pkData);

    NiTexturingProperty* pkTexturing = new NiTexturingProperty(spPixels);
    pkTexturing->SetApplyMode(NiTexturingProperty::APPLY_MODULATE);
    pkTexturing->SetBaseClampMode(NiTexturingProperty::CLAMP_S_CLAMP_T);
    // Nearest filtering keeps the rows of neighbouring glyphs from blending into a digit's edges.
    pkTexturing->SetBaseFilterMode(NiTexturingProperty::FILTER_NEAREST);
    m_spRoot->AddProperty(pkTexturing);

    // Neither source nor lighting from vertex colours: the material's emissive colour shows.
    NiVertexColorProperty* pkVertexColor = new NiVertexColorProperty;
    pkVertexColor->SetSourceMode(NiVertexColorProperty::SOURCE_IGNORE);
    pkVertexColor->SetLightingMode(NiVertexColorProperty::LIGHTING_E);
    m_spRoot->AddProperty(pkVertexColor);

    NiAlphaProperty* pkAlpha = new NiAlphaProperty;
    pkAlpha->SetAlphaBlending(true);
    pkAlpha->SetSrcBlendMode(NiAlphaProperty::ALPHA_SRCALPHA);
    pkAlpha->SetDestBlendMode(NiAlphaProperty::ALPHA_INVSRCALPHA);
    m_spRoot->AddProperty(pkAlpha);

    m_spRoot->AddProperty(m_spMaterial);
}

void FrameRateMeter::TakeSample()
{
    // Real time, also while the program runs on the frame clock: the meter shows how fast the
    // machine draws, not the program's own time.
    platform::ClockSource& kClock = platform::GetMeasuringClock();
    const int64_t iCount = kClock.Counter();
    const int64_t iFrequency = kClock.Frequency();
    // The first count is subtracted while both are still integers. A float then holds just the
    // seconds since the first sample and keeps more of its precision for short frame times.
    if (m_bFirstSample)
        m_iFirstCount = iCount;
    const float fNow =
        iFrequency > 0
            ? static_cast<float>(static_cast<double>(iCount - m_iFirstCount) / iFrequency)
            : 0.0f;
    // The first call has no earlier time to compare with; it sets the origin and is not counted.
    // After n + 1 calls the sample count is n, which equals the number of measured intervals.
    if (m_bFirstSample)
    {
        m_fStartTime = fNow;
        m_fLastTime = fNow;
        m_bFirstSample = false;
        return;
    }

    ++m_uiSampleCount;
    m_afRing[m_uiRingPosition] = fNow;
    m_uiRingPosition = (m_uiRingPosition + 1) % RING_SIZE;
    // Twenty stored times enclose 19 intervals, hence RING_SIZE - 1 below. The rate stays 0 until
    // the ring is full, which takes 21 calls with the uncounted first one.
    if (m_uiSampleCount >= RING_SIZE)
    {
        // The oldest of the stored times is the one at the ring position now.
        const float fSpan = fNow - m_afRing[m_uiRingPosition];
        // A span of no time keeps the last rate; an absurd one is capped before it becomes an
        // integer.
        if (fSpan > 0.0f)
        {
            // Adding 0.5 rounds to the nearest whole number: a span of 0.38 s gives 19 / 0.38 +
            // 0.5 = 50.5, stored as 50.
            const float fRate = static_cast<float>(RING_SIZE - 1) / fSpan + 0.5f;
            m_uiRate = fRate < 1.0e9f ? static_cast<uint32_t>(fRate) : 1000000000u;
        }
    }

    const float fDelta = fNow - m_fLastTime;
    m_fSum += fDelta;
    m_fSumOfSquares += fDelta * fDelta;
    m_fLastTime = fNow;
    if (fDelta < m_fShortest)
        m_fShortest = fDelta;
    if (fDelta > m_fLongest)
        m_fLongest = fDelta;

    // A histogram exists only with at least one bucket, so the subtraction below cannot wrap.
    if (m_spHistogram)
    {
        // Frames per second by whole numbers; faster frames (and frames of no time) count in
        // the top bucket.
        uint32_t uiBucket = m_uiBuckets - 1;
        if (fDelta > 0.0f)
        {
            // With 64 buckets a frame of 0.03 s runs at 33.3 per second and counts in bucket 33;
            // one of 0.01 s reaches 100 and stays in bucket 63.
            const float fPerSecond = 1.0f / fDelta;
            if (fPerSecond < static_cast<float>(m_uiBuckets - 1))
                uiBucket = static_cast<uint32_t>(fPerSecond);
        }
        else if (fDelta < 0.0f)
        {
            // A clock that stepped back counts as the slowest rate.
            uiBucket = 0;
        }
        ++m_spHistogram[uiBucket];
    }
}

void FrameRateMeter::UpdateDigits()
{
    if (!m_bEnabled || !m_pkCamera || !m_spRoot)
        return;
    // The shown rate is recorded only past the check above, so a change that happens while
    // detached is still drawn after the next attach.
    if (m_uiRate == m_uiLastShownRate)
        return;
    m_uiLastShownRate = m_uiRate;

    // Three digits fit, so 1234 shows as 234.
    const uint32_t uiShown = m_uiRate % 1000;
    const uint32_t auiDigits[DIGIT_COUNT] = {uiShown / 100, (uiShown / 10) % 10, uiShown % 10};
    NiScreenGeometryData* pkData = m_spRoot->GetScreenData();
    bool bLeading = true;
    for (uint32_t i = 0; i < DIGIT_COUNT; ++i)
    {
        uint32_t uiGlyph = auiDigits[i];
        // Zeros are blanked until the first other digit: 7 shows as two blanks and 7, 105 keeps
        // its middle zero, and 0 shows nothing.
        if (uiGlyph == 0 && bLeading)
            uiGlyph = EMPTY_GLYPH;
        else
            bLeading = false;
        ScreenElement* pkElement = pkData ? pkData->GetElement(i) : nullptr;
        // Four coordinates are written below, so an element that cannot take them is skipped.
        if (!pkElement || pkElement->GetVertexCount() != 4 || !pkElement->GetTextures())
            continue;
        const float fTop = m_fGlyphHeight * static_cast<float>(uiGlyph);
        const float fBottom = fTop + m_fGlyphHeight;
        NiPoint2* pkTextures = pkElement->GetTextures();
        // The corners follow the order used in BuildGeometry: top left, bottom left, bottom right,
        // top right.
        pkTextures[0] = NiPoint2(0.0f, fTop);
        pkTextures[1] = NiPoint2(0.0f, fBottom);
        pkTextures[2] = NiPoint2(1.0f, fBottom);
        pkTextures[3] = NiPoint2(1.0f, fTop);
    }
    if (pkData)
    {
        pkData->FlagAsChanged(NiGeometryData::TEXTURE_MASK);
        pkData->RebuildArrays();
    }
    // The position is applied here and not in BuildGeometry; until the first update the digits are
    // empty glyphs, so nothing shows elsewhere.
    m_spRoot->SetTranslate(NiPoint3(m_fX, m_fY, 0.0f));
    m_spRoot->Update(0.0f, true);
}

void FrameRateMeter::GetStatistics(float& rfAverage, float& rfDeviation, float& rfMinimum,
                                   float& rfMaximum, uint32_t* puiHistogram) const
{
    const uint32_t uiCount = m_uiSampleCount;
    if (uiCount == 0)
    {
        rfAverage = 0.0f;
        rfDeviation = 0.0f;
        return;
    }
    const float fCount = static_cast<float>(uiCount);
    // Frames divided by elapsed time, so 20 frames in 0.5 s give 40. This is not the mean of the
    // single rates.
    rfAverage = fCount / (m_fLastTime - m_fStartTime);
    if (uiCount < 2)
    {
        rfDeviation = 0.0f;
    }
    else
    {
        // Equal frame times can round the variance a little below zero.
        const float fVariance =
            (m_fSumOfSquares * fCount - m_fSum * m_fSum) / (fCount * (fCount - 1.0f));
        // The two sums are enough for the sample variance. Frame times of 0.01 and 0.03 give
        // (0.001 * 2 - 0.04 * 0.04) / 2 = 0.0002, a deviation of about 0.014 s.
        const float fS = fVariance > 0.0f ? std::sqrt(fVariance) : 0.0f;
        const float fMeanTime = 1.0f / rfAverage;
        // This equals 1 / (mean - s) - 1 / (mean + s), the width in rates of one deviation to
        // either side of the mean time. A mean of 0.02 s with s = 0.004 gives 62.5 - 41.7 = 20.8.
        rfDeviation = 2.0f * fS / ((fMeanTime - fS) * (fMeanTime + fS));
    }
    // The longest frame gives the lowest rate: 0.05 s is 20 per second.
    rfMinimum = 1.0f / m_fLongest;
    rfMaximum = 1.0f / m_fShortest;
    if (puiHistogram && m_spHistogram)
        std::memcpy(puiHistogram, m_spHistogram.get(), m_uiBuckets * sizeof(uint32_t));
}

void FrameRateMeter::AttachToCamera(NiScreenSpaceCamera* pkCamera)
{
    if (!pkCamera || !m_bEnabled || !m_spRoot || pkCamera == m_pkCamera)
        return;
    // The overlay hangs under one camera at a time, so it leaves the old one first.
    if (m_pkCamera)
    {
        m_pkCamera->DetachScreenObject(m_spRoot);
        UpdateCameraRoot(m_pkCamera);
    }
    // Attaching gives the overlay the camera root's properties and effects.
    pkCamera->AttachScreenObject(m_spRoot);
    UpdateCameraRoot(pkCamera);
    m_pkCamera = pkCamera;
}

void FrameRateMeter::DetachFromCamera(NiScreenSpaceCamera* pkCamera)
{
    if (!m_bEnabled || !pkCamera)
        return;
    if (m_spRoot)
        pkCamera->DetachScreenObject(m_spRoot);
    UpdateCameraRoot(pkCamera);
    // Detaching from another camera leaves the one it is shown on.
    if (pkCamera == m_pkCamera)
        m_pkCamera = nullptr;
}

// Clears both pointers but leaves m_bEnabled as it is. A repeated call finds nothing to do, so the
// destructor may follow Shutdown.
void FrameRateMeter::Remove()
{
    if (m_pkCamera)
    {
        if (m_spRoot)
            m_pkCamera->DetachScreenObject(m_spRoot);
        UpdateCameraRoot(m_pkCamera);
        m_pkCamera = nullptr;
    }
    m_spRoot = nullptr;
}

void FrameRateMeter::Shutdown()
{
    if (m_bEnabled)
        Remove();
    // Sampling and statistics both test the histogram pointer, so they work on without it.
    m_spHistogram.reset();
    m_uiBuckets = 0;
}
