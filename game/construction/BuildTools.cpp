#include "game/construction/BuildTools.h"

#include "game/construction/TerraformToolSettings.h"
#include "game/data/ObjectDefinitionStore.h"
#include "game/economy/GlobalNames.h"
#include "game/world/GroundSurfaceManager.h"

#include "game/world/GameObjectManager.h"

#include <map>
#include <vector>

void BuildTools::DeleteObject(uint32_t objectId, bool)
{
    GameObjectManager& manager = GAMEOBJECTMANAGER();
    if (!manager.HasObject(objectId))
        return;
    // TODO: the object's child objects, door and entrance links, cell lists, collision and the
    // camera focus.
    manager.DestroyObject(objectId);
}

namespace
{
std::map<std::string, TerraformToolSettings>& Records()
{
    static std::map<std::string, TerraformToolSettings> records;
    return records;
}

// The item names of a folder in ascending order (an unknown folder has none).
std::vector<std::string> ItemNames(const ObjectDefinitionStore& store, const std::string& folder)
{
    std::vector<std::string> items;
    const uint32_t count = store.CountObjectFiles(folder);
    for (uint32_t i = 0; i < count; ++i)
        items.push_back(store.GetObjectFileName(i, folder));
    return items;
}
} // namespace

bool BuildTools::LoadToolSettings()
{
    ClearToolSettings();
    ObjectDefinitionStore& store = DATA();
    const std::vector<std::string> terraform = ItemNames(store, names::FolderTerraform);
    if (terraform.empty() || GROUNDSURFACEMANAGER().GetSurfaceCount() == 0)
        return false;
    auto& records = Records();
    for (const char* folder : {names::FolderTerraform, names::FolderGround})
        for (const std::string& item : ItemNames(store, folder))
        {
            TerraformToolSettings settings;
            settings.SetTool(item);
            records.insert_or_assign(item, settings);
        }
    TerraformToolSettings bulldozer;
    bulldozer.SetTool(names::TerraformBulldozer);
    records.insert_or_assign(names::TerraformBulldozer, bulldozer);
    return true;
}

void BuildTools::ClearToolSettings()
{
    Records().clear();
}

const TerraformToolSettings* BuildTools::FindSettings(const std::string& name)
{
    auto& records = Records();
    auto it = records.find(name);
    return it == records.end() ? nullptr : &it->second;
}

int32_t BuildTools::FindSettingsValue(int32_t surface)
{
    for (const auto& [name, settings] : Records())
        if (settings.m_Surface == surface)
            return settings.m_Price;
    return 0;
}
