/*
 * Shows a mouse pointer as a textured quad in the scene of a private screen-space camera. SetImage
 * loads the texture and builds the quad around the hot spot on its first success; later calls swap
 * the texture through the shared texturing property. SetPosition and Move change the stored
 * coordinates inside the rectangle and pass them to the quad through UpdateScreenGeometry. Show
 * decides by its count whether the quad hangs under the camera's root, and Draw renders whatever
 * hangs there.
 */
#include "engine/dx9/NiCursor.h"

#include "engine/main/NiAlphaProperty.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiPoint2.h"
#include "engine/main/NiRenderer.h"
#include "engine/main/NiScreenGeometry.h"
#include "engine/main/NiScreenGeometryData.h"
#include "engine/main/NiScreenSpaceCamera.h"
#include "engine/main/NiSourceTexture.h"
#include "engine/main/NiTexturingProperty.h"
#include "engine/main/RuntimeType.h"

const RuntimeType NiCursor::ms_RTTI("NiCursor", nullptr);

NiCursor* NiCursor::Create(NiRenderer* pkRenderer, const Rect& kRect, uint32_t uiFlags,
                           uint32_t uiHotSpotX, uint32_t uiHotSpotY, const char* pcImageFile)
{
    NiCursor* pkCursor = new NiCursor(pkRenderer);
    // Hot spot and rectangle are stored before SetImage, because the quad's corners are computed
    // from the hot spot once and not again.
    pkCursor->SetFlags(uiFlags);
    pkCursor->m_uiHotSpotX = uiHotSpotX;
    pkCursor->m_uiHotSpotY = uiHotSpotY;
    pkCursor->m_kRect = kRect;
    if (!pkCursor->SetImage(pcImageFile))
    {
        delete pkCursor; // never counted
        return nullptr;
    }
    return pkCursor;
}

NiCursor::NiCursor(NiRenderer* pkRenderer) : m_spRenderer(pkRenderer)
{
    m_spCamera = new NiScreenSpaceCamera;
    m_spCamera->SetRenderer(pkRenderer);
    m_spCamera->FitToRenderTarget();
    m_spCamera->UpdateAndPropagate(0.0f);
}

NiCursor::~NiCursor() = default;

const RuntimeType* NiCursor::GetRTTI() const
{
    return &ms_RTTI;
}

NiScreenSpaceCamera* NiCursor::GetCamera() const
{
    return m_spCamera;
}

NiScreenGeometry* NiCursor::GetScreenGeometry() const
{
    return m_spGeometry;
}

NiSourceTexture* NiCursor::GetTexture() const
{
    return m_spTexture;
}

