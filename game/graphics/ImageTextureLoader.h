#pragma once
// Loads picture files (screenshots, photos) as textures in their own size, for the photo
// album's thumbnails and its full-screen view.
#include "engine/main/NiPointer.h"

#include <string>

class NiTexture;

class ImageTextureLoader
{
public:
    virtual ~ImageTextureLoader() = default;
    // True when the path is longer than four characters and the text after its last "." is
    // exactly "bmp", "tga", "png", "dds" or "jpg" (lower case only).
    static bool IsImageFile(const std::string& path);
    // The picture as a texture of its own size (not rounded to powers of two): a full mip chain
    // with mipmaps, else one level; compressed or 32-bit colour. Null when the file is missing,
    // damaged or no renderer exists.
    virtual NiPointer<NiTexture> LoadTexture(const std::string& path, bool mipmaps,
                                             bool compressed) const;
};
