/*
 * Gives the process one shared default converter, built on the first GetCurrent call, whose
 * file-name conversion is a plain copy.
 */
#include "engine/main/ImageConverter.h"

#include <cstring>

std::unique_ptr<char[]> ImageConverter::MakePlatformFileName(const char* pcFileName) const
{
    if (!pcFileName)
        return nullptr;
    const size_t uiLength = std::strlen(pcFileName);
    std::unique_ptr<char[]> spCopy(new char[uiLength + 1]);
    // The + 1 takes the terminating zero along.
    std::memcpy(spCopy.get(), pcFileName, uiLength + 1);
    return spCopy;
}

NiPixelData* ImageConverter::ReadImage(const char*, NiPixelData*)
{
    return nullptr;
}

ImageConverter& ImageConverter::GetCurrent()
{
    static ImageConverter s_kDefault;
    return s_kDefault;
}
