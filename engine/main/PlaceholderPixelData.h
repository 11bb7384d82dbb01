#pragma once
// Placeholder images: small replacement pixel data that the renderer shows for a texture whose
// own image cannot be used. Ids are negative as signed 32-bit values (0x80000000 to
// 0x80000006); the default generator makes each one once, in the placeholder pixel format,
// and keeps it until the format changes or the core library shuts down.
#include <cstdint>

class NiPixelData;
class NiTexture;
class PixelFormatDesc;

// The ids the renderer asks for.
constexpr uint32_t PLACEHOLDER_FACE_MISMATCH = 0x80000002; // cube faces that do not match
constexpr uint32_t PLACEHOLDER_NO_FORMAT = 0x80000004;     // no format the device accepts
constexpr uint32_t PLACEHOLDER_NO_IMAGE = 0x80000005;      // the texture has no pixel data
constexpr uint32_t PLACEHOLDER_BAD_SIZE = 0x80000006;      // a side that is not a power of two

// Makes (or finds) the placeholder of an id for the requesting texture (which may be null).
typedef NiPixelData* (*PlaceholderGenerator)(NiTexture* pkTexture, uint32_t uiId);

// Null for an id that is not negative; otherwise the generator's answer (the default generator
// is installed when none is set). The default generator's pixel data stays held by its cache.
NiPixelData* GetPlaceholderPixelData(NiTexture* pkTexture, uint32_t uiId);
// Replaces the generator; null installs the default one on the next request.
void SetPlaceholderGenerator(PlaceholderGenerator pfnGenerator);
// Copies the format and releases the cached placeholders, so they are made again in it.
void SetPlaceholderPixelFormat(const PixelFormatDesc& kFormat);
// Releases the cached placeholders (core shut-down).
void ReleasePlaceholders();
// The default generator: null for (id & 0x7FFFFFFF) of 7 or more, else the cached 8 x 8 image
// of that index, made on first use.
NiPixelData* MakeDefaultPlaceholder(NiTexture* pkTexture, uint32_t uiId);
