#pragma once
// For the game's test folders: the ground surfaces of a fixture's "groundsurfacemanager" item
// as a cast folder that the graphic-resource table scans (each surface needs an image in the
// "ground" group of the cast).
#include "game/graphics/GraphicDataImpl.h"

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

namespace gametest
{
// The surfaces of the world fixture's item.
inline constexpr std::initializer_list<const char*> kFixtureSurfaces = {
    "grass", "rocksoutheast", "rockeast", "rocknortheast", "rocknorth", "snow"};

// Writes a stand-in image for every surface that has none in <work>/cast/ground, makes "cast"
// (relative to the working folder, which is `work`) the table's root folder, and has the table
// scan again whenever a file or the root folder had to be added.
template <class Names>
void UseGroundCastFolder(const std::filesystem::path& work, const Names& names)
{
    const std::filesystem::path ground = work / "cast" / "ground";
    std::filesystem::create_directories(ground);
    bool added = false;
    for (const char* name : names)
    {
        const std::filesystem::path file = ground / (std::string(name) + ".bmp");
        if (!std::filesystem::exists(file))
        {
            std::ofstream(file) << "BM";
            added = true;
        }
    }
    GraphicDataImpl& graphics = GRAPHICDATA();
    if (graphics.GetRootFolders().empty())
    {
        graphics.AddRootFolder("cast");
        added = true;
    }
    if (added)
        graphics.Initialize();
}

inline void UseGroundCastFolder(const std::filesystem::path& work,
                                std::initializer_list<const char*> names = kFixtureSurfaces)
{
    UseGroundCastFolder<std::initializer_list<const char*>>(work, names);
}
} // namespace gametest
