/*
 * Turns one text into a textured screen quad. The setters record a value and raise a flag only if
 * it differs; Update turns the flags into work, first size, then drawing, then position, and
 * passes visibility on even when hiding. Redraw has CreateTexture size and allocate the Direct3D
 * texture, draws with GDI, converts the black background and wraps the result in an engine
 * texture. That engine texture holds the lasting reference, shared with the screen object, while
 * the raw pointer kept beside it is uncounted.
 */
#include "game/gui/TextObject2D.h"

#include "engine/dx9/NiDX9Direct3DTexture.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "game/graphics/GraphicObject2D.h"
#include "game/graphics/GraphicUtil.h"
#include "game/gui/FontCache.h"
#include "game/gui/GUIImpl.h"
#include "platform/d3d9/D3D9.h"
#include "platform/gdi/Gdi.h"

#include <cmath>
#include <cstring>

using namespace platform;

namespace
{
// The untouched background of a drawn text: opaque black.
constexpr D3DCOLOR kColorKey = 0xFF000000;

// The smallest power of two at least as large (0 for 0).
uint32_t NextPowerOfTwo(uint32_t value)
{
    if (value == 0)
        return 0;
    uint32_t power = 1;
    // The loop ends because the callers pass at most 32768. 300 gives 512, and 256 stays 256.
    while (power < value)
        power <<= 1;
    return power;
}

// The pixels of a relative size: false when they do not fit 16 bits (a size from a damaged
// layout, NaN included).
bool ToPixels(uint16_t screen, float relative, uint16_t& pixels)
{
    // Adding a half before cutting rounds to the nearest pixel: 1366 * 0.25 = 341.5 becomes 342.
    const double value = std::trunc(double(screen) * double(relative) + 0.5);
    // Written as a negated range because comparisons with NaN are false, so NaN is refused too.
    // The limit is 32768, not 65535, because the next power of two must also fit 16 bits: 40000
    // would need 65536, which is stored as 0.
    if (!(value >= 0.0 && value <= 32768.0))
        return false;
    pixels = static_cast<uint16_t>(value);
    return true;
}

NiDX9Renderer* Renderer()
{
    return NiDynamicCast(NiDX9Renderer, NiRenderer::GetRenderer());
}
} // namespace

TextObject2D::TextObject2D() : m_ScreenObject(new GraphicObject2D)
{
    // The quad needs blending for the converted background to be see-through.
    m_ScreenObject->SetAlphaBlending(true);
    m_HasScreenObject = true;
}

TextObject2D::~TextObject2D()
{
    // Deregistered first, while the object is still whole. The screen object is owned and deleted
    // here; the Direct3D pointer is merely cleared, since the engine texture holds the reference.
    GUIImpl::ForgetTextObject(this);
    delete m_ScreenObject;
    m_Texture = nullptr;
    m_D3DTexture = nullptr;
}

void TextObject2D::Release()
{
    m_Texture = nullptr;
    m_D3DTexture = nullptr;
    // The screen object's reference would keep the texture alive.
    if (m_ScreenObject)
        m_ScreenObject->ClearTexture();
}

bool TextObject2D::CreateTexture()
{
    // The old texture goes first, so a failure below leaves the object with no texture instead of
    // an outdated one.
    Release();
    NiDX9Renderer* renderer = Renderer();
    IDirect3DDevice9* device = renderer ? renderer->GetD3DDevice() : nullptr;
    uint16_t screenWidth = 0, screenHeight = 0;
    GUI().GetScreenSize(screenWidth, screenHeight);
    uint16_t pixelWidth = 0, pixelHeight = 0;
    if (!ToPixels(screenWidth, m_Size[0], pixelWidth) ||
        !ToPixels(screenHeight, m_Size[1], pixelHeight))
        return false;
    // Sizes and extents are stored before the device is checked, so the getters report the wanted
    // layout even when no texture can be made.
    m_PixelSize[0] = pixelWidth;
    m_PixelSize[1] = pixelHeight;
    const uint32_t textureWidth = NextPowerOfTwo(pixelWidth);
    const uint32_t textureHeight = NextPowerOfTwo(pixelHeight);
    m_TextureSize[0] = static_cast<uint16_t>(textureWidth);
    m_TextureSize[1] = static_cast<uint16_t>(textureHeight);
    // A text of 300 by 40 pixels gets a texture of 512 by 64 and extents of about 0.586 and 0.625.
    // A zero side takes 1.0 to avoid dividing by zero.
    m_TextureExtent[0] = textureWidth ? float(pixelWidth) / float(textureWidth) : 1.0f;
    m_TextureExtent[1] = textureHeight ? float(pixelHeight) / float(textureHeight) : 1.0f;
    if (!device || textureWidth == 0 || textureHeight == 0)
        return false;
    D3DCAPS9 caps{};
    if (device->GetDeviceCaps(&caps) != D3D_OK || textureWidth > caps.MaxTextureWidth ||
        textureHeight > caps.MaxTextureHeight)
        return false;
    IDirect3DTexture9* texture = nullptr;
    // GetDC works only on surface formats without alpha, such as this one; transparency therefore
    // has to come from the colour key conversion after drawing.
    if (device->CreateTexture(textureWidth, textureHeight, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED,
                              &texture) != D3D_OK ||
        !texture)
        return false;
    m_D3DTexture = texture; // owned here until the engine texture wraps it
    return true;
}

