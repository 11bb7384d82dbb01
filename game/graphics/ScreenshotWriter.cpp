/*
 * Turns a Direct3D surface into an image file, either at full size or as a square thumbnail. The
 * constructor settles format, extension and thumbnail side from the configuration, and SaveNow
 * then chooses between SaveSurface and SaveThumbnail. The thumbnail is scaled on the device into a
 * temporary render target, which goes through SaveSurface like any other surface. Two free
 * functions compose the path without its extension, which the writer appends.
 */
#include "game/graphics/ScreenshotWriter.h"

#include "engine/dx9/NiDX9RenderTarget.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "game/data/ConfigObject.h"
#include "game/data/LogFiles.h"
#include "game/world/GameObject.h"
#include "platform/d3d9/D3D9.h"
#include "platform/d3dx9/D3DXImageWriter.h"
#include "platform/d3dx9/D3DXTexture.h"
#include "platform/win32/CodePage.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

using namespace platform;

namespace
{
// A thumbnail side above this is refused rather than allocated.
constexpr uint32_t kMaxThumbnailSize = 4096;
} // namespace

ScreenshotWriter::ScreenshotWriter(NiDX9Renderer* renderer)
    : m_Renderer(renderer), m_Device(renderer ? renderer->GetD3DDevice() : nullptr)
{
    std::string format = "png";
    // Without the item, or without one of its two variables, the defaults stay in force.
    if (ConfigObject::ItemExists("screenshot", "."))
    {
        ConfigObject config;
        config.Open("screenshot", ".");
        bool ok = false;
        if (GameObject* settings = config.GetObject())
        {
            if (settings->HasVariable("texturesize"))
            {
                const int32_t size = config.GetValue<int32_t>("texturesize", ok, 256);
                // A size of zero or less becomes 0, which SaveThumbnail refuses. Full-size
                // pictures are not affected by it.
                m_ThumbnailSize = size > 0 ? uint32_t(size) : 0;
            }
            if (settings->HasVariable("textureformat"))
                format = config.GetValue<std::string>("textureformat", ok, format);
        }
    }
    // The conversion to unsigned char matters because tolower is undefined for negative values,
    // which a plain char above 127 may have.
    std::transform(format.begin(), format.end(), format.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    m_Format = format == "bmp"   ? D3DXIFF_BMP
               : format == "tga" ? D3DXIFF_TGA
               : format == "jpg" ? D3DXIFF_JPG
               : format == "dds" ? D3DXIFF_DDS
                                 : D3DXIFF_PNG;
    m_Extension = u"." + Cp1252ToUtf16(format);
}

bool ScreenshotWriter::SaveNow(const std::u16string& path, IDirect3DSurface9* surface,
                               bool thumbnail)
{
    if (!surface)
        return false;
    if (!thumbnail)
        return SaveSurface(path, surface);
    const bool saved = SaveThumbnail(path, surface);
    // Only a failed thumbnail is logged here. A failed full-size picture is reported through the
    // return value alone.
    if (!saved)
        LOGFILES().LogErrorArg(false, u"ScreenshotWriter: thumbnail # could not be written!",
                               path + m_Extension);
    return saved;
}

// A render target is read through a system-memory copy, as the device allows no lock on it.
bool ScreenshotWriter::SaveSurface(const std::u16string& path, IDirect3DSurface9* surface)
{
    const std::string file = Utf16ToCp1252(path + m_Extension);
    const auto kind = static_cast<D3DXIMAGE_FILEFORMAT>(m_Format);
    D3DSURFACE_DESC desc{};
    if (FAILED(surface->GetDesc(&desc)))
        return false;
    // copy stays null unless both the creation and the read-back succeed; if only the read-back
    // fails, the copy is released. The save then falls back to the surface itself.
    // GetRenderTargetData needs a copy of the same size and format, hence the values from desc.
    IDirect3DSurface9* copy = nullptr;
    if (m_Device && desc.Pool == D3DPOOL_DEFAULT && (desc.Usage & D3DUSAGE_RENDERTARGET) &&
        SUCCEEDED(m_Device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format,
                                                        D3DPOOL_SYSTEMMEM, &copy)) &&
        FAILED(m_Device->GetRenderTargetData(surface, copy)))
    {
        copy->Release();
        copy = nullptr;
    }
    const bool saved = SUCCEEDED(
        D3DXSaveSurfaceToFile(file.c_str(), kind, copy ? copy : surface, nullptr, nullptr));
    if (copy)
        copy->Release();
    return saved;
}

bool ScreenshotWriter::SaveThumbnail(const std::u16string& path, IDirect3DSurface9* surface)
{
    // Everything is checked before the first allocation, including the configured side, which must
    // lie between 1 and 4096.
    if (!m_Device || !m_Renderer || !m_Renderer->GetCurrentRenderTarget() || m_ThumbnailSize == 0 ||
        m_ThumbnailSize > kMaxThumbnailSize)
        return false;
    IDirect3DTexture9* texture = nullptr;
    if (FAILED(D3DXCreateTexture(m_Device, m_ThumbnailSize, m_ThumbnailSize, 1,
                                 D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT,
                                 &texture)) ||
        !texture)
        return false;
    IDirect3DSurface9* level = nullptr;
    if (FAILED(texture->GetSurfaceLevel(0, &level)) || !level)
    {
        texture->Release();
        return false;
    }
    // The centred square of the current target, all rows.
    const int64_t width = m_Renderer->GetCurrentRenderTarget()->GetWidth();
    const int64_t height = m_Renderer->GetCurrentRenderTarget()->GetHeight();
    // For a 1920 x 1080 target left is 420, so the square runs from column 420 to 1500 and is 1080
    // wide. Signed 64-bit values keep the difference from wrapping around.
    const int64_t left = (width - height) / 2;
    const RECT square{int32_t(left), 0, int32_t(width - left), int32_t(height)};
    const bool saved =
        SUCCEEDED(m_Device->StretchRect(surface, &square, level, nullptr, D3DTEXF_LINEAR)) &&
        SaveSurface(path, level);
    // From the creation of the level onwards both references are released on every path, whether
    // or not the picture was saved.
    level->Release();
    texture->Release();
    return saved;
}

std::u16string DefaultScreenshotName(const LocalDateTime& now)
{
    char text[32];
    // The year is cut to two digits. The name is 18 characters long, which leaves ample room in
    // the buffer.
    std::snprintf(text, sizeof(text), "KRV2_%02d%02d%02d_%02d%02d%02d", int(now.year % 100),
                  int(now.month), int(now.day), int(now.hour), int(now.minute), int(now.second));
    return Cp1252ToUtf16(text);
}

std::u16string ComposeScreenshotPath(const std::u16string& folder, const std::u16string& name,
                                     const LocalDateTime& now)
{
    std::u16string clean;
    for (char16_t c : name)
        if (c != u'\\' && c != u'/')
            clean += c;
    // The separators are removed first because that can bring dots together: "a/../b" becomes
    // "a..b" and then "ab". The search restarts after every removal, so "...." disappears
    // completely. If nothing remains, the default name is used.
    for (size_t at = clean.find(u".."); at != std::u16string::npos; at = clean.find(u".."))
        clean.erase(at, 2);
    const std::u16string folderPart = folder.empty() ? u"screenshots\\" : folder + u"\\";
    return folderPart + (clean.empty() ? DefaultScreenshotName(now) : clean);
}
