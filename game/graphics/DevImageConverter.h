#pragma once
// The image converter the game installs: when an image cannot be read as named, it is looked
// for under the same title in the folder of the resource being loaded, as ".dds", ".png",
// ".tga" and ".bmp" in that order. Every image read of the engine goes through it.
#include "engine/dx9/NiDevImageConverter.h"

#include <mutex>
#include <string>

class DevImageConverter : public NiDevImageConverter
{
public:
    DevImageConverter();
    ~DevImageConverter() override;

    // Set on the main thread when a load enters a resource's folder; kept after the load. The
    // loading thread reads its own copy, taken under the lock.
    void SetSearchFolder(const std::string& folder);
    std::string GetSearchFolder() const;

    NiPixelData* ReadImage(const char* pcFileName, NiPixelData* pkReuse) override;

private:
    mutable std::mutex m_SearchFolderLock;
    std::string m_SearchFolder;
};
