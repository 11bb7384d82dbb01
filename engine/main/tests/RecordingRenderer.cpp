/*
 * Implements the calls that write to the log, while the trivial answers sit in the class itself.
 * BeginFrame and EndFrame switch the in-frame flag, and the draw calls test that flag to choose
 * between recording and counting as ignored. Purge calls note both a line of text and the address
 * they were given.
 */
#include "RecordingRenderer.h"

#include "engine/main/NiGeometry.h"

RecordingRenderer::RecordingRenderer(uint32_t uiWidth, uint32_t uiHeight)
    : m_uiWidth(uiWidth), m_uiHeight(uiHeight)
{
}

RecordingRenderer::~RecordingRenderer() = default;

void RecordingRenderer::RecordDraw(NiGeometry* pkGeometry)
{
    if (!m_bInFrame)
    {
        ++m_uiIgnoredDraws;
        return;
    }
    // An unnamed object is recorded under an empty string, since a std::string must not be built
    // from null. The states and the plane mask are read now, while those of this geometry are
    // still current.
    const char* pcName = pkGeometry->GetName();
    m_kDraws.push_back(Draw{pcName ? pcName : "", GetCurrentPropertyState(),
                            GetCurrentEffectState(), GetActivePlaneMask()});
    m_kCalls.push_back("Draw " + m_kDraws.back().m_kName);
}

std::vector<std::string> RecordingRenderer::DrawnNames() const
{
    std::vector<std::string> kNames;
    for (const Draw& kDraw : m_kDraws)
        kNames.push_back(kDraw.m_kName);
    return kNames;
}

// Empties the logs and the ignored count only. An open frame stays open, and the counts of
// displayed frames and rendered-texture requests run on.
void RecordingRenderer::Clear()
{
    m_kCalls.clear();
    m_kDraws.clear();
    m_kPurged.clear();
    m_uiIgnoredDraws = 0;
}

bool RecordingRenderer::DisplayFrame()
{
    // Logged before the check, so a refused call shows up in the list too. Inside a frame the call
    // fails and is not counted as displayed.
    m_kCalls.push_back("DisplayFrame");
    if (m_bInFrame)
        return false;
    ++m_uiFramesDisplayed;
    return true;
}

bool RecordingRenderer::ClearBuffer(const NiRect<float>* pkRect, uint32_t uiFlags)
{
    m_kCalls.push_back("ClearBuffer");
    // A null rectangle is noted as the full view: left 0, right 1, top 1, bottom 0.
    m_kLastClearRect = pkRect ? *pkRect : NiRect<float>(0.0f, 1.0f, 1.0f, 0.0f);
    m_uiLastClearFlags = uiFlags;
    return true;
}

bool RecordingRenderer::PurgeAllTextures(bool)
{
    m_kCalls.push_back("PurgeAllTextures");
    return true;
}

bool RecordingRenderer::BeginFrame()
{
    m_kCalls.push_back("BeginFrame");
    // A second BeginFrame fails but leaves the first frame open; one EndFrame still closes it.
    if (m_bInFrame)
        return false;
    m_bInFrame = true;
    return true;
}

bool RecordingRenderer::EndFrame()
{
    m_kCalls.push_back("EndFrame");
    if (!m_bInFrame)
        return false;
    m_bInFrame = false;
    return true;
}

bool RecordingRenderer::SetCameraData(const NiPoint3&, const NiPoint3&, const NiPoint3&,
                                      const NiPoint3&, const ViewFrustum&, const NiRect<float>&,
                                      bool)
{
    m_kCalls.push_back("SetCameraData");
    return true;
}

bool RecordingRenderer::RenderScreenPolygon(NiScreenPolygon*)
{
    // Unlike BeginFrame, a draw outside a frame leaves no line in m_kCalls, only a higher count.
    if (!m_bInFrame)
    {
        ++m_uiIgnoredDraws;
        return false;
    }
    m_kCalls.push_back("ScreenPolygon");
    return true;
}

void RecordingRenderer::RenderScreenTexture(NiScreenTexture*)
{
    if (!m_bInFrame)
    {
        ++m_uiIgnoredDraws;
        return;
    }
    m_kCalls.push_back("ScreenTexture");
}

void RecordingRenderer::PurgeGeometryData(NiGeometryData* pkData)
{
    m_kCalls.push_back("PurgeGeometryData");
    // The address serves for comparison only. The object may be in its destructor at this moment,
    // so it must not be read through this list later.
    m_kPurged.push_back(pkData);
}

void RecordingRenderer::PurgeMaterial(NiMaterialProperty* pkMaterial)
{
    m_kCalls.push_back("PurgeMaterial");
    m_kPurged.push_back(pkMaterial);
}

void RecordingRenderer::PurgeEffect(NiDynamicEffect* pkEffect)
{
    m_kCalls.push_back("PurgeEffect");
    m_kPurged.push_back(pkEffect);
}

void RecordingRenderer::PurgeScreenTextureData(NiScreenTexture* pkTexture)
{
    m_kCalls.push_back("PurgeScreenTexture");
    m_kPurged.push_back(pkTexture);
}

void RecordingRenderer::PurgeScreenPolygonData(NiScreenPolygon* pkPolygon)
{
    m_kCalls.push_back("PurgeScreenPolygon");
    m_kPurged.push_back(pkPolygon);
}
