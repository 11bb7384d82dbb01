#pragma once
// Writes screenshots and level shots as image files. The file format, its extension and the
// side of the square thumbnail come from the configuration item "screenshot" of the object
// file ".", read once when the writer is made:
//   "textureformat"  bmp, tga, jpg, dds or png (any other text writes PNG data), lower-cased;
//                    the extension is "." and that text, whatever it is. Default "png".
//   "texturesize"    side of the thumbnail in pixels. Default 256.
// Nothing is written back to the settings. Files are written synchronously, whole or not at
// all; the folder must exist.
#include "platform/win32/FileTime.h"

#include <cstdint>
#include <string>

class NiDX9Renderer;
namespace platform
{
class IDirect3DDevice9;
class IDirect3DSurface9;
} // namespace platform

class ScreenshotWriter
{
public:
    explicit ScreenshotWriter(NiDX9Renderer* renderer);

    // Saves the surface to path + extension. With thumbnail, the centred square of the
    // renderer's current target (all rows) is scaled into a thumbnail of the configured size
    // first. Whether the file was written; a failed thumbnail is written to the error log.
    bool SaveNow(const std::u16string& path, platform::IDirect3DSurface9* surface, bool thumbnail);

    // The image file format: 0 BMP, 1 JPEG, 2 TGA, 3 PNG, 4 DDS.
    uint32_t GetFormat() const { return m_Format; }
    const std::u16string& GetExtension() const { return m_Extension; }
    uint32_t GetThumbnailSize() const { return m_ThumbnailSize; }

private:
    bool SaveSurface(const std::u16string& path, platform::IDirect3DSurface9* surface);
    bool SaveThumbnail(const std::u16string& path, platform::IDirect3DSurface9* surface);

    uint32_t m_Format = 3;
    std::u16string m_Extension = u".png";
    uint32_t m_ThumbnailSize = 256;
    NiDX9Renderer* m_Renderer = nullptr;            // borrowed
    platform::IDirect3DDevice9* m_Device = nullptr; // borrowed
};

// "KRV2_" with the date as yyMMdd and the time as _hhmmss (24-hour clock).
std::u16string DefaultScreenshotName(const platform::LocalDateTime& now);
// The path without extension: folder\\ (or "screenshots\\") and the name (or the default name),
// the name without path separators and "..".
std::u16string ComposeScreenshotPath(const std::u16string& folder, const std::u16string& name,
                                     const platform::LocalDateTime& now);
