/*
 * Keeps the ordered list of ground surfaces with their graphic resources, and the overlay colours
 * of the area kinds. Load gives back the resources of the previous list, reads names, special
 * surface indexes and colours from the settings item, then loads what is not loaded yet. The name
 * list and the group together identify a resource, so both must still hold their old values while
 * resources are being released. Everything else looks a surface up by its position in the list.
 */
#include "game/world/GroundSurfaceManager.h"

#include "game/data/ConfigObject.h"
#include "game/graphics/GraphicDataImpl.h"

TAMBER_DEFINE_SYSTEM(GROUNDSURFACEMANAGER, GroundSurfaceManager)

namespace
{
constexpr char kSettingsItem[] = "groundsurfacemanager";
constexpr char kSettingsFolder[] = ".";
} // namespace

bool GroundSurfaceManager::Load(const std::string& group)
{
    // Must come before m_Group changes: the old resources are released under the old group's name.
    ReleaseSurfaces();
    m_Group = group;
    LoadSettings();
    GraphicDataImpl& data = GRAPHICDATA();
    for (const std::string& name : m_SurfaceNames)
    {
        // A resource that is already there for this group is kept, so only the others are read.
        if (data.IsLoaded(name, group))
            continue;
        if (!data.LoadResource(name, group))
            return false;
    }
    const NiColorA white(1.0f, 1.0f, 1.0f, 1.0f);
    m_AreaColors[1] = AreaColors{white, m_ObstacleColor};
    m_AreaColors[2] = AreaColors{white, m_GroundCellColor};
    m_AreaColors[3] = AreaColors{white, m_LockedAreaColor};
    return true;
}

bool GroundSurfaceManager::LoadSettings()
{
    if (!ConfigObject::ItemExists(kSettingsItem, kSettingsFolder))
        return false;
    ConfigObject config;
    config.Open(kSettingsItem, kSettingsFolder);
    bool ok = false;
    m_SurfaceNames = config.GetList("surfacename", ok);
    if (!ok)
        return false;
    const std::string singleRock = config.GetValue<std::string>("singlerocksurface", ok, "");
    if (!ok)
        return false;
    const std::string snow = config.GetValue<std::string>("snowsurface", ok, "");
    if (!ok)
        return false;
    const std::string defaultSurface = config.GetValue<std::string>("defaultsurface", ok, "");
    if (!ok)
        return false;
    // These lookups need the name list filled in above. A name that is not in the list gives index
    // 0, the first surface.
    m_SnowSurface = FindSurfaceIndex(snow);
    m_SingleRock = FindSurfaceIndex(singleRock);
    m_DefaultSurface = FindSurfaceIndex(defaultSurface);
    m_RockSouthEast = FindSurfaceIndex("rocksoutheast");
    m_RockEast = FindSurfaceIndex("rockeast");
    m_RockNorthEast = FindSurfaceIndex("rocknortheast");
    m_RockNorth = FindSurfaceIndex("rocknorth");
    struct Colour
    {
        const char* key;
        NiColorA* member;
    };
    // The colour's present value is passed as the default. A failure returns at once, so colours
    // earlier in the list have already taken their new values.
    for (const Colour& c : {Colour{"obstaclecolor", &m_ObstacleColor},
                            Colour{"groundcellcolor", &m_GroundCellColor},
                            Colour{"lockedareacolor", &m_LockedAreaColor},
                            Colour{"influenceareacolor", &m_InfluenceAreaColor}})
    {
        *c.member = config.GetValue<NiColorA>(c.key, ok, *c.member);
        if (!ok)
            return false;
    }
    return true;
}

void GroundSurfaceManager::ReleaseSurfaces()
{
    GraphicDataImpl& data = GRAPHICDATA();
    for (const std::string& name : m_SurfaceNames)
        data.ReleaseResource(name, m_Group);
    m_SurfaceNames.clear();
}

int32_t GroundSurfaceManager::FindSurfaceIndex(const std::string& name) const
{
    for (size_t i = 0; i < m_SurfaceNames.size(); ++i)
        if (m_SurfaceNames[i] == name)
            return static_cast<int32_t>(i);
    // 0 is also a real index, so a caller cannot tell a miss from a match with the first name.
    return 0;
}

std::string GroundSurfaceManager::GetSurfaceName(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_SurfaceNames.size())
        return std::string();
    return m_SurfaceNames[static_cast<size_t>(index)];
}

const void* GroundSurfaceManager::GetSurfaceResource(int32_t index) const
{
    // The sign is tested first, because the cast would turn a negative index into a huge one.
    if (index < 0 || static_cast<size_t>(index) >= m_SurfaceNames.size())
        return nullptr;
    return GRAPHICDATA().FindEntry(m_SurfaceNames[static_cast<size_t>(index)], m_Group);
}

void GroundSurfaceManager::SetAreaBaseColor(int32_t areaKind, const NiColorA& color)
{
    // The map makes an entry for an area kind it does not know yet, so any number may be set.
    m_AreaColors[areaKind].m_BaseColor = color;
}

NiColorA GroundSurfaceManager::SetAreaColor(int32_t areaKind, const NiColorA& color)
{
    m_AreaColors[areaKind].m_Color = color;
    return m_AreaColors[areaKind].m_Color;
}
