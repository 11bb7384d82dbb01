#pragma once
// The choice of a device texture format for a texture: from one of the renderer's format
// tables (14 entries by engine format index, null where the device lacks the format), the
// texture's format preferences and, for ChooseTextureFormat, the source pixel format, which the
// current image converter must be able to convert into the chosen entry. Both are pure
// functions of their inputs. Also the translation between engine pixel formats and device
// formats.
#include "platform/d3d9/D3D9Types.h"

#include <cstdint>

class NiDX9FormatDesc;
class PixelFormatDesc;
struct TextureFormatPrefs;

class NiDX9TextureFormatChoice
{
public:
    static constexpr uint32_t kTableSize = 14;
    using FormatTable = const NiDX9FormatDesc* const*; // kTableSize entries

    // The best entry for the source, or null (also when no image converter is current).
    static const NiDX9FormatDesc* ChooseTextureFormat(const PixelFormatDesc& kSource,
                                                      const TextureFormatPrefs& kPrefs,
                                                      FormatTable apkTable);
    // The best present entry for the preferences alone, or null.
    static const NiDX9FormatDesc* FindClosestFormatForPreferences(const TextureFormatPrefs& kPrefs,
                                                                  FormatTable apkTable);

    // The engine pixel format a renderer format stands for (device formats without an engine
    // layout become the renderer-specific kind holding the device format in the red mask).
    static PixelFormatDesc ToPixelFormat(const NiDX9FormatDesc& kFormat);
    // Describes a device format as an engine pixel format.
    static PixelFormatDesc PixelFormatFromD3DFormat(platform::D3DFORMAT eFormat);
    // The device format of an engine pixel format, D3DFMT_UNKNOWN when there is none.
    static platform::D3DFORMAT GetD3DFormat(const PixelFormatDesc& kFormat);
};
