#include "game/graphics/GraphicObject2D.h"

#include "engine/main/NiPixelData.h"
#include "engine/main/NiSourceTexture.h"
#include "engine/main/NiTexture.h"
#include "game/graphics/GraphicDataImpl.h"
#include "game/gui/GUIImpl.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace
{
class GraphicDataSource : public GraphicObject2D::TextureSource
{
public:
    NiTexture* Acquire(const std::string& fileName, const std::string& folder) override
    {
        GraphicDataImpl& data = GRAPHICDATA();
        if (!data.FindEntry(fileName, folder))
            return nullptr;
        NiTexture* texture = data.GetTexture(fileName, folder); // counts one use
        if (!texture)
            data.ReleaseResource(fileName, folder);
        return texture;
    }
    bool Ensure(const std::string& fileName, const std::string& folder) override
    {
        GraphicDataImpl& data = GRAPHICDATA();
        GraphicDataEntry* entry = data.FindEntry(fileName, folder);
        if (!entry)
            return false;
        return entry->GetTexture() || (data.LoadResource(fileName, folder) && entry->GetTexture());
    }
    void Release(const std::string& fileName, const std::string& folder) override
    {
        try
        {
            GRAPHICDATA().ReleaseResource(fileName, folder);
        }
        catch (const std::logic_error&)
        {
            // The table is gone already at the end of the process, and its textures with it.
        }
    }
};

GraphicObject2D::TextureSource* g_source = nullptr;

GraphicObject2D::TextureSource& Source()
{
    static GraphicDataSource table;
    return g_source ? *g_source : table;
}

std::vector<const GraphicObject2D*>& ScreenList()
{
    static std::vector<const GraphicObject2D*> list;
    return list;
}

void TakeOffScreen(const GraphicObject2D* object)
{
    auto& list = ScreenList();
    list.erase(std::remove(list.begin(), list.end(), object), list.end());
}

uint16_t ClampSize(uint32_t value)
{
    return static_cast<uint16_t>(std::min<uint32_t>(value, 0xFFFF));
}

// The image's own size where the pixels are at hand (the renderer may have made the device
// texture another size), else the texture's.
void MeasureTexture(NiTexture* texture, uint16_t size[2])
{
    auto* source = NiDynamicCast(NiSourceTexture, texture);
    if (const NiPixelData* pixels = source ? source->GetSourcePixelData() : nullptr)
    {
        size[0] = ClampSize(pixels->GetWidth(0));
        size[1] = ClampSize(pixels->GetHeight(0));
        return;
    }
    size[0] = ClampSize(texture->GetWidth());
    size[1] = ClampSize(texture->GetHeight());
}
} // namespace

void GraphicObject2D::SetTextureSource(TextureSource* source)
{
    g_source = source;
}

bool GraphicObject2D::EnsureTexture(const std::string& fileName, const std::string& folder)
{
    return !fileName.empty() && Source().Ensure(fileName, folder);
}

GraphicObject2D::GraphicObject2D() = default;

GraphicObject2D::~GraphicObject2D()
{
    TakeOffScreen(this);
    ReleaseTexture();
}

bool GraphicObject2D::Update()
{
    ++m_UpdateCount;
    if (!m_Visible)
    {
        if (m_Shown)
        {
            m_Shown = false;
            TakeOffScreen(this);
        }
        return true;
    }
    if (!m_Shown)
    {
        m_Shown = true;
        if (!IsOnScreen())
            ScreenList().push_back(this);
    }
    return true;
}

void GraphicObject2D::AddToScreen()
{
    if (!m_Visible)
        return;
    TakeOffScreen(this);
    ScreenList().push_back(this);
}

void GraphicObject2D::RemoveFromScreen() {}

const std::vector<const GraphicObject2D*>& GraphicObject2D::GetScreenList()
{
    return ScreenList();
}

bool GraphicObject2D::IsOnScreen() const
{
    const auto& list = ScreenList();
    return std::find(list.begin(), list.end(), this) != list.end();
}

bool GraphicObject2D::LoadTexture(const std::string& fileName, const std::string& folder)
{
    if (m_Texture && fileName == m_FileName && folder == m_Folder)
        return true;
    ReleaseTexture();
    NiTexture* texture = Source().Acquire(fileName, folder);
    if (!texture)
        return false;
    m_Texture = texture;
    m_FileName = fileName;
    m_Folder = folder;
    MeasureTexture(texture, m_TextureSize);
    return true;
}