bool TextObject2D::Redraw()
{
    // Returns without touching an existing texture; Update does not come here with an empty text
    // but calls Release itself.
    if (m_Text.empty())
        return true;
    if (!CreateTexture())
    {
        Release();
        return false;
    }
    // Ownership moves to the local pointer. Until the engine texture wraps it, this function must
    // release it on failure, and the member must not point to it.
    IDirect3DTexture9* texture = m_D3DTexture;
    m_D3DTexture = nullptr;

    IDirect3DSurface9* surface = nullptr;
    if (texture->GetSurfaceLevel(0, &surface) == D3D_OK && surface)
    {
        HDC dc = nullptr;
        if (surface->GetDC(&dc) == D3D_OK)
        {
            RECT rect{0, 0, int32_t(m_PixelSize[0]) - 1, int32_t(m_PixelSize[1]) - 1};
            SetTextColor(dc, RGB(m_Color[0], m_Color[1], m_Color[2]));
            SetBkMode(dc, TRANSPARENT);
            // The font belongs to the cache, so it is not deleted here. The previous one is
            // selected back before the DC is released, so that the DC does not hold on to the
            // cached font.
            const HFONT previous =
                SelectObject(dc, FontCache::Instance().GetFont(m_FaceName, m_FontSize[1]));
            DrawTextW(dc, m_Text.c_str(), static_cast<int>(m_Text.size()), &rect,
                      FontCache::AlignmentToFormat(m_Alignment));
            SelectObject(dc, previous);
            surface->ReleaseDC(dc);
        }
        // GetSurfaceLevel added a reference to the surface, which is given back whether or not the
        // DC could be had.
        surface->Release();
    }

    // Not checked for null: CreateTexture succeeds only with a renderer that has a device.
    NiDX9Renderer* renderer = Renderer();
    if (IDirect3DTexture9* keyed = ConvertColorKey(texture, kColorKey))
    {
        // The conversion returned another texture, so the drawn one is released and the new one
        // takes its place. Without a result the drawn texture is used as it is.
        texture->Release();
        texture = keyed;
    }
    NiPointer<NiDX9Direct3DTexture> wrapped;
    renderer->CreateTextureFromD3D(wrapped, texture);
    if (!wrapped)
    {
        texture->Release();
        return false;
    }
    // Only this object writes the texture's pixels: every drawing gets a revision of its own,
    // so that whoever compares frames sees the new text even in a texture at a reused address.
    static uint64_t s_revision = 0;
    wrapped->SetOwnerRevision(++s_revision);
    m_Texture = static_cast<NiDX9Direct3DTexture*>(wrapped);
    m_D3DTexture = texture;
    m_ScreenObject->SetTexture(m_Texture);
    // Limits the quad to the part that holds the text; the padding up to the power of two would
    // otherwise shrink the text on the screen.
    m_ScreenObject->SetTextureScale(m_TextureExtent[0], m_TextureExtent[1]);
    return true;
}

