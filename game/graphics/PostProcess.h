#pragma once
// The bloom pass over the rendered frame: the frame is copied into a small square target, its
// bright parts are extracted and blurred twice along x and y on the two square targets in turn,
// and the glow is laid back over the frame by a full-screen quad with the "Bloom" shader.
// PostProcess owns the targets, the two quads and the screen camera of this chain; the graphic
// system makes it when bloom is on and runs it through GraphicSystemImpl::ApplyPostProcess.
// Main thread only.
#include "engine/main/NiPointer.h"

#include <array>
#include <cstdint>
#include <string>

class NiCamera;
class NiRenderedTexture;
class NiScreenGeometry;
class NiScreenSpaceCamera;
class NiTexture;

namespace platform
{
class IDirect3DSurface9;
} // namespace platform

// The process-wide tuning of the bloom, sent as shader constants, with the one-shot stage
// dump switch and the high-quality switch (512 instead of 128 texels a side).
struct PostProcessValues
{
    float contrast = 1.47f;    // "g_fContrast"
    float brightness = 0.09f;  // "g_fBrightness"
    float luminance = 20.0f;   // "g_fLuminance"
    float threshold = 1.19f;   // "g_fThreshold"
    float colorOffset = 0.52f; // "g_fOffset"
    bool dumpStages = false;   // the next application writes every stage to a DDS file
    bool highQuality = false;
};
PostProcessValues& GetPostProcessValues();

class PostProcess
{
public:
    static constexpr uint32_t TAP_COUNT = 13;
    // Pass kinds and the shader each runs.
    enum PassKind : int32_t
    {
        PASS_BLURX = 0,
        PASS_BLURY = 1,
        PASS_BLOOM = 2,
        PASS_BRIGHTPASS = 3
    };

    PostProcess();
    ~PostProcess();
    PostProcess(const PostProcess&) = delete;
    PostProcess& operator=(const PostProcess&) = delete;

    // Reads the settings once, then makes whatever is missing: the two square targets, the
    // full-screen texture, the screen camera and both quads, and computes the blur taps. False
    // without the settings item, a renderer, its back buffer or any target; what was made so
    // far stays until Release.
    bool Initialize();
    // Lets go of every target, texture, quad and the camera (before a device reset).
    void Release();
    // The item "postprocess" of "." into the settings block, a missing key's default written
    // into the item. False without the item or when a default cannot be written.
    bool ReadSettings();
    // A w x h pixel rectangle at (0, 0) with a texturing property, updated and bounded.
    NiPointer<NiScreenGeometry> CreateScreenQuad(uint32_t width, uint32_t height) const;
    // Draws the quad with the kind's shader from one square target into the other (A into B
    // unless B was written last) and, with restore, makes the back buffer the target again.
    // A non-empty dump name saves the result as a DDS file when the dump switch is on. False
    // for an unknown kind, a missing shader or a target that cannot be set.
    bool RenderPass(int32_t kind, NiScreenGeometry* quad, bool restore,
                    const std::string& dumpName);
    // The whole chain over the back buffer, for the camera's renderer; nothing unless
    // initialised. The back buffer must not be inside an open scene.
    void Apply(NiCamera* camera);

    bool IsInitialized() const { return m_Initialized; }
    bool HasReadSettings() const { return m_SettingsRead; }
    uint32_t GetSide() const { return m_Side; }
    static uint32_t SideFor(bool highQuality) { return highQuality ? 512u : 128u; }
    // The quality switch: sets the high-quality flag and the edge the next Initialize makes
    // its square targets with (512 or 128); targets that exist keep their size until then.
    static void SetHighQuality(bool high);
    // The edge the next Initialize uses; 128 at program start.
    static uint32_t GetTextureSize();
    // The 13 blur taps i = -6 ... 6 into entries i + 6: offsets i / edge (whole texels of an
    // edge x edge target), weights the normal density of standard deviation 2 at i (not
    // normalised). The second edge and the multiplier do not enter. False, writing nothing,
    // when a table is missing.
    static bool ComputeBlurTaps(uint32_t edge, uint32_t secondEdge, float* offsets,
                                float* weights, float multiplier);
    const std::array<float, TAP_COUNT>& GetPixelOffsets() const { return m_Offsets; }
    const std::array<float, TAP_COUNT>& GetPixelWeights() const { return m_Weights; }
    NiRenderedTexture* GetTargetA() const;
    NiRenderedTexture* GetTargetB() const;
    NiRenderedTexture* GetLastTarget() const { return m_LastTarget; }
    NiTexture* GetFullScreenTexture() const;
    NiScreenSpaceCamera* GetScreenCamera() const;
    NiScreenGeometry* GetSmallQuad() const;
    NiScreenGeometry* GetFullQuad() const;

private:
    void ComputeTaps();
    void ReleaseBackBuffer();

    NiPointer<NiScreenSpaceCamera> m_Camera;
    NiPointer<NiScreenGeometry> m_SmallQuad;
    NiPointer<NiScreenGeometry> m_FullQuad;
    NiPointer<NiRenderedTexture> m_TargetA;
    NiPointer<NiRenderedTexture> m_TargetB;
    NiPointer<NiTexture> m_FullScreen;
    NiRenderedTexture* m_LastTarget = nullptr; // A or B, borrowed
    platform::IDirect3DSurface9* m_BackBuffer = nullptr;
    uint32_t m_Side = 128;
    std::array<float, TAP_COUNT> m_Offsets{};
    std::array<float, TAP_COUNT> m_Weights{};
    bool m_Initialized = false;
    bool m_SettingsRead = false;
};
