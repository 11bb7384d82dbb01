#pragma once
// The base of every image-file reader: one reader per file kind, chosen by the image converter
// from the file's extension. A reader works on an open engine stream (file or memory) and
// makes engine pixel data. Each reader serialises its work with its own lock (re-entrant for
// the holding thread), so one reader may serve the main thread and the loading thread.
#include "engine/system/EngineCriticalSection.h"

#include <cstdint>

class BinaryStream;
class NiPixelData;
class PixelFormatDesc;

class ImageReader
{
public:
    ImageReader() = default;
    ImageReader(const ImageReader&) = delete;
    ImageReader& operator=(const ImageReader&) = delete;
    virtual ~ImageReader() = default;

    // The extension includes its dot (".tga").
    virtual bool CanRead(const char* pcExtension) const = 0;
    // New pixel data (uncounted, for the caller to hold), the given pixel data refilled when it
    // fits the file, or null when the file is refused.
    virtual NiPixelData* ReadFile(BinaryStream& kFile, NiPixelData* pkReuse) = 0;
    // The image's size and format without its pixels.
    virtual bool ReadHeader(BinaryStream& kFile, uint32_t& ruiWidth, uint32_t& ruiHeight,
                            PixelFormatDesc& kFormat, bool& rbMipmapped) = 0;

    // The reader's lock: owner thread (0 for none) and recursion depth.
    platform::ThreadId GetLockOwner() const { return m_kLock.GetOwningThreadID(); }
    uint32_t GetLockCount() const { return m_kLock.GetCurrentLockCount(); }

protected:
    EngineCriticalSection m_kLock;
};