bool TextObject2D::Update()
{
    if (!m_HasScreenObject)
        return false;
    bool changed = false;
    // While hidden, the size, text, font, colour and position flags stay raised, so several
    // changes cost one drawing when the object is shown.
    if (m_Visible)
    {
        if (m_SizeChanged)
        {
            m_SizeChanged = false;
            m_ScreenObject->SetRelativeSize(m_Size[0], m_Size[1]);
            if (m_Size[0] == 0.0f || m_Size[1] == 0.0f)
            {
                m_ScreenObject->SetColor(0, 0, 0, 0);
                Release();
            }
            else
                m_ScreenObject->SetColor(1, 1, 1, 1);
            changed = true;
        }
        // At this point changed can only come from the size, which needs a texture of other
        // dimensions. A move alone does not redraw.
        if (m_TextChanged || m_FontChanged || m_ColorChanged || changed)
        {
            m_TextChanged = m_FontChanged = m_ColorChanged = false;
            // A zero size stays hidden and without a texture, whatever the text.
            if (!m_Text.empty() && m_Size[0] != 0.0f && m_Size[1] != 0.0f)
            {
                // Needed after an empty text, which had set the quad to transparent without any
                // size change. White leaves the text's colour as drawn, since that colour is
                // already in the pixels.
                m_ScreenObject->SetColor(1, 1, 1, 1);
                Redraw();
            }
            else
            {
                m_ScreenObject->SetColor(0, 0, 0, 0);
                Release();
            }
            changed = true;
        }
        if (m_PositionChanged)
        {
            m_PositionChanged = false;
            m_ScreenObject->SetRelativePosition(m_Position[0], m_Position[1]);
            changed = true;
        }
    }
    // Outside the visible block, because hiding must reach the screen object too. This single
    // update also covers the changes made above.
    if (m_VisibilityChanged)
    {
        m_VisibilityChanged = false;
        m_ScreenObject->SetVisible(m_Visible);
        m_ScreenObject->Update();
    }
    else if (changed)
        m_ScreenObject->Update();
    return true;
}

void TextObject2D::SetPosition(float x, float y)
{
    if (m_Position[0] == x && m_Position[1] == y)
        return;
    m_Position[0] = x;
    m_Position[1] = y;
    m_PositionChanged = true;
}

void TextObject2D::SetSize(float width, float height)
{
    if (m_Size[0] == width && m_Size[1] == height)
        return;
    m_Size[0] = width;
    m_Size[1] = height;
    m_SizeChanged = true;
}

void TextObject2D::SetVisible(bool visible)
{
    if (m_Visible == visible)
        return;
    m_Visible = visible;
    m_VisibilityChanged = true;
}

void TextObject2D::SetFontSize(uint16_t width, uint16_t height)
{
    if (m_FontSize[0] == width && m_FontSize[1] == height)
        return;
    m_FontSize[0] = width;
    m_FontSize[1] = height;
    m_FontChanged = true;
}

void TextObject2D::SetColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    const uint8_t color[4] = {r, g, b, a};
    if (std::memcmp(m_Color, color, sizeof color) == 0)
        return;
    std::memcpy(m_Color, color, sizeof color);
    m_ColorChanged = true;
}

// Alignment has no flag of its own; it affects only the drawing, so it raises the text flag to get
// a redraw.
void TextObject2D::SetAlignment(uint8_t alignment)
{
    if (m_Alignment == alignment)
        return;
    m_Alignment = alignment;
    m_TextChanged = true;
}

void TextObject2D::SetFont(const std::string& faceName, const std::string& fontFolder)
{
    if (m_FaceName == faceName && m_FontFolder == fontFolder)
        return;
    m_FaceName = faceName;
    m_FontFolder = fontFolder;
    m_FontChanged = true;
}

void TextObject2D::SetText(const std::u16string& text)
{
    if (m_Text == text)
        return;
    m_Text = text;
    m_TextChanged = true;
}

void TextObject2D::GetPosition(float& x, float& y) const
{
    x = m_Position[0];
    y = m_Position[1];
}

void TextObject2D::GetSize(float& width, float& height) const
{
    width = m_Size[0];
    height = m_Size[1];
}

void TextObject2D::GetFontSize(uint16_t& width, uint16_t& height) const
{
    width = m_FontSize[0];
    height = m_FontSize[1];
}

void TextObject2D::GetColor(uint8_t& r, uint8_t& g, uint8_t& b, uint8_t& a) const
{
    r = m_Color[0];
    g = m_Color[1];
    b = m_Color[2];
    a = m_Color[3];
}

std::string TextObject2D::GetFontPath() const
{
    std::string path = "Cast\\" + m_FontFolder;
    // The path is never empty here because of its prefix. An empty folder leaves "Cast\", which
    // gets no second backslash; the default folder gives "Cast\Font\" before the face name.
    if (path.back() != '\\')
        path += '\\';
    return path + m_FaceName;
}
