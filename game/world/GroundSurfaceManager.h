#pragma once
// The ground surfaces of the map (grass, rock, snow ...) and the overlay colours of the area
// kinds. A cell's surface is an index into the surface list, so the list's order is part of
// every save game. Each surface is a graphic resource of one resource group.
#include "game/shell/Singleton.h"
#include "game/world/VariableTypes.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class GroundSurfaceManager
{
public:
    struct AreaColors
    {
        NiColorA m_BaseColor;
        NiColorA m_Color;
    };

    GroundSurfaceManager() = default;
    ~GroundSurfaceManager() = default;

    // Releases the old surfaces, reads the settings, loads the surfaces of the group and fills
    // the area colours; false when a surface cannot be loaded.
    bool Load(const std::string& group);
    // Reads the settings item "groundsurfacemanager"; false at the first missing one.
    bool LoadSettings();
    void ReleaseSurfaces();

    // The first list entry equal to the name, or 0 when there is none.
    int32_t FindSurfaceIndex(const std::string& name) const;
    // The name at the index, or "" outside the list.
    std::string GetSurfaceName(int32_t index) const;
    // The loaded resource of the surface, or null.
    const void* GetSurfaceResource(int32_t index) const;
    int32_t GetSurfaceCount() const { return static_cast<int32_t>(m_SurfaceNames.size()); }

    void SetAreaBaseColor(int32_t areaKind, const NiColorA& color);
    NiColorA SetAreaColor(int32_t areaKind, const NiColorA& color);

    std::vector<std::string> m_SurfaceNames;
    std::string m_Group;
    std::map<int32_t, AreaColors> m_AreaColors;
    int32_t m_DefaultSurface = 5;
    int32_t m_SnowSurface = 4;
    int32_t m_RockSouthEast = 0;
    int32_t m_RockEast = 1;
    int32_t m_RockNorthEast = 2;
    int32_t m_RockNorth = 3;
    int32_t m_SingleRock = 0; // no value until the settings were read
    NiColorA m_ObstacleColor;
    NiColorA m_GroundCellColor;
    NiColorA m_LockedAreaColor;
    NiColorA m_InfluenceAreaColor;
};

TAMBER_DECLARE_SYSTEM(GROUNDSURFACEMANAGER, GroundSurfaceManager)
