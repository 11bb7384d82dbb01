/*
 * Recognises picture files by their extension and passes loading on to the engine texture helper.
 * The two steps are independent: LoadTexture does not look at the extension, so a caller that
 * wants the filter calls IsImageFile first.
 */
#include "game/graphics/ImageTextureLoader.h"

#include "game/graphics/GraphicUtil.h"
#include "engine/main/NiTexture.h"

bool ImageTextureLoader::IsImageFile(const std::string& path)
{
    // Four characters leave no room for a name: ".png" is refused, "a.png" passes.
    if (path.size() <= 4)
        return false;
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos)
        return false;
    const std::string extension = path.substr(dot + 1);
    return extension == "bmp" || extension == "tga" || extension == "png" || extension == "dds" ||
           extension == "jpg";
}

NiPointer<NiTexture> ImageTextureLoader::LoadTexture(const std::string& path, bool mipmaps,
                                                     bool compressed) const
{
    if (path.empty())
        return nullptr;
    return LoadEngineTexture(path, mipmaps, compressed);
}