void GraphicObject2D::ReleaseTexture()
{
    const bool named = m_Texture && !m_FileName.empty();
    m_Texture = nullptr;
    if (named)
        Source().Release(m_FileName, m_Folder);
    m_FileName.clear();
    m_Folder.clear();
    m_TextureSize[0] = m_TextureSize[1] = 0;
}

void GraphicObject2D::ClearTexture()
{
    ReleaseTexture();
}

void GraphicObject2D::GetTextureSize(uint16_t& width, uint16_t& height) const
{
    width = m_TextureSize[0];
    height = m_TextureSize[1];
}

bool GraphicObject2D::SetTexture(NiTexture* texture)
{
    if (!texture || texture == m_Texture)
        return true;
    ReleaseTexture();
    m_Texture = texture;
    MeasureTexture(texture, m_TextureSize);
    return true;
}

NiTexture* GraphicObject2D::GetTexture() const
{
    return m_Texture;
}

void GraphicObject2D::GetScreenRectangle(float& x, float& y, float& width, float& height) const
{
    uint16_t sw = 0, sh = 0;
    GUI().GetScreenSize(sw, sh);
    x = m_Position[0] * sw;
    y = m_Position[1] * sh;
    width = m_Size[0] * sw;
    height = m_Size[1] * sh;
}

bool GraphicObject2D::GetTextureCoordinates(int16_t px, int16_t py, float& u, float& v) const
{
    float x, y, width, height;
    GetScreenRectangle(x, y, width, height);
    if (!(width > 0.0f && height > 0.0f) || px < x || py < y || px > x + width || py > y + height)
        return false;
    u = (px - x) / width;
    v = (py - y) / height;
    return true;
}

bool GraphicObject2D::IsTransparentAt(uint16_t& px, uint16_t& py) const
{
    float u, v;
    if (!GetTextureCoordinates(static_cast<int16_t>(px), static_cast<int16_t>(py), u, v))
        return true;
    auto* source = NiDynamicCast(NiSourceTexture, static_cast<NiTexture*>(m_Texture));
    const NiPixelData* pixels = source ? source->GetSourcePixelData() : nullptr;
    if (!pixels || pixels->GetPixelFormat().GetBitsPerPixel() != 32)
        return false;
    const uint32_t alphaMask = pixels->GetPixelFormat().GetMask(3);
    const uint32_t width = pixels->GetWidth(0), height = pixels->GetHeight(0);
    if (alphaMask == 0 || width == 0 || height == 0)
        return false;
    // Texture offset and scale, then wrapped into the texture.
    const double tu = u * m_TextureScale[0] + m_TextureOffset[0];
    const double tv = v * m_TextureScale[1] + m_TextureOffset[1];
    if (!std::isfinite(tu) || !std::isfinite(tv))
        return false;
    const double fu = tu - std::floor(tu), fv = tv - std::floor(tv);
    const uint32_t tx = std::min<uint32_t>(static_cast<uint32_t>(fu * width), width - 1);
    const uint32_t ty = std::min<uint32_t>(static_cast<uint32_t>(fv * height), height - 1);
    const uint8_t* texel = pixels->GetPixels(0) + (size_t(ty) * width + tx) * 4;
    const uint32_t value = uint32_t(texel[0]) | uint32_t(texel[1]) << 8 | uint32_t(texel[2]) << 16 |
                           uint32_t(texel[3]) << 24;
    return (value & alphaMask) == 0;
}

void GraphicObject2D::SetColor(float r, float g, float b, float a)
{
    m_Color[0] = r;
    m_Color[1] = g;
    m_Color[2] = b;
    m_Color[3] = a;
}

void GraphicObject2D::SetRelativePosition(float x, float y)
{
    m_Position[0] = x;
    m_Position[1] = y;
}

void GraphicObject2D::SetRelativeSize(float width, float height)
{
    m_Size[0] = width;
    m_Size[1] = height;
}

void GraphicObject2D::SetTextureScale(float u, float v)
{
    m_TextureScale[0] = u;
    m_TextureScale[1] = v;
}

void GraphicObject2D::SetTextureOffset(float u, float v)
{
    m_TextureOffset[0] = u;
    m_TextureOffset[1] = v;
}

void GraphicObject2D::SetRotation(float degrees)
{
    m_Rotation = degrees * 0.017453292f;
}

void GraphicObject2D::SetRotationCenter(float x, float y)
{
    m_RotationCenter[0] = x;
    m_RotationCenter[1] = y;
}