void NiCursor::AddViewerStrings(NiViewerStringsArray* pkStrings)
{
    if (!pkStrings)
        return;
    pkStrings->Add(FormatViewerTitle(ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerUnsigned("m_uiFlags", m_uiFlags));
    pkStrings->Add(FormatViewerUnsigned("m_uiHotSpotX", m_uiHotSpotX));
    pkStrings->Add(FormatViewerUnsigned("m_uiHotSpotY", m_uiHotSpotY));
    if (m_spTexture)
        m_spTexture->GetViewerStrings(pkStrings);
    if (m_spGeometry)
        m_spGeometry->GetViewerStrings(pkStrings);
}

int32_t NiCursor::Show(bool bShow)
{
    // Requests nest: from 0, two calls with true give 2 and attach the quad once; one call with
    // false gives 1 and it stays, the next gives 0 and detaches it. The count may fall below 0,
    // and then needs as many more calls with true.
    m_iShowCount += bShow ? 1 : -1;
    NiNode* pkRoot = m_spCamera->GetRoot();
    if (m_spGeometry)
    {
        if (m_iShowCount <= 0)
        {
            m_spCamera->DetachScreenObject(m_spGeometry);
        }
        else if (pkRoot && m_spGeometry->GetParent() != pkRoot)
        {
            pkRoot->AttachChild(m_spGeometry, false);
            // The quad has a new parent, so the properties and effects it draws with are gathered
            // again.
            m_spGeometry->UpdateProperties();
            m_spGeometry->UpdateEffects();
        }
    }
    if (pkRoot)
        pkRoot->Update(0.0f);
    return m_iShowCount;
}

bool NiCursor::SetPosition(float, int32_t iX, int32_t iY)
{
    bool bChanged = false;
    // A coordinate outside the rectangle is refused, not clamped, and the axes are judged apart:
    // with left 0 and right 800, x = 799 is taken and x = 800 leaves the old x, while y may still
    // change.
    if (iX != m_iX && iX >= m_kRect.m_iLeft && iX < m_kRect.m_iRight)
    {
        m_iX = iX;
        bChanged = true;
    }
    if (iY != m_iY && iY >= m_kRect.m_iTop && iY < m_kRect.m_iBottom)
    {
        m_iY = iY;
        bChanged = true;
    }
    if (bChanged)
        UpdateScreenGeometry();
    return bChanged;
}

bool NiCursor::Move(float, int32_t iDX, int32_t iDY)
{
    bool bChanged = false;
    // Only the edge in the direction of travel is tested, and a step too long is dropped whole: at
    // x = 790 with right 800, a step of 9 gives 799 and a step of 10 does nothing.
    if ((iDX < 0 && m_iX + iDX >= m_kRect.m_iLeft) || (iDX > 0 && m_iX + iDX < m_kRect.m_iRight))
    {
        m_iX += iDX;
        bChanged = true;
    }
    if ((iDY < 0 && m_iY + iDY >= m_kRect.m_iTop) || (iDY > 0 && m_iY + iDY < m_kRect.m_iBottom))
    {
        m_iY += iDY;
        bChanged = true;
    }
    if (bChanged)
        UpdateScreenGeometry();
    return bChanged;
}

void NiCursor::Draw()
{
    m_spCamera->Render();
}

bool NiCursor::SetImage(const char* pcImageFile)
{
    // 1. The texture: true colour, no mipmaps, one-bit alpha.
    TextureFormatPrefs kPrefs;
    kPrefs.m_uiPixelLayout = 2;
    kPrefs.m_uiMipMapped = TextureFormatPrefs::NO;
    kPrefs.m_uiAlphaFormat = TextureFormatPrefs::ALPHA_BINARY;
    NiSourceTexturePtr spTexture =
        pcImageFile ? NiSourceTexture::CreateFromFile(pcImageFile, kPrefs) : nullptr;
    // Leaving here keeps the previous image and quad as they were.
    if (!spTexture)
        return false;

    // 2. It becomes the base map.
    m_spTexture = spTexture;
    if (!m_spTexturing)
        m_spTexturing = new NiTexturingProperty;
    m_spTexturing->SetBaseTexture(m_spTexture);
    m_spTexturing->SetBaseFilterMode(0);
    m_spTexturing->SetApplyMode(0);

    // 3. The quad, made once: 32 x 32 pixels with the hot spot at the position.
    if (!m_spGeometry)
    {
        m_spAlpha = new NiAlphaProperty;
        m_spAlpha->SetAlphaBlending(true);
        // A hot spot of (4, 6) gives corners from (-4, -6) to (28, 26), so translating the quad to
        // the cursor position puts that image point exactly on it.
        const float fLeft = -float(m_uiHotSpotX);
        const float fTop = -float(m_uiHotSpotY);
        const float fRight = fLeft + float(kSize);
        const float fBottom = fTop + float(kSize);
        NiPoint2* pkPoints =
            new NiPoint2[4]{{fLeft, fTop}, {fLeft, fBottom}, {fRight, fBottom}, {fRight, fTop}};
        NiPoint2* pkTextures =
            new NiPoint2[4]{{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}};
        NiScreenGeometryData* pkData = new NiScreenGeometryData(true);
        m_spGeometry = new NiScreenGeometry(pkData);
        pkData->InsertPolygonElement(4, pkPoints, nullptr, pkTextures, 1);
        m_spGeometry->AddProperty(m_spTexturing);
        m_spGeometry->AddProperty(m_spAlpha);
        pkData->RebuildArrays();
        m_spGeometry->SetTranslate(NiPoint3(float(m_iX), float(m_iY), 0.5f));
    }

    // 4. The image's size; the quad takes the new properties.
    m_uiImageWidth = m_spTexture->GetWidth();
    m_uiImageHeight = m_spTexture->GetHeight();
    m_spGeometry->Update(0.0f);
    m_spGeometry->UpdateProperties();
    return true;
}

bool NiCursor::UpdateScreenGeometry()
{
    // Before the first successful SetImage there is no quad; the coordinates are still kept, and
    // SetImage places the new quad by them.
    if (!m_spGeometry)
        return false;
    m_spGeometry->SetTranslate(NiPoint3(float(m_iX), float(m_iY), 0.5f));
    m_spGeometry->Update(0.0f);
    return true;
}
