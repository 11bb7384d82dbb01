#pragma once
// The engine's on-screen frame counter: measures the time between frames, keeps running
// statistics and shows the current rate as up to three white digits from a tiny built-in font,
// a screen-space overlay under a screen-space camera.
#include "engine/main/NiPointer.h"

#include <cstdint>
#include <memory>

class NiMaterialProperty;
class NiScreenGeometry;
class NiScreenSpaceCamera;

class FrameRateMeter
{
public:
    // Glyphs of 8 x 16 pixels: the digits 0 to 9 and the empty glyph 10, 16 rows of 8 bits
    // each (top row first, the most significant bit leftmost).
    static constexpr uint32_t GLYPH_WIDTH = 8;
    static constexpr uint32_t GLYPH_HEIGHT = 16;
    static constexpr uint32_t GLYPH_COUNT = 11;
    static constexpr uint32_t EMPTY_GLYPH = 10;
    static constexpr uint32_t DIGIT_COUNT = 3;
    // Frame times kept for the current rate.
    static constexpr uint32_t RING_SIZE = 20;
    static const uint8_t FONT[GLYPH_COUNT * GLYPH_HEIGHT];

    FrameRateMeter();
    // Removes the overlay when enabled.
    ~FrameRateMeter();
    FrameRateMeter(const FrameRateMeter&) = delete;
    FrameRateMeter& operator=(const FrameRateMeter&) = delete;

    // Starts over: builds the overlay when bEnable, keeps a histogram of uiBuckets counters
    // (frames per second, by whole numbers; 0: none).
    void Init(bool bEnable, uint32_t uiBuckets);
    // Once per displayed frame.
    void TakeSample();
    // After TakeSample: shows the rate when it changed (only while attached to a camera).
    void UpdateDigits();
    // Rates in frames per second. With no samples only the average and the deviation are
    // written (as 0). puiHistogram, when given, receives GetHistogramBucketCount counters.
    void GetStatistics(float& rfAverage, float& rfDeviation, float& rfMinimum, float& rfMaximum,
                       uint32_t* puiHistogram = nullptr) const;

    void AttachToCamera(NiScreenSpaceCamera* pkCamera);
    void DetachFromCamera(NiScreenSpaceCamera* pkCamera);
    // Detaches from the camera it is on and lets the overlay go.
    void Remove();
    void Shutdown();

    bool IsEnabled() const { return m_bEnabled; }
    uint32_t GetRate() const { return m_uiRate; }
    uint32_t GetSampleCount() const { return m_uiSampleCount; }
    uint32_t GetHistogramBucketCount() const { return m_uiBuckets; }
    NiScreenGeometry* GetRoot() const;
    NiMaterialProperty* GetMaterial() const;
    NiScreenSpaceCamera* GetAttachedCamera() const { return m_pkCamera; }

private:
    void BuildGeometry();

    NiPointer<NiScreenGeometry> m_spRoot;
    bool m_bEnabled = false;
    uint32_t m_uiRate = 0;
    uint32_t m_uiLastShownRate = 0xFFFFFFFF;
    uint32_t m_uiSampleCount = 0;
    float m_fSum = 0.0f;
    float m_fSumOfSquares = 0.0f;
    bool m_bFirstSample = true;
    int64_t m_iFirstCount = 0; // the measuring clock at the first sample
    float m_fStartTime = 0.0f;
    float m_fLastTime = 0.0f;
    float m_afRing[RING_SIZE] = {};
    uint32_t m_uiRingPosition = 0;
    float m_fShortest = 100000.0f;
    float m_fLongest = -100000.0f;
    uint32_t m_uiBuckets = 0;
    std::unique_ptr<uint32_t[]> m_spHistogram;
    float m_fX = 8.0f;
    float m_fY = 8.0f;
    float m_fGlyphHeight = 16.0f / 256.0f;
    uint16_t m_usSpacing = 3;
    NiPointer<NiMaterialProperty> m_spMaterial;
    NiScreenSpaceCamera* m_pkCamera = nullptr;
};
