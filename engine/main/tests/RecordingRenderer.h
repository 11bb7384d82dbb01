/*
 * Stands in for the renderer so that tests can check the order and content of renderer calls
 * without a device. Tests read the public fields directly and set a few of them, such as
 * m_bRenderedDataOk, to choose an answer. The remaining overrides return fixed values that stand
 * for no data or nothing done, and many of them leave no trace in the call list.
 */
#pragma once
// A renderer for tests: it draws nothing and lists what it was asked to do. Frame-time draws
// are taken only between BeginFrame and EndFrame (others are counted as ignored), as the real
// renderer does. Geometry of the tests (scenetest::TestShape) reports its draws through
// RecordDraw with the states the hand-off made current.
#include "engine/main/NiColor.h"
#include "engine/main/NiRenderer.h"

#include <cstdint>
#include <string>
#include <vector>

class NiGeometry;

class RecordingRenderer : public NiRenderer
{
public:
    // One recorded draw. The name is copied, but the two states are bare pointers without a
    // reference, so they are good only as long as something else keeps those objects.
    struct Draw
    {
        std::string m_kName;
        RenderPropertyState* m_pkState;
        DynamicEffectSet* m_pkEffects;
        uint32_t m_uiPlaneMask;
    };

    // The size is only stored and handed back by GetBufferWidth and GetBufferHeight; no buffer is
    // made.
    RecordingRenderer(uint32_t uiWidth = 640, uint32_t uiHeight = 480);
    ~RecordingRenderer() override;

    // Called by the test geometry after the hand-off.
    void RecordDraw(NiGeometry* pkGeometry);
    // Names of the drawn objects, in draw order.
    std::vector<std::string> DrawnNames() const;
    void Clear();

    std::vector<std::string> m_kCalls; // every call of interest, in order
    // Grows only for geometry drawn inside a frame. Screen polygons and screen textures appear in
    // m_kCalls alone.
    std::vector<Draw> m_kDraws;
    uint32_t m_uiIgnoredDraws = 0;
    uint32_t m_uiFramesDisplayed = 0;
    uint32_t m_uiWidth;
    uint32_t m_uiHeight;
    // Changed by a successful BeginFrame or EndFrame only. Draws need it true; DisplayFrame and
    // SetRenderTarget need it false.
    bool m_bInFrame = false;
    NiRect<float> m_kLastClearRect;
    uint32_t m_uiLastClearFlags = 0;
    NiColorA m_kBackground;
    // Held as untyped addresses because geometry data, materials, effects and screen elements
    // share the one list.
    std::vector<const void*> m_kPurged; // objects named in purge calls

    const char* GetDriverInfo() const override { return "recording"; }
    uint32_t GetFlags() const override { return 0; }
    // Null means no format fits, so a caller must be able to do without one.
    const PixelFormatDesc* FindClosestPixelFormat(const TextureFormatPrefs&) const override
    {
        return nullptr;
    }
    // Refuses a change of target in the middle of a frame. The target itself is neither stored nor
    // logged.
    bool SetRenderTarget(NiRenderedTexture*) override { return !m_bInFrame; }
    bool DisplayFrame() override;
    bool ClearBuffer(const NiRect<float>* pkRect, uint32_t uiFlags) override;
    uint32_t GetBufferWidth() const override { return m_uiWidth; }
    uint32_t GetBufferHeight() const override { return m_uiHeight; }
    uint32_t GetTargetDepthInfo() const override { return 0; }
    NiPixelData* TakeScreenShot(const NiRect<uint32_t>*) override { return nullptr; }
    void CopyBltSourceToTarget(NiBltSource*, const NiRect<uint32_t>*, uint32_t, uint32_t) override
    {
    }
    void SetDepthClear(float) override {}
    void SetBackgroundColorA(const NiColorA& kColor) override { m_kBackground = kColor; }
    void SetBackgroundColor(const NiColor& kColor) override
    {
        // A colour without alpha is stored as fully opaque, so GetBackgroundColor returns alpha 1
        // after this call.
        m_kBackground = NiColorA(kColor.r, kColor.g, kColor.b, 1.0f);
    }
    void GetBackgroundColor(NiColorA& kColor) const override { kColor = m_kBackground; }
    void SetStencilClear(uint32_t) override {}
    bool PrepareTexture(NiTexture*, uint32_t, uint32_t) override { return false; }
    bool PurgeAllTextures(bool) override;
    // Reports success without a log entry, unlike PurgeAllTextures, so a test cannot count these
    // calls.
    bool PurgeTextureRendererData(NiTexture*) override { return true; }
    bool SetMipmapSkipLevel(uint32_t uiLevels) override
    {
        // Any value is accepted and returned unchanged by the getter; there is no upper limit.
        m_uiSkip = uiLevels;
        return true;
    }
    uint32_t GetMipmapSkipLevel() const override { return m_uiSkip; }
    bool BeginFrame() override;
    bool EndFrame() override;
    bool SetCameraData(const NiPoint3& kWorldLoc, const NiPoint3& kWorldDir,
                       const NiPoint3& kWorldUp, const NiPoint3& kWorldRight,
                       const ViewFrustum& kFrustum, const NiRect<float>& kPort,
                       bool bFlag) override;
    // These entry points refuse to draw. A draw gets into the log only when the geometry calls
    // RecordDraw itself.
    bool DoRenderShape(NiTriShape*) override { return false; }
    bool DoRenderTristrips(NiTriStrips*) override { return false; }
    bool RenderParticles(NiParticles*) override { return false; }
    bool RenderLines(NiLines*) override { return false; }
    bool RenderScreenPolygon(NiScreenPolygon* pkPolygon) override;
    void RenderScreenTexture(NiScreenTexture* pkTexture) override;
    void PurgeGeometryData(NiGeometryData* pkData) override;
    void PurgeMaterial(NiMaterialProperty* pkMaterial) override;
    void PurgeEffect(NiDynamicEffect* pkEffect) override;
    void PurgeScreenTextureData(NiScreenTexture* pkTexture) override;
    void PurgeSkinPartitionData(NiSkinPartition*) override {}
    void PurgeSkinInstanceData(NiSkinInstance*) override {}
    void PurgeScreenPolygonData(NiScreenPolygon* pkPolygon) override;
    bool PrecacheTexture(NiSourceTexture*) override { return false; }
    bool CreateRenderedTextureData(NiRenderedTexture*) override
    {
        // Counted before the answer, so refused requests are included. Plain textures and cube
        // maps share this counter and the same answer.
        ++m_uiRenderedDataRequests;
        return m_bRenderedDataOk;
    }
    bool CreateRenderedCubeMapData(NiRenderedCubeMap*) override
    {
        ++m_uiRenderedDataRequests;
        return m_bRenderedDataOk;
    }
    // Rendered-texture requests answer this; each one is counted.
    bool m_bRenderedDataOk = false;
    uint32_t m_uiRenderedDataRequests = 0;
    bool PrecacheCubeMap(NiSourceCubeMap*) override { return false; }
    void OnPaletteChanged(NiPalette*) override {}
    bool CreateBltSourceData(NiBltSource*) override { return false; }

private:
    uint32_t m_uiSkip = 0;
};
