#pragma once
// The process-wide image converter: turns texture file names into platform file names and
// reads image files into pixel data.
//
// TODO: only the file-name conversion without a sub-directory and an empty reader exist so
// far. The sub-directory split (PathParts / Make), the reader list (the pixel-data file reader
// for ".nif" images), ReadImageInfo, format conversion and the blit sources come with the image
// converter; the image file readers come with the renderer.
#include <cstdint>
#include <memory>

class NiPixelData;

class ImageConverter
{
public:
    virtual ~ImageConverter() = default;

    // A copy of the name (owned by the caller).
    virtual std::unique_ptr<char[]> MakePlatformFileName(const char* pcFileName) const;
    // New pixel data, or null when the file cannot be read.
    virtual NiPixelData* ReadImage(const char* pcFileName, NiPixelData* pkReuse);

    static ImageConverter& GetCurrent();
};
